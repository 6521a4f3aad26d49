#include "expansion/RenderedContent.h"

#include "rendering/CodeLanguage.h"
#include "rendering/ContentRenderer.h"
#include "rendering/HtmlWriter.h"
#include "rendering/RtfReader.h"

namespace {
constexpr double markdownFontSize = 13;
constexpr double codeFontSize = 12.5;
} // namespace

std::optional<RichTextContent> renderedRichText(const Snippet &snippet, const QString &text)
{
    if (snippet.contentType == ContentType::Markdown) {
        std::optional<QByteArray> rtf = ContentRenderer::markdownRTFData(text, markdownFontSize);
        if (!rtf)
            return std::nullopt;
        const StyledText styled = ContentRenderer::renderMarkdown(text, markdownFontSize);
        return RichTextContent {*rtf, QString::fromUtf8(HtmlWriter::write(styled, markdownFontSize)), styled.text()};
    }
    if (snippet.contentType == ContentType::Code) {
        const std::optional<QStringView> alias
            = snippet.codeLanguage ? std::optional<QStringView>(*snippet.codeLanguage) : std::nullopt;
        const QString language = CodeLanguage::fromAlias(alias).rawValue();
        std::optional<QByteArray> rtf = ContentRenderer::codeRTFData(text, language, codeFontSize);
        if (!rtf)
            return std::nullopt;
        const StyledText styled = ContentRenderer::highlightCode(text, language, codeFontSize);
        return RichTextContent {*rtf, QString::fromUtf8(HtmlWriter::write(styled, codeFontSize)), text};
    }
    return std::nullopt;
}

RichTextContent richTextSnippetContent(const Snippet &snippet)
{
    const QByteArray rtf = snippet.richTextData.value_or(QByteArray());
    const std::variant<RichText, RtfReadError> read = RtfReader::read(rtf);
    // A document the reader cannot follow still goes out as RTF and text.
    const QString html = std::holds_alternative<RichText>(read)
        ? QString::fromUtf8(HtmlWriter::write(std::get<RichText>(read)))
        : QString();
    return RichTextContent {rtf, html, snippet.content};
}
