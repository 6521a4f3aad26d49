#include "transfer/EspansoImporter.h"

#include "base/UnicodeText.h"
#include "transfer/ContentBudget.h"
#include "transfer/EspansoRegex.h"
#include "transfer/EspansoYamlReader.h"
#include "transfer/ImportFile.h"
#include "transfer/ImportMacroConverter.h"
#include "transfer/TextDecoding.h"

#include <QDir>
#include <QFileInfo>

namespace EspansoImporter {
namespace {

const QString source = QStringLiteral("Espanso");

// "matches:", or a list item that opens with a trigger or a regex; a key may
// be written in quotes.
bool opensMatchList(QStringView line)
{
    QStringView rest = line;
    while (!rest.isEmpty() && (rest.front() == u' ' || rest.front() == u'\t'))
        rest = rest.mid(1);
    const bool item = rest.startsWith(u"- ");
    if (item)
        rest = rest.mid(2).trimmed();
    QStringView quote;
    if (rest.startsWith(u'"') || rest.startsWith(u'\''))
        quote = rest.left(1);
    rest = rest.mid(quote.size());
    const auto keys = item ? QList<QStringView> {u"trigger", u"triggers", u"regex"} : QList<QStringView> {u"matches"};
    for (const QStringView key : keys) {
        if (!rest.startsWith(key))
            continue;
        QStringView after = rest.mid(key.size());
        if (!after.startsWith(quote))
            continue;
        if (after.mid(quote.size()).startsWith(u':'))
            return true;
    }
    return false;
}

bool looksLikeMatchFile(const QString &text)
{
    for (const auto line : QStringView(text).split(u'\n')) {
        if (opensMatchList(line))
            return true;
    }
    return false;
}

QString groupName(const QString &fileName, const std::optional<QString> &packageName)
{
    if (packageName && !packageName->isEmpty())
        return QStringLiteral("Espanso (") + *packageName + u')';
    const QString base = QFileInfo(fileName).completeBaseName();
    const QString lowered = base.toLower();
    if (base.isEmpty() || lowered == u"base" || lowered == u"default")
        return source;
    return QStringLiteral("Espanso (") + base + u')';
}

bool isVersionNumber(const QString &name)
{
    return !name.isEmpty()
        && std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c == u'.' || (c >= u'0' && c <= u'9'); });
}

// Every package of Espanso's hub is a file named package.yml, so the group
// is named after the package: the "name" of its manifest, else its folder
// (the one above a version folder such as "0.1.0").
std::optional<QString> packageName(const QString &path)
{
    const QFileInfo file(path);
    if (file.fileName().toLower() != u"package.yml")
        return std::nullopt;
    QDir folder = file.dir();
    try {
        const QString manifest = folder.filePath(QStringLiteral("_manifest.yml"));
        if (QFileInfo::exists(manifest)) {
            if (auto name = EspansoYamlReader::topLevelText(ImportFile::read(manifest), manifest, u"name"))
                return name;
        }
    } catch (const ImportError &) {
        // An unreadable manifest only costs the nicer name.
    }
    if (isVersionNumber(folder.dirName()))
        folder.cdUp();
    return folder.dirName();
}

bool isUsableAbbreviation(const QString &abbreviation)
{
    return !UnicodeText::trimmedWhitespace(abbreviation).isEmpty() && !UnicodeText::containsControl(abbreviation);
}

// The text in our macros, within what is left of the file's budget.
QString convertedContent(const QString &text, const RawEspansoMatch &match, const ContentBudget &budget)
{
    auto converted = ImportMacroConverter::convertEspansoWithin(text, match.variables, budget.remaining());
    if (converted && match.isForm)
        converted = ImportMacroConverter::convertEspansoFormWithin(*converted, match.formFields, budget.remaining());
    if (!converted)
        throw ImportError::tooManyCharacters();
    return *converted;
}

void addSnippet(ImportedSnippet snippet, ImportedGroup &group, ContentBudget &budget)
{
    budget.charge(snippet.content.size());
    group.snippets.append(std::move(snippet));
}

// Espanso's variables that run something have no counterpart here; the user
// is told which ones became fill-in fields instead.
void warnUnrunnable(const QString &text, const RawEspansoMatch &match, const QString &title, ImportResult &result)
{
    const QStringList unrunnable = ImportMacroConverter::unrunnableEspansoVariables(text, match.variables);
    if (!unrunnable.isEmpty())
        result.warnings.append(title + QStringLiteral("Variables this app cannot run became fill-in fields: ")
            + unrunnable.join(QStringLiteral(", ")));
}

// A fill-in list offers the values it types; where Espanso showed labels
// for them instead, the user is told which lists lost them.
void warnUnlabelled(const QString &text, const RawEspansoMatch &match, const QString &title, ImportResult &result)
{
    QStringList unlabelled;
    for (const EspansoVariable *variable : ImportMacroConverter::usedEspansoVariables(text, match.variables)) {
        if (variable->type.toLower() == u"choice" && variable->hasLabelsApart)
            unlabelled.append(u'\'' + variable->name + u'\'');
    }
    if (!unlabelled.isEmpty())
        result.warnings.append(title + QStringLiteral("Lists show the texts they type, not Espanso's labels for them: ")
            + unlabelled.join(QStringLiteral(", ")));
}

// What a file whose matches all had unusable triggers is refused with, so
// that the user learns why nothing came in.
class UnusableTriggers
{
public:
    void add(const QString &trigger)
    {
        ++m_count;
        const bool endsInTab = trigger.endsWith(u'\t') && !UnicodeText::containsControl(trigger.chopped(1))
            && !UnicodeText::trimmedWhitespace(trigger).isEmpty();
        m_allEndInTab = m_allEndInTab && endsInTab;
    }

    std::optional<ImportError> refusal(const QString &fileName) const
    {
        if (m_count == 0)
            return std::nullopt;
        const QString start = QStringLiteral("Nothing in '") + fileName + QStringLiteral("' could be imported: ");
        if (m_allEndInTab)
            return ImportError::refused(
                start + QStringLiteral("every trigger ends in a Tab, which an abbreviation cannot hold."));
        return ImportError::refused(start
            + QStringLiteral("no trigger can be an abbreviation (each is blank or holds a Tab, a line break or "
                             "another control character)."));
    }

private:
    qsizetype m_count = 0;
    bool m_allEndInTab = true;
};

// A regex match as one regular-expression snippet, or the warning why not.
void importRegexMatch(const RawEspansoMatch &match, const QString &title, ImportedGroup &group, ImportResult &result,
    ContentBudget &budget)
{
    const QString skipped = title + QStringLiteral("Skipped regex match '") + *match.regex + QStringLiteral("': ");
    if (!match.replace) {
        result.warnings.append(skipped + QStringLiteral("it inserts no text"));
        return;
    }
    const auto pattern = EspansoRegex::convert(*match.regex);
    if (!pattern || !isUsableAbbreviation(pattern->expression)) {
        result.warnings.append(skipped + QStringLiteral("its pattern is not one this app can read"));
        return;
    }
    const auto filled = EspansoRegex::fillCaptures(*match.replace, pattern->captures);
    if (!filled) {
        result.warnings.append(skipped + QStringLiteral("its captures cannot be placed in the text unchanged"));
        return;
    }
    warnUnrunnable(*match.replace, match, title, result);
    warnUnlabelled(*match.replace, match, title, result);
    ImportedSnippet snippet {QUuid::createUuid(), pattern->expression, convertedContent(*filled, match, budget),
        match.label.value_or(*match.regex), std::nullopt, true};
    snippet.matchType = AbbreviationMatchType::Regex;
    addSnippet(std::move(snippet), group, budget);
}

} // namespace

ImportResult parse(const QByteArray &utf8, const QString &fileName, const std::optional<QString> &packageName)
{
    auto decoded = TextDecoding::decodeUtf8(utf8);
    if (!decoded)
        throw ImportError::notUtf8(fileName);
    QString text = std::move(*decoded);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (!looksLikeMatchFile(text))
        throw ImportError::invalidFormat(source);
    ImportedGroup group {QUuid::createUuid(), groupName(fileName, packageName), {}, std::nullopt};
    ImportResult result;
    ContentBudget budget;
    UnusableTriggers unusable;
    // The text goes before the tree is built: at the size limit each copy
    // is a good part of the memory an import may take.
    const QByteArray yaml = std::exchange(text, {}).toUtf8();
    const auto matches = EspansoYamlReader::parseMatches(yaml, fileName);
    for (qsizetype index = 0; index < matches.size(); ++index) {
        const RawEspansoMatch &match = matches[index];
        const QString title = QStringLiteral("Match #%1: ").arg(index + 1);
        QStringList triggers;
        for (const auto &trigger : match.triggers) {
            if (!trigger.isEmpty())
                triggers.append(trigger);
        }
        if (triggers.isEmpty() && match.regex) {
            importRegexMatch(match, title, group, result, budget);
            continue;
        }
        if (triggers.isEmpty()) {
            result.warnings.append(title + QStringLiteral("Skipped match without trigger"));
            continue;
        }
        if (!match.replace) {
            result.warnings.append(
                title + QStringLiteral("Skipped non-text match for trigger '") + triggers.first() + u'\'');
            continue;
        }
        warnUnrunnable(*match.replace, match, title, result);
        warnUnlabelled(*match.replace, match, title, result);
        const QString content = convertedContent(*match.replace, match, budget);
        for (const auto &trigger : triggers) {
            if (!isUsableAbbreviation(trigger)) {
                result.warnings.append(title + QStringLiteral("Skipped invalid trigger '") + trigger + u'\'');
                unusable.add(trigger);
                continue;
            }
            addSnippet(ImportedSnippet {QUuid::createUuid(), trigger, content, match.label ? *match.label : trigger,
                           std::nullopt, true},
                group, budget);
        }
    }
    if (group.snippets.isEmpty())
        throw unusable.refusal(fileName).value_or(ImportError::invalidFormat(source));
    result.groups.append(std::move(group));
    result.importSource = ImportModel::sourceOf(ImportSourceType::EspansoYAML, fileName);
    return result;
}

ImportOutcome importSnippets(const QString &path)
{
    return ImportModel::capture(
        [&] { return parse(ImportFile::read(path), QFileInfo(path).fileName(), packageName(path)); });
}

} // namespace EspansoImporter
