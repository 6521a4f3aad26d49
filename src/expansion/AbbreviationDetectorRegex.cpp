// Regular-expression snippets: the last stage of each keystroke, and the
// warming of their compiled patterns when the library loads.

#include "expansion/AbbreviationDetector.h"

#include "base/KeyPath.h"
#include "expansion/AbbreviationDetector_p.h"
#include "expansion/SnippetCache.h"
#include "storage/SnippetStore.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

VERBATIX_KEY_PATH bool AbbreviationDetector::matchRegularExpressions(
    const Characters &characters, const QString &delimiter)
{
    if (!m_collaborators.cache.hasRegexSnippets())
        return false;
    // Iterated as const: the list shares the cache's, which a mutable
    // iteration would copy on every keystroke.
    const QList<Snippet> snippets = m_collaborators.cache.regexSnippets(m_currentAppBundleId);
    for (const Snippet &snippet : snippets) {
        const EffectiveTriggerSettings settings = effectiveSettings(snippet);
        if (const std::optional<RegexMatch> match = matchRegex(snippet, characters, !delimiter.isEmpty(), settings)) {
            // A delimiter snippet's match ends before the delimiter.
            const bool beforeDelimiter = settings.triggerMode == TriggerMode::Delimiter;
            acceptMatch(snippet, match->matched, match->captures, beforeDelimiter ? delimiter : QString());
            return true;
        }
    }
    return false;
}

// The match must end where the searched text ends: the whole buffer for an
// immediate snippet, the buffer before the delimiter just typed for a
// delimiter snippet. It runs here, on the main thread, under a time and a
// stack limit: a runaway pattern is no match, for this keystroke only.
std::optional<AbbreviationDetector::RegexMatch> AbbreviationDetector::matchRegex(const Snippet &snippet,
    const Characters &characters, bool endsWithDelimiter, const EffectiveTriggerSettings &settings)
{
    if (snippet.abbreviation.isEmpty())
        return std::nullopt;
    QStringView text;
    if (settings.triggerMode == TriggerMode::Immediate)
        text = characters.text;
    else if (settings.triggerMode == TriggerMode::Delimiter && endsWithDelimiter && characters.size() > 0)
        text = characters.range(0, characters.size() - 1);
    if (text.isEmpty())
        return std::nullopt;
    RegexMatchCache::Entry *entry
        = m_regexCache.entry({snippet.abbreviation, settings.caseSensitivity != CaseSensitivity::Sensitive});
    if (!entry)
        return std::nullopt;
    const auto groups = IcuRegex::firstMatchGroups(*entry->matcher, text, regexLimits, 0);
    if (!groups || groups->isEmpty())
        return std::nullopt;
    RegexMatch match {groups->constFirst().value_or(QString()), {}};
    if (settings.triggerMode == TriggerMode::Immediate && Graphemes::count(match.matched) < minRegexMatchLength)
        return std::nullopt;
    // A group that took no part gives an empty text in its place.
    for (qsizetype group = 1; group < groups->size(); ++group)
        match.captures.append(groups->at(group).value_or(QString()));
    return match;
}

void AbbreviationDetector::prewarmRegexCache(const QList<Snippet> &snippets)
{
    QList<RegexMatchCache::Key> keys;
    for (const Snippet &snippet : snippets) {
        if (!snippet.isEnabled || snippet.matchType != AbbreviationMatchType::Regex || snippet.isDeleted())
            continue;
        keys.append({snippet.abbreviation, effectiveSettings(snippet).caseSensitivity != CaseSensitivity::Sensitive});
    }
    if (keys.isEmpty())
        return;
    using CompiledList = QList<std::pair<RegexMatchCache::Key, RegexMatchCache::Compiled>>;
    const qint64 generation = m_regexCache.prewarmGeneration();
    // The watcher goes with the detector: a warm-up that ends after it
    // installs nothing.
    auto *watcher = new QFutureWatcher<CompiledList>(this);
    connect(watcher, &QFutureWatcher<CompiledList>::finished, this, [this, watcher, generation] {
        m_regexCache.installPrewarmed(watcher->result(), generation);
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run([keys] {
        CompiledList compiled;
        for (const RegexMatchCache::Key &key : keys)
            compiled.append({key, RegexMatchCache::compile(key)});
        return compiled;
    }));
}
