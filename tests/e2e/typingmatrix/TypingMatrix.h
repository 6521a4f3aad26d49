#pragma once

#include "model/Snippet.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ApplicationServices;
class DesktopSession;

// Typing on while an expansion lands, the way a person does it: an
// abbreviation and then " and more" typed as one stream of keys, each
// pressed a fixed gap after the one before and held 60-100 ms (so that keys
// overlap at speed), into real applications on the tests' desktop under
// openbox, with the application's services running in this process.
namespace TypingMatrix {

using std::chrono::milliseconds;

// What is typed after each abbreviation.
inline const QString typedOn = QStringLiteral(" and more");

// One snippet of the matrix.
struct Case
{
    const char *name;
    const char *abbreviation;
    // The text it inserts; "{today}" stands for today's date.
    const char *expansion;
    // The fill-in panel asks for one field ("Hi <field>"): the keys typed on
    // once the panel has the keyboard stay in its field, which the user then
    // fills in; those typed before follow the expansion, in order.
    bool fillIn = false;
    // Only where the key it presses types (multi-line fields, terminals).
    bool needsMultiLine = false;
    // The text after the snippet's caret mark, where what is typed on
    // lands; only where arrow keys move the caret.
    QString afterCaret = QString();
    // What is typed after the abbreviation.
    QString typedOn = TypingMatrix::typedOn;
};

const QList<Case> &cases();
// Expands to "delimited" after a delimiter.
inline const QString delimitedAbbreviation = QStringLiteral("dlmx");
// A script that works for 1.5 s and then gives "SLOW".
inline const QString slowAbbreviation = QStringLiteral(";slow");
// The slow script with three words typed on: at a person's pace, keys go
// before, during and after the hold of the keyboards.
const Case &slowCase();
// A delimiter snippet that gives the year, as typed at a shell's prompt.
inline const QString yearAbbreviation = QStringLiteral(";year");
// A Rich Text snippet ("bold" in bold, then " text") in the library but not
// in the matrix: for the fields that take rich pastes.
const Case &richTextCase();
// How long a row waits for the user's clipboard to come back: longer than
// the inserter's own limit for an application still taking the paste (5 s),
// which a loaded machine can reach, so such a paste is not taken for a
// restore that never came.
inline constexpr milliseconds restoreCeiling {10000};
// Abbreviations typed back to back, ";q1" to ";q12", each ended by a
// space; each expands to its number in brackets. (";q1" is no abbreviation
// inside ";q12": only a delimiter ends one.)
inline constexpr int backToBackCount = 12;
QString backToBackAbbreviation(int number);
QString backToBackExpansion(int number);
// Fifteen keys a second, a person typing briskly.
inline constexpr milliseconds backToBackGap {66};
// The library the services load: the cases' snippets, immediate, and the
// delimiter snippets.
QList<Snippet> library();

// An application typed into. Each run starts from a field holding earlier
// text with the caret at its end.
class Target
{
public:
    virtual ~Target();
    virtual QString name() const = 0;
    // Whether Tab and Return type into the field.
    virtual bool isMultiLine() const = 0;
    // Whether the Left key moves the caret in the field.
    virtual bool movesCaret() const { return true; }
    // Empty when the target runs; else why not.
    virtual QString startFailure() const = 0;
    // Focuses the field and fills it with the earlier text; false on failure.
    virtual bool prepare(const QString &earlierText) = 0;
    // The field's text once the run is over; waits up to a few seconds for
    // an expected text to show, then gives what is there.
    virtual QString finalText(const std::function<bool(const QString &)> &isExpected) = 0;
    // The earlier text this target's runs start from.
    virtual QString earlierText() const = 0;
    // When the field first held `part`, from `since` on, by the
    // application's own report; none when it has not, or where the target
    // cannot tell without typing into the field.
    virtual std::optional<std::chrono::steady_clock::time_point> firstShowing(
        const QString &part, std::chrono::steady_clock::time_point since) const;
    // Where a click lands in the field, on the screen; none where the target
    // cannot tell.
    virtual std::optional<QPoint> fieldCentre();
};

// Whether the case can be typed into the target.
bool canType(const Case &matrixCase, const Target &target);

class Typist;

// Gtk4Editor: GNOME Text Editor's document, a GTK 4 text view. AbiWord: a
// word processor's document (GTK 3), which drops Backspaces that come too
// close together. FirefoxContentEditable: a rich field of a page, whose
// paragraphs the field's accessible text shows as embedded objects.
enum class TargetKind {
    QtLineEdit,
    QtEditor,
    GtkEntry,
    GtkTextView,
    Gedit,
    Xterm,
    FirefoxTextarea,
    FirefoxContentEditable,
    Gtk4Editor,
    AbiWord
};
QString nameOf(TargetKind kind);
// The GTK fields, gedit, AbiWord, xterm, Firefox and GNOME Text Editor are
// typed into through the typist.
std::unique_ptr<Target> makeTarget(
    TargetKind kind, const DesktopSession &session, ApplicationServices &services, Typist &typist);

// Presses and releases keys on the display's own keyboard (through XTest's
// device events, so that they come as a person's keys come, not as another
// program's synthetic ones) on a connection of its own, timed by the X
// server (KeySchedulePlayer), while the caller's event loop runs.
class Typist
{
public:
    Typist();
    ~Typist();
    Typist(const Typist &) = delete;
    Typist &operator=(const Typist &) = delete;

    // Types the text (letters, digits, space, ",", ".", ";", Return: keys
    // without Shift), the first key `startAfter` from now and each next one `gap`
    // after it, each held 60-100 ms; a key pressed again while still down
    // is let go first. Returns the gaps between presses as the server
    // played them, in milliseconds.
    QList<double> type(const QString &text, milliseconds gap, milliseconds startAfter = milliseconds(0));
    // When the last key that type() typed went down, by the server's clock.
    std::chrono::steady_clock::time_point lastPressAt() const;
    // A chord such as "ctrl+Return" or "ctrl+a", pressed and released.
    void press(const QString &chord);
    enum class Button { primary = 1, secondary = 3 };
    // Moves the pointer there and clicks the button, through XTest's
    // pointer (the keys stay on the display's keyboard).
    void click(QPoint at, Button button = Button::primary);
    // Holds a key down until release().
    void hold(const QString &key);
    void release(const QString &key);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The desktop of a matrix: openbox on the tests' display, the matrix's
// library in a data folder of its own (set before the rig is made: see
// the programs' mains), the application's services running over every
// Linux back end with expansion started, and the typist.
class Rig
{
public:
    Rig();
    ~Rig();
    Rig(const Rig &) = delete;
    Rig &operator=(const Rig &) = delete;

    // Why the rig does not run: the desktop's X server is not installed
    // (tests skip), or anything else (tests fail). Both empty when it runs.
    const QString &skipReason() const { return m_skipReason; }
    const QString &failure() const { return m_failure; }
    ApplicationServices &services() { return *m_services; }
    Typist &typist() { return *m_typist; }
    std::unique_ptr<Target> target(TargetKind kind);

private:
    struct Desktop;
    std::unique_ptr<Desktop> m_desktop;
    std::unique_ptr<ApplicationServices> m_services;
    std::unique_ptr<Typist> m_typist;
    QString m_skipReason;
    QString m_failure;
};

// The outcome of one run.
struct RunOutcome
{
    bool exact = false;
    QString expected;
    QString got;
    bool clipboardRestored = false;
    // The expansion was copied, not typed, where that is the right outcome.
    bool copiedInstead = false;
    // The gaps between the presses, as measured.
    QList<double> gaps;
    // Back to back: the times the clipboard got an owner from the first key
    // until it was the user's again (a write for each expansion and one
    // restore after the last, where all went well), and how long after the
    // last key the last expansion had landed and the clipboard was back.
    int clipboardOwners = 0;
    std::optional<milliseconds> doneAfterLastKey;
};

// Types one case into the target at the gap: the abbreviation and " and
// more" in one stream. The clipboard holds a text of the test's before and
// must hold it again after.
RunOutcome runCase(
    ApplicationServices &services, Typist &typist, Target &target, const Case &matrixCase, milliseconds gap);

// Types the back-to-back abbreviations and " end" in one stream at the gap,
// each completed while the one before is still being inserted: all expand,
// in order, where they were typed, and the clipboard holds the test's text
// again at the end, put back once.
RunOutcome runBackToBack(ApplicationServices &services, Typist &typist, Target &target, milliseconds gap);
// A back-to-back run's owners of the clipboard and time to be done, in words.
QString backToBackFigures(const RunOutcome &run);
// How long after the last key the run was done, in words.
QString doneFigure(const RunOutcome &run);

// No expansion is under way.
bool engineIsIdle(ApplicationServices &services);
// Whether the display sends the keyboard's keys to the fill-in panel. The
// toolkit takes the panel for the focused window as soon as its own request
// to activate it comes back, before the window manager has moved the
// display's focus: a key pressed then still goes to the window before.
bool fillInPanelHasTheKeyboard();
// The uses the library has recorded for the abbreviation.
qint64 useCount(ApplicationServices &services, const QString &abbreviation);
// Waits until the abbreviation has been used once more than `before` and no
// expansion is under way; false after ten seconds.
bool waitForUse(ApplicationServices &services, const QString &abbreviation, qint64 before);

} // namespace TypingMatrix
