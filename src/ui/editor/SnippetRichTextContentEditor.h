#pragma once

#include "model/Snippet.h"
#include "rendering/RichText.h"
#include "ui/editor/RichTextLoadRevision.h"

#include <QFutureWatcher>
#include <QTimer>
#include <QWidget>

#include <chrono>

class RichTextEditor;

// The content editor of a rich-text snippet. It keeps three forms of one
// document in step: the snippet's RTF (richTextData), its plain text
// (content) and the rich text shown, which the snippet editor owns.
//
// The host plays the part of the snippet binding: it calls setSnippet() with
// the snippet as it now reads, at creation and after every change (its own
// writes included, before they are stored), and applies the two edit signals
// to the snippet. A changed id, content or RTF loads the document anew in the
// background; the result is dropped when the snippet changed meanwhile, and
// shows nothing new when it equals the text shown (the echo of an edit).
// The plain text is written back once typing pauses for writeBackDelay.
class SnippetRichTextContentEditor final : public QWidget
{
    Q_OBJECT

public:
    explicit SnippetRichTextContentEditor(
        QWidget *parent = nullptr, std::chrono::milliseconds writeBackDelay = std::chrono::milliseconds(80));
    // Writes a pending plain text back. A host that is being destroyed itself
    // calls flushContent() first, while its slots can still take the write.
    ~SnippetRichTextContentEditor() override;

    void setSnippet(const Snippet &snippet);
    // The snippet editor's rich-text buffer, given back when this view is
    // built again (after a switch of the content type and back).
    void setAttributedText(const RichText &text);
    const RichText &attributedText() const { return m_attributedText; }
    void setAllowSystemWritingTools(bool allow);

    // Writes the plain text back now if a write-back is pending.
    void flushContent();

    RichTextEditor *editor() const { return m_editor; }
    // Whether a load is running; for tests and the harness.
    bool isLoading() const { return m_load.isRunning(); }

signals:
    // The rich-text buffer changed (an edit or a load).
    void attributedTextChanged(const RichText &text);
    // The user's edit, to be stored in the snippet's richTextData.
    void richTextDataEdited(const QByteArray &rtf);
    // The plain text, to be stored in the snippet's content.
    void contentEdited(const QString &content);

private:
    struct Loaded
    {
        RichTextLoadRevision revision;
        RichText text;
    };
    static Loaded load(const RichTextLoadRevision &revision);

    RichTextLoadRevision revision() const;
    void startLoad();
    void loadFinished();
    void assign(const RichText &text);
    void writeBack();

    RichTextEditor *m_editor;
    Snippet m_snippet;
    RichText m_attributedText;
    std::optional<RichTextLoadRevision> m_loading;
    QFutureWatcher<Loaded> m_load;
    QTimer m_writeBack;
};
