#pragma once

#include "rendering/StyledText.h"

#include <QWidget>

class QLabel;
class QTextEdit;

// A titled box with a formatted preview of the content (Markdown rendered,
// code highlighted), at most 120 points high, selectable and scrolling.
class SnippetFormattedPreviewBox final : public QWidget
{
    Q_OBJECT

public:
    explicit SnippetFormattedPreviewBox(QWidget *parent = nullptr);

    void setTitle(const QString &title, const QString &symbol);
    void setText(const StyledText &text);

    QString title() const;
    QString plainText() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void showText();

    StyledText m_styledText;
    QLabel *m_symbol;
    QLabel *m_title;
    QTextEdit *m_text;
};
