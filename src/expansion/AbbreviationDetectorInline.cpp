// Typed arguments: "greet<Ann<" gives Ann to the first fill-in field of the
// snippet "greet"; a delimiter snippet may also be closed by its delimiter.

#include "expansion/AbbreviationDetector.h"

#include "base/KeyPath.h"
#include "base/UnicodeText.h"
#include "expansion/AbbreviationDetector_p.h"
#include "expansion/SnippetCache.h"
#include "macros/InlineParameterParser.h"

namespace {
constexpr char16_t opening = u'<';
constexpr char16_t closing = u'>';

// Compared without a call: the scan for an opening bracket looks at every
// character of the buffer on each delimiter.
bool isCharacter(QStringView character, char16_t unit)
{
    return character.size() == 1 && character.front() == unit;
}
} // namespace

VERBATIX_KEY_PATH bool AbbreviationDetector::matchInlineInvocation(
    const Characters &characters, const QString &delimiter)
{
    const qsizetype count = characters.size();
    if (count < 3)
        return false;
    // The closing form ends in a bracket, the other in a delimiter: most
    // keys end in neither, and need no look through the buffer at all.
    const QStringView last = characters.at(count - 1);
    const bool endsInBracket = isCharacter(last, opening) || isCharacter(last, closing);
    if (!endsInBracket && delimiter.isEmpty())
        return false;
    // Neither form comes without an opening bracket, a unit of its own
    // wherever it is.
    if (!characters.text.contains(QChar(opening)))
        return false;
    if (endsInBracket) {
        for (qsizetype i = 1; i <= count - 2; ++i) {
            if (isCharacter(characters.at(i), opening) && matchInlineAt(characters, count, i, {}))
                return true;
        }
    }
    if (!delimiter.isEmpty() && count != 3) {
        // Without the delimiter, which is not part of the invocation.
        const qsizetype end = count - 1;
        for (qsizetype i = 1; i <= end - 1; ++i) {
            if (isCharacter(characters.at(i), opening) && matchInlineAt(characters, end, i, delimiter))
                return true;
        }
    }
    return false;
}

// The invocation runs from an abbreviation just before the "<" at `opening`
// to `end`, closing character included in the closing form; the other form
// ends at the delimiter.
bool AbbreviationDetector::matchInlineAt(
    const Characters &characters, qsizetype end, qsizetype openingIndex, const QString &delimiter)
{
    const bool closingForm = delimiter.isEmpty();
    SnippetCache &cache = m_collaborators.cache;
    const qsizetype longest = qMin<qsizetype>(openingIndex, cache.maxAbbreviationLength());
    for (qsizetype length = longest; length >= 1; --length) {
        const qsizetype start = openingIndex - length;
        if (!isWordBoundary(characters, start))
            continue;
        const QString abbreviation = characters.range(start, openingIndex).toString();
        const QString invocation = characters.range(start, end).toString();
        const QList<Snippet> matches = cache.caseInsensitiveMatches(abbreviation);
        for (const Snippet &snippet : matches) {
            if (!isAllowedInCurrentApp(snippet))
                continue;
            const EffectiveTriggerSettings settings = effectiveSettings(snippet);
            if (closingForm ? settings.triggerMode == TriggerMode::Manual
                            : settings.triggerMode != TriggerMode::Delimiter)
                continue;
            const bool caseSensitive = settings.caseSensitivity == CaseSensitivity::Sensitive;
            if (caseSensitive && !UnicodeText::canonicallyEqual(snippet.abbreviation, abbreviation))
                continue;
            const int slotCount = parameterSlots(snippet);
            if (slotCount < 1)
                continue;
            const std::optional<InlineParameterParser::ParsedInlineInvocation> parsed
                = InlineParameterParser::parseInvocation(invocation, snippet.abbreviation, caseSensitive);
            if (!parsed)
                continue;
            if (closingForm) {
                // "<" closes only once every slot has its argument; ">" at once.
                if (!parsed->hasExplicitClosingBracket)
                    continue;
                if (isCharacter(characters.at(end - 1), opening) && parsed->arguments.size() < slotCount)
                    continue;
            }
            acceptMatch(snippet, invocation, parsed->arguments, delimiter);
            return true;
        }
    }
    return false;
}
