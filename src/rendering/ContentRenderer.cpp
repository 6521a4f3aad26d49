#include "rendering/ContentRenderer.h"

#include "rendering/CodeHighlighter.h"
#include "rendering/CodeLanguage.h"

namespace ContentRenderer {

StyledText highlightCode(QStringView code, std::optional<QStringView> language, double fontSize)
{
    CodeLanguage resolved = CodeLanguage::fromAlias(language);
    if (resolved == CodeLanguage::Auto)
        resolved = CodeLanguage::detect(code);
    return CodeHighlighter::highlight(code, resolved, fontSize);
}

} // namespace ContentRenderer
