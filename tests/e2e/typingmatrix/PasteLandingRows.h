#pragma once

#include "TypingMatrix.h"

class ApplicationServices;

// The rows where a paste lands where the run cannot simply read it back: a
// rendered Markdown list ended by a delimiter, and the same snippet
// expanded again in a field that already shows it.
namespace TypingMatrix {

// A Markdown list of two items, expanded after a delimiter; its plain form
// is two bullet lines.
const Case &markdownListCase();
// The library entries of these rows.
QList<Snippet> pasteLandingLibrary();

// ";sig", then ";sig" again `apart` later, and once more `apart` after that
// with " and more" typed on: each lands where it was typed, none is
// copied, and the user's clipboard comes back.
RunOutcome runTheSameSnippetAgain(
    ApplicationServices &services, Typist &typist, Target &target, std::chrono::milliseconds apart);

} // namespace TypingMatrix
