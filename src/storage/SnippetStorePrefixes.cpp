// Which immediate abbreviations keep longer ones from ever expanding.

#include "storage/SnippetStore.h"

#include "base/UnicodeText.h"

namespace {

// How the detector compares what was typed with the immediate abbreviation.
QString comparable(const QString &abbreviation, const EffectiveTriggerSettings &immediate)
{
    return immediate.caseSensitivity == CaseSensitivity::Sensitive ? UnicodeText::canonicalKey(abbreviation)
                                                                   : UnicodeText::caseFoldKey(abbreviation);
}

// Whether typing `longer` expands `shorter` before its last character.
bool hides(const Snippet &shorter, const EffectiveTriggerSettings &settings, const Snippet &longer)
{
    if (settings.triggerMode != TriggerMode::Immediate)
        return false;
    const QString prefix = comparable(shorter.abbreviation, settings);
    const QString whole = comparable(longer.abbreviation, settings);
    return whole.size() > prefix.size() && whole.startsWith(prefix);
}

QString listed(const QList<Snippet> &snippets)
{
    QStringList items;
    for (const Snippet &snippet : snippets)
        items << snippet.displayTitle() + QStringLiteral(" (") + snippet.abbreviation + u')';
    return items.join(QStringLiteral(", "));
}

} // namespace

SnippetPrefixCheckResult SnippetStore::checkImmediatePrefixes(
    const Snippet &snippet, TriggerMode defaultTriggerMode, CaseSensitivity defaultCaseSensitivity) const
{
    SnippetPrefixCheckResult result;
    if (snippet.matchType != AbbreviationMatchType::Exact || !Snippet::isValidAbbreviation(snippet.abbreviation))
        return result;
    const EffectiveTriggerSettings own = effectiveTriggerSettings(snippet, defaultTriggerMode, defaultCaseSensitivity);
    for (const Snippet &other : m_snippets) {
        if (other.id == snippet.id || other.matchType != AbbreviationMatchType::Exact || !isActive(other))
            continue;
        if (hides(snippet, own, other))
            result.hidden.append(other);
        else if (hides(other, effectiveTriggerSettings(other, defaultTriggerMode, defaultCaseSensitivity), snippet))
            result.hiddenBy.append(other);
    }
    return result;
}

QStringList SnippetPrefixCheckResult::messages() const
{
    QStringList sentences;
    if (!hidden.isEmpty())
        sentences << QStringLiteral("Expands as soon as it is typed, so these never expand: ") + listed(hidden);
    if (!hiddenBy.isEmpty())
        sentences << QStringLiteral("Never expands: typing it expands these immediate abbreviations first: ")
                + listed(hiddenBy);
    return sentences;
}
