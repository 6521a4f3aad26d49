#include "transfer/TextExpanderImporter.h"

#include "model/Snippet.h"
#include "transfer/ContentBudget.h"
#include "transfer/ContentSniffing.h"
#include "transfer/CsvSnippetImport.h"
#include "transfer/ImportFile.h"
#include "transfer/PropertyListImport.h"
#include "transfer/PropertyListReader.h"
#include "transfer/TEMacroConverter.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace TextExpanderImporter {
namespace {

const QString source = QStringLiteral("TextExpander");

[[noreturn]] void invalidFormat()
{
    throw ImportError::invalidFormat(source);
}

const PropertyList::Array *firstDictionaryArray(
    const PropertyList::Dictionary &dictionary, QStringView first, QStringView second)
{
    const auto *found = PropertyListImport::dictionaryArray(dictionary, first);
    return found ? found : PropertyListImport::dictionaryArray(dictionary, second);
}

// TextExpander's own group files keep their snippets under "snippetsTE2"
// and the name inside "groupInfo".
const PropertyList::Array *groupSnippets(const PropertyList::Dictionary &dictionary)
{
    if (const auto *snippets = firstDictionaryArray(dictionary, u"snippets", u"snippetPlists"))
        return snippets;
    return PropertyListImport::dictionaryArray(dictionary, u"snippetsTE2");
}

std::optional<QString> groupName(const PropertyList::Dictionary &dictionary)
{
    if (auto name = ImportModel::firstString({QStringLiteral("name"), QStringLiteral("title")}, dictionary))
        return name;
    const PropertyList *info = dictionary.value(u"groupInfo");
    if (!info || !info->dictionary())
        return std::nullopt;
    return ImportModel::firstString({QStringLiteral("groupName")}, *info->dictionary());
}

bool isGroupDictionary(const PropertyList::Dictionary &dictionary)
{
    if (PropertyListImport::dictionaryArray(dictionary, u"snippetPlists")
        || PropertyListImport::dictionaryArray(dictionary, u"snippetsTE2"))
        return true;
    return ImportModel::firstString({QStringLiteral("name"), QStringLiteral("title")}, dictionary)
        && PropertyListImport::dictionaryArray(dictionary, u"snippets");
}

// The number a value stands for: TextExpander writes an integer, but other
// tools write the same number as a real or as text.
std::optional<qint64> wholeNumber(const PropertyList *value)
{
    if (!value)
        return std::nullopt;
    if (const PropertyList::Integer *integer = value->integer())
        return integer->value;
    std::optional<double> number;
    if (const double *real = value->real()) {
        number = *real;
    } else if (const QString *text = value->string()) {
        bool ok = false;
        const double parsed = text->trimmed().toDouble(&ok);
        if (ok)
            number = parsed;
    }
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number || std::fabs(*number) > 1e15)
        return std::nullopt;
    return qint64(*number);
}

// The language of a script snippet ("snippetType" 2, 3 or 4); none for text.
std::optional<QString> scriptLanguage(const PropertyList::Dictionary &dictionary)
{
    switch (wholeNumber(dictionary.value(u"snippetType")).value_or(0)) {
    case 2:
        return QStringLiteral("AppleScript");
    case 3:
        return QStringLiteral("shell script");
    case 4:
        return QStringLiteral("JavaScript");
    default:
        return std::nullopt;
    }
}

// A formatted-text snippet ("snippetType" 1) carries its formatting as RTF in
// "richText", beside the plain version.
bool isFormattedText(const PropertyList::Dictionary &dictionary)
{
    return wholeNumber(dictionary.value(u"snippetType")) == 1 || dictionary.value(u"richText");
}

// A script snippet keeps its source, but disabled: enabled, its abbreviation
// would type the script instead of running it.
std::optional<ImportedSnippet> parseSnippet(
    const PropertyList::Dictionary &dictionary, const std::optional<QString> &groupName, QStringList &warnings)
{
    const auto abbreviation
        = ImportModel::firstString({QStringLiteral("abbreviation"), QStringLiteral("abbreviationMode"),
                                       QStringLiteral("shortcut"), QStringLiteral("keyword")},
            dictionary);
    const auto content = ImportModel::firstString({QStringLiteral("plainText"), QStringLiteral("snippet"),
                                                      QStringLiteral("expansion"), QStringLiteral("content")},
        dictionary);
    if (!abbreviation || !Snippet::isValidAbbreviation(*abbreviation) || !content)
        return std::nullopt;
    ImportedSnippet snippet;
    snippet.abbreviation = *abbreviation;
    snippet.content = TEMacroConverter::convert(*content);
    snippet.label = ImportModel::firstString(
        {QStringLiteral("label"), QStringLiteral("name"), QStringLiteral("title")}, dictionary);
    snippet.groupName = groupName;
    snippet.isEnabled = ImportModel::firstBool({QStringLiteral("enabled")}, dictionary).value_or(true);
    // This app's snippets hold no formatting; the plain version comes in.
    if (isFormattedText(dictionary)) {
        warnings.append(QStringLiteral("Snippet '") + snippet.abbreviation
            + QStringLiteral("' is formatted text in TextExpander; it was imported as plain text, without its "
                             "formatting or pictures"));
    }
    if (const auto language = scriptLanguage(dictionary)) {
        snippet.isEnabled = false;
        warnings.append(QStringLiteral("Snippet '") + snippet.abbreviation + QStringLiteral("' runs a script (")
            + *language
            + QStringLiteral(") that this app cannot run, so it was imported disabled with the script as its text"));
    }
    return snippet;
}

// The group first, then its sub-groups' subtrees in order.
void parseGroup(
    const PropertyList::Dictionary &dictionary, const std::optional<QString> &parentName, ImportResult &result)
{
    ImportedGroup group;
    group.name = groupName(dictionary).value_or(QStringLiteral("Imported Group"));
    group.parentName = parentName;
    if (const auto *snippets = groupSnippets(dictionary)) {
        for (const auto &element : *snippets) {
            if (auto snippet = parseSnippet(*element.dictionary(), group.name, result.warnings))
                group.snippets.append(std::move(*snippet));
            else
                result.warnings.append(QStringLiteral("Could not parse snippet in group '") + group.name + u'\'');
        }
    }
    const QString name = group.name;
    result.groups.append(std::move(group));
    if (const auto *children = firstDictionaryArray(dictionary, u"snippetGroups", u"groups")) {
        for (const auto &child : *children)
            parseGroup(*child.dictionary(), name, result);
    }
}

ImportResult importPropertyListBytes(const QByteArray &bytes, const QString &fileName)
{
    ImportResult result = parsePropertyList(PropertyListImport::read(bytes, fileName, source));
    result.importSource = ImportModel::sourceOf(ImportSourceType::TextExpanderPlist, fileName);
    return result;
}

ImportResult importCsv(const QByteArray &bytes, const QString &fileName)
{
    return CsvSnippetImport::importCSV(bytes, fileName,
        {{QStringLiteral("abbreviation"), QStringLiteral("abbr"), QStringLiteral("snippet")},
            ImportSourceType::TextExpanderCSV, TEMacroConverter::convert});
}

ImportResult importFolder(const QString &path)
{
    const QDir folder(path);
    const QFileInfoList entries = folder.entryInfoList(QDir::Files, QDir::NoSort);
    QFileInfoList candidates;
    for (const auto &entry : entries) {
        if (entry.fileName().toLower().startsWith(u"group_"))
            candidates.append(entry);
    }
    if (candidates.isEmpty())
        candidates = entries;
    QFileInfoList files;
    for (const auto &candidate : candidates) {
        const QString extension = candidate.suffix().toLower();
        if (extension == u"xml" || extension == u"plist" || extension == u"textexpander")
            files.append(candidate);
    }
    if (files.isEmpty())
        invalidFormat();
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.fileName().normalized(QString::NormalizationForm_C)
            < b.fileName().normalized(QString::NormalizationForm_C);
    });
    ImportResult totals;
    ContentBudget budget;
    for (const auto &file : files) {
        const QString name = file.fileName();
        QByteArray bytes;
        try {
            bytes = ImportFile::read(file.filePath());
        } catch (const ImportError &) {
            totals.warnings.append(name + QStringLiteral(": could not be read"));
            continue;
        }
        const auto parsed = PropertyListReader::read(bytes);
        if (!std::holds_alternative<PropertyList>(parsed)) {
            totals.warnings.append(name + QStringLiteral(": not a valid TextExpander plist"));
            continue;
        }
        ImportResult one;
        try {
            one = parsePropertyList(std::get<PropertyList>(parsed));
        } catch (const ImportError &) {
            totals.warnings.append(name + QStringLiteral(": not a recognized TextExpander group"));
            continue;
        }
        // The files together stay within one import's limits.
        budget.charge(one.ungroupedSnippets);
        for (const auto &group : one.groups)
            budget.charge(group.snippets);
        totals.groups.append(one.groups);
        totals.ungroupedSnippets.append(one.ungroupedSnippets);
        for (const auto &error : one.errors)
            totals.errors.append(name + QStringLiteral(": ") + error);
        for (const auto &warning : one.warnings)
            totals.warnings.append(name + QStringLiteral(": ") + warning);
    }
    if (totals.groups.isEmpty() && totals.ungroupedSnippets.isEmpty())
        invalidFormat();
    totals.importSource = ImportModel::sourceOf(ImportSourceType::TextExpanderPlist, QFileInfo(path).fileName());
    return totals;
}

ImportResult importBySniffing(const QByteArray &bytes, const QString &fileName)
{
    switch (sniffContent(bytes)) {
    case SniffedContent::PropertyList:
    case SniffedContent::PropertyListText:
        return importPropertyListBytes(bytes, fileName);
    case SniffedContent::CommaSeparated:
        return importCsv(bytes, fileName);
    default:
        invalidFormat();
    }
}

} // namespace

ImportResult parsePropertyList(const PropertyList &input)
{
    const PropertyList *root = &input;
    if (const auto *dictionary = root->dictionary()) {
        if (const PropertyList *settings = dictionary->value(u"snippetsTTsettings"))
            root = settings;
    }
    ImportResult result;
    if (const auto *array = root->array()) {
        for (const auto &element : *array) {
            if (!element.dictionary())
                invalidFormat();
        }
        for (const auto &element : *array)
            parseGroup(*element.dictionary(), std::nullopt, result);
        return result;
    }
    const auto *dictionary = root->dictionary();
    if (!dictionary)
        invalidFormat();
    if (const auto *groups = firstDictionaryArray(*dictionary, u"snippetGroups", u"groups")) {
        for (const auto &element : *groups)
            parseGroup(*element.dictionary(), std::nullopt, result);
    } else if (isGroupDictionary(*dictionary)) {
        parseGroup(*dictionary, std::nullopt, result);
    } else if (const auto *snippets = PropertyListImport::dictionaryArray(*dictionary, u"snippets")) {
        for (qsizetype index = 0; index < qsizetype(snippets->size()); ++index) {
            if (auto snippet = parseSnippet(*(*snippets)[size_t(index)].dictionary(), std::nullopt, result.warnings))
                result.ungroupedSnippets.append(std::move(*snippet));
            else
                result.errors.append(
                    QStringLiteral("Snippet #%1: could not be parsed (missing abbreviation or content)")
                        .arg(index + 1));
        }
    } else if (const PropertyList *abbreviation = dictionary->value(u"abbreviation");
               abbreviation && abbreviation->string()) {
        if (auto snippet = parseSnippet(*dictionary, std::nullopt, result.warnings))
            result.ungroupedSnippets.append(std::move(*snippet));
        else
            result.errors.append(QStringLiteral("Single-snippet plist could not be parsed"));
    } else {
        invalidFormat();
    }
    return result;
}

ImportOutcome importSnippets(const QString &path)
{
    return ImportModel::capture([&] {
        const QFileInfo info(path);
        if (info.isDir())
            return importFolder(path);
        const QString extension = info.suffix().toLower();
        const QByteArray bytes = ImportFile::read(path);
        if (extension == u"csv")
            return importCsv(bytes, info.fileName());
        if (extension == u"plist" || extension == u"textexpander" || extension == u"textexpandersettings"
            || extension == u"xml")
            return importPropertyListBytes(bytes, info.fileName());
        return importBySniffing(bytes, info.fileName());
    });
}

} // namespace TextExpanderImporter
