// The argument forms of the macros that take structured arguments.
#include "macros/MacroParser.h"

#include "base/Graphemes.h"
#include "base/UnicodeText.h"
#include "base/IcuRegex.h"
#include "macros/MacroText.h"

#include <limits>

namespace {

QChar controlCharacterFor(QStringView escaped)
{
    if (escaped == u"n")
        return u'\n';
    if (escaped == u"t")
        return u'\t';
    if (escaped == u"r")
        return u'\r';
    return QChar();
}

// Names and defaults of the key/value form keep other escapes as the argument
// splitter left them, but a doubled backslash stands for one, and so does an
// escaped space or tab for itself.
std::optional<QString> keyValueText(const QHash<QString, QString> &pairs, const QString &key)
{
    const auto found = pairs.constFind(key);
    if (found == pairs.constEnd())
        return std::nullopt;
    QString text;
    for (qsizetype index = 0; index < found->size(); ++index) {
        const bool pair = found->at(index) == u'\\' && index + 1 < found->size()
            && QStringView(u"\\ \t").contains(found->at(index + 1));
        text += found->at(pair ? ++index : index);
    }
    return text;
}

std::optional<qint64> keyValueInteger(const QHash<QString, QString> &pairs, const QString &key)
{
    const auto found = pairs.constFind(key);
    return found == pairs.constEnd() ? std::nullopt : MacroText::toInteger(*found);
}

// The key/value form is chosen when the argument holds an "=" anywhere; no
// value means the positional form applies.
std::optional<QHash<QString, QString>> keyValueForm(const QString &argument)
{
    if (!MacroText::containsCharacter(argument, u"="))
        return std::nullopt;
    return MacroParser::parseKeyValuePairs(argument);
}

std::optional<QString> unescapedNonEmpty(QStringView text)
{
    QString value = UnicodeText::trimmedWhitespace(MacroParser::unescapeBackslashes(text));
    return value.isEmpty() ? std::nullopt : std::optional<QString>(std::move(value));
}

} // namespace

QStringList MacroParser::splitArguments(QStringView text)
{
    QStringList parts;
    QString current;
    const QList<QStringView> characters = Graphemes::split(text);
    for (qsizetype c = 0; c < characters.size(); ++c) {
        const QStringView character = characters[c];
        if (character == u"\\" && c + 1 < characters.size()) {
            const QStringView escaped = characters[++c];
            if (const QChar control = controlCharacterFor(escaped); !control.isNull())
                current += control;
            else if (escaped == u"," || escaped == u"\\" || escaped == u" " || escaped == u"\t")
                current += u'\\' + escaped.toString(); // left for the option splitter or the unescaper
            else
                current += escaped;
        } else if (character == u":") {
            parts.append(std::exchange(current, QString()));
        } else {
            current += character;
        }
    }
    parts.append(current);
    return parts;
}

QHash<QString, QString> MacroParser::parseKeyValuePairs(QStringView text)
{
    QHash<QString, QString> pairs;
    for (const QString &part : splitArguments(text)) {
        const QStringList pieces = MacroText::splitOnce(part, u"=");
        if (pieces.size() == 2)
            pairs.insert(UnicodeText::toLower(pieces[0]), pieces[1]);
    }
    return pairs;
}

QStringList MacroParser::splitOptions(QStringView text)
{
    if (text.isEmpty())
        return {};
    QStringList options;
    QString current;
    // Spaces around an option are dropped, escaped ones ("\\ ") kept: up to
    // `kept` the option is as written, and it starts at its first character
    // that is not an unescaped space or tab.
    qsizetype kept = 0;
    const auto finish = [&] {
        qsizetype end = current.size();
        while (end > kept && (current[end - 1] == u' ' || current[end - 1] == u'\t'))
            --end;
        current.truncate(end);
        options.append(std::exchange(current, QString()));
        kept = 0;
    };
    const QList<QStringView> characters = Graphemes::split(text);
    for (qsizetype c = 0; c < characters.size(); ++c) {
        const QStringView character = characters[c];
        if (character == u"\\" && c + 1 < characters.size()) {
            const QStringView escaped = characters[++c];
            const QChar control = controlCharacterFor(escaped);
            current += control.isNull() ? escaped.toString() : QString(control);
            kept = current.size();
        } else if (character == u",") {
            finish();
        } else if (!current.isEmpty() || (character != u" " && character != u"\t")) {
            current += character;
        }
    }
    finish();
    return options;
}

MacroParser::NamedArguments MacroParser::parseNamedArguments(QStringView text, const QStringList &knownKeys)
{
    NamedArguments result;
    std::optional<QString> lastKey;
    for (const QString &part : splitArguments(text)) {
        const qsizetype equals = part.indexOf(u'=');
        const QString key =
            equals < 0 ? QString() : UnicodeText::toLower(MacroText::trimmedSpaces(QStringView(part).left(equals)));
        if (equals >= 0 && knownKeys.contains(key)) {
            result.named.insert(key, part.mid(equals + 1));
            lastKey = key;
        } else if (lastKey) {
            result.named[*lastKey] += u':' + part; // a colon inside a named value
        } else {
            result.positional.append(part);
        }
    }
    return result;
}

QString MacroParser::unescapeBackslashes(QStringView text)
{
    if (!text.contains(u'\\'))
        return text.toString();
    QString result;
    const QList<QStringView> characters = Graphemes::split(text);
    for (qsizetype c = 0; c < characters.size(); ++c) {
        if (characters[c] == u"\\" && c + 1 < characters.size())
            ++c;
        result += characters[c];
    }
    return result;
}

MacroType MacroParser::parseInput(const std::optional<QString> &argument)
{
    if (!argument)
        return Macro::Input{};
    if (const auto pairs = keyValueForm(*argument)) {
        return Macro::Input{keyValueText(*pairs, QStringLiteral("name")), keyValueText(*pairs, QStringLiteral("default")),
                            keyValueInteger(*pairs, QStringLiteral("width"))};
    }
    const QStringList parts = MacroText::splitOnce(*argument, u":");
    Macro::Input input;
    if (!parts.isEmpty())
        input.name = parts[0];
    if (parts.size() > 1)
        input.defaultValue = parts[1];
    return input;
}

MacroType MacroParser::parseTextarea(const std::optional<QString> &argument)
{
    if (!argument)
        return Macro::Textarea{};
    if (const auto pairs = keyValueForm(*argument)) {
        return Macro::Textarea{keyValueText(*pairs, QStringLiteral("name")),
                               keyValueText(*pairs, QStringLiteral("default")),
                               keyValueInteger(*pairs, QStringLiteral("rows")),
                               keyValueInteger(*pairs, QStringLiteral("cols"))};
    }
    return Macro::Textarea{*argument, std::nullopt, std::nullopt, std::nullopt};
}

MacroType MacroParser::parseSelect(const std::optional<QString> &argument)
{
    if (!argument)
        return Macro::Select{};
    const auto pairs = keyValueForm(*argument);
    if (!pairs)
        return Macro::Select{std::nullopt, splitOptions(*argument), std::nullopt};
    if (pairs->isEmpty())
        return Macro::Select{};
    std::optional<QString> defaultValue = keyValueText(*pairs, QStringLiteral("default"));
    if (defaultValue)
        defaultValue = MacroText::trimmedSpaces(*defaultValue);
    return Macro::Select{keyValueText(*pairs, QStringLiteral("name")),
                         splitOptions(pairs->value(QStringLiteral("options"))), defaultValue};
}

MacroType MacroParser::parseOptional(const std::optional<QString> &argument)
{
    if (!argument)
        return Macro::Optional{};
    const auto pairs = keyValueForm(*argument);
    if (!pairs)
        return Macro::Optional{*argument, false};
    const bool enabled = UnicodeText::toLower(pairs->value(QStringLiteral("default"))) == u"yes";
    return Macro::Optional{keyValueText(*pairs, QStringLiteral("name")), enabled};
}

std::optional<MacroType> MacroParser::parseAI(const std::optional<QString> &argument)
{
    if (!argument)
        return std::nullopt;
    const QString trimmed = UnicodeText::trimmedWhitespace(*argument);
    if (trimmed.isEmpty())
        return std::nullopt;

    static const QStringList knownKeys{QStringLiteral("prompt"), QStringLiteral("provider"), QStringLiteral("model")};
    const NamedArguments arguments = parseNamedArguments(trimmed, knownKeys);
    const QString positionalPrompt = arguments.positional.join(u':');
    const auto named = arguments.named.constFind(QStringLiteral("prompt"));

    if (std::optional<QString> prompt =
            unescapedNonEmpty(named != arguments.named.constEnd() ? *named : positionalPrompt)) {
        Macro::Ai ai{*prompt, std::nullopt, std::nullopt};
        if (!arguments.named.isEmpty()) {
            ai.provider = unescapedNonEmpty(arguments.named.value(QStringLiteral("provider")));
            ai.model = unescapedNonEmpty(arguments.named.value(QStringLiteral("model")));
        }
        return MacroType(std::move(ai));
    }
    // An empty named prompt falls back to the positional parts, without the named extras.
    if (std::optional<QString> prompt = unescapedNonEmpty(positionalPrompt))
        return MacroType(Macro::Ai{*prompt, std::nullopt, std::nullopt});
    return std::nullopt;
}

MacroType MacroParser::parseRandom(const std::optional<QString> &argument)
{
    const Macro::Random unreadable{std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(), {}};
    if (!argument)
        return Macro::Random{0, 100, {}};
    // The key/value form lists texts to pick from: {{random:options=a,b}}.
    if (const auto pairs = keyValueForm(*argument)) {
        const QStringList options = splitOptions(pairs->value(QStringLiteral("options")));
        const bool anyText =
            std::any_of(options.cbegin(), options.cend(), [](const QString &option) { return !option.isEmpty(); });
        return anyText ? Macro::Random{0, 0, options} : unreadable;
    }
    thread_local const std::unique_ptr<const icu::RegexPattern> rangePattern =
        IcuRegex::compile(u"^\\s*(-?\\d+)\\s*-\\s*(-?\\d+)\\s*$");
    if (rangePattern) {
        if (const auto groups = IcuRegex::firstMatchGroups(*rangePattern, *argument)) {
            const std::optional<qint64> low = MacroText::toInteger(*(*groups)[0]);
            const std::optional<qint64> high = MacroText::toInteger(*(*groups)[1]);
            if (low && high)
                return Macro::Random{*low, *high, {}};
        }
    }
    if (const std::optional<qint64> bound = MacroText::toInteger(MacroText::trimmedSpaces(*argument)))
        return Macro::Random{0, *bound, {}};
    return unreadable;
}
