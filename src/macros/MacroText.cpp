#include "macros/MacroText.h"

#include "base/Graphemes.h"

#include <QChar>

#include <unicode/uchar.h>

namespace MacroText {

namespace {

bool isSpaceOrTab(char32_t codePoint)
{
    return codePoint == U'\t' || u_charType(UChar32(codePoint)) == U_SPACE_SEPARATOR;
}

} // namespace

QString trimmedSpaces(QStringView text)
{
    const QList<uint> codePoints = text.toUcs4();
    qsizetype start = 0;
    qsizetype end = codePoints.size();
    while (start < end && isSpaceOrTab(codePoints[start]))
        ++start;
    while (end > start && isSpaceOrTab(codePoints[end - 1]))
        --end;
    if (start == 0 && end == codePoints.size())
        return text.toString();
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()) + start, end - start);
}

std::optional<qint64> toInteger(QStringView text)
{
    qsizetype digitsStart = 0;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-'))
        digitsStart = 1;
    if (digitsStart == text.size())
        return std::nullopt;
    for (qsizetype i = digitsStart; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QStringList splitOnce(QStringView text, QStringView separator)
{
    const QList<qsizetype> starts = Graphemes::boundaries(text);
    const qsizetype count = starts.size() - 1;
    qsizetype pieceStart = 0;
    for (qsizetype c = 0; c < count; ++c) {
        if (text.sliced(starts[c], starts[c + 1] - starts[c]) != separator)
            continue;
        if (starts[c] == pieceStart) {
            pieceStart = starts[c + 1];
            continue;
        }
        QStringList pieces{text.sliced(pieceStart, starts[c] - pieceStart).toString()};
        if (starts[c + 1] < text.size())
            pieces.append(text.sliced(starts[c + 1]).toString());
        return pieces;
    }
    if (pieceStart < text.size())
        return {text.sliced(pieceStart).toString()};
    return {};
}

bool containsCharacter(QStringView text, QStringView character)
{
    if (!text.contains(character))
        return false;
    for (QStringView cluster : Graphemes::split(text)) {
        if (cluster == character)
            return true;
    }
    return false;
}

} // namespace MacroText
