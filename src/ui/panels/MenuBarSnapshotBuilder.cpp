#include "ui/panels/MenuBarSnapshotBuilder.h"

#include "base/UnicodeText.h"
#include "model/RawEnum.h"

#include <QHash>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <vector>

namespace {

// Fingerprints are built on every redraw, so the fields are appended straight
// into one text rather than through intermediate lists.
class FingerprintWriter
{
public:
    explicit FingerprintWriter(QString &text)
        : m_text(text)
    { }

    FingerprintWriter &field(QStringView value)
    {
        separate();
        m_text += value;
        return *this;
    }

    // Upper-case and hyphenated, without the allocations of QUuid::toString().
    FingerprintWriter &field(const QUuid &id)
    {
        const QByteArray bytes = id.toRfc4122();
        std::array<char, 36> text {};
        char *out = text.data();
        for (int index = 0; index < 16; ++index) {
            if (index == 4 || index == 6 || index == 8 || index == 10)
                *out++ = '-';
            const auto byte = static_cast<unsigned char>(bytes[index]);
            *out++ = "0123456789ABCDEF"[byte >> 4];
            *out++ = "0123456789ABCDEF"[byte & 0xF];
        }
        return ascii(text.data(), out);
    }

    FingerprintWriter &field(const std::optional<QUuid> &id) { return id ? field(*id) : field(QStringView()); }

    FingerprintWriter &field(qint64 number)
    {
        std::array<char, 24> digits {};
        return ascii(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr);
    }

    // Seconds since 2001-01-01 UTC, in the shortest text that reads back as
    // the same double, so any change of the stored time changes the text.
    FingerprintWriter &field(const QDateTime &dateTime)
    {
        static const qint64 referenceMSecs
            = QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
        const double seconds = double(dateTime.toMSecsSinceEpoch() - referenceMSecs) / 1000.0;
        std::array<char, 64> digits {};
        const auto end
            = std::to_chars(digits.data(), digits.data() + digits.size(), seconds, std::chars_format::fixed).ptr;
        return ascii(digits.data(), end);
    }

    FingerprintWriter &field(const std::optional<QDateTime> &dateTime)
    {
        return dateTime ? field(*dateTime) : field(QStringView());
    }

private:
    FingerprintWriter &ascii(const char *begin, const char *end)
    {
        separate();
        m_text += QLatin1StringView(begin, end);
        return *this;
    }

    void separate()
    {
        if (m_started)
            m_text += u'|';
        m_started = true;
    }

    QString &m_text;
    bool m_started = false;
};

void appendFingerprint(QString &text, const Snippet &snippet)
{
    FingerprintWriter(text)
        .field(snippet.id)
        .field(snippet.abbreviation)
        .field(snippet.label)
        .field(rawValue(snippet.contentType))
        .field(snippet.groupId)
        .field(snippet.isEnabled ? u"true" : u"false")
        .field(snippet.deletedAt)
        .field(snippet.useCount)
        .field(snippet.lastUsedAt)
        .field(snippet.modifiedAt);
}

void appendFingerprint(QString &text, const SnippetGroup &group)
{
    FingerprintWriter(text)
        .field(group.id)
        .field(group.name)
        .field(group.parentId)
        .field(group.sortOrder)
        .field(group.modifiedAt);
}

// The records' fingerprints in order, joined with "||".
template <typename Record> QString joinedFingerprints(const QList<Record> &records)
{
    QString text;
    text.reserve(records.size() * 160);
    for (qsizetype index = 0; index < records.size(); ++index) {
        if (index > 0)
            text += u"||";
        appendFingerprint(text, records[index]);
    }
    return text;
}

// Code-point order of the composed title: QString's own comparison orders
// UTF-16 units, which puts characters above U+FFFF before U+E000..U+FFFF.
QList<Snippet> sortedByTitle(const QList<const Snippet *> &bucket)
{
    std::vector<std::pair<std::u32string, const Snippet *>> keyed;
    keyed.reserve(bucket.size());
    for (const Snippet *snippet : bucket) {
        const QList<uint> scalars = UnicodeText::nfc(snippet->displayTitle()).toUcs4();
        keyed.emplace_back(std::u32string(scalars.cbegin(), scalars.cend()), snippet);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<Snippet> sorted;
    sorted.reserve(bucket.size());
    for (const auto &[title, snippet] : keyed)
        sorted.append(*snippet);
    return sorted;
}

} // namespace

QString GroupedSnippets::id() const
{
    return group ? group->id.toString(QUuid::WithoutBraces).toUpper() : QStringLiteral("__ungrouped__");
}

bool GroupedSnippets::operator==(const GroupedSnippets &other) const
{
    if (group.has_value() != other.group.has_value() || (group && group->id != other.group->id))
        return false;
    return std::equal(snippets.cbegin(), snippets.cend(), other.snippets.cbegin(), other.snippets.cend(),
        [](const Snippet &a, const Snippet &b) { return a.id == b.id; });
}

namespace MenuBarSnapshotBuilder {

MenuBarSnapshot build(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups)
{
    MenuBarSnapshot snapshot;
    QSet<QUuid> groupIds;
    for (const SnippetGroup &group : groups)
        groupIds.insert(group.id);
    QList<const Snippet *> ungrouped;
    QHash<QUuid, QList<const Snippet *>> byGroup;
    for (const Snippet &snippet : snippets) {
        if (snippet.isDeleted())
            continue;
        snapshot.hasActiveSnippets = true;
        snapshot.hasRecentlyUsed = snapshot.hasRecentlyUsed || snippet.lastUsedAt.has_value();
        // A group that is gone (its file could not be read) hides no snippet.
        if (snippet.groupId && groupIds.contains(*snippet.groupId))
            byGroup[*snippet.groupId].append(&snippet);
        else
            ungrouped.append(&snippet);
    }

    if (!ungrouped.isEmpty())
        snapshot.snippetsByGroup.append({std::nullopt, sortedByTitle(ungrouped)});
    QList<SnippetGroup> sortedGroups = groups;
    std::stable_sort(sortedGroups.begin(), sortedGroups.end(),
        [](const SnippetGroup &a, const SnippetGroup &b) { return a.sortOrder < b.sortOrder; });
    for (const SnippetGroup &group : sortedGroups) {
        // take(): of two groups sharing an id, only the first gets the snippets.
        const QList<const Snippet *> bucket = byGroup.take(group.id);
        if (!bucket.isEmpty())
            snapshot.snippetsByGroup.append({group, sortedByTitle(bucket)});
    }
    return snapshot;
}

QString snippetFingerprint(const Snippet &snippet)
{
    QString text;
    appendFingerprint(text, snippet);
    return text;
}

QString snippetsFingerprint(const QList<Snippet> &snippets)
{
    return joinedFingerprints(snippets);
}

QString groupsFingerprint(const QList<SnippetGroup> &groups)
{
    return joinedFingerprints(groups);
}

} // namespace MenuBarSnapshotBuilder
