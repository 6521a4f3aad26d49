#include "rendering/ContentRenderer.h"

#include "rendering/CodeHighlighter.h"
#include "rendering/CodeLanguage.h"
#include "rendering/MarkdownInline.h"
#include "rendering/MarkdownRenderer.h"
#include "rendering/RtfWriter.h"

namespace {

std::optional<QByteArray> rtfData(const StyledText &styled, double bodySize)
{
    if (styled.isEmpty())
        return std::nullopt;
    return RtfWriter::write(styled, bodySize);
}

} // namespace

namespace ContentRenderer {

StyledText highlightCode(QStringView code, std::optional<QStringView> language, double fontSize)
{
    return CodeHighlighter::highlight(code, CodeLanguage::forCode(code, language), fontSize);
}

std::optional<QByteArray> codeRTFData(QStringView code, std::optional<QStringView> language, double fontSize)
{
    return rtfData(highlightCode(code, language, fontSize), fontSize);
}

StyledText renderMarkdown(QStringView markdown, double fontSize)
{
    return MarkdownRenderer::render(markdown, fontSize);
}

std::optional<QByteArray> markdownRTFData(QStringView markdown, double fontSize)
{
    return rtfData(renderMarkdown(markdown, fontSize), fontSize);
}

StyledText renderInline(QStringView line, const TextFont &font)
{
    return MarkdownInline::render(line, font);
}

} // namespace ContentRenderer
