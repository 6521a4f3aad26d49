#pragma once

#include <QWidget>

class QLabel;

// A caption above a control, aligned to the leading edge: every labelled row
// of the editor and of the macro builder's forms. The control becomes the
// field's child; the caption is its buddy, so the control's accessible name
// falls back to the caption.
class LabeledField final : public QWidget
{
    Q_OBJECT

public:
    LabeledField(const QString &label, QWidget *content, QWidget *parent = nullptr);

    QString label() const;
    void setLabel(const QString &label);
    QWidget *content() const { return m_content; }

private:
    QLabel *m_caption;
    QWidget *m_content;
};
