#include "macros/ConditionExpression.h"

#include "base/IcuRegex.h"
#include "base/IcuString.h"
#include "base/UnicodeText.h"
#include "macros/ClusterText.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include <locale.h>

namespace ConditionalBlockProcessor {

namespace {

// Deeper nesting (parenthesised groups, negated groups, || and && inside
// groups) reads as false, so that no condition can exhaust the stack or take
// quadratic time.
constexpr int maximumNesting = 64;

// A pattern may come from an imported snippet and the text from the
// clipboard: a search that backtracks past about a hundred match steps (tens
// of milliseconds) or a megabyte of stack counts as no match.
constexpr IcuRegex::MatchLimits patternLimits {100, 1024 * 1024};

QString trimmed(QStringView text)
{
    return UnicodeText::trimmedWhitespace(text);
}

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

// Operators and separators are ASCII, so one character matches one of theirs
// only when it is that single code unit. (No other character lower-cases to
// a letter of these words.)
bool matchesAt(const ClusterText &characters, qsizetype position, QStringView op, bool caseInsensitive)
{
    if (position + op.size() > characters.count())
        return false;
    for (qsizetype j = 0; j < op.size(); ++j) {
        const QStringView character = characters.at(position + j);
        if (character.size() != 1)
            return false;
        const char16_t c = character.front().unicode();
        const char16_t wanted = op[j].unicode();
        if (c != wanted && !(caseInsensitive && asciiLower(c) == asciiLower(wanted)))
            return false;
    }
    return true;
}

bool isQuote(QStringView character)
{
    return character == u"\"" || character == u"'";
}

bool isQuoted(const ClusterText &characters)
{
    const qsizetype n = characters.count();
    return n >= 2 && isQuote(characters.at(0)) && characters.at(0) == characters.at(n - 1);
}

// Calls visit(position) at every top-level position, left to right. visit
// returns how many characters a match there covers (0 for none), or -1 to
// stop.
template <typename Visit> void walkTopLevel(const ClusterText &characters, Visit visit)
{
    int depth = 0;
    QStringView quote;
    qsizetype k = 0;
    while (k < characters.count()) {
        const QStringView c = characters.at(k);
        if (!quote.isEmpty()) {
            if (c == u"\\") {
                k += 2; // the escaped character cannot close the quote
                continue;
            }
            if (c == quote)
                quote = QStringView();
            ++k;
            continue;
        }
        if (isQuote(c)) {
            quote = c;
        } else if (c == u"(" || c == u"[") {
            ++depth;
        } else if (c == u")" || c == u"]") {
            depth = std::max(0, depth - 1);
        } else if (depth == 0) {
            const qsizetype covered = visit(k);
            if (covered < 0)
                return;
            if (covered > 0) {
                k += covered;
                continue;
            }
        }
        ++k;
    }
}

bool isWhitespace(QStringView character)
{
    const QList<uint> codePoints = character.toUcs4();
    return std::all_of(codePoints.begin(), codePoints.end(), [](uint c) { return UnicodeText::isWhitespace(c); });
}

bool isTruthWord(const QString &lowered)
{
    return lowered == u"true" || lowered == u"1" || lowered == u"yes";
}

bool isFalsehoodWord(const QString &lowered)
{
    return lowered == u"false" || lowered == u"0" || lowered == u"no";
}

// Texts in the default string order: Unicode scalar values after canonical
// composition, not the locale's collation.
int compareTexts(const QString &left, const QString &right)
{
    const QList<uint> a = UnicodeText::nfc(left).toUcs4();
    const QList<uint> b = UnicodeText::nfc(right).toUcs4();
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end()))
        return -1;
    return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end()) ? 1 : 0;
}

bool ordered(int comparison, QStringView op)
{
    if (op == u">")
        return comparison > 0;
    if (op == u">=")
        return comparison >= 0;
    if (op == u"<")
        return comparison < 0;
    return comparison <= 0;
}

bool patternMatches(const QString &pattern, const QString &text)
{
    const std::unique_ptr<const icu::RegexPattern> compiled = IcuRegex::compile(pattern);
    return compiled && IcuRegex::containsMatch(*compiled, icuAlias(text), patternLimits);
}

bool isMember(const QString &value, QStringView listText)
{
    const QString listTrimmed = trimmed(listText);
    const ClusterText list(listTrimmed);
    QStringView items = list.text;
    const qsizetype n = list.count();
    if (n >= 2 && ((list.at(0) == u"(" && list.at(n - 1) == u")") || (list.at(0) == u"[" && list.at(n - 1) == u"]")))
        items = list.span(1, n - 1);
    const QStringList entries = splitList(items);
    return std::any_of(entries.begin(), entries.end(), [&](const QString &entry) {
        const ClusterText item(entry);
        return UnicodeText::canonicallyEqual(value, isQuoted(item) ? unquote(entry) : entry);
    });
}

bool evaluateTest(const QString &expression, const Variables &variables)
{
    if (const auto membership = splitAtOperator(expression, u" in ", true))
        return isMember(resolveOperand(membership->left, variables), membership->right);

    if (const auto containment = splitAtOperator(expression, u" contains ", true)) {
        const QString left = resolveOperand(containment->left, variables);
        const QString right = resolveComparand(containment->right, variables);
        return right.isEmpty() ? left.isEmpty() : UnicodeText::containsCaseInsensitive(left, right);
    }

    static constexpr std::array<QStringView, 10> comparisons {
        u"==", u"!=", u"~=", u"~~", u"=~", u">=", u"<=", u"=", u">", u"<"};
    for (QStringView op : comparisons) {
        if (const auto sides = splitAtOperator(expression, op, false))
            return compare(resolveOperand(sides->left, variables), resolveComparand(sides->right, variables), op);
    }

    const QString lowered = UnicodeText::toLower(expression);
    if (isTruthWord(lowered))
        return true;
    if (isFalsehoodWord(lowered))
        return false;
    const QString value = trimmed(resolveOperand(expression, variables));
    return !value.isEmpty() && !isFalsehoodWord(UnicodeText::toLower(value));
}

// Whether the characters at position read "not" followed by white space or
// "(": the word form of "!".
bool isNotWordAt(const ClusterText &characters, qsizetype position)
{
    return position + 4 <= characters.count() && UnicodeText::toLower(characters.span(position, position + 3)) == u"not"
        && (isWhitespace(characters.at(position + 3)) || characters.at(position + 3) == u"(");
}

bool evaluate(QStringView condition, const Variables &variables, int nesting)
{
    static const QList<QStringView> disjunctions {u"||", u" OR "};
    static const QList<QStringView> conjunctions {u"&&", u" AND "};

    QString expression = trimmed(condition);
    bool negated = false;
    bool mayHoldSeparators = true;
    for (; nesting <= maximumNesting; ++nesting) {
        if (expression.isEmpty())
            return negated;
        if (mayHoldSeparators) {
            const QStringList anyOf = splitTopLevel(expression, disjunctions);
            if (anyOf.size() >= 2) {
                return negated != std::any_of(anyOf.begin(), anyOf.end(), [&](const QString &part) {
                    return evaluate(part, variables, nesting + 1);
                });
            }
            const QStringList allOf = splitTopLevel(expression, conjunctions);
            if (allOf.size() >= 2) {
                return negated != std::all_of(allOf.begin(), allOf.end(), [&](const QString &part) {
                    return evaluate(part, variables, nesting + 1);
                });
            }
        }
        if (std::optional<QString> inside = stripEnclosingParentheses(expression)) {
            expression = std::move(*inside);
            mayHoldSeparators = true;
            continue;
        }
        // A run of "!" and "not" is taken in one pass. What follows it holds
        // no top-level separator, since the whole expression held none.
        const ClusterText characters(expression);
        qsizetype position = 0;
        for (;;) {
            while (position < characters.count() && isWhitespace(characters.at(position)))
                ++position;
            if (position < characters.count() && characters.at(position) == u"!")
                position += 1;
            else if (isNotWordAt(characters, position))
                position += 3;
            else
                break;
            negated = !negated;
        }
        if (position == 0)
            return negated != evaluateTest(expression, variables);
        expression = trimmed(characters.span(position, characters.count()));
        mayHoldSeparators = false;
    }
    return false;
}

} // namespace

bool evaluateCondition(QStringView condition, const Variables &variables)
{
    return evaluate(condition, variables, 0);
}

QStringList splitTopLevel(QStringView expression, const QList<QStringView> &separators)
{
    const ClusterText characters(expression);
    QStringList parts;
    qsizetype partStart = 0;
    walkTopLevel(characters, [&](qsizetype position) -> qsizetype {
        for (QStringView separator : separators) {
            if (matchesAt(characters, position, separator, true)) {
                parts.append(trimmed(characters.span(partStart, position)));
                partStart = position + separator.size();
                return separator.size();
            }
        }
        return 0;
    });
    parts.append(trimmed(characters.span(partStart, characters.count())));
    return parts;
}

std::optional<QString> stripEnclosingParentheses(QStringView expression)
{
    const ClusterText characters(expression);
    const qsizetype n = characters.count();
    if (n == 0 || characters.at(0) != u"(" || characters.at(n - 1) != u")")
        return std::nullopt;
    int open = 0;
    QStringView quote;
    for (qsizetype k = 0; k < n; ++k) {
        const QStringView c = characters.at(k);
        if (!quote.isEmpty()) {
            if (c == u"\\")
                ++k;
            else if (c == quote)
                quote = QStringView();
        } else if (isQuote(c)) {
            quote = c;
        } else if (c == u"(") {
            ++open;
        } else if (c == u")" && --open == 0 && k < n - 1) {
            return std::nullopt; // the first group closes before the end
        }
    }
    if (open != 0)
        return std::nullopt;
    return trimmed(characters.span(1, n - 1));
}

std::optional<OperatorSplit> splitAtOperator(QStringView expression, QStringView op, bool caseInsensitive)
{
    const ClusterText characters(expression);
    const qsizetype n = characters.count();
    std::optional<OperatorSplit> found;
    walkTopLevel(characters, [&](qsizetype position) -> qsizetype {
        if (position + op.size() > n)
            return -1;
        if (!matchesAt(characters, position, op, caseInsensitive))
            return 0;
        if (op == u"=") {
            const QStringView before = position > 0 ? characters.at(position - 1) : QStringView();
            const QStringView after = position + 1 < n ? characters.at(position + 1) : QStringView();
            if (before == u"=" || before == u"!" || before == u"~" || before == u">" || before == u"<" || after == u"="
                || after == u"~")
                return 0; // a piece of a longer operator
        }
        QString left = trimmed(characters.span(0, position));
        if (left.isEmpty())
            return 0;
        found = OperatorSplit {std::move(left), trimmed(characters.span(position + op.size(), n))};
        return -1;
    });
    return found;
}

QString resolveOperand(QStringView text, const Variables &variables)
{
    const QString value = trimmed(text);
    const ClusterText characters(value);
    if (isQuoted(characters))
        return unquote(value);
    const QString name = characters.count() > 0 && characters.at(0) == u"$"
        ? characters.span(1, characters.count()).toString()
        : value;
    if (const auto exact = variables.constFind(name); exact != variables.constEnd())
        return *exact;
    // Of several names that differ only in letter case, the first in code
    // order, so that the answer does not depend on hashing.
    std::optional<QString> chosen;
    for (auto it = variables.constBegin(); it != variables.constEnd(); ++it) {
        if (UnicodeText::equalCaseInsensitive(it.key(), name) && (!chosen || it.key() < *chosen))
            chosen = it.key();
    }
    return chosen ? variables.value(*chosen) : QString();
}

QString resolveComparand(QStringView text, const Variables &variables)
{
    const QString value = trimmed(text);
    const ClusterText characters(value);
    if (isQuoted(characters))
        return unquote(value);
    if (characters.count() > 0 && characters.at(0) == u"$")
        return resolveOperand(characters.span(1, characters.count()), variables);
    return value;
}

QString unquote(QStringView text)
{
    const QString value = trimmed(text);
    const ClusterText characters(value);
    if (!isQuoted(characters))
        return value;
    QString inside = characters.span(1, characters.count() - 1).toString();
    inside.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    inside.replace(QStringLiteral("\\'"), QStringLiteral("'"));
    inside.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return inside;
}

QStringList splitList(QStringView text)
{
    const ClusterText characters(text);
    QStringList items;
    QString item;
    QStringView quote;
    for (qsizetype k = 0; k < characters.count(); ++k) {
        const QStringView c = characters.at(k);
        if (!quote.isEmpty()) {
            item += c;
            if (c == u"\\" && k + 1 < characters.count())
                item += characters.at(++k);
            else if (c == quote)
                quote = QStringView();
        } else if (isQuote(c)) {
            quote = c;
            item += c;
        } else if (c == u"," || c == u";") {
            items.append(trimmed(item));
            item.clear();
        } else {
            item += c;
        }
    }
    const QString last = trimmed(item);
    if (!last.isEmpty() || !items.isEmpty())
        items.append(last);
    return items;
}

bool compare(const QString &left, const QString &right, QStringView op)
{
    if (op == u"==" || op == u"=")
        return UnicodeText::canonicallyEqual(left, right);
    if (op == u"!=")
        return !UnicodeText::canonicallyEqual(left, right);
    if (op == u"~=")
        return UnicodeText::equalCaseInsensitive(left, right);
    if (op == u"~~")
        return right.isEmpty() ? left.isEmpty() : UnicodeText::containsCaseInsensitive(left, right);
    if (op == u"=~")
        return patternMatches(right, left);
    const std::optional<double> leftNumber = numberValue(left);
    const std::optional<double> rightNumber = numberValue(right);
    if (leftNumber && rightNumber) {
        if (std::isnan(*leftNumber) || std::isnan(*rightNumber))
            return false; // NaN is in no order with anything
        return ordered((*leftNumber > *rightNumber) - (*leftNumber < *rightNumber), op);
    }
    return ordered(compareTexts(left, right), op);
}

std::optional<double> numberValue(QStringView text)
{
    static const QStringView leadingSpaces = u" \t\n\v\f\r";
    if (text.isEmpty() || leadingSpaces.contains(text.front()))
        return std::nullopt;
    // The process locale follows the user's (a decimal comma in many), but
    // conditions are read as the C locale reads numbers.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray bytes = text.toUtf8();
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    if (end != bytes.constData() + bytes.size())
        return std::nullopt; // something strtod does not read, an embedded NUL included
    return value;
}

} // namespace ConditionalBlockProcessor
