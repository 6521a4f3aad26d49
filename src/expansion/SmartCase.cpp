#include "expansion/SmartCase.h"

#include "base/Graphemes.h"
#include "base/UnicodeText.h"
#include "macros/MacroParser.h"

#include <unicode/uchar.h>

#include <type_traits>

namespace SmartCase {
namespace {

// A character's letter and case properties are those of its first code point:
// combining marks that follow do not change what the user typed.
char32_t firstCodePoint(QStringView character)
{
    return character.isEmpty() ? 0 : char32_t(character.toUcs4().value(0));
}

QList<char32_t> letters(QStringView text)
{
    QList<char32_t> result;
    for (QStringView character : Graphemes::split(text)) {
        const char32_t codePoint = firstCodePoint(character);
        if (u_isalpha(UChar32(codePoint)))
            result << codePoint;
    }
    return result;
}

bool isUpper(char32_t codePoint)
{
    return u_isUUppercase(UChar32(codePoint));
}

bool isLower(char32_t codePoint)
{
    return u_isULowercase(UChar32(codePoint));
}

// Macros after which the text that follows no longer starts the content:
// everything that puts text of its own in place.
bool producesText(const MacroType &type)
{
    return std::visit(
        [](const auto &macro) {
            using M = std::decay_t<decltype(macro)>;
            return !(
                std::is_same_v<M,
                    Macro::Optional> || std::is_same_v<M, Macro::OptionalEnd> || std::is_same_v<M, Macro::ConditionalIf> || std::is_same_v<M, Macro::ConditionalElseIf> || std::is_same_v<M, Macro::ConditionalElse> || std::is_same_v<M, Macro::ConditionalEnd> || std::is_same_v<M, Macro::Key> || std::is_same_v<M, Macro::Cursor>);
        },
        type);
}

class LiteralTransformer
{
public:
    explicit LiteralTransformer(Style style)
        : m_style(style)
    { }

    QString transform(QStringView literal)
    {
        if (m_style == Style::AllUppercase)
            return UnicodeText::toUpper(literal);
        if (m_style != Style::Capitalized || m_capitalPlaced)
            return literal.toString();
        const QList<QStringView> characters = Graphemes::split(literal);
        QString result;
        for (qsizetype i = 0; i < characters.size(); ++i) {
            if (u_isalpha(UChar32(firstCodePoint(characters[i])))) {
                m_capitalPlaced = true;
                result += UnicodeText::toUpper(characters[i]);
                for (qsizetype rest = i + 1; rest < characters.size(); ++rest)
                    result += characters[rest];
                return result;
            }
            result += characters[i];
        }
        return result;
    }

    void passMacro(const MacroType &type)
    {
        if (producesText(type))
            m_capitalPlaced = true;
    }

private:
    Style m_style;
    bool m_capitalPlaced = false;
};

} // namespace

Style style(QStringView typed, QStringView abbreviation, CaseSensitivity effectiveSensitivity)
{
    if (effectiveSensitivity != CaseSensitivity::Auto || typed == abbreviation)
        return Style::None;
    const QList<char32_t> abbreviationLetters = letters(abbreviation);
    const QList<char32_t> typedLetters = letters(typed);
    if (abbreviationLetters.isEmpty() || abbreviationLetters.size() != typedLetters.size())
        return Style::None;
    for (char32_t letter : abbreviationLetters) {
        if (!isLower(letter))
            return Style::None;
    }
    if (typedLetters.size() >= 2 && std::all_of(typedLetters.begin(), typedLetters.end(), isUpper))
        return Style::AllUppercase;
    if (isUpper(typedLetters.first()) && std::all_of(typedLetters.begin() + 1, typedLetters.end(), isLower))
        return Style::Capitalized;
    return Style::None;
}

QString apply(const QString &content, Style style)
{
    if (style == Style::None || content.isEmpty())
        return content;
    const QList<qsizetype> boundaries = Graphemes::boundaries(content);
    const auto slice = [&](qsizetype firstCharacter, qsizetype endCharacter) {
        return QStringView(content).mid(
            boundaries[firstCharacter], boundaries[endCharacter] - boundaries[firstCharacter]);
    };
    LiteralTransformer transformer(style);
    QString result;
    qsizetype position = 0;
    for (const ParsedMacro &macro : MacroParser::parse(content)) {
        result += transformer.transform(slice(position, macro.range.first));
        result += slice(macro.range.first, macro.range.last + 1);
        transformer.passMacro(macro.type);
        position = macro.range.last + 1;
    }
    result += transformer.transform(slice(position, boundaries.size() - 1));
    return result;
}

} // namespace SmartCase
