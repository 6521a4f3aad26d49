#pragma once

#include "TypingMatrix.h"

#include <functional>

class ApplicationServices;

// The rows of the typing matrix where other programs meet the clipboard the
// insertion pastes through. Shared by the test and the benchmark
// (bench/TypingMatrixBench.cpp).
namespace TypingMatrix {

// Another program owns the clipboard and the primary selection; a clipboard
// manager fetches every new owner of either at once; the terminal, stopped
// from just after the delimiter for `stall`, fetches the paste only then,
// as a busy application does. Types " dlmx " there: the snippet lands, never
// the old content, and the old content is offered again afterwards.
RunOutcome runWithAClipboardManagerAndALateTerminal(
    ApplicationServices &services, Typist &typist, Target &xterm, milliseconds stall);

// The clipboard's owner is stopped and never answers. Types ";sig abc"
// into the multi-line target and, 2 s later, " then more", Return and
// "next line": the snippet is decided within those 2 s and lands with every
// key typed on after it, or is copied with nothing deleted; " abc" shows
// within a second of its last key.
RunOutcome runWithAStoppedClipboardOwner(ApplicationServices &services, Typist &typist, Target &multiLine);

// The owners of the clipboard and of the primary selection are stopped and
// never answer. Types "keep ;sig abc" and Return into the multi-line target
// at 40 ms between keys: the snippet is typed, with every key typed on after
// it, never copied instead.
RunOutcome runFastWithStoppedOwnersOfBothSelections(ApplicationServices &services, Typist &typist, Target &multiLine);

// The user copies in another program and at once types the slow script's
// abbreviation and " abc" into the multi-line target, `copies` times, each a
// copy of its own: each expansion lands with the keys typed on, the user's
// copy comes back, and the clipboard history holds the user's copies only,
// never a paste, the text typed on or a restore.
RunOutcome runCopiesRightBeforeASlowSnippet(
    ApplicationServices &services, Typist &typist, Target &multiLine, int copies);

// What the primary selection holds when the user types after a copy: what
// the copying program put there, or text selected in another program since.
enum class PrimaryAfterTheCopy { asTheCopyLeftIt, selectedElsewhere };

// The user copies in another program (`copy` does it: rich text or a picture
// in Firefox, text in gedit) and then types ";sig " into the terminal, which
// pastes through both selections: the snippet lands, and then every form the
// program offered on the clipboard and the primary selection is offered
// again, byte for byte and under its own type.
RunOutcome runAnExpansionAfterACopy(ApplicationServices &services, Typist &typist, Target &terminal,
    const std::function<bool()> &copy, PrimaryAfterTheCopy primaryAfter = PrimaryAfterTheCopy::asTheCopyLeftIt);

// As runAnExpansionAfterACopy(), where `copy` copies `text`, larger than the
// display takes in one request, on both selections, after larger copies by
// xclip on both whose reads were cut short (their transfers still under
// way): and the clipboard history holds the text whole, or nothing where it
// is beyond the history's limit.
RunOutcome runAnExpansionAfterALargeCopy(ApplicationServices &services, Typist &typist, Target &terminal,
    const QString &text, const std::function<bool()> &copy);

// xclip owns the clipboard, and a clipboard manager that skips only what
// carries KDE's password manager hint (Klipper, CopyQ 7) asks for the hint
// `hintAfter` after the text of each new owner. Types ";sig " into the
// terminal twice: each snippet lands and the user's copy comes back, and the
// manager, seen asking for the hint at the first, skips the second paste.
RunOutcome runWithAManagerThatHonoursOnlyTheKdeHint(
    ApplicationServices &services, Typist &typist, Target &terminal, milliseconds hintAfter);

} // namespace TypingMatrix
