#pragma once

#include "rendering/StyledText.h"

#include <QByteArray>
#include <QStringView>

#include <optional>

// Turns code and Markdown snippets into styled text for pasting and previews.
// Stateless; every function may run on any thread.
namespace ContentRenderer {

// The sizes, in points, at which snippets are pasted and previewed.
inline constexpr double markdownFontSize = 13.0;
inline constexpr double codeFontSize = 12.5;

// `language` is a snippet's free-form language word; no word, or an auto
// word, detects the language from the code.
StyledText highlightCode(QStringView code, std::optional<QStringView> language, double fontSize);
// The highlighted code as RTF, its plain tokens in the receiving document's
// size and colour; none when the code is empty.
std::optional<QByteArray> codeRTFData(QStringView code, std::optional<QStringView> language, double fontSize);

// `fontSize` is the body size; headings, quotes and code derive from it.
StyledText renderMarkdown(QStringView markdown, double fontSize);
// The rendered Markdown as RTF, its body text in the receiving document's
// font, size and colour; none when it renders to no text.
std::optional<QByteArray> markdownRTFData(QStringView markdown, double fontSize);

// The inline markup of one line (code spans, links, emphasis) in `font`.
StyledText renderInline(QStringView line, const TextFont &font);

} // namespace ContentRenderer
