#pragma once

#include "macros/MacroType.h"
#include "macros/ParsedMacro.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Finds the "{{...}}" macros of a content text and reads their arguments.
// Everything that is not a recognised macro stays literal text; parsing never
// fails. Holds no state: create one where needed.
class MacroParser final
{
public:
    // The recognised macros in text order, with non-overlapping ranges.
    static QList<ParsedMacro> parse(QStringView text);

    // The text between the braces; no value when it is not a macro.
    static std::optional<MacroType> macroType(QStringView content);

    // "date+7d:format" and the like; no value when the content has another form.
    static std::optional<MacroType> parseDateOffset(QStringView content);

    // Splits at unescaped ":". "\n", "\t", "\r" become control characters;
    // "\," and "\\" are kept as written for the option splitter and the
    // unescaper; any other escaped character stands for itself.
    static QStringList splitArguments(QStringView text);
    // "key=value" parts, keys lower-cased; parts without a value are ignored.
    static QHash<QString, QString> parseKeyValuePairs(QStringView text);
    // Splits at unescaped ","; every option trimmed of spaces.
    static QStringList splitOptions(QStringView text);

    struct NamedArguments
    {
        QHash<QString, QString> named;
        QStringList positional;
    };
    // Parts "key=value" with a known key are named; a later part without a
    // known key is appended, after a ":", to the last named value.
    static NamedArguments parseNamedArguments(QStringView text, const QStringList &knownKeys);
    static QString unescapeBackslashes(QStringView text);

    // Argument readers, given the text after the macro name (absent when none).
    static MacroType parseInput(const std::optional<QString> &argument);
    static MacroType parseTextarea(const std::optional<QString> &argument);
    static MacroType parseSelect(const std::optional<QString> &argument);
    static MacroType parseOptional(const std::optional<QString> &argument);
    static std::optional<MacroType> parseAI(const std::optional<QString> &argument);
    static MacroType parseRandom(const std::optional<QString> &argument);
};
