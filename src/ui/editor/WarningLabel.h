#pragma once

#include <QWidget>

class QLabel;

// A warning line of the editor: a warning symbol, then the text, in the
// caption font and the theme's warning colour.
class WarningLabel final : public QWidget
{
    Q_OBJECT

public:
    explicit WarningLabel(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);

private:
    QLabel *m_text;
};
