#include "transfer/TEMacroConverter.h"

#include "base/StrftimeFormatter.h"
#include "transfer/RegexRewrite.h"
#include "transfer/TextExpanderKeys.h"

#include <array>
#include <optional>
#include <utility>

namespace TEMacroConverter {
namespace {

constexpr std::array<std::pair<const char16_t *, const char16_t *>, 10> simpleDateCodes {{
    {u"d", u"{{date:MM/dd/yyyy}}"},
    {u"D", u"{{date:MMMM d, yyyy}}"},
    {u"t", u"{{time:h:mm a}}"},
    {u"T", u"{{time:HH:mm:ss}}"},
    {u"Y", u"{{date:yyyy}}"},
    {u"m", u"{{date:MM}}"},
    {u"e", u"{{date:d}}"},
    {u"H", u"{{time:HH}}"},
    {u"M", u"{{time:mm}}"},
    {u"S", u"{{time:ss}}"},
}};

QString macroFor(QStringView code, const QString &value)
{
    if (code == u"fillpart")
        return QStringLiteral("{{optional:") + value + QStringLiteral("}}");
    if (code == u"fillpopup")
        return makeSelectMacro(value);
    if (code == u"fillarea")
        return QStringLiteral("{{textarea:") + value + QStringLiteral("}}");
    return QStringLiteral("{{input:") + value + QStringLiteral("}}");
}

// The length of the fill-code marker ("fill:", "fillpopup:", ...) that `rest`
// begins with, the colon included; 0 when it begins with none.
qsizetype fillMarkerLength(QStringView rest)
{
    for (const auto *prefix : {u"fill:", u"fillarea:", u"filltext:", u"fillpopup:", u"fillpart:"}) {
        if (rest.startsWith(QStringView(prefix)))
            return QStringView(prefix).size();
    }
    return 0;
}

struct FillValue
{
    QString value;
    qsizetype closing; // the "%" that ends the code
};

// Reads a fill code's value from `from` to its closing "%": a backslash takes
// the next character literally (keeping itself unless that is a "%"), and
// "%%" is a literal "%" unless a fill code follows it. None when unclosed.
std::optional<FillValue> readFillValue(const QString &text, qsizetype from)
{
    QString value;
    qsizetype at = from;
    while (at < text.size()) {
        const QChar character = text[at];
        if (character == u'\\' && at + 1 < text.size()) {
            if (text[at + 1] != u'%')
                value += character;
            value += text[at + 1];
            at += 2;
        } else if (character == u'%') {
            if (at + 1 < text.size() && text[at + 1] == u'%' && fillMarkerLength(QStringView(text).mid(at + 2)) == 0) {
                value += u'%';
                at += 2;
            } else {
                return FillValue {std::move(value), at};
            }
        } else {
            value += character;
            ++at;
        }
    }
    return std::nullopt;
}

// Where the code that starts with the "%" at `at` ends, for the codes whose
// own text holds a "%" or may be followed by one: fill codes, strftime
// dates, "%fillpartend%" and keys. None for any other "%".
std::optional<qsizetype> endOfClosedCode(const QString &text, qsizetype at)
{
    const QStringView rest = QStringView(text).mid(at + 1);
    if (const qsizetype marker = fillMarkerLength(rest)) {
        const auto value = readFillValue(text, at + 1 + marker);
        return value ? value->closing + 1 : text.size();
    }
    if (rest.startsWith(u"@strftime{")) {
        const qsizetype closing = text.indexOf(u'}', at);
        return closing < 0 ? text.size() : closing + 1;
    }
    if (rest.startsWith(u"fillpartend%"))
        return at + 1 + QStringView(u"fillpartend%").size();
    for (const auto *name : textExpanderKeyNames) {
        const QString code = QStringLiteral("key:") + QString::fromUtf16(name) + u'%';
        if (rest.startsWith(code))
            return at + 1 + code.size();
    }
    return std::nullopt;
}

// The text cut at each "%%", TextExpander's literal percent sign, outside
// the codes that hold a "%" of their own.
QStringList splitAtLiteralPercents(const QString &text)
{
    QStringList pieces;
    qsizetype pieceStart = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        if (text[at] != u'%') {
            ++at;
        } else if (const auto end = endOfClosedCode(text, at)) {
            at = *end;
        } else if (at + 1 < text.size() && text[at + 1] == u'%') {
            pieces.append(text.mid(pieceStart, at - pieceStart));
            at += 2;
            pieceStart = at;
        } else {
            ++at;
        }
    }
    pieces.append(text.mid(pieceStart));
    return pieces;
}

QString convertPiece(const QString &content)
{
    QString text = content;
    text.replace(QStringLiteral("%|"), QStringLiteral("{{cursor}}"));
    text.replace(QStringLiteral("%clipboard"), QStringLiteral("{{clipboard}}"));
    text = convertDateCodes(text);
    text.replace(QStringLiteral("%fillpartend%"), QStringLiteral("{{/optional}}"));
    for (const auto *code : {u"fillpart", u"fillpopup", u"filltext", u"fillarea", u"fill"})
        text = convertFillCode(text, code);
    for (const auto *name : textExpanderKeyNames) {
        const QString key = QString::fromUtf16(name);
        text.replace(QStringLiteral("%key:") + key + u'%', QStringLiteral("{{key:") + key + QStringLiteral("}}"));
    }
    return text;
}

QString escapedOption(QString option)
{
    return option.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u':', QStringLiteral("\\:"))
        .replace(u',', QStringLiteral("\\,"));
}

} // namespace

QString convert(const QString &content)
{
    if (!content.contains(u'%'))
        return content;
    // Each piece is converted alone, so that no code reads across a literal
    // percent sign.
    QStringList converted;
    for (const auto &piece : splitAtLiteralPercents(content))
        converted.append(convertPiece(piece));
    return converted.join(u'%');
}

QString convertDateCodes(const QString &input)
{
    QString text
        = RegexRewrite::replaceMatches(u"%@strftime\\{([^}]+)\\}", input, [](const RegexRewrite::Groups &groups) {
              return QStringLiteral("{{date:") + StrftimeFormatter::convertStrftimeFormat(*groups[1])
                  + QStringLiteral("}}");
          });
    for (const auto &[letter, macro] : simpleDateCodes) {
        const QString replacement = QString::fromUtf16(macro);
        text = RegexRewrite::replaceMatches(
            QStringLiteral("%") + QString::fromUtf16(letter) + QStringLiteral("(?![A-Za-z])"), text,
            [&](const RegexRewrite::Groups &) { return replacement; });
    }
    text.replace(QStringLiteral("%@today"), QStringLiteral("{{today}}"));
    text.replace(QStringLiteral("%@tomorrow"), QStringLiteral("{{tomorrow}}"));
    text.replace(QStringLiteral("%@yesterday"), QStringLiteral("{{yesterday}}"));
    return text;
}

QString convertFillCode(const QString &text, QStringView code)
{
    const QString marker = u'%' + code.toString() + u':';
    // The output is built once: text before each converted code, then its macro.
    QString output;
    qsizetype copiedUpTo = 0;
    qsizetype searchFrom = 0;
    while (true) {
        const qsizetype start = text.indexOf(marker, searchFrom);
        if (start < 0)
            break;
        const auto fill = readFillValue(text, start + marker.size());
        if (!fill)
            break;
        output += QStringView(text).mid(copiedUpTo, start - copiedUpTo);
        output += macroFor(code, fill->value);
        copiedUpTo = fill->closing + 1;
        searchFrom = copiedUpTo;
    }
    if (copiedUpTo == 0)
        return text;
    output += QStringView(text).mid(copiedUpTo);
    return output;
}

QStringList splitFillArguments(QStringView value)
{
    QStringList parts;
    QString current;
    for (qsizetype at = 0; at < value.size(); ++at) {
        if (value[at] == u'\\' && at + 1 < value.size()) {
            current += value[++at];
        } else if (value[at] == u':') {
            parts.append(std::exchange(current, {}));
        } else {
            current += value[at];
        }
    }
    parts.append(current);
    return parts;
}

QString makeSelectMacro(QStringView value)
{
    const QStringList parts = splitFillArguments(value);
    std::optional<QString> name;
    QStringList options;
    if (value.contains(u"name=") || value.contains(u"default=")) {
        for (const auto &part : parts) {
            if (part.startsWith(u"name="))
                name = part.mid(5);
            else if (part.startsWith(u"default="))
                options.append(part.mid(8));
            else
                options.append(part);
        }
    } else {
        name = parts.first();
        options = parts.mid(1);
    }
    QStringList escaped;
    for (const auto &option : options)
        escaped.append(escapedOption(option));
    QString macro = QStringLiteral("{{select:");
    if (name && !name->isEmpty())
        macro += QStringLiteral("name=")
            + QString(*name).replace(u'\\', QStringLiteral("\\\\")).replace(u':', QStringLiteral("\\:")) + u':';
    return macro + QStringLiteral("options=") + escaped.join(u',') + QStringLiteral("}}");
}

} // namespace TEMacroConverter
