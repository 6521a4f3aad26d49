#include "rendering/MarkdownInline.h"

#include "base/UnicodeText.h"

#include <QUrl>

#include <algorithm>
#include <optional>

namespace {

constexpr double minimumCodeSize = 11.0;

struct InlinePiece
{
    QStringView text;
    TextStyle style;
    qsizetype end = 0; // just past the consumed markup
};

TextStyle labelStyle(const TextFont &font)
{
    TextStyle style;
    style.font = font;
    return style;
}

// A target counts as a link only when it parses as a URL; an empty or
// malformed target leaves the text styled as a link without one.
QString linkTarget(QStringView target)
{
    const QString trimmed = UnicodeText::trimmedWhitespace(target);
    if (trimmed.isEmpty() || !QUrl(trimmed, QUrl::StrictMode).isValid())
        return {};
    return trimmed;
}

std::optional<InlinePiece> codeSpan(QStringView line, qsizetype pos, const TextFont &font)
{
    const qsizetype close = line.indexOf(u'`', pos + 1);
    if (close < 0)
        return std::nullopt;
    TextStyle style;
    style.font = {FontFamily::Monospaced, std::max(font.pointSize - 0.5, minimumCodeSize), FontWeight::Regular, false};
    style.foreground = SystemColor::Pink;
    style.background = SystemColor::QuaternaryLabel;
    return InlinePiece {line.sliced(pos + 1, close - pos - 1), style, close + 1};
}

std::optional<InlinePiece> link(QStringView line, qsizetype pos, const TextFont &font)
{
    const qsizetype closeBracket = line.indexOf(u']', pos + 1);
    if (closeBracket < 0 || closeBracket + 1 >= line.size() || line[closeBracket + 1] != u'(')
        return std::nullopt;
    const qsizetype closeParen = line.indexOf(u')', closeBracket + 2);
    if (closeParen < 0)
        return std::nullopt;
    TextStyle style = labelStyle(font);
    style.foreground = SystemColor::Link;
    style.underline = true;
    style.link = linkTarget(line.sliced(closeBracket + 2, closeParen - closeBracket - 2));
    return InlinePiece {line.sliced(pos + 1, closeBracket - pos - 1), style, closeParen + 1};
}

// Text between `marker` at `pos` and its next occurrence.
std::optional<InlinePiece> delimited(QStringView line, qsizetype pos, QStringView marker, const TextStyle &style)
{
    if (!line.sliced(pos).startsWith(marker))
        return std::nullopt;
    const qsizetype close = line.indexOf(marker, pos + marker.size());
    if (close < 0)
        return std::nullopt;
    const qsizetype start = pos + marker.size();
    return InlinePiece {line.sliced(start, close - start), style, close + marker.size()};
}

// A single "*" or "_" opens only before a non-space, and closes at least one
// character later.
std::optional<InlinePiece> italic(QStringView line, qsizetype pos, const TextFont &font)
{
    const QChar marker = line[pos];
    if ((marker != u'*' && marker != u'_') || pos + 1 >= line.size() || line[pos + 1] == u' ')
        return std::nullopt;
    const qsizetype close = line.indexOf(marker, pos + 2);
    if (close < 0)
        return std::nullopt;
    return InlinePiece {line.sliced(pos + 1, close - pos - 1), labelStyle(font.italicized()), close + 1};
}

std::optional<InlinePiece> pieceAt(QStringView line, qsizetype pos, const TextFont &font)
{
    switch (line[pos].unicode()) {
    case u'`':
        return codeSpan(line, pos, font);
    case u'[':
        return link(line, pos, font);
    case u'~': {
        TextStyle struck = labelStyle(font);
        struck.foreground = SystemColor::SecondaryLabel;
        struck.strikeThrough = true;
        return delimited(line, pos, u"~~", struck);
    }
    case u'*':
    case u'_': {
        const TextFont bold = font.withWeight(FontWeight::Bold);
        if (auto piece = delimited(line, pos, u"***", labelStyle(bold.italicized())))
            return piece;
        if (auto piece = delimited(line, pos, line[pos] == u'*' ? u"**" : u"__", labelStyle(bold)))
            return piece;
        return italic(line, pos, font);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

namespace MarkdownInline {

StyledText render(QStringView line, const TextFont &font)
{
    const TextStyle literal = labelStyle(font);
    StyledText result;
    qsizetype literalStart = 0;
    qsizetype pos = 0;
    while (pos < line.size()) {
        const std::optional<InlinePiece> piece = pieceAt(line, pos, font);
        if (!piece) {
            ++pos;
            continue;
        }
        result.append(line.sliced(literalStart, pos - literalStart), literal);
        result.append(piece->text, piece->style);
        pos = piece->end;
        literalStart = pos;
    }
    result.append(line.sliced(literalStart), literal);
    return result;
}

} // namespace MarkdownInline
