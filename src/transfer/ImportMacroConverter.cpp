#include "transfer/ImportMacroConverter.h"

#include "base/UnicodeText.h"
#include "transfer/FillInMacros.h"
#include "transfer/RegexRewrite.h"

#include <array>
#include <limits>
#include <utility>

namespace ImportMacroConverter {
namespace {

using RegexRewrite::Groups;

constexpr std::array<std::pair<char16_t, const char16_t *>, 17> percentCodes {{
    {u'Y', u"yyyy"},
    {u'y', u"yy"},
    {u'm', u"MM"},
    {u'B', u"MMMM"},
    {u'b', u"MMM"},
    {u'd', u"dd"},
    {u'e', u"d"},
    {u'A', u"EEEE"},
    {u'a', u"EEE"},
    {u'H', u"HH"},
    {u'I', u"hh"},
    {u'M', u"mm"},
    {u'S', u"ss"},
    {u'p', u"a"},
    {u'F', u"yyyy-MM-dd"},
    {u'T', u"HH:mm:ss"},
    {u'R', u"HH:mm"},
}};

QString trimmedSpaces(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

QString fullyTrimmed(const QString &text)
{
    return UnicodeText::trimmedWhitespace(text);
}

QString dateMacro(const QString &pattern)
{
    return QStringLiteral("{{date:") + pattern + QStringLiteral("}}");
}

QString timeMacro(const QString &pattern)
{
    return QStringLiteral("{{time:") + pattern + QStringLiteral("}}");
}

std::optional<QString> raycastArgument(const QHash<QString, QString> &attributes)
{
    const QString name = attributes.value(QStringLiteral("name"), QStringLiteral("Input"));
    const QString options = attributes.value(QStringLiteral("options"));
    if (!options.isEmpty()) {
        QStringList pieces;
        for (const auto &piece : options.split(u',')) {
            if (const QString option = trimmedSpaces(piece); !option.isEmpty())
                pieces.append(option);
        }
        return FillInMacros::select(name, pieces);
    }
    return FillInMacros::input(name, attributes.value(QStringLiteral("default")));
}

std::optional<QString> raycastDate(const QHash<QString, QString> &attributes)
{
    const QString format = attributes.value(QStringLiteral("format"));
    const auto offset = attributes.constFind(QStringLiteral("offset"));
    if (!format.isEmpty()) {
        const QString pattern = convertPercentDateFormat(format);
        if (offset != attributes.constEnd()) {
            if (auto macro = dateOffsetMacro(*offset, pattern))
                return macro;
        }
        return dateMacro(pattern);
    }
    if (offset != attributes.constEnd()) {
        if (auto macro = dateOffsetMacro(*offset, QStringLiteral("MMMM d, yyyy")))
            return macro;
    }
    return dateMacro(QStringLiteral("MMMM d, yyyy"));
}

std::optional<QString> espansoVariable(const EspansoVariable &variable)
{
    const QString type = variable.type.toLower();
    if (type == u"clipboard")
        return QStringLiteral("{{clipboard}}");
    if (type == u"date")
        return dateMacro(convertPercentDateFormat(variable.format.value_or(QStringLiteral("%Y-%m-%d"))));
    if (type == u"choice" && !variable.values.isEmpty())
        return FillInMacros::select(variable.name, variable.values);
    if (type == u"random" && !variable.values.isEmpty()) {
        // Every value is typed as written; when all are empty, so is the pick.
        const bool anyText = std::any_of(
            variable.values.cbegin(), variable.values.cend(), [](const QString &value) { return !value.isEmpty(); });
        return anyText ? FillInMacros::randomChoice(variable.values) : QString();
    }
    if (type == u"echo" && variable.echo)
        return *variable.echo;
    return FillInMacros::input(variable.name);
}

// "{{name}}", a variable of an Espanso match.
constexpr QStringView espansoReference = u"\\{\\{\\s*([a-zA-Z0-9_\\.]+)\\s*\\}\\}";

bool isReservedEspansoName(const QString &name)
{
    static const QStringList reserved {QStringLiteral("date"), QStringLiteral("time"), QStringLiteral("datetime"),
        QStringLiteral("today"), QStringLiteral("tomorrow"), QStringLiteral("yesterday"), QStringLiteral("clipboard"),
        QStringLiteral("selected"), QStringLiteral("cursor"), QStringLiteral("uuid")};
    return reserved.contains(name.toLower());
}

} // namespace

QString replaceBracePlaceholders(
    const QString &text, const std::function<std::optional<QString>(const QString &)> &rule)
{
    if (!text.contains(u'{'))
        return text;
    return RegexRewrite::replaceMatches(
        u"(?<!\\{)\\{([^{}]+)\\}(?!\\})", text, [&](const Groups &groups) { return rule(fullyTrimmed(*groups[1])); });
}

QString convertRaycast(const QString &text)
{
    return replaceBracePlaceholders(text, raycastPlaceholder);
}

QString convertAlfred(const QString &text)
{
    return replaceBracePlaceholders(text, bracePlaceholder);
}

QString convertPercentDateFormat(const QString &format)
{
    if (!format.contains(u'%'))
        return format;
    QString pattern;
    QString literal;
    const auto endLiteral = [&] {
        if (!literal.isEmpty())
            pattern += u'\'' + std::exchange(literal, {}) + u'\'';
    };
    for (qsizetype at = 0; at < format.size(); ++at) {
        const QChar character = format[at];
        if (character == u'%' && at + 1 < format.size()) {
            const auto code = std::find_if(percentCodes.cbegin(), percentCodes.cend(),
                [&](const auto &entry) { return format[at + 1] == QChar(entry.first); });
            if (code != percentCodes.cend()) {
                endLiteral();
                pattern += QString::fromUtf16(code->second);
                ++at;
                continue;
            }
        }
        if ((character >= u'A' && character <= u'Z') || (character >= u'a' && character <= u'z')) {
            literal += character;
        } else {
            endLiteral();
            pattern += character == u'\'' ? QStringLiteral("''") : QString(character);
        }
    }
    endLiteral();
    return pattern;
}

QHash<QString, QString> parseRaycastAttributes(const QString &placeholder)
{
    QHash<QString, QString> attributes;
    RegexRewrite::replaceMatches(u"(\\w+)\\s*=\\s*\"([^\"]*)\"", placeholder, [&](const Groups &groups) {
        attributes.insert(*groups[1], *groups[2]);
        return std::optional<QString>();
    });
    return attributes;
}

std::optional<QString> dateOffsetMacro(const QString &offset, const QString &format)
{
    const auto groups = [&] {
        std::optional<Groups> found;
        RegexRewrite::replaceMatches(
            u"^([+-]?\\d+)\\s*([dDmMyYwWhH])$", trimmedSpaces(offset), [&](const Groups &match) {
                found = match;
                return std::optional<QString>();
            });
        return found;
    }();
    if (!groups)
        return std::nullopt;
    QString number = *(*groups)[1];
    if (!number.startsWith(u'+') && !number.startsWith(u'-'))
        number.prepend(u'+');
    const QChar unit = (*groups)[2]->at(0);
    QChar written = unit;
    if (unit == u'd' || unit == u'D')
        written = u'd';
    else if (unit == u'w' || unit == u'W')
        written = u'w';
    else if (unit == u'y' || unit == u'Y')
        written = u'y';
    else if (unit == u'h' || unit == u'H')
        written = u'H';
    return QStringLiteral("{{date") + number + written + u':' + format + QStringLiteral("}}");
}

std::optional<QString> raycastPlaceholder(const QString &placeholder)
{
    const QString head = trimmedSpaces(placeholder.section(u'|', 0, 0));
    const auto attributes = parseRaycastAttributes(head);
    if (head.startsWith(u"argument"))
        return raycastArgument(attributes);
    if (head == u"datetime")
        return dateMacro(QStringLiteral("yyyy-MM-dd HH:mm"));
    if (head == u"day")
        return dateMacro(QStringLiteral("EEEE"));
    if (head.startsWith(u"date"))
        return raycastDate(attributes);
    if (head.startsWith(u"time")) {
        const QString format = attributes.value(QStringLiteral("format"));
        return timeMacro(format.isEmpty() ? QStringLiteral("h:mm a") : convertPercentDateFormat(format));
    }
    if (head.startsWith(u"snippet") && !attributes.value(QStringLiteral("name")).isEmpty())
        return QStringLiteral("{{snippet:") + attributes.value(QStringLiteral("name")) + QStringLiteral("}}");
    if (head == u"clipboard")
        return QStringLiteral("{{clipboard}}");
    if (head == u"selection")
        return QStringLiteral("{{selected}}");
    if (head == u"cursor")
        return QStringLiteral("{{cursor}}");
    if (head == u"uuid")
        return QStringLiteral("{{uuid}}");
    return std::nullopt;
}

std::optional<QString> bracePlaceholder(const QString &placeholder)
{
    static const QHash<QString, QString> exact {
        {QStringLiteral("cursor"), QStringLiteral("{{cursor}}")},
        {QStringLiteral("clipboard"), QStringLiteral("{{clipboard}}")},
        {QStringLiteral("clipboard:0"), QStringLiteral("{{clipboard}}")},
        {QStringLiteral("date"), QStringLiteral("{{date:yyyy-MM-dd}}")},
        {QStringLiteral("isodate"), QStringLiteral("{{date:yyyy-MM-dd}}")},
        {QStringLiteral("date:short"), QStringLiteral("{{date:MM/dd/yyyy}}")},
        {QStringLiteral("date:long"), QStringLiteral("{{date:MMMM d, yyyy}}")},
        {QStringLiteral("date:full"), QStringLiteral("{{date:EEEE, MMMM d, yyyy}}")},
        {QStringLiteral("time"), QStringLiteral("{{time:HH:mm}}")},
        {QStringLiteral("time:short"), QStringLiteral("{{time:h:mm a}}")},
        {QStringLiteral("time:medium"), QStringLiteral("{{time:HH:mm:ss}}")},
        {QStringLiteral("time:long"), QStringLiteral("{{time:HH:mm:ss}}")},
        {QStringLiteral("datetime"), QStringLiteral("{{date:yyyy-MM-dd HH:mm}}")},
        {QStringLiteral("datetime:short"), QStringLiteral("{{date:MM/dd/yyyy h:mm a}}")},
        {QStringLiteral("datetime:long"), QStringLiteral("{{date:MMMM d, yyyy h:mm a}}")},
        {QStringLiteral("uuid"), QStringLiteral("{{uuid}}")},
        {QStringLiteral("query"), QStringLiteral("{{input:Query}}")},
    };
    if (const auto found = exact.constFind(placeholder); found != exact.constEnd())
        return *found;
    const auto rest = [&](int prefixLength) { return trimmedSpaces(placeholder.mid(prefixLength)); };
    if (placeholder.startsWith(u"date:"))
        return dateMacro(convertPercentDateFormat(rest(5)));
    if (placeholder.startsWith(u"time:"))
        return timeMacro(convertPercentDateFormat(rest(5)));
    const auto nonEmpty = [](const QString &value, const std::function<QString(const QString &)> &make) {
        return value.isEmpty() ? std::nullopt : std::optional<QString>(make(value));
    };
    if (placeholder.startsWith(u"snippet:"))
        return nonEmpty(
            rest(8), [](const QString &v) { return QStringLiteral("{{snippet:") + v + QStringLiteral("}}"); });
    if (placeholder.startsWith(u"var:"))
        return nonEmpty(rest(4), [](const QString &v) { return FillInMacros::input(v); });
    if (placeholder.startsWith(u"random:"))
        return nonEmpty(
            rest(7), [](const QString &v) { return QStringLiteral("{{random:") + v + QStringLiteral("}}"); });
    if (placeholder.startsWith(u"clipboard"))
        return QStringLiteral("{{clipboard}}");
    return std::nullopt;
}

std::optional<QString> convertEspansoWithin(const QString &input, const EspansoVariables &variables, qsizetype limit)
{
    QString text = input;
    text.replace(QStringLiteral("$|$"), QStringLiteral("{{cursor}}"));
    if (!text.contains(QStringLiteral("{{")))
        return text.size() <= limit ? std::optional<QString>(text) : std::nullopt;
    return RegexRewrite::replaceMatchesWithin(
        espansoReference, text,
        [&](const Groups &groups) -> std::optional<QString> {
            const QString &name = *groups[1];
            if (const EspansoVariable *found = variables.find(name))
                return espansoVariable(*found);
            if (name.contains(u'.')) {
                const QStringList parts = name.split(u'.', Qt::SkipEmptyParts);
                return FillInMacros::input(parts.isEmpty() ? name : parts.last());
            }
            if (isReservedEspansoName(name))
                return std::nullopt;
            return FillInMacros::input(name);
        },
        limit);
}

QString convertEspanso(const QString &text, const EspansoVariables &variables)
{
    return *convertEspansoWithin(text, variables, std::numeric_limits<qsizetype>::max());
}

std::optional<QString> convertEspansoFormWithin(
    const QString &text, const EspansoVariables::Table &fields, qsizetype limit)
{
    if (!text.contains(QStringLiteral("[[")))
        return text.size() <= limit ? std::optional<QString>(text) : std::nullopt;
    return RegexRewrite::replaceMatchesWithin(
        u"\\[\\[\\s*([a-zA-Z0-9_\\.]+)\\s*\\]\\]", text,
        [&](const Groups &groups) -> std::optional<QString> {
            const QString &name = *groups[1];
            const EspansoVariable field = fields.value(name);
            if (!field.values.isEmpty())
                return FillInMacros::select(name, field.values);
            if (field.multiline)
                return FillInMacros::textarea(name, field.defaultValue);
            return FillInMacros::input(name, field.defaultValue);
        },
        limit);
}

QList<const EspansoVariable *> usedEspansoVariables(const QString &text, const EspansoVariables &variables)
{
    QList<const EspansoVariable *> used;
    if (!text.contains(QStringLiteral("{{")))
        return used;
    RegexRewrite::replaceMatches(espansoReference, text, [&](const Groups &groups) {
        const EspansoVariable *variable = variables.find(*groups[1]);
        if (variable && !used.contains(variable))
            used.append(variable);
        return std::optional<QString>();
    });
    return used;
}

QStringList unrunnableEspansoVariables(const QString &text, const EspansoVariables &variables)
{
    QStringList found;
    for (const EspansoVariable *variable : usedEspansoVariables(text, variables)) {
        const QString type = variable->type.toLower();
        if (type == u"shell" || type == u"script" || type == u"match")
            found.append(u'\'' + variable->name + QStringLiteral("' (") + type + u')');
    }
    return found;
}

std::optional<QString> aTextPlaceholder(const QString &placeholder)
{
    const QString lowered = placeholder.toLower();
    const QString afterColon = trimmedSpaces(placeholder.mid(placeholder.indexOf(u':') + 1));
    if (lowered.startsWith(u"date:"))
        return dateMacro(convertPercentDateFormat(trimmedSpaces(placeholder.mid(5))));
    if (lowered.startsWith(u"time:"))
        return timeMacro(convertPercentDateFormat(trimmedSpaces(placeholder.mid(5))));
    if (lowered.startsWith(u"input:") || lowered.startsWith(u"field:"))
        return FillInMacros::input(afterColon.isEmpty() ? QStringLiteral("Input") : afterColon);
    if (lowered.startsWith(u"key:")) {
        QString key = trimmedSpaces(placeholder.mid(4)).toLower();
        if (key == u"esc")
            key = QStringLiteral("escape");
        return QStringLiteral("{{key:") + key + QStringLiteral("}}");
    }
    if (lowered.startsWith(u"snippet:") || lowered.startsWith(u"insert:")) {
        if (afterColon.isEmpty())
            return std::nullopt;
        return QStringLiteral("{{snippet:") + afterColon + QStringLiteral("}}");
    }
    return std::nullopt;
}

QString convertAText(const QString &input)
{
    QString text = input;
    text.replace(QStringLiteral("[[cursor]]"), QStringLiteral("{{cursor}}"));
    text.replace(QStringLiteral("[[clipboard]]"), QStringLiteral("{{clipboard}}"));
    text.replace(QStringLiteral("[[selected]]"), QStringLiteral("{{selected}}"));
    text.replace(QStringLiteral("[[date]]"), QStringLiteral("{{date:yyyy-MM-dd}}"));
    text.replace(QStringLiteral("[[time]]"), QStringLiteral("{{time:HH:mm}}"));
    text.replace(QStringLiteral("%|"), QStringLiteral("{{cursor}}"));
    if (text.contains(QStringLiteral("[[")))
        text = RegexRewrite::replaceMatches(u"\\[\\[([^\\[\\]]+)\\]\\]", text,
            [](const Groups &groups) { return aTextPlaceholder(fullyTrimmed(*groups[1])); });
    return convertAlfred(text);
}

std::optional<QString> placeholderAbbreviation(const std::optional<QString> &name)
{
    if (!name)
        return std::nullopt;
    const QString lowered = UnicodeText::toLower(fullyTrimmed(*name));
    QStringList words;
    QString word;
    for (const QChar character : lowered) {
        if (UnicodeText::isWhitespace(character.unicode())) {
            if (!word.isEmpty())
                words.append(std::exchange(word, {}));
        } else {
            word += character;
        }
    }
    if (!word.isEmpty())
        words.append(word);
    if (words.isEmpty())
        return std::nullopt;
    return QStringLiteral(";;") + words.join(u'-');
}

} // namespace ImportMacroConverter
