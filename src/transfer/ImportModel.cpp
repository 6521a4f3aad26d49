#include "transfer/ImportModel.h"

#include "base/Graphemes.h"
#include "transfer/ImportLimits.h"
#include "transfer/RegexEnding.h"

qsizetype ImportResult::totalSnippetCount() const
{
    qsizetype total = ungroupedSnippets.size();
    for (const auto &group : groups)
        total += group.snippets.size();
    return total;
}

namespace ImportModel {

std::optional<ImportError> sizeRefusal(const ImportResult &result)
{
    qint64 characters = 0;
    const auto count = [&](const QList<ImportedSnippet> &snippets) {
        for (const auto &snippet : snippets)
            characters += snippet.content.size();
    };
    count(result.ungroupedSnippets);
    for (const auto &group : result.groups)
        count(group.snippets);
    if (characters > ImportLimits::maxContentCharacters)
        return ImportError::tooManyCharacters();
    return std::nullopt;
}

std::optional<QString> firstString(const QStringList &keys, const PropertyList::Dictionary &dictionary)
{
    for (const auto &key : keys) {
        if (const PropertyList *value = dictionary.value(key); value && value->string())
            return *value->string();
    }
    return std::nullopt;
}

std::optional<bool> firstBool(const QStringList &keys, const PropertyList::Dictionary &dictionary)
{
    for (const auto &key : keys) {
        if (const PropertyList *value = dictionary.value(key); value && value->boolean())
            return *value->boolean();
    }
    return std::nullopt;
}

QString placeholderWarning(const QString &item, const QString &name, const QString &placeholder)
{
    return item + QStringLiteral(": '") + name
        + QStringLiteral("' has no keyword, so it was imported disabled with the placeholder abbreviation '")
        + placeholder + QStringLiteral("'. Give it an abbreviation and enable it to use it.");
}

std::optional<TriggerMode> triggerMode(QStringView abbreviation)
{
    if (abbreviation.startsWith(u':') && abbreviation.endsWith(u':') && Graphemes::count(abbreviation) >= 3)
        return TriggerMode::Immediate;
    return std::nullopt;
}

std::optional<TriggerMode> triggerMode(const ImportedSnippet &snippet)
{
    if (snippet.matchType == AbbreviationMatchType::Regex && RegexEnding::endsInDelimiter(snippet.abbreviation))
        return TriggerMode::Immediate;
    return triggerMode(snippet.abbreviation);
}

ImportSource sourceOf(ImportSourceType type, const QString &fileName)
{
    return ImportSource {type, fileName, QDateTime::currentDateTimeUtc()};
}

} // namespace ImportModel
