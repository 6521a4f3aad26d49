#include "ui/editor/RichTextView.h"

#include "ui/editor/RichTextDocument.h"
#include "ui/editor/RichTextPaste.h"

RichTextView::RichTextView(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(true);
}

bool RichTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return source && RichTextPaste::canPaste(*source);
}

void RichTextView::insertFromMimeData(const QMimeData *source)
{
    if (!source || isReadOnly())
        return;
    QTextCursor cursor = textCursor();
    const auto pasted = RichTextPaste::fromMimeData(*source, RichTextDocument::attributes(cursor.charFormat()));
    if (!pasted)
        return;
    RichTextDocument::insert(cursor, *pasted);
    setTextCursor(cursor);
    ensureCursorVisible();
}
