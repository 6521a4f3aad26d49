#include "transfer/ExportService.h"

#include "transfer/CsvColumns.h"
#include "transfer/CsvRecords.h"
#include "transfer/PropertyListWriter.h"
#include "transfer/VerbatixToTEMacroConverter.h"

#include <QHash>
#include <QSet>

namespace ExportService {
namespace {

QString shownName(const Snippet &snippet)
{
    return snippet.label.isEmpty() ? snippet.abbreviation : snippet.label;
}

QString imageSkippedWarning(const Snippet &snippet)
{
    return QStringLiteral("Skipped image snippet '") + shownName(snippet)
        + QStringLiteral("' \u2014 CSV cannot represent image data. Use JSON export to round-trip images.");
}

// The format has no regular-expression trigger: each such snippet goes out
// as a plain abbreviation that types its pattern, and the user is told which
// ones, and how many, so that none changes silently.
QStringList regexWarnings(const QList<Snippet> &snippets, QStringView format)
{
    QStringList warnings;
    for (const auto &snippet : snippets) {
        if (snippet.matchType == AbbreviationMatchType::Regex && snippet.contentType != ContentType::Image)
            warnings.append(QStringLiteral("Regex snippet '") + shownName(snippet)
                + QStringLiteral("' was exported as a plain abbreviation \u2014 ") + format.toString()
                + QStringLiteral(" cannot hold a regular-expression trigger."));
    }
    if (!warnings.isEmpty())
        warnings.prepend(QString::number(warnings.size())
            + QStringLiteral(" regular-expression snippets exported as plain abbreviations."));
    return warnings;
}

struct TextExpanderCounts
{
    int images = 0;
    int richText = 0;
    int javaScript = 0;
};

std::optional<PropertyList> snippetDictionary(const Snippet &snippet, TextExpanderCounts &counts)
{
    QString text;
    QString label = snippet.label;
    switch (snippet.contentType) {
    case ContentType::Image:
        ++counts.images;
        return std::nullopt;
    case ContentType::RichText:
        ++counts.richText;
        text = VerbatixToTEMacroConverter::convert(snippet.content);
        label += QStringLiteral(" [rich text flattened]");
        break;
    case ContentType::JavaScript:
        ++counts.javaScript;
        // Kept as source, so every "%" is a literal one.
        text = QStringLiteral("/* Verbatix JS \u2014 not executable in TextExpander */\n")
            + QString(snippet.content).replace(u'%', QStringLiteral("%%"));
        label += QStringLiteral(" [JavaScript source preserved]");
        break;
    default:
        text = VerbatixToTEMacroConverter::convert(snippet.content);
    }
    PropertyList::Dictionary dictionary;
    dictionary.insert(QStringLiteral("abbreviation"), snippet.abbreviation);
    dictionary.insert(QStringLiteral("plainText"), text);
    dictionary.insert(QStringLiteral("label"), label);
    dictionary.insert(QStringLiteral("enabled"), snippet.isEnabled);
    return PropertyList(std::move(dictionary));
}

class GroupTreeWriter
{
public:
    GroupTreeWriter(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups)
        : m_snippets(snippets)
    {
        for (const auto &group : groups)
            m_groupIds.insert(group.id);
        for (const auto &group : groups) {
            if (group.parentId)
                m_children[*group.parentId].append(&group);
        }
        for (qsizetype index = 0; index < snippets.size(); ++index) {
            if (snippets[index].groupId)
                m_members[*snippets[index].groupId].append(index);
        }
    }

    bool knows(const QUuid &groupId) const { return m_groupIds.contains(groupId); }
    bool visited(const QUuid &groupId) const { return m_visited.contains(groupId); }

    PropertyList write(const SnippetGroup &group, QSet<QUuid> path)
    {
        m_visited.insert(group.id);
        PropertyList::Array snippets;
        for (const qsizetype index : m_members.value(group.id)) {
            if (auto dictionary = snippetDictionary(m_snippets[index], counts))
                snippets.push_back(std::move(*dictionary));
        }
        PropertyList::Array children;
        for (const SnippetGroup *child : m_children.value(group.id)) {
            if (path.contains(child->id) || m_visited.contains(child->id))
                continue;
            QSet<QUuid> childPath = path;
            childPath.insert(child->id);
            children.push_back(write(*child, std::move(childPath)));
        }
        PropertyList::Dictionary dictionary;
        dictionary.insert(QStringLiteral("name"), group.name);
        dictionary.insert(QStringLiteral("snippets"), std::move(snippets));
        if (!children.empty())
            dictionary.insert(QStringLiteral("snippetGroups"), std::move(children));
        return PropertyList(std::move(dictionary));
    }

    TextExpanderCounts counts;

private:
    const QList<Snippet> &m_snippets;
    QSet<QUuid> m_groupIds;
    QSet<QUuid> m_visited;
    QHash<QUuid, QList<const SnippetGroup *>> m_children;
    QHash<QUuid, QList<qsizetype>> m_members;
};

} // namespace

ExportOutcome exportJSON(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups,
    const ImageReader &readImage, const QDateTime &now)
{
    VerbatixExport document {1, now, groups, snippets};
    int missing = 0;
    for (auto &snippet : document.snippets) {
        if (snippet.contentType != ContentType::Image || snippet.imageData)
            continue;
        if (auto bytes = readImage(snippet.id))
            snippet.imageData = std::move(*bytes);
        else
            ++missing;
    }
    ExportOutput output {JsonText::pretty(Json(document)), {}};
    if (missing > 0)
        output.warnings.append(QString::number(missing)
            + QStringLiteral(" image snippets exported without bytes \u2014 sidecar files missing from "
                             "disk. Re-importing this backup will produce empty image snippets."));
    return output;
}

ExportOutcome exportCSV(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups)
{
    QHash<QUuid, QString> groupNames;
    for (const auto &group : groups) {
        if (!groupNames.contains(group.id))
            groupNames.insert(group.id, group.name);
    }
    QString text = CsvColumns::exportHeader().join(u',') + u'\n';
    QStringList imageWarnings;
    for (const auto &snippet : snippets) {
        if (snippet.contentType == ContentType::Image) {
            imageWarnings.append(imageSkippedWarning(snippet));
            continue;
        }
        const QString groupName = snippet.groupId ? groupNames.value(*snippet.groupId) : QString();
        text += CsvRecords::escapeField(snippet.abbreviation) + u',' + CsvRecords::escapeField(snippet.label) + u','
            + CsvRecords::escapeField(snippet.content) + u',' + CsvRecords::escapeField(groupName) + u','
            + (snippet.isEnabled ? QStringLiteral("true") : QStringLiteral("false")) + u','
            + CsvRecords::escapeField(snippet.tags.join(u';')) + u'\n';
    }
    // Text with a lone surrogate has no UTF-8 form.
    if (!QStringView(text).isValidUtf16())
        return ExportError {ExportError::Kind::EncodingFailed};
    ExportOutput output {text.toUtf8(), {}};
    if (imageWarnings.size() > 3)
        output.warnings.append(QStringLiteral("Skipped %1 image snippets \u2014 CSV cannot represent image data. Use "
                                              "JSON export to round-trip images.")
                                   .arg(imageWarnings.size()));
    else
        output.warnings = imageWarnings;
    output.warnings.append(regexWarnings(snippets, u"CSV"));
    return output;
}

ExportOutcome exportTextExpander(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups)
{
    GroupTreeWriter writer(snippets, groups);
    PropertyList::Array topLevel;
    QStringList warnings;
    for (const auto &group : groups) {
        const bool isRoot = !group.parentId || !writer.knows(*group.parentId);
        if (isRoot && !writer.visited(group.id))
            topLevel.push_back(writer.write(group, {group.id}));
    }
    for (const auto &group : groups) {
        if (writer.visited(group.id))
            continue;
        warnings.append(QStringLiteral("Group '") + group.name
            + QStringLiteral("' had a cyclic hierarchy and was exported at the top level."));
        topLevel.push_back(writer.write(group, {group.id}));
    }
    PropertyList::Array outside;
    int missingGroups = 0;
    for (const auto &snippet : snippets) {
        if (snippet.groupId && writer.knows(*snippet.groupId))
            continue;
        if (snippet.groupId)
            ++missingGroups;
        if (auto dictionary = snippetDictionary(snippet, writer.counts))
            outside.push_back(std::move(*dictionary));
    }
    const bool anyOutside = std::any_of(snippets.cbegin(), snippets.cend(),
        [&](const Snippet &snippet) { return !snippet.groupId || !writer.knows(*snippet.groupId); });
    if (anyOutside) {
        PropertyList::Dictionary imported;
        imported.insert(QStringLiteral("name"), QStringLiteral("Imported from Verbatix"));
        imported.insert(QStringLiteral("snippets"), std::move(outside));
        topLevel.push_back(std::move(imported));
    }
    if (missingGroups > 0)
        warnings.append(QString::number(missingGroups)
            + QStringLiteral(" snippets referenced missing groups and were exported under 'Imported from Verbatix'."));
    const auto &counts = writer.counts;
    if (counts.images > 0)
        warnings.append(QString::number(counts.images)
            + QStringLiteral(" image snippets skipped \u2014 TextExpander format does not support image content."));
    if (counts.richText > 0)
        warnings.append(QString::number(counts.richText)
            + QStringLiteral(" rich-text snippets exported as plain text \u2014 formatting was dropped."));
    if (counts.javaScript > 0)
        warnings.append(QString::number(counts.javaScript)
            + QStringLiteral(" JavaScript snippets exported as source comments \u2014 TextExpander cannot "
                             "execute Verbatix JS."));
    warnings.append(regexWarnings(snippets, u"TextExpander"));
    PropertyList::Dictionary root;
    root.insert(QStringLiteral("snippetGroups"), std::move(topLevel));
    PropertyListWriter::Output written = PropertyListWriter::writeXml(root);
    if (written.droppedCharacters > 0)
        warnings.append(QString::number(written.droppedCharacters)
            + QStringLiteral(" characters that an XML property list cannot hold were left out."));
    return ExportOutput {std::move(written.bytes), warnings};
}

QString defaultFileName(ExportFormat format, const QDate &today)
{
    return QStringLiteral("Verbatix Export ") + today.toString(QStringLiteral("yyyy-MM-dd")) + u'.'
        + ExportFormats::fileExtension(format);
}

} // namespace ExportService
