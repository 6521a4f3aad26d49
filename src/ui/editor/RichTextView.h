#pragma once

#include <QTextEdit>

// The text view of the rich-text editor: pastes and drops go through
// RichTextPaste, so the document only ever holds what RichText carries and
// images are refused.
class RichTextView final : public QTextEdit
{
    Q_OBJECT

public:
    explicit RichTextView(QWidget *parent = nullptr);

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
};
