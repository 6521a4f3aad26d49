#include "transfer/TypeIt4MeImporter.h"

#include "base/UnicodeText.h"
#include "model/Snippet.h"
#include "transfer/ContentSniffing.h"
#include "transfer/CsvSnippetImport.h"
#include "transfer/ImportFile.h"
#include "transfer/ImportLimits.h"
#include "transfer/PropertyListImport.h"
#include "transfer/PropertyListReader.h"
#include "transfer/TextDecoding.h"
#include "transfer/TypeIt4MeMacroConverter.h"

#include <QFileInfo>
#include <QStringTokenizer>

namespace TypeIt4MeImporter {
namespace {

const QString source = QStringLiteral("TypeIt4Me");

[[noreturn]] void invalidFormat()
{
    throw ImportError::invalidFormat(source);
}

std::optional<ImportedSnippet> parseSnippet(
    const PropertyList::Dictionary &entry, const std::optional<QString> &groupName)
{
    const auto abbreviation = ImportModel::firstString({QStringLiteral("Abbreviation"), QStringLiteral("abbreviation"),
                                                           QStringLiteral("Shortcut"), QStringLiteral("shortcut")},
        entry);
    const auto content = ImportModel::firstString(
        {QStringLiteral("Expansion"), QStringLiteral("expansion"), QStringLiteral("Content"), QStringLiteral("content"),
            QStringLiteral("PlainText"), QStringLiteral("plainText")},
        entry);
    if (!abbreviation || !Snippet::isValidAbbreviation(*abbreviation) || !content)
        return std::nullopt;
    ImportedSnippet snippet;
    snippet.abbreviation = *abbreviation;
    snippet.content = TypeIt4MeMacroConverter::convert(*content);
    snippet.label = ImportModel::firstString({QStringLiteral("Label"), QStringLiteral("label"), QStringLiteral("Name"),
                                                 QStringLiteral("name"), QStringLiteral("Title")},
        entry);
    snippet.groupName = groupName;
    snippet.isEnabled
        = ImportModel::firstBool({QStringLiteral("Enabled"), QStringLiteral("enabled")}, entry).value_or(true);
    return snippet;
}

void parseSet(const PropertyList::Dictionary &set, ImportResult &result)
{
    ImportedGroup group;
    group.name
        = ImportModel::firstString({QStringLiteral("Name"), QStringLiteral("name"), QStringLiteral("Title")}, set)
              .value_or(QStringLiteral("Imported Set"));
    const PropertyList::Array *entries = nullptr;
    for (const auto *key : {u"Snippets", u"Abbreviations", u"Items"}) {
        if ((entries = PropertyListImport::dictionaryArray(set, key)))
            break;
    }
    if (entries) {
        for (const auto &entry : *entries) {
            if (auto snippet = parseSnippet(*entry.dictionary(), group.name))
                group.snippets.append(std::move(*snippet));
            else
                result.warnings.append(QStringLiteral("Could not parse snippet in set '") + group.name + u'\'');
        }
    }
    if (!group.snippets.isEmpty())
        result.groups.append(std::move(group));
}

ImportResult importPropertyList(const QByteArray &bytes, const QString &fileName)
{
    return parsePropertyList(PropertyListImport::read(bytes, fileName, source), fileName);
}

ImportResult importCsv(const QByteArray &bytes, const QString &fileName)
{
    return CsvSnippetImport::importCSV(bytes, fileName,
        {{QStringLiteral("abbreviation"), QStringLiteral("abbr"), QStringLiteral("shortcut")},
            ImportSourceType::TypeIt4MeCSV, TypeIt4MeMacroConverter::convert});
}

// Blocks are separated by the first of the separators the text holds. Their
// number is checked before any is made, and they are read one at a time
// rather than split into a list first.
QStringView blockSeparator(const QString &text)
{
    if (text.size() > ImportLimits::maxContentCharacters)
        throw ImportError::tooManyCharacters();
    QStringView separator = u"\n\n";
    for (const QStringView preferred : {u"\r\r", u"\r\n\r\n"}) {
        if (text.contains(preferred)) {
            separator = preferred;
            break;
        }
    }
    if (text.count(separator) >= ImportLimits::maxNodes)
        throw ImportError::tooManyValues();
    return separator;
}

QString blockContent(QString content)
{
    content.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = content.split(u'\n');
    for (auto &line : lines) {
        if (line.startsWith(u'\t'))
            line.remove(0, 1);
    }
    return lines.join(u'\n');
}

ImportResult importBySniffing(const QByteArray &bytes, const QString &fileName)
{
    switch (sniffContent(bytes)) {
    case SniffedContent::PropertyList:
    case SniffedContent::PropertyListText:
        return importPropertyList(bytes, fileName);
    case SniffedContent::CommaSeparated:
        return importCsv(bytes, fileName);
    case SniffedContent::TabSeparated:
        return parseText(bytes, fileName);
    default:
        invalidFormat();
    }
}

} // namespace

ImportResult parseText(const QByteArray &bytes, const QString &fileName)
{
    std::optional<TextDecoding::LegacyText> decoded = TextDecoding::decodeLegacyText(bytes);
    if (!decoded)
        invalidFormat();
    QString &text = decoded->text;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    ImportResult result;
    // One stray byte makes a whole file a guess, so the user checks it.
    if (decoded->guessedEncoding)
        result.warnings.append(QStringLiteral("The file is not UTF-8 text, so it was read as ")
            + *decoded->guessedEncoding + QStringLiteral(": check its accented letters and symbols."));
    const QStringView separator = blockSeparator(text);
    // Room for every block at once: growing a list this large step by step
    // would hold two copies of it for a moment.
    result.ungroupedSnippets.reserve(text.count(separator) + 1);
    qsizetype blockNumber = 0;
    for (const QStringView block : qTokenize(text, separator)) {
        ++blockNumber;
        if (UnicodeText::trimmedWhitespace(block).isEmpty())
            continue;
        const QString number = QStringLiteral("Block %1: ").arg(blockNumber);
        const qsizetype tab = block.indexOf(u'\t');
        if (tab < 0) {
            result.warnings.append(number + QStringLiteral("Skipped malformed snippet with no tab separator"));
            continue;
        }
        const QString abbreviation = UnicodeText::trimmedWhitespace(block.left(tab));
        if (!Snippet::isValidAbbreviation(abbreviation)) {
            result.warnings.append(number + QStringLiteral("Skipped snippet with ")
                + (abbreviation.isEmpty() ? QStringLiteral("empty abbreviation")
                                          : QStringLiteral("invalid abbreviation")));
            continue;
        }
        ImportedSnippet snippet;
        snippet.abbreviation = abbreviation;
        snippet.content = TypeIt4MeMacroConverter::convert(blockContent(block.mid(tab + 1).toString()));
        result.ungroupedSnippets.append(std::move(snippet));
    }
    if (result.ungroupedSnippets.isEmpty())
        invalidFormat();
    result.importSource = ImportModel::sourceOf(ImportSourceType::TypeIt4MeText, fileName);
    return result;
}

ImportResult parsePropertyList(const PropertyList &root, const QString &fileName)
{
    const auto *top = root.dictionary();
    if (!top)
        invalidFormat();
    ImportResult result;
    if (const auto *sets = PropertyListImport::dictionaryArray(*top, u"Sets")) {
        for (const auto &set : *sets)
            parseSet(*set.dictionary(), result);
    } else if (const auto *entries = PropertyListImport::dictionaryArray(*top, u"Snippets");
               entries || PropertyListImport::dictionaryArray(*top, u"Abbreviations")) {
        const QString item = entries ? QStringLiteral("Snippet") : QStringLiteral("Abbreviation");
        if (!entries)
            entries = PropertyListImport::dictionaryArray(*top, u"Abbreviations");
        for (qsizetype index = 0; index < qsizetype(entries->size()); ++index) {
            if (auto snippet = parseSnippet(*(*entries)[size_t(index)].dictionary(), std::nullopt))
                result.ungroupedSnippets.append(std::move(*snippet));
            else
                result.errors.append(item + QStringLiteral(" #%1: could not be parsed").arg(index + 1));
        }
    } else if (ImportModel::firstString({QStringLiteral("abbreviation"), QStringLiteral("Abbreviation")}, *top)) {
        if (auto snippet = parseSnippet(*top, std::nullopt))
            result.ungroupedSnippets.append(std::move(*snippet));
        else
            result.errors.append(QStringLiteral("Single-snippet plist could not be parsed"));
    } else {
        invalidFormat();
    }
    result.importSource = ImportModel::sourceOf(ImportSourceType::TypeIt4MePlist, fileName);
    return result;
}

ImportOutcome importSnippets(const QString &path)
{
    return ImportModel::capture([&] {
        const QFileInfo info(path);
        const QString name = info.fileName();
        const QString extension = info.suffix().toLower();
        const QByteArray bytes = ImportFile::read(path);
        if (name.toLower().endsWith(u".typeit4me.txt"))
            return parseText(bytes, name);
        if (extension == u"typeit4me") {
            try {
                return importPropertyList(bytes, name);
            } catch (const ImportError &) {
                return parseText(bytes, name);
            }
        }
        if (extension == u"plist")
            return importPropertyList(bytes, name);
        if (extension == u"csv")
            return importCsv(bytes, name);
        if (extension == u"txt")
            return parseText(bytes, name);
        return importBySniffing(bytes, name);
    });
}

} // namespace TypeIt4MeImporter
