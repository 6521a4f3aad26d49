#pragma once

#include <QFrame>

// The thin line between the editor's sections and the reference's categories.
inline QFrame *makeDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}
