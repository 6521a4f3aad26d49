#include "transfer/VerbatixToTEMacroConverter.h"

#include "base/Graphemes.h"
#include "macros/MacroParser.h"
#include "transfer/RegexRewrite.h"
#include "transfer/TextExpanderKeys.h"

#include <array>
#include <utility>

namespace VerbatixToTEMacroConverter {
namespace {

constexpr std::array<std::pair<const char16_t *, const char16_t *>, 16> dateTokens {{
    {u"MMMM", u"%B"},
    {u"MMM", u"%b"},
    {u"MM", u"%m"},
    {u"EEEE", u"%A"},
    {u"EEE", u"%a"},
    {u"yyyy", u"%Y"},
    {u"yy", u"%y"},
    {u"zzz", u"%Z"},
    {u"dd", u"%d"},
    {u"d", u"%e"},
    {u"HH", u"%H"},
    {u"hh", u"%I"},
    {u"h", u"%1I"},
    {u"mm", u"%M"},
    {u"ss", u"%S"},
    {u"a", u"%p"},
}};

QString fillCode(const QString &kind, const std::optional<QString> &name, const QString &fallbackName,
    const std::optional<QString> &defaultValue)
{
    const QString written = escapeFillInText(name.value_or(fallbackName));
    if (defaultValue && !defaultValue->isEmpty())
        return u'%' + (kind == u"fill" ? QStringLiteral("filltext") : kind) + QStringLiteral(":name=") + written
            + QStringLiteral(":default=") + escapeFillInText(*defaultValue) + u'%';
    return u'%' + kind + u':' + written + u'%';
}

std::optional<QString> teCode(const MacroType &type)
{
    if (const auto *input = std::get_if<Macro::Input>(&type))
        return fillCode(QStringLiteral("fill"), input->name, QStringLiteral("Input"), input->defaultValue);
    if (const auto *area = std::get_if<Macro::Textarea>(&type))
        return fillCode(QStringLiteral("fillarea"), area->name, QStringLiteral("Text"), area->defaultValue);
    if (const auto *select = std::get_if<Macro::Select>(&type)) {
        QStringList options = select->options;
        if (select->defaultValue) {
            if (const qsizetype at = options.indexOf(*select->defaultValue); at >= 0) {
                options.removeAt(at);
                options.prepend(*select->defaultValue);
            }
        }
        QString code
            = QStringLiteral("%fillpopup:") + escapeFillInText(select->name.value_or(QStringLiteral("Selection")));
        for (const auto &option : options)
            code += u':' + escapeFillInText(option);
        return code + u'%';
    }
    return std::nullopt;
}

} // namespace

QString convert(const QString &content)
{
    QString text = escapeLiteralPercents(content);
    text.replace(QStringLiteral("{{cursor}}"), QStringLiteral("%|"));
    text.replace(QStringLiteral("{{clipboard}}"), QStringLiteral("%clipboard"));
    text = convertDateMacros(text);
    text = convertFillInMacros(text);
    for (const auto *name : textExpanderKeyNames) {
        const QString key = QString::fromUtf16(name);
        text.replace(QStringLiteral("{{key:") + key + QStringLiteral("}}"), QStringLiteral("%key:") + key + u'%');
    }
    return text;
}

QString convertDateMacros(const QString &input)
{
    QString text = input;
    text.replace(QStringLiteral("{{date}}"), QStringLiteral("%D"));
    text.replace(QStringLiteral("{{time}}"), QStringLiteral("%t"));
    text.replace(QStringLiteral("{{now}}"), QStringLiteral("%D %T"));
    text.replace(QStringLiteral("{{today}}"), QStringLiteral("%@today"));
    text.replace(QStringLiteral("{{tomorrow}}"), QStringLiteral("%@tomorrow"));
    text.replace(QStringLiteral("{{yesterday}}"), QStringLiteral("%@yesterday"));
    const auto strftime = [](const RegexRewrite::Groups &groups) {
        return QStringLiteral("%@strftime{") + convertDateFormat(*groups[1]) + u'}';
    };
    text = RegexRewrite::replaceMatches(u"\\{\\{date:([^}]+)\\}\\}", text, strftime);
    return RegexRewrite::replaceMatches(u"\\{\\{time:([^}]+)\\}\\}", text, strftime);
}

QString convertDateFormat(const QString &pattern)
{
    QString codes;
    bool quoted = false;
    qsizetype at = 0;
    while (at < pattern.size()) {
        const QChar character = pattern[at];
        // "''" is one quote, inside a quoted run or out of it.
        if (character == u'\'' && at + 1 < pattern.size() && pattern[at + 1] == u'\'') {
            codes += u'\'';
            at += 2;
            continue;
        }
        if (character == u'\'') {
            quoted = !quoted;
            ++at;
            continue;
        }
        if (quoted) {
            codes += character == u'%' ? QStringLiteral("%%") : QString(character);
            ++at;
            continue;
        }
        const auto token = std::find_if(dateTokens.cbegin(), dateTokens.cend(),
            [&](const auto &entry) { return QStringView(pattern).mid(at).startsWith(QStringView(entry.first)); });
        if (token != dateTokens.cend()) {
            codes += QString::fromUtf16(token->second);
            at += QStringView(token->first).size();
        } else {
            codes += character;
            ++at;
        }
    }
    return codes;
}

QString convertFillInMacros(const QString &text)
{
    const QList<ParsedMacro> macros = MacroParser::parse(text);
    if (macros.isEmpty())
        return text;
    // Macro ranges count grapheme clusters, inclusive at both ends.
    const QList<qsizetype> starts = Graphemes::boundaries(text);
    QString result = text;
    for (auto macro = macros.crbegin(); macro != macros.crend(); ++macro) {
        const auto code = teCode(macro->type);
        if (!code || macro->range.last + 1 >= starts.size() || macro->range.first < 0)
            continue;
        const qsizetype from = starts[macro->range.first];
        const qsizetype to = starts[macro->range.last + 1];
        result.replace(from, to - from, *code);
    }
    return result;
}

QString escapeLiteralPercents(const QString &text)
{
    if (!text.contains(u'%'))
        return text;
    const auto escaped = [](QStringView literal) { return literal.toString().replace(u'%', QStringLiteral("%%")); };
    const QList<qsizetype> starts = Graphemes::boundaries(text);
    QString result;
    qsizetype copiedUpTo = 0;
    // Macro ranges count grapheme clusters, inclusive at both ends.
    for (const auto &macro : MacroParser::parse(text)) {
        const qsizetype from = starts[macro.range.first];
        const qsizetype to = starts[macro.range.last + 1];
        result += escaped(QStringView(text).mid(copiedUpTo, from - copiedUpTo));
        result += QStringView(text).mid(from, to - from);
        copiedUpTo = to;
    }
    return result + escaped(QStringView(text).mid(copiedUpTo));
}

QString escapeFillInText(QString text)
{
    return text.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u':', QStringLiteral("\\:"))
        .replace(u'%', QStringLiteral("\\%"));
}

} // namespace VerbatixToTEMacroConverter
