#pragma once

#include "TypingMatrix.h"

#include <QString>

class ApplicationServices;

// The rows of the typing matrix where the insertion could act on what it
// did not see: a snippet with nothing to paste, a key right after the
// delimiter that did more than add text, keys typed elsewhere while a
// fill-in panel waits. Each row ends as typed, or copied with nothing
// deleted.
namespace TypingMatrix {

// A script that works for 1.5 s and gives "".
inline const QString emptyScriptAbbreviation = QStringLiteral(";emp");
// {{key:tab}} alone, after a script as long that gives nothing.
inline const QString keysOnlyAbbreviation = QStringLiteral(";ktb");
// {{clipboard}} after that script, typed with an empty clipboard.
inline const QString clipboardAbbreviation = QStringLiteral(";clp");
// Delimiter snippets that give "SCRIPT": a script of 140 ms (its insertion
// starts early) and one of 1.5 s (late).
inline const QString quickScriptAbbreviation = QStringLiteral(";scr");
inline const QString lateScriptAbbreviation = QStringLiteral(";lsc");
// The library entries of these rows.
QList<Snippet> unseenKeysLibrary();

enum class NothingToPaste { emptyScript, keysOnly, emptyClipboard };
QString nameOf(NothingToPaste snippet);

// Each row's outcome: what went wrong, empty when it ended as it should.
using Miss = QString;

// " abc" is typed on right after the abbreviation, into a multi-line field:
// the abbreviation is deleted and " abc" follows what the snippet types.
Miss runNothingToPasteTypedOn(ApplicationServices &services, Typist &typist, Target &target, NothingToPaste snippet);
// The snippet's abbreviation is typed, and while it is worked out the user
// clicks into `other`: nothing of either field is deleted, nothing typed.
Miss runNothingToPasteWithTheFocusMoved(
    ApplicationServices &services, Typist &typist, Target &typedIn, Target &other, NothingToPaste snippet);

enum class EditKey { backspace, left, returnKey };
// The key's name, as the typist presses it.
QString nameOf(EditKey key);
// The script's abbreviation and its delimiter, then at once a key that did
// more than add text: the snippet is typed and the key follows it, or the
// key acts on the abbreviation as typed and the snippet is copied.
Miss runEditKeyRightAfterTheDelimiter(
    ApplicationServices &services, Typist &typist, Target &target, EditKey key, bool lateStart);

enum class TypedWhileFillInWaits { inAnotherWindow, inTheFieldTypedIn };
QString nameOf(TypedWhileFillInWaits where);
// The fill-in snippet is typed into `typedIn`; its panel gets "zed"; the
// user clicks into `other` (or back into `typedIn`), types "hello" there,
// clicks back into the panel's field and confirms. "hello" stays where it
// was typed; the snippet replaces the abbreviation, or, where the caret of
// `typedIn` may have moved, is copied with nothing deleted.
Miss runFillInWithTypingElsewhere(
    ApplicationServices &services, Typist &typist, Target &typedIn, Target &other, TypedWhileFillInWaits where);

} // namespace TypingMatrix
