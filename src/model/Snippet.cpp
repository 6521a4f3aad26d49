#include "model/Snippet.h"

#include "model/SnippetGroup.h"

#include "base/UnicodeText.h"

#include <QSet>

namespace {

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

QString firstNonBlankLine(const QString &content)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= content.size(); ++i) {
        if (i < content.size() && !isLineBreak(content[i]))
            continue;
        const QString line = UnicodeText::trimmedWhitespace(QStringView(content).sliced(start, i - start));
        if (!line.isEmpty())
            return line;
        start = i + 1;
    }
    return {};
}

// Calls visit(group) for each group from `groupId` upwards until visit
// returns false, the chain reaches a missing group, or it comes round again.
template <typename Visit>
void walkGroupChain(const std::optional<QUuid> &groupId, const QHash<QUuid, const SnippetGroup *> &lookup, Visit visit)
{
    if (!groupId)
        return;
    QSet<QUuid> visited;
    std::optional<QUuid> current = groupId;
    while (current && !visited.contains(*current)) {
        visited.insert(*current);
        const SnippetGroup *group = lookup.value(*current);
        if (!group || !visit(*group))
            return;
        current = group->parentId;
    }
}

} // namespace

bool Snippet::isValidAbbreviation(QStringView text)
{
    return !UnicodeText::isAllWhitespace(text) && !UnicodeText::containsControl(text);
}

QString Snippet::displayTitle() const
{
    if (QString title = UnicodeText::trimmedWhitespace(label); !title.isEmpty())
        return title;
    if (QString title = UnicodeText::trimmedWhitespace(abbreviation); !title.isEmpty())
        return title;
    if (QString title = firstNonBlankLine(content); !title.isEmpty())
        return title;
    return QStringLiteral("Untitled Snippet");
}

bool Snippet::isActive(const QList<SnippetGroup> &groups) const
{
    return isActive(groupLookup(groups));
}

bool Snippet::isActive(const QHash<QUuid, const SnippetGroup *> &groupsById) const
{
    return isActiveInItself() && isGroupChainEnabled(groupId, groupsById);
}

bool Snippet::isActiveInItself() const
{
    return isEnabled && !isDeleted() && isValidAbbreviation(abbreviation);
}

bool Snippet::isGroupChainEnabled(
    const std::optional<QUuid> &groupId, const QHash<QUuid, const SnippetGroup *> &groupsById)
{
    bool allEnabled = true;
    walkGroupChain(groupId, groupsById, [&](const SnippetGroup &group) {
        allEnabled = group.isEnabled;
        return allEnabled;
    });
    return allEnabled;
}

EffectiveTriggerSettings Snippet::effectiveTriggerSettings(
    const QList<SnippetGroup> &groups, TriggerMode defaultTriggerMode, CaseSensitivity defaultCaseSensitivity) const
{
    return effectiveTriggerSettings(groupLookup(groups), defaultTriggerMode, defaultCaseSensitivity);
}

EffectiveTriggerSettings Snippet::effectiveTriggerSettings(const QHash<QUuid, const SnippetGroup *> &groupsById,
    TriggerMode defaultTriggerMode, CaseSensitivity defaultCaseSensitivity) const
{
    std::optional<TriggerMode> trigger = triggerMode;
    std::optional<CaseSensitivity> sensitivity;
    if (caseSensitivity != CaseSensitivity::Auto)
        sensitivity = caseSensitivity;
    if (trigger && sensitivity)
        return {*trigger, *sensitivity};
    walkGroupChain(groupId, groupsById, [&](const SnippetGroup &group) {
        if (!trigger)
            trigger = group.defaultTriggerMode;
        // A group's own Auto is a choice and ends the search.
        if (!sensitivity)
            sensitivity = group.defaultCaseSensitivity;
        return !(trigger && sensitivity);
    });
    return {trigger.value_or(defaultTriggerMode), sensitivity.value_or(defaultCaseSensitivity)};
}
