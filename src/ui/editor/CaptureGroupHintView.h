#pragma once

#include "ui/editor/RoundedPanel.h"

class QLabel;

// Which capture-group variables the content of a regular-expression snippet
// may use: $0 and the first five groups, "..." beyond.
class CaptureGroupHintView final : public RoundedPanel
{
    Q_OBJECT

public:
    explicit CaptureGroupHintView(QWidget *parent = nullptr);

    void setGroupCount(int groupCount);
    // The variables' texts as shown, in order.
    QStringList entries() const;

private:
    QWidget *m_row;
    int m_groupCount = -1;
};
