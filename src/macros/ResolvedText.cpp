#include "macros/ResolvedText.h"

#include <algorithm>

ResolvedTextBuilder::ResolvedTextBuilder(qsizetype inputLength)
{
    m_result.offsets.fill(0, inputLength + 1);
    m_result.visibility.fill(true, inputLength + 1);
}

void ResolvedTextBuilder::record(qsizetype position, bool visible)
{
    if (position >= m_result.offsets.size())
        return;
    m_result.offsets[position] = m_written;
    m_result.visibility[position] = visible;
}

void ResolvedTextBuilder::append(QStringView character)
{
    m_result.text += character;
    ++m_written;
}

ResolvedText ResolvedTextBuilder::take()
{
    return std::move(m_result);
}

namespace PositionTables {

namespace {

template <typename T> T entryAt(const QList<T> &table, qsizetype position)
{
    return table[std::clamp<qsizetype>(position, 0, table.size() - 1)];
}

} // namespace

QList<qsizetype> keepIncludedPositions(const QList<qsizetype> &positions, const QList<bool> &included)
{
    if (included.isEmpty())
        return positions;
    QList<qsizetype> kept;
    for (qsizetype position : positions) {
        if (entryAt(included, position))
            kept.append(position);
    }
    return kept;
}

QList<KeystrokeAction> keepIncludedKeystrokes(const QList<KeystrokeAction> &keystrokes, const QList<bool> &included)
{
    if (included.isEmpty())
        return keystrokes;
    QList<KeystrokeAction> kept;
    for (const KeystrokeAction &keystroke : keystrokes) {
        if (entryAt(included, keystroke.position))
            kept.append(keystroke);
    }
    return kept;
}

QList<qsizetype> mapPositions(const QList<qsizetype> &positions, const QList<qsizetype> &offsets)
{
    QList<qsizetype> mapped;
    mapped.reserve(positions.size());
    for (qsizetype position : positions)
        mapped.append(offsets.isEmpty() ? 0 : entryAt(offsets, position));
    return mapped;
}

QList<KeystrokeAction> mapKeystrokes(const QList<KeystrokeAction> &keystrokes, const QList<qsizetype> &offsets)
{
    QList<KeystrokeAction> mapped;
    mapped.reserve(keystrokes.size());
    for (const KeystrokeAction &keystroke : keystrokes)
        mapped.append({offsets.isEmpty() ? 0 : entryAt(offsets, keystroke.position), keystroke.key});
    return mapped;
}

} // namespace PositionTables
