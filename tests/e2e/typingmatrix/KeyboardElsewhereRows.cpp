#include "KeyboardElsewhereRows.h"

#include "app/ApplicationServices.h"
#include "expansion/ExpansionEngine.h"
#include "testsupport/EventLoopWait.h"

#include <QClipboard>
#include <QGuiApplication>

// Xlib's macros clash with Qt's names: X11 comes last.
#include "platform/linux/X11Display.h"

namespace TypingMatrix {

namespace {

using namespace std::chrono_literals;

const QString usersClipboard = QStringLiteral("mine");
const QString scriptOutput = QStringLiteral("SLOW");
const QString typedElsewhere = QStringLiteral("xyz");

// A client of its own that takes the whole keyboard, as a password prompt
// does, and counts the key presses that reach it.
class KeyboardGrab
{
public:
    bool take()
    {
        if (!m_display)
            return false;
        Display *display = m_display.get();
        const int status
            = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
        XSync(display, False);
        return status == GrabSuccess;
    }

    // Lets the keyboard go; the key presses it received meanwhile.
    int release()
    {
        if (!m_display)
            return 0;
        Display *display = m_display.get();
        XSync(display, False);
        int presses = 0;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            presses += event.type == KeyPress ? 1 : 0;
        }
        XUngrabKeyboard(display, CurrentTime);
        XSync(display, False);
        return presses;
    }

private:
    X11Display m_display = openX11Display();
};

// The window that has the display's keyboard focus, read on a connection of
// its own: a click moves it a moment after the pointer's press.
class KeyboardFocus
{
public:
    Window now() const
    {
        Window focus = None;
        int revertTo = 0;
        if (m_display)
            XGetInputFocus(m_display.get(), &focus, &revertTo);
        return focus;
    }

private:
    X11Display m_display = openX11Display();
};

// A click where a user would make it: into the middle of the second
// application's field, which becomes the focus.
QString clickInto(Target &other, Typist &typist)
{
    const std::optional<QPoint> centre = other.fieldCentre();
    if (!centre)
        return QStringLiteral("the second application did not say where its field is");
    typist.click(*centre);
    return {};
}

} // namespace

QString nameOf(KeyboardElsewhere where)
{
    switch (where) {
    case KeyboardElsewhere::clickIntoAnotherApplication:
        return QStringLiteral("a click into another application");
    case KeyboardElsewhere::anotherProgramsGrab:
        return QStringLiteral("another program's keyboard grab");
    case KeyboardElsewhere::typeElsewhereAndComeBack:
        return QStringLiteral("keys typed in another application, then a click back");
    case KeyboardElsewhere::clickIntoTheFieldTypedIn:
        return QStringLiteral("a click into the field typed in");
    }
    return {};
}

ElsewhereOutcome runKeyboardElsewhere(
    ApplicationServices &services, Typist &typist, Target &typedIn, Target &other, KeyboardElsewhere where)
{
    ElsewhereOutcome outcome;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(usersClipboard);
    const QString earlier = typedIn.earlierText();
    const QString untouched = other.earlierText();
    if (!waitUntil([&] { return clipboard->text() == usersClipboard; }, restoreCeiling) || !other.prepare(untouched)
        || !typedIn.prepare(earlier)) {
        outcome.miss = QStringLiteral("the run could not be prepared");
        return outcome;
    }
    const qint64 uses = useCount(services, slowAbbreviation);
    typist.type(slowAbbreviation, 60ms);
    KeyboardGrab grab;
    QStringList misses;
    if (!waitUntil([&] { return services.engine().activeExpansionSession().has_value(); }, 5s))
        misses << QStringLiteral("the script did not start");
    else if (where == KeyboardElsewhere::clickIntoAnotherApplication)
        misses << clickInto(other, typist);
    else if (where == KeyboardElsewhere::typeElsewhereAndComeBack) {
        const KeyboardFocus focus;
        const Window typedInWindow = focus.now();
        misses << clickInto(other, typist);
        if (!waitUntil([&] { return focus.now() != typedInWindow; }, 5s))
            misses << QStringLiteral("the click did not move the keyboard");
        typist.type(typedElsewhere, 60ms);
        misses << clickInto(typedIn, typist);
        if (!waitUntil([&] { return focus.now() == typedInWindow; }, 5s))
            misses << QStringLiteral("the click back did not bring the keyboard back");
    } else if (where == KeyboardElsewhere::clickIntoTheFieldTypedIn)
        misses << clickInto(typedIn, typist);
    else if (!grab.take())
        misses << QStringLiteral("the keyboard could not be grabbed");
    if (!waitUntil([&] { return clipboard->text() == scriptOutput; }, 10s))
        misses << QStringLiteral("the expansion was not copied");
    if (where == KeyboardElsewhere::anotherProgramsGrab) {
        if (const int presses = grab.release(); presses > 0)
            misses << QStringLiteral("%1 key presses reached the program holding the keyboard").arg(presses);
    }
    if (!waitUntil([&] { return engineIsIdle(services); }, 5s))
        misses << QStringLiteral("the expansion did not end");
    if (const qint64 counted = useCount(services, slowAbbreviation) - uses; counted != 1)
        misses << QStringLiteral("counted as used %1 times").arg(counted);
    const QString typed = earlier + slowAbbreviation;
    if (const QString got = typedIn.finalText([&](const QString &text) { return text == typed; }); got != typed)
        misses << QStringLiteral("the field typed into holds \"%1\"").arg(got);
    const QString otherHolds
        = where == KeyboardElsewhere::typeElsewhereAndComeBack ? untouched + typedElsewhere : untouched;
    if (const QString got = other.finalText([&](const QString &text) { return text == otherHolds; }); got != otherHolds)
        misses << QStringLiteral("the other field holds \"%1\"").arg(got);
    misses.removeAll(QString());
    outcome.miss = misses.join(QStringLiteral("; "));
    return outcome;
}

} // namespace TypingMatrix
