#include "expansion/RegexMatchCache.h"

#include <unicode/uregex.h>

RegexMatchCache::Compiled RegexMatchCache::compile(const Key &key)
{
    auto compiled = std::make_shared<Entry>();
    const std::uint32_t flags = key.caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0;
    // The plain pattern must compile too: the wrapper could make sense of an
    // unbalanced one ("a)|(b").
    const auto plain = IcuRegex::compile(key.pattern, flags);
    if (!plain)
        return compiled;
    auto anchored = IcuRegex::compile(QStringLiteral("(?:") + key.pattern + QStringLiteral(")$"), flags);
    if (!anchored)
        return compiled;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(anchored->matcher(status));
    const std::unique_ptr<icu::RegexMatcher> plainMatcher(plain->matcher(status));
    if (U_FAILURE(status) || matcher->groupCount() != plainMatcher->groupCount())
        return compiled;
    compiled->anchored = std::move(anchored);
    compiled->matcher = std::move(matcher);
    return compiled;
}

RegexMatchCache::Entry *RegexMatchCache::entry(const Key &key)
{
    auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        insert(key, compile(key));
        while (m_order.size() > std::size_t(capacity)) {
            m_entries.remove(m_order.front());
            m_order.pop_front();
        }
        found = m_entries.find(key);
    } else {
        m_order.splice(m_order.end(), m_order, found->position);
    }
    return found->compiled->anchored ? found->compiled.get() : nullptr;
}

void RegexMatchCache::installPrewarmed(const QList<std::pair<Key, Compiled>> &compiled, qint64 generation)
{
    if (generation != m_prewarmGeneration)
        return;
    for (const auto &[key, entry] : compiled) {
        if (!m_entries.contains(key))
            insert(key, entry);
    }
}

void RegexMatchCache::insert(const Key &key, Compiled compiled)
{
    m_order.push_back(key);
    m_entries.insert(key, Slot {std::move(compiled), std::prev(m_order.end())});
}
