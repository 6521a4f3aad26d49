#pragma once

#include "rendering/RichText.h"

#include <QByteArray>
#include <QWidget>

#include <functional>

class QAction;
class QColor;
class QFont;
class QTextCharFormat;
class QTextEdit;
class RichTextView;

// The rich-text editing view: shows the document its host gives it and hands
// every edit of the user back twice, first as RichText, then as the RTF of
// the whole text. The host's own updates are never reported back as edits.
// Formatting: "Font…", "Text Color…" and Ctrl+B, Ctrl+I, Ctrl+U.
class RichTextEditor final : public QWidget
{
    Q_OBJECT

public:
    explicit RichTextEditor(QWidget *parent = nullptr);

    // Shows `text`. When the view already shows an equal document (the echo
    // of the user's own edit) nothing changes; otherwise the content is
    // replaced, the selection kept where it still fits, and the undo history
    // cleared, since it no longer applies to the text shown.
    void setAttributedText(const RichText &text);
    // The document as shown.
    const RichText &attributedText() const { return m_shown; }

    // There is no system writing assistant on this desktop; the setting is
    // kept for the host and changes nothing.
    void setAllowsWritingTools(bool allows) { m_allowsWritingTools = allows; }
    bool allowsWritingTools() const { return m_allowsWritingTools; }

    QTextEdit *textView() const;
    QAction *fontAction() const { return m_fontAction; }
    QAction *textColorAction() const { return m_textColorAction; }

    // What the dialogs of the two actions apply to the selection (or to the
    // typing attributes when nothing is selected).
    void applyFont(const QFont &font);
    void applyTextColor(const QColor &color);

signals:
    void attributedTextEdited(const RichText &text);
    void dataEdited(const QByteArray &rtf);

private:
    void textChanged();
    void toggle(const std::function<bool(const QTextCharFormat &)> &isOn,
        const std::function<void(QTextCharFormat &, bool)> &set);
    void showContextMenu(const QPoint &position);
    void chooseFont();
    void chooseTextColor();
    void addShortcut(const QKeySequence &keys, const std::function<void()> &action);

    RichTextView *m_view;
    QAction *m_fontAction;
    QAction *m_textColorAction;
    RichText m_shown;
    bool m_isUpdating = false;
    bool m_allowsWritingTools = true;
};
