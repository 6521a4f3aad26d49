#include "expansion/ExpansionText.h"

#include "base/Graphemes.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace ExpansionText {
namespace {

// Unicode numeric characters, as in "the longest run of numbers"; only a run
// that reads as a decimal integer names a group.
bool isNumeric(uint codePoint)
{
    return u_getNumericValue(UChar32(codePoint)) != U_NO_NUMERIC_VALUE;
}

std::optional<qsizetype> decimalValue(const QList<uint> &digits)
{
    qsizetype value = 0;
    for (uint codePoint : digits) {
        const int digit = u_charDigitValue(UChar32(codePoint));
        if (digit < 0 || value > (std::numeric_limits<qsizetype>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

QString substituteCaptureGroups(const QString &content, const QString &wholeMatch, const QStringList &groups)
{
    const QList<uint> codePoints = content.toUcs4();
    QString result;
    result.reserve(content.size());
    const auto append
        = [&](uint codePoint) { result += QString::fromUcs4(reinterpret_cast<const char32_t *>(&codePoint), 1); };
    qsizetype i = 0;
    while (i < codePoints.size()) {
        if (codePoints[i] != U'$') {
            append(codePoints[i++]);
            continue;
        }
        qsizetype runEnd = i + 1;
        while (runEnd < codePoints.size() && isNumeric(codePoints[runEnd]))
            ++runEnd;
        const QList<uint> run = codePoints.mid(i + 1, runEnd - i - 1);
        const std::optional<qsizetype> number = run.isEmpty() ? std::nullopt : decimalValue(run);
        if (!number) {
            append(U'$');
            ++i;
            continue;
        }
        if (*number == 0)
            result += wholeMatch;
        else if (*number <= groups.size())
            result += groups[*number - 1];
        else
            result += QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData() + i), runEnd - i);
        i = runEnd;
    }
    return result;
}

QStringList splitAtOffsets(const QString &text, QList<qsizetype> positions)
{
    for (qsizetype &position : positions)
        position = std::max<qsizetype>(position, 0);
    std::sort(positions.begin(), positions.end());
    const QList<qsizetype> boundaries = Graphemes::boundaries(text);
    const qsizetype characterCount = boundaries.size() - 1;
    QStringList segments;
    qsizetype start = 0;
    for (qsizetype i = 0; i < positions.size(); ++i) {
        if (positions[i] > characterCount) {
            segments << text.mid(boundaries[start]);
            segments.append(QStringList(positions.size() - i, QString()));
            return segments;
        }
        segments << text.mid(boundaries[start], boundaries[positions[i]] - boundaries[start]);
        start = positions[i];
    }
    segments << text.mid(boundaries[start]);
    return segments;
}

QString macroFailureMessage(const QStringList &errors)
{
    QStringList distinct;
    for (const QString &error : errors) {
        if (!distinct.contains(error))
            distinct << error;
    }
    if (distinct.isEmpty())
        return {};
    if (distinct.size() == 1)
        return QStringLiteral("Macro failed: ") + distinct.first();
    return QString::number(distinct.size()) + QStringLiteral(" macros failed: ") + distinct.first();
}

} // namespace ExpansionText
