#include "rendering/ContentRenderer.h"

#include "rendering/CodeHighlighter.h"
#include "rendering/CodeLanguage.h"
#include "rendering/MarkdownInline.h"
#include "rendering/MarkdownRenderer.h"

namespace ContentRenderer {

StyledText highlightCode(QStringView code, std::optional<QStringView> language, double fontSize)
{
    CodeLanguage resolved = CodeLanguage::fromAlias(language);
    if (resolved == CodeLanguage::Auto)
        resolved = CodeLanguage::detect(code);
    return CodeHighlighter::highlight(code, resolved, fontSize);
}

StyledText renderMarkdown(QStringView markdown, double fontSize)
{
    return MarkdownRenderer::render(markdown, fontSize);
}

StyledText renderInline(QStringView line, const TextFont &font)
{
    return MarkdownInline::render(line, font);
}

} // namespace ContentRenderer
