#include "transfer/RegexEnding.h"

#include <QList>
#include <QString>

namespace RegexEnding {
namespace {

// Kept in step with the characters that end an abbreviation when typed.
const QString delimiters = QStringLiteral(" \t\n\r.,!?;:()[]{}\u201C\u201D\u2018\u2019\u2014\u2013\u00A0\u2028\u2029");

bool isEscaped(QStringView pattern, qsizetype position)
{
    qsizetype backslashes = 0;
    while (position - backslashes - 1 >= 0 && pattern[position - backslashes - 1] == u'\\')
        ++backslashes;
    return backslashes % 2 == 1;
}

// An escape such as "\s" or "\." that stands for white space or a delimiter.
bool escapeIsDelimiter(QChar letter)
{
    return QStringView(u"stnrfv").contains(letter) || isDelimiter(letter);
}

// Drops what follows the last element without being one: end anchors and
// quantifiers (greedy, lazy or possessive).
QStringView withoutTrailers(QStringView pattern)
{
    for (;;) {
        const qsizetype last = pattern.size() - 1;
        if (last < 0 || isEscaped(pattern, last)) {
            if (last >= 1 && QStringView(u"zZ").contains(pattern[last]))
                pattern.chop(2); // "\z", "\Z"
            else
                return pattern;
            continue;
        }
        const QChar character = pattern[last];
        if (QStringView(u"$*+?").contains(character)) {
            pattern.chop(1);
        } else if (character == u'}') {
            const qsizetype open = pattern.lastIndexOf(u'{');
            if (open < 0 || isEscaped(pattern, open))
                return pattern;
            pattern.truncate(open);
        } else {
            return pattern;
        }
    }
}

bool classHoldsDelimiter(QStringView body)
{
    for (qsizetype index = 0; index < body.size(); ++index) {
        if (body[index] == u'\\' && index + 1 < body.size()) {
            if (escapeIsDelimiter(body[++index]))
                return true;
        } else if (isDelimiter(body[index])) {
            return true;
        }
    }
    return false;
}

// The top-level alternatives of a group's body.
QList<QStringView> alternatives(QStringView body)
{
    QList<QStringView> parts;
    int depth = 0;
    bool inClass = false;
    qsizetype start = 0;
    for (qsizetype index = 0; index < body.size(); ++index) {
        const QChar character = body[index];
        if (character == u'\\') {
            ++index;
        } else if (inClass) {
            inClass = character != u']';
        } else if (character == u'[') {
            inClass = true;
        } else if (character == u'(') {
            ++depth;
        } else if (character == u')') {
            --depth;
        } else if (character == u'|' && depth == 0) {
            parts.append(body.mid(start, index - start));
            start = index + 1;
        }
    }
    parts.append(body.mid(start));
    return parts;
}

// Where the group or class that closes at `close` opens; -1 when unbalanced.
qsizetype openingOf(QStringView pattern, qsizetype close)
{
    const QChar closing = pattern[close];
    if (closing == u']') {
        for (qsizetype index = close - 1; index >= 0; --index) {
            if (pattern[index] == u'[' && !isEscaped(pattern, index))
                return index;
        }
        return -1;
    }
    int depth = 0;
    for (qsizetype index = close; index >= 0; --index) {
        if (isEscaped(pattern, index))
            continue;
        if (pattern[index] == u')')
            ++depth;
        else if (pattern[index] == u'(' && --depth == 0)
            return index;
    }
    return -1;
}

bool lastElementIsDelimiter(QStringView pattern, int depth)
{
    pattern = withoutTrailers(pattern);
    const qsizetype last = pattern.size() - 1;
    if (last < 0 || depth > 32)
        return false;
    const QChar character = pattern[last];
    if (isEscaped(pattern, last))
        return escapeIsDelimiter(character);
    if (character == u']' || character == u')') {
        const qsizetype open = openingOf(pattern, last);
        if (open < 0)
            return false;
        QStringView body = pattern.mid(open + 1, last - open - 1);
        if (character == u']')
            return !body.startsWith(u'^') && classHoldsDelimiter(body);
        if (body.startsWith(u'?')) {
            // A non-capturing or named group keeps its body after the ":" or ">".
            const qsizetype colon = body.indexOf(u':');
            const qsizetype angle = body.indexOf(u'>');
            const qsizetype cut = colon < 0 ? angle : (angle < 0 ? colon : std::min(colon, angle));
            if (cut < 0)
                return lastElementIsDelimiter(pattern.left(open), depth + 1); // a look-around: what precedes it ends
            body = body.mid(cut + 1);
        }
        for (const QStringView alternative : alternatives(body)) {
            if (lastElementIsDelimiter(alternative, depth + 1))
                return true;
        }
        return false;
    }
    return character != u'.' && isDelimiter(character);
}

} // namespace

bool isDelimiter(QChar character)
{
    return delimiters.contains(character);
}

bool endsInDelimiter(QStringView pattern)
{
    for (const QStringView alternative : alternatives(pattern)) {
        if (lastElementIsDelimiter(alternative, 0))
            return true;
    }
    return false;
}

} // namespace RegexEnding
