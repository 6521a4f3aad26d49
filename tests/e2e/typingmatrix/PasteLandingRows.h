#pragma once

#include "TypingMatrix.h"

class ApplicationServices;

// The rows where a paste lands where the run cannot simply read it back: a
// rendered Markdown list ended by a delimiter, the same snippet expanded
// again in a field that already shows it, and a rich field whose paragraphs
// its accessible text shows as embedded objects.
namespace TypingMatrix {

// A Markdown list of two items, expanded after a delimiter; its plain form
// is two bullet lines.
const Case &markdownListCase();
// The library entries of these rows.
QList<Snippet> pasteLandingLibrary();

// ";sig", then ";sig" again `apart` later, and once more `apart` after that
// with " and more" and a fourth ";sig" typed on: each lands where it was
// typed, none is copied, and the user's clipboard comes back.
RunOutcome runTheSameSnippetAgain(
    ApplicationServices &services, Typist &typist, Target &target, std::chrono::milliseconds apart);

// Keys typed in one stream at a brisk typist's pace (backToBackGap) into a
// rich field that holds `earlier` with the caret at its end: each
// abbreviation among them expands where it was typed, none is copied, and
// the user's clipboard comes back.
struct RichFieldTyping
{
    const char *name;
    QString earlier;
    QString typed;
    QStringList abbreviations;
    QString expected;
};
// A line break, then an expansion typed on and two delimiter abbreviations.
const RichFieldTyping &afterALineBreak();
// A Markdown snippet and the same two abbreviations right after it.
const RichFieldTyping &markdownThenBackToBack();
RunOutcome runInARichField(
    ApplicationServices &services, Typist &typist, Target &target, const RichFieldTyping &typing);

} // namespace TypingMatrix
