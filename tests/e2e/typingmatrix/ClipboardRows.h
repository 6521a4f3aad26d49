#pragma once

#include "TypingMatrix.h"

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

} // namespace TypingMatrix
