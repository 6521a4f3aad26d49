#pragma once

#include "macros/ConditionalBlockProcessor.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The operations of the condition language, each a pure function. Every
// scan walks characters (grapheme clusters) and looks for separators and
// operators only at top level: outside quotes (where a backslash escapes the
// next character) and outside parentheses and brackets. Results are trimmed
// of white space and line breaks.
namespace ConditionalBlockProcessor {

// The parts between top-level occurrences of any separator (matched ignoring
// letter case); the expression itself when there is none. Empty parts count.
QStringList splitTopLevel(QStringView expression, const QList<QStringView> &separators);

// The inside of an expression that one pair of parentheses wholly encloses.
std::optional<QString> stripEnclosingParentheses(QStringView expression);

struct OperatorSplit
{
    QString left;
    QString right;
};
// The sides of the first top-level occurrence of op with something on its
// left. A lone "=" that is part of a longer operator is passed over.
std::optional<OperatorSplit> splitAtOperator(QStringView expression, QStringView op, bool caseInsensitive);

// A left side: a quoted literal, else a variable (one leading "$" dropped),
// looked up exactly, then ignoring letter case; an unknown name reads as "".
QString resolveOperand(QStringView text, const Variables &variables);
// A right side: a quoted literal, a "$" variable, else the literal text.
QString resolveComparand(QStringView text, const Variables &variables);
QString unquote(QStringView text);
// The items of a membership list, separated by "," or ";" outside quotes.
QStringList splitList(QStringView text);

bool compare(const QString &left, const QString &right, QStringView op);

// The value as the C library's strtod reads it in the C locale, whatever the
// process locale: all of the text must be consumed, and leading white space
// is refused.
std::optional<double> numberValue(QStringView text);

} // namespace ConditionalBlockProcessor
