#pragma once

#include "ui/panels/HintItem.h"

#include <QStringList>
#include <QWidget>

#include <algorithm>

// The key hints a panel shows, left to right as the user reads them, each as
// "<keys> <action>".
inline QStringList footerHints(const QWidget &panel)
{
    QList<const HintItem *> hints;
    for (const HintItem *hint : panel.findChildren<HintItem *>()) {
        if (hint->isVisibleTo(&panel))
            hints.append(hint);
    }
    std::sort(hints.begin(), hints.end(), [&panel](const HintItem *a, const HintItem *b) {
        return a->mapTo(&panel, QPoint()).x() < b->mapTo(&panel, QPoint()).x();
    });
    QStringList texts;
    for (const HintItem *hint : hints)
        texts.append(hint->keys() + u' ' + hint->action());
    return texts;
}
