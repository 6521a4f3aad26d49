#include "transfer/EspansoImporter.h"

#include "base/UnicodeText.h"
#include "transfer/CompetitorMacroConverter.h"
#include "transfer/EspansoYamlReader.h"
#include "transfer/ImportFile.h"
#include "transfer/TextDecoding.h"

#include <QFileInfo>

namespace EspansoImporter {
namespace {

const QString source = QStringLiteral("Espanso");

bool looksLikeMatchFile(const QString &text)
{
    for (const auto line : QStringView(text).split(u'\n')) {
        QStringView trimmed = line;
        while (!trimmed.isEmpty() && (trimmed.front() == u' ' || trimmed.front() == u'\t'))
            trimmed = trimmed.mid(1);
        if (trimmed.startsWith(u"matches:") || trimmed.startsWith(u"- trigger:") || trimmed.startsWith(u"- triggers:"))
            return true;
    }
    return false;
}

QString groupName(const QString &fileName)
{
    const QString base = QFileInfo(fileName).completeBaseName();
    const QString lowered = base.toLower();
    if (base.isEmpty() || lowered == u"base" || lowered == u"default")
        return source;
    return QStringLiteral("Espanso (") + base + u')';
}

} // namespace

ImportResult parse(const QByteArray &utf8, const QString &fileName)
{
    const auto decoded = TextDecoding::decodeUtf8(utf8);
    if (!decoded)
        throw ImportError::fileUnreadable(fileName, QStringLiteral("The text is not UTF-8."));
    QString text = *decoded;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (!looksLikeMatchFile(text))
        throw ImportError::invalidFormat(source);
    ImportedGroup group {QUuid::createUuid(), groupName(fileName), {}, std::nullopt};
    ImportResult result;
    const auto matches = EspansoYamlReader::parseMatches(text.toUtf8(), fileName);
    for (qsizetype index = 0; index < matches.size(); ++index) {
        const RawEspansoMatch &match = matches[index];
        const QString title = QStringLiteral("Match #%1: ").arg(index + 1);
        QStringList triggers;
        for (const auto &trigger : match.triggers) {
            if (!trigger.isEmpty())
                triggers.append(trigger);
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
        const QString content = CompetitorMacroConverter::convertEspanso(*match.replace, match.variables);
        for (const auto &trigger : triggers) {
            if (UnicodeText::trimmedWhitespace(trigger).isEmpty() || UnicodeText::containsControl(trigger)) {
                result.warnings.append(title + QStringLiteral("Skipped invalid trigger '") + trigger + u'\'');
                continue;
            }
            group.snippets.append(ImportedSnippet {
                QUuid::createUuid(), trigger, content, match.label ? *match.label : trigger, std::nullopt, true});
        }
    }
    if (group.snippets.isEmpty())
        throw ImportError::invalidFormat(source);
    result.groups.append(std::move(group));
    result.importSource = ImportModel::sourceOf(ImportSourceType::EspansoYAML, fileName);
    return result;
}

ImportOutcome importSnippets(const QString &path)
{
    return ImportModel::capture([&] { return parse(ImportFile::read(path), QFileInfo(path).fileName()); });
}

} // namespace EspansoImporter
