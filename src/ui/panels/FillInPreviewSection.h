#pragma once

#include <QWidget>

class QPlainTextEdit;

// The live preview under the fields: a caption and a short scrolling area
// with the text as it would be inserted, selectable but not editable. For
// assistive technologies the area is "Live Preview" and the text its value.
class FillInPreviewSection final : public QWidget
{
    Q_OBJECT

public:
    explicit FillInPreviewSection(QWidget *parent = nullptr);

    void setPreviewText(const QString &text);
    QString previewText() const { return m_text; }

private:
    QPlainTextEdit *m_area;
    QString m_text;
};
