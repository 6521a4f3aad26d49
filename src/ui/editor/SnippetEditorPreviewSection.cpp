#include "ui/editor/SnippetEditorPreviewSection.h"

#include "rendering/ColorPalette.h"
#include "ui/editor/AsyncDataImage.h"
#include "ui/editor/RichTextDocument.h"
#include "ui/editor/StyledTextDocument.h"
#include "ui/editor/WarningLabel.h"
#include "ui/editor/model/FormattedPreview.h"
#include "ui/editor/model/SnippetEditorBinding.h"
#include "ui/library/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

constexpr int imageMaxHeight = 150;

// A long rich text is previewed by its beginning: laying out all of a long
// document in the preview on every keystroke would stall the typing.
constexpr qsizetype richTextPreviewLength = 1000;

RichText beginningOf(const RichText &text)
{
    if (text.text().size() <= richTextPreviewLength)
        return text;
    qsizetype length = richTextPreviewLength;
    if (text.text().at(length - 1).isHighSurrogate())
        --length;
    RichText beginning;
    for (const RichTextRun &run : text.runs()) {
        if (run.start >= length)
            break;
        beginning.append(
            QStringView(text.text()).mid(run.start, std::min(run.length, length - run.start)), run.attributes);
        if (run.start + run.length >= length)
            beginning.append(u"\u2026", run.attributes);
    }
    return beginning;
}

// Links show in the palette's link colour, whatever colour their text came
// with: a page copied under a light theme brings its blue along, which does
// not read on a dark window.
RichText withLinksIn(const RichText &text, QRgb linkColor)
{
    RichText shown;
    for (const RichTextRun &run : text.runs()) {
        RichTextAttributes attributes = run.attributes;
        if (!attributes.link.isEmpty())
            attributes.foreground = linkColor;
        shown.append(QStringView(text.text()).mid(run.start, run.length), attributes);
    }
    return shown;
}

QLabel *textRow(const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setFont(Theme::Font::appBody());
    label->setWordWrap(true);
    label->setMargin(4);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QWidget *header(QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("snippet-preview-header"));
    const QFont font = Theme::Font::appSubheadlineMedium();
    auto *symbol = new QLabel(row);
    const int side = QFontMetrics(font).height();
    symbol->setPixmap(
        Theme::symbol(QStringLiteral("view-visible"), QStyle::SP_FileDialogContentsView).pixmap(side, side));
    auto *title = new QLabel(QObject::tr("Preview"), row);
    title->setFont(font);
    title->setForegroundRole(QPalette::PlaceholderText);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(symbol);
    layout->addWidget(title);
    layout->addStretch();
    return row;
}

} // namespace

SnippetEditorPreviewSection::SnippetEditorPreviewSection(
    SnippetEditorBinding &binding, SnippetPreviewRuns::Collaborators runs, QWidget *parent)
    : QWidget(parent)
    , m_binding(binding)
    , m_runs(new SnippetPreviewRuns(runs, this))
    , m_pages(new QWidget(this))
    , m_placeholder(textRow(QStringLiteral("snippet-preview-placeholder"), m_pages))
    , m_richText(textRow(QStringLiteral("snippet-preview-rich-text"), m_pages))
    , m_image(
          new AsyncDataImage(AsyncDataImage::MaxHeight {imageMaxHeight}, QStringLiteral("image-x-generic"), m_pages))
    , m_scriptBlock(new QWidget(m_pages))
    , m_runawayWarning(new WarningLabel(m_scriptBlock))
    , m_scriptOutput(textRow(QStringLiteral("snippet-preview-script-output"), m_scriptBlock))
    , m_expanded(textRow(QStringLiteral("snippet-preview-expanded-text"), m_pages))
    , m_markdown(textRow(QStringLiteral("snippet-preview-markdown"), m_pages))
    , m_markdownRenderer(new FormattedPreviewRenderer(std::chrono::milliseconds(8), this))
{
    setObjectName(QStringLiteral("snippet-preview-section"));
    m_placeholder->setForegroundRole(QPalette::PlaceholderText);
    m_placeholder->setTextInteractionFlags(Qt::NoTextInteraction);
    m_richText->setTextFormat(Qt::RichText);
    m_scriptOutput->setTextFormat(Qt::PlainText);
    m_expanded->setTextFormat(Qt::PlainText);
    m_markdown->setTextFormat(Qt::RichText);
    m_image->setObjectName(QStringLiteral("snippet-preview-image"));
    m_runawayWarning->setObjectName(QStringLiteral("snippet-preview-runaway-warning"));
    m_runawayWarning->setText(SnippetPreviewRuns::runawayWarning);
    m_runawayWarning->setContentsMargins(4, 4, 4, 4);

    auto *script = new QVBoxLayout(m_scriptBlock);
    script->setContentsMargins(0, 0, 0, 0);
    script->setSpacing(6);
    script->addWidget(m_runawayWarning);
    script->addWidget(m_scriptOutput);
    // One page shows at a time; the section is as high as that page.
    auto *pageLayout = new QVBoxLayout(m_pages);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *page : pages())
        pageLayout->addWidget(page);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(header(this));
    layout->addWidget(m_pages);

    connect(&m_binding, &SnippetEditorBinding::changed, this, &SnippetEditorPreviewSection::refresh);
    connect(m_runs, &SnippetPreviewRuns::scriptOutputChanged, this, &SnippetEditorPreviewSection::refresh);
    connect(m_runs, &SnippetPreviewRuns::expandedContentChanged, this, &SnippetEditorPreviewSection::refresh);
    connect(m_markdownRenderer, &FormattedPreviewRenderer::rendered, this, [this](const StyledText &text) {
        m_renderedMarkdown = text;
        showMarkdown();
    });
    refresh();
}

void SnippetEditorPreviewSection::setImageData(const std::optional<QByteArray> &data)
{
    // The editor hands the bytes again on every edit; the same bytes are not
    // decoded again.
    if (data.has_value() == m_imageData.has_value() && (!data || data->isSharedWith(*m_imageData)))
        return;
    m_imageData = data;
    m_image->setData(data);
    refresh();
}

void SnippetEditorPreviewSection::setRichText(const RichText &text)
{
    // Typing past the beginning that is shown changes nothing here.
    RichText shown = beginningOf(text);
    if (shown == m_shownRichText && m_hasRichText == !text.isEmpty())
        return;
    m_shownRichText = std::move(shown);
    m_hasRichText = !text.isEmpty();
    showRichText();
    refresh();
}

void SnippetEditorPreviewSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The link colour is written into the shown text: a switch between
    // light and dark writes it again.
    if (event->type() == QEvent::PaletteChange) {
        showRichText();
        showMarkdown();
    }
}

void SnippetEditorPreviewSection::showRichText()
{
    if (!m_hasRichText) {
        m_richText->clear();
        return;
    }
    QTextDocument document;
    QTextCursor cursor(&document);
    RichTextDocument::insert(cursor, withLinksIn(m_shownRichText, palette().color(QPalette::Link).rgb()));
    m_richText->setText(document.toHtml());
}

void SnippetEditorPreviewSection::refresh()
{
    const Snippet snippet = m_binding.snippet();
    m_runs->follow(snippet.contentType, snippet.content);

    const auto showPlaceholder = [this](const QString &text) {
        m_placeholder->setText(text);
        showPage(m_placeholder);
    };
    const QString typeContent = tr("Type content above to see preview");
    switch (snippet.contentType) {
    case ContentType::RichText:
        if (m_hasRichText)
            showPage(m_richText);
        else
            showPlaceholder(typeContent);
        break;
    case ContentType::Image:
        if (m_imageData)
            showPage(m_image);
        else
            showPlaceholder(tr("Add an image above to see preview"));
        break;
    case ContentType::JavaScript:
        if (snippet.content.isEmpty()) {
            showPlaceholder(typeContent);
            break;
        }
        m_runawayWarning->setVisible(SnippetPreviewRuns::looksLikeRunawayScript(snippet.content));
        m_scriptOutput->setText(
            m_runs->scriptOutput().isEmpty() ? tr("JavaScript output appears when expanded") : m_runs->scriptOutput());
        m_scriptOutput->setForegroundRole(
            m_runs->scriptOutput().isEmpty() ? QPalette::PlaceholderText : QPalette::WindowText);
        showPage(m_scriptBlock);
        break;
    default:
        if (snippet.content.isEmpty()) {
            showPlaceholder(typeContent);
            break;
        }
        if (snippet.contentType == ContentType::Markdown) {
            renderMarkdown(m_runs->expandedContent());
            showPage(m_markdown);
            break;
        }
        m_expanded->setText(m_runs->expandedContent());
        showPage(m_expanded);
    }
}

void SnippetEditorPreviewSection::renderMarkdown(const QString &source)
{
    if (source == m_markdownSource)
        return;
    m_markdownSource = source;
    Snippet markdown;
    markdown.contentType = ContentType::Markdown;
    markdown.content = source;
    m_markdownRenderer->request(markdown);
}

void SnippetEditorPreviewSection::showMarkdown()
{
    QTextDocument document;
    setStyledText(
        document, m_renderedMarkdown, Theme::isDark(palette()) ? ColorPalette::dark() : ColorPalette::light());
    m_markdown->setText(m_renderedMarkdown.text().isEmpty() ? QString() : document.toHtml());
}

QList<QWidget *> SnippetEditorPreviewSection::pages() const
{
    return {m_placeholder, m_richText, m_image, m_scriptBlock, m_expanded, m_markdown};
}

void SnippetEditorPreviewSection::showPage(QWidget *page)
{
    for (QWidget *candidate : pages())
        candidate->setVisible(candidate == page);
}
