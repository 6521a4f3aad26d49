#include "ui/editor/model/VersionHistoryText.h"

#include "base/Graphemes.h"
#include "base/IcuString.h"
#include "base/UnicodeText.h"

#include <unicode/datefmt.h>

#include <memory>

namespace VersionHistoryText {

namespace {

constexpr qsizetype previewCharacters = 50;

} // namespace

bool contentDiffers(const SnippetVersion &version, const Snippet &current)
{
    return !UnicodeText::canonicallyEqual(version.content, current.content);
}

QString changeLine(const SnippetVersion &version, const Snippet &current)
{
    return version.changeDescription.value_or(version.changeSummary(current));
}

QString contentPreview(const QString &content)
{
    if (Graphemes::count(content) <= previewCharacters)
        return content;
    return content.first(Graphemes::indexOfOffset(content, previewCharacters)) + QStringLiteral("...");
}

QString savedText(const QDateTime &savedAt)
{
    // One formatter for the life of the program, used on the main thread.
    static const std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort));
    if (!formatter)
        return savedAt.toLocalTime().toString(Qt::ISODate);
    icu::UnicodeString text;
    formatter->format(UDate(savedAt.toMSecsSinceEpoch()), text);
    return fromIcu(text);
}

QString rowAccessibleName(const QString &relativeAge, bool contentChanged)
{
    QString name = QStringLiteral("Version from ") + relativeAge;
    if (contentChanged)
        name += QStringLiteral(", content changed");
    return name;
}

} // namespace VersionHistoryText
