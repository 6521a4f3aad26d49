#pragma once

#include "TypingMatrix.h"

#include <memory>

class ApplicationServices;

// The rows of the typing matrix where Return ends a terminal's line right
// at an abbreviation. Shared by the test and the benchmark
// (bench/TypingMatrixBench.cpp).
namespace TypingMatrix {

// The terminals a shell runs in.
enum class Terminal { xterm, konsole };

// A terminal running bash, with a home and start-up file of its own so that
// the user's set-up plays no part. Its text is the lines bash ran, as typed
// (its history), one per line.
std::unique_ptr<Target> makeShellTarget(Rig &rig, Terminal terminal = Terminal::xterm);

// Types ";year" and Return at the shell's prompt, after "echo it is ", then
// "echo next" and Return. The Return sent the line before the abbreviation
// could be replaced: bash runs it as typed and nothing is deleted or pasted
// at the next prompt.
RunOutcome runReturnAfterAnAbbreviationInAShell(
    ApplicationServices &services, Typist &typist, Target &shell, milliseconds gap);

// Types ";sig" (an immediate snippet), Return and "z" into xterm (the
// matrix's, running cat): the Return comes while the abbreviation's last key
// is still down, and ends the line after the expansion. Where the keyboards
// were held only after the Return went down (a busy machine), the Return
// may have sent the line first: then the line stays as typed and the
// expansion is copied (the outcome says so), never typed at the next line.
RunOutcome runReturnRightAfterAnAbbreviation(
    ApplicationServices &services, Typist &typist, Target &xterm, milliseconds gap);

} // namespace TypingMatrix
