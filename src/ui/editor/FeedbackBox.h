#pragma once

#include "ui/editor/RoundedPanel.h"

namespace Theme {
class DynamicColor;
}
class QLabel;

// The box of the trigger feedback: a state's symbol and title in its colour,
// an optional detail line below, on the colour at 10 %.
class FeedbackBox final : public RoundedPanel
{
    Q_OBJECT

public:
    explicit FeedbackBox(QWidget *parent = nullptr);

    // An empty detail hides its line.
    void showState(const Theme::DynamicColor &color, const QIcon &symbol, const QString &title, const QString &detail);

    QString title() const;
    QString detail() const;

private:
    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_detail;
};
