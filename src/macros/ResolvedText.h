#pragma once

#include "macros/KeystrokeAction.h"

#include <QList>
#include <QString>
#include <QStringView>

// The outcome of a pass that removes marked structure from evaluated text
// (optional sections, conditional blocks), with the tables through which
// caret and keystroke positions recorded against the input are moved. Both
// tables have one entry per input character (grapheme cluster) plus one.
struct ResolvedText
{
    QString text;
    // offsets[i]: how many output characters were produced before input
    // character i; the last entry is the output length.
    QList<qsizetype> offsets;
    // visibility[i]: whether input character i lies in text that is kept.
    QList<bool> visibility;
};

// Collects a ResolvedText while a resolver walks its input.
class ResolvedTextBuilder final
{
public:
    explicit ResolvedTextBuilder(qsizetype inputLength);

    // Notes where input position i lands and whether it is kept; positions
    // past the end of the input are ignored.
    void record(qsizetype position, bool visible);
    void append(QStringView character);
    ResolvedText take();

private:
    ResolvedText m_result;
    qsizetype m_written = 0;
};

// Moving positions through the tables of one pass: first drop what lies in
// removed text, then map what remains. A position is looked up at its index
// clamped to the table.
namespace PositionTables {

// With an empty table every position stays.
QList<qsizetype> keepIncludedPositions(const QList<qsizetype> &positions, const QList<bool> &included);
QList<KeystrokeAction> keepIncludedKeystrokes(const QList<KeystrokeAction> &keystrokes, const QList<bool> &included);

// With an empty table every position becomes 0.
QList<qsizetype> mapPositions(const QList<qsizetype> &positions, const QList<qsizetype> &offsets);
QList<KeystrokeAction> mapKeystrokes(const QList<KeystrokeAction> &keystrokes, const QList<qsizetype> &offsets);

} // namespace PositionTables
