#pragma once

#include "rendering/RichText.h"
#include "rendering/StyledText.h"
#include "ui/editor/model/SnippetPreviewRuns.h"

#include <QByteArray>
#include <QWidget>

#include <optional>

class AsyncDataImage;
class FormattedPreviewRenderer;
class QLabel;
class SnippetEditorBinding;
class WarningLabel;

// The editor's section that shows what the edited snippet produces: its rich
// text, its image, a script's trial-run output (with a warning when the
// script looks like an endless loop), or the content with its macros
// expanded; Markdown is shown rendered, the editor's one preview of it. It
// reads the snippet through the binding on every change and
// never writes it.
class SnippetEditorPreviewSection final : public QWidget
{
    Q_OBJECT

public:
    SnippetEditorPreviewSection(
        SnippetEditorBinding &binding, SnippetPreviewRuns::Collaborators runs, QWidget *parent = nullptr);

    // The image to show for an image snippet: its own bytes, else those the
    // editor read from the library's image file.
    void setImageData(const std::optional<QByteArray> &data);
    // The editor's rich-text buffer, shown for a rich-text snippet (a long one
    // by its first 1,000 characters and "…"); an empty text shows the
    // placeholder.
    void setRichText(const RichText &text);

    const SnippetPreviewRuns &runs() const { return *m_runs; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void showRichText();
    void renderMarkdown(const QString &source);
    void showMarkdown();
    QList<QWidget *> pages() const;
    void showPage(QWidget *page);

    SnippetEditorBinding &m_binding;
    SnippetPreviewRuns *m_runs;
    std::optional<QByteArray> m_imageData;
    bool m_hasRichText = false;
    RichText m_shownRichText;
    QWidget *m_pages;
    QLabel *m_placeholder;
    QLabel *m_richText;
    AsyncDataImage *m_image;
    QWidget *m_scriptBlock;
    WarningLabel *m_runawayWarning;
    QLabel *m_scriptOutput;
    QLabel *m_expanded;
    QLabel *m_markdown;
    FormattedPreviewRenderer *m_markdownRenderer;
    std::optional<QString> m_markdownSource;
    StyledText m_renderedMarkdown;
};
