#pragma once

#include "TypingMatrix.h"

#include <QString>

class ApplicationServices;

// The rows of the typing matrix where the keyboard goes elsewhere while a
// snippet is still being worked out: the expansion lands nowhere. Shared by
// the test and the benchmark (bench/TypingMatrixBench.cpp).
namespace TypingMatrix {

enum class KeyboardElsewhere {
    // The user clicks into a second application with the pointer.
    clickIntoAnotherApplication,
    // Another program grabs the keyboard, as a password prompt does.
    anotherProgramsGrab,
    // The user clicks into a second application, types there and clicks
    // back before the snippet is ready.
    typeElsewhereAndComeBack,
    // The user clicks into the field typed in, which may move its caret.
    clickIntoTheFieldTypedIn,
};

QString nameOf(KeyboardElsewhere where);

struct ElsewhereOutcome
{
    // What went wrong; empty when the row ended as it should.
    QString miss;

    bool isGood() const { return miss.isEmpty(); }
};

// Types the 1.5 s script snippet into `typedIn` on the display's keyboard;
// while the script runs, the keyboard goes elsewhere (or the caret may). The
// abbreviation stays as typed, `other` (a field of a second application
// that can be clicked into) keeps its text (and gets what was typed into
// it), the program holding the
// keyboard gets no key, and the expansion is on the clipboard, counted as
// used.
ElsewhereOutcome runKeyboardElsewhere(
    ApplicationServices &services, Typist &typist, Target &typedIn, Target &other, KeyboardElsewhere where);

} // namespace TypingMatrix
