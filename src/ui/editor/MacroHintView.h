#pragma once

#include "ui/editor/RoundedPanel.h"
#include "ui/editor/model/MacroHints.h"

// Chips for the common macros a content holds, each saying what it will
// produce: today's date, the time, or what the macro does. Hidden while the
// content holds none of them.
class MacroHintView final : public RoundedPanel
{
    Q_OBJECT

public:
    explicit MacroHintView(QWidget *parent = nullptr);

    void setContent(const QString &content);
    // "{{name}} → preview" per chip, in order.
    QStringList chips() const;

private:
    QWidget *m_chips;
    QList<DetectedMacro> m_shown;
};
