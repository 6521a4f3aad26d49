#pragma once

#include <QWidget>

class QLabel;

// The centred top of a dialog step: a large symbol, a title and a secondary
// line that wraps.
class StepHeading final : public QWidget
{
    Q_OBJECT

public:
    explicit StepHeading(int spacing, QWidget *parent = nullptr);

    void showHeading(const QPixmap &symbol, const QString &title, const QString &prompt);
    QLabel *titleLabel() const { return m_title; }
    QLabel *promptLabel() const { return m_prompt; }

private:
    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_prompt;
};
