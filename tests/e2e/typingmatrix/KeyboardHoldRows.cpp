#include "KeyboardHoldRows.h"

#include "app/ApplicationServices.h"
#include "app/ExternalAccess.h"
#include "app/HotkeyMonitor.h"
#include "expansion/ExpansionEngine.h"
#include "expansion/TextInserter.h"
#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/TestTimeScale.h"
#include "ui/panels/FloatingPanel.h"
#include "ui/panels/QuickSearchWindowController.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDate>
#include <QGuiApplication>
#include <QProcess>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>

// Xlib's macros clash with Qt's names: X11 comes last.
#include "e2e/KeySchedulePlayer.h"
#include "e2e/KeysDown.h"
#include "e2e/Openbox.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace TypingMatrix {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const QString signature = QStringLiteral("Best regards, Sam");
const QString typedOnAbc = QStringLiteral(" abc");
// Three words: each space typed on during a slow snippet counts.
const QString typedOnWords = QStringLiteral(" abc then more");

// The keys by their names, each pressed `gap` after the one before and
// held 70 ms.
QList<ScheduledKey> tapped(const KeySchedulePlayer &player, const QList<const char *> &keys, milliseconds gap)
{
    QList<KeyCode> codes;
    for (const char *key : keys)
        codes.append(player.code(XStringToKeysym(key)));
    return tapped(codes, gap, 70ms);
}

// A chord the way a hand plays it: each key 10 ms after the one before,
// all let go together 80 ms later, the last first.
QList<ScheduledKey> chord(const KeySchedulePlayer &player, const QList<const char *> &keys, milliseconds at)
{
    QList<ScheduledKey> timed;
    for (qsizetype index = 0; index < keys.size(); ++index)
        timed.append({at + index * 10ms, player.code(XStringToKeysym(keys[index])), true});
    for (qsizetype index = keys.size() - 1; index >= 0; --index)
        timed.append({at + (keys.size() - 1) * 10ms + 80ms, player.code(XStringToKeysym(keys[index])), false});
    return timed;
}

// An xclip that owns the clipboard and is then stopped: it never answers
// a request for the clipboard's content.
class StoppedClipboardOwner
{
public:
    explicit StoppedClipboardOwner(const DesktopSession &session)
    {
        m_xclip.setProcessEnvironment(session.environment());
        m_xclip.start(QStringLiteral("xclip"),
            {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        m_xclip.write("theirs");
        m_xclip.closeWriteChannel();
        m_owns = waitUntil([] { return QGuiApplication::clipboard()->text() == u"theirs"; }, 5s)
            && kill(pid_t(m_xclip.processId()), SIGSTOP) == 0;
    }
    ~StoppedClipboardOwner()
    {
        m_xclip.kill();
        m_xclip.waitForFinished(5000);
    }

    bool owns() const { return m_owns; }

private:
    QProcess m_xclip;
    bool m_owns = false;
};

// A client of its own holding Super+Shift+Y through a passive grab, as a
// desktop's shortcut daemon does.
class OtherProgramsShortcut
{
public:
    OtherProgramsShortcut()
        : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        XGrabKey(m_display, XKeysymToKeycode(m_display, XK_y), Mod4Mask | ShiftMask, DefaultRootWindow(m_display),
            False, GrabModeAsync, GrabModeAsync);
        XSync(m_display, False);
    }
    ~OtherProgramsShortcut()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    OtherProgramsShortcut(const OtherProgramsShortcut &) = delete;
    OtherProgramsShortcut &operator=(const OtherProgramsShortcut &) = delete;

    bool pressed()
    {
        readKeys();
        return m_pressed;
    }

    // Keys other than its own shortcut's that reached the grab: ours, had
    // the insertion typed into it.
    int strayKeys()
    {
        readKeys();
        return m_strayKeys;
    }

private:
    void readKeys()
    {
        if (!m_display)
            return;
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type != KeyPress)
                continue;
            if (event.xkey.keycode == XKeysymToKeycode(m_display, XK_y))
                m_pressed = true;
            else
                ++m_strayKeys;
        }
    }

    Display *m_display;
    bool m_pressed = false;
    int m_strayKeys = 0;
};

} // namespace

QString nameOf(HoldRow row)
{
    switch (row) {
    case HoldRow::slowScript:
        return QStringLiteral("a 1.5 s script with keys typed on");
    case HoldRow::stoppedClipboardOwner:
        return QStringLiteral("a stopped clipboard owner");
    case HoldRow::modifierAcrossTheEnd:
        return QStringLiteral("Control held across the hold's end, a Quick Search pick, ExpandSnippet");
    case HoldRow::stalledMainThread:
        return QStringLiteral("the main thread stalled 6 s during the hold");
    }
    return {};
}

QString nameOf(ChordOwner owner)
{
    switch (owner) {
    case ChordOwner::quickSearch:
        return QStringLiteral("Super+Shift+T to Quick Search");
    case ChordOwner::otherProgram:
        return QStringLiteral("Super+Shift+Y to another program's grab");
    case ChordOwner::application:
        return QStringLiteral("Shift+Z to the application");
    }
    return {};
}

struct KeyboardHoldRows::Private
{
    Rig rig;
    std::unique_ptr<Target> target;
    std::unique_ptr<ExternalAccess> access;
    QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("hold-rows"));
    Display *display = XOpenDisplay(nullptr);
    // Found once, at the start: while the user's keyboards are held, the
    // display's keyboard is grabbed away from the core keyboard and not found
    // as one of its keyboards.
    KeySchedulePlayer player;
    QString failure;

    ~Private()
    {
        if (display)
            XCloseDisplay(display);
        QDBusConnection::disconnectFromBus(QStringLiteral("hold-rows"));
    }

    ApplicationServices &services() { return rig.services(); }

    // Keys are let go within the promised time, else what is still down.
    QString keysLeftDown()
    {
        waitUntil([&] { return keysDown(display).isEmpty(); }, promisedReach);
        return keysDown(display);
    }

    // The moment the last key of `typedOn` goes down.
    Clock::time_point type(const QString &abbreviation, milliseconds gap, const QString &typedOn = typedOnAbc)
    {
        rig.typist().type(abbreviation + typedOn, gap);
        return rig.typist().lastPressAt();
    }

    // "mine" on the clipboard, the target's earlier text in its field and
    // the caret at its end; else false, and why in `got`.
    bool prepareWithOwnClipboard(QString &got)
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
        if (target->prepare(target->earlierText()))
            return true;
        got = QStringLiteral("(the field could not be focused)");
        return false;
    }

    bool pickInQuickSearch(const QString &query)
    {
        QuickSearchWindowController &quickSearch = services().quickSearch();
        rig.typist().press(QStringLiteral("Super_L+Shift_L+t"));
        if (!waitUntil([&] { return quickSearchHasKeyboard(); }, 5s))
            return false;
        rig.typist().type(query, 30ms);
        QuickSearchViewModel &model = quickSearch.viewModel();
        if (!waitUntil(
                [&] {
                    return model.searchText() == query && !model.isSearchPending()
                        && model.filteredSnippets().size() == 1;
                },
                5s))
            return false;
        rig.typist().press(QStringLiteral("Return"));
        return true;
    }

    // The window manager has made the window active again and the services
    // see it frontmost: a panel's hand-back seen late would otherwise throw
    // away the next case's keys as typed into our own window.
    bool focusIsBackIn(quint64 window)
    {
        const FloatingPanel *panel = services().quickSearch().panel();
        const std::optional<RunningApplication> &frontmost = services().workspace().frontmostApplication();
        return (!panel || !panel->isVisible()) && activeWindow(display) == window && frontmost
            && frontmost->windowId == window;
    }

    // The window manager's word too: the keys typed next go where it has
    // put the focus, not where our side first believes it.
    bool quickSearchHasKeyboard()
    {
        const FloatingPanel *panel = services().quickSearch().panel();
        return panel && panel->isVisible() && QGuiApplication::focusWindow() == panel->windowHandle()
            && activeWindow(display) == panel->winId();
    }

    // Asks over the session bus, as another program would, and waits for
    // the answer: the expansion's text, empty when the call failed.
    QString expandOverBus(const QString &abbreviation)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("com.corvenhale.Verbatix"),
            QStringLiteral("/com/corvenhale/Verbatix"), QStringLiteral("com.corvenhale.Verbatix.Actions"),
            QStringLiteral("ExpandSnippet"));
        call << QString() << abbreviation << true;
        QDBusPendingCall pending = caller.asyncCall(call, int(scaledCeilingMs(20000)));
        waitUntil([&] { return pending.isFinished(); }, 20s);
        const QDBusMessage reply = pending.reply();
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString() : QString();
    }
};

KeyboardHoldRows::KeyboardHoldRows()
    : d(std::make_unique<Private>())
{
    if (!d->rig.failure().isEmpty()) {
        d->failure = d->rig.failure();
        return;
    }
    d->target = d->rig.target(TargetKind::QtLineEdit);
    if (!d->target->startFailure().isEmpty()) {
        d->failure = d->target->startFailure();
        return;
    }
    ApplicationServices &services = d->services();
    HotkeyMonitor *quickSearchShortcut = services.quickSearchHotkeys();
    if (!quickSearchShortcut) {
        d->failure = QStringLiteral("the display offers no global shortcuts");
        return;
    }
    quickSearchShortcut->setHandler([&services] {
        QMetaObject::invokeMethod(
            qApp, [&services] { services.quickSearch().show(); }, Qt::QueuedConnection);
    });
    quickSearchShortcut->startMonitoring();
    d->access = std::make_unique<ExternalAccess>(services, URLSchemeHandler::Windows {}, QDBusConnection::sessionBus());
    if (!d->access->startBusActions())
        d->failure = QStringLiteral("the actions could not be offered on the session bus");
}

KeyboardHoldRows::~KeyboardHoldRows() = default;

const QString &KeyboardHoldRows::skipReason() const
{
    return d->rig.skipReason();
}

const QString &KeyboardHoldRows::failure() const
{
    return d->failure;
}

HoldRowOutcome KeyboardHoldRows::run(HoldRow row)
{
    HoldRowOutcome outcome;
    outcome.name = nameOf(row).toStdString();
    ApplicationServices &services = d->services();
    Target &target = *d->target;
    Typist &typist = d->rig.typist();
    const QString earlier = target.earlierText();
    std::unique_ptr<StoppedClipboardOwner> stoppedOwner;
    if (row == HoldRow::stoppedClipboardOwner) {
        stoppedOwner = std::make_unique<StoppedClipboardOwner>(DesktopSession::shared());
        if (!stoppedOwner->owns()) {
            outcome.got = QStringLiteral("(xclip did not own the clipboard)");
            return outcome;
        }
    } else {
        QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
    }
    if (!target.prepare(earlier)) {
        outcome.got = QStringLiteral("(the field could not be focused)");
        return outcome;
    }
    const Clock::time_point since = Clock::now();
    Clock::time_point typedOnAt;
    QString typedOn = typedOnAbc;
    switch (row) {
    case HoldRow::slowScript:
        typedOn = typedOnWords;
        typedOnAt = d->type(slowAbbreviation, 60ms, typedOn);
        outcome.expected = earlier + QStringLiteral("SLOW") + typedOn;
        break;
    case HoldRow::stoppedClipboardOwner:
        typedOnAt = d->type(QStringLiteral(";sig"), 60ms);
        outcome.expected = earlier + signature + typedOnAbc;
        break;
    case HoldRow::modifierAcrossTheEnd: {
        const qint64 uses = useCount(services, QStringLiteral(";sig"));
        typist.type(QStringLiteral(";sig"), 30ms);
        typist.hold(QStringLiteral("ctrl"));
        waitForUse(services, QStringLiteral(";sig"), uses);
        typist.release(QStringLiteral("ctrl"));
        typedOnAt = d->type(QString(), 60ms);
        const bool picked = d->pickInQuickSearch(QStringLiteral("sig"))
            && waitUntil([&] { return useCount(services, QStringLiteral(";sig")) == uses + 2; }, 10s);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        if (picked)
            d->expandOverBus(QStringLiteral(";day"));
        outcome.expected = earlier + signature + typedOnAbc + signature + today;
        break;
    }
    case HoldRow::stalledMainThread: {
        // The keys go out from the hook, once the keyboards are held.
        std::atomic<Clock::time_point::rep> stalledAt = 0;
        services.inserter().setAfterKeyboardsHeldForTests([&] {
            const Clock::time_point now = Clock::now();
            stalledAt = now.time_since_epoch().count();
            d->player.play(tapped(d->player, {"space", "a", "b", "c"}, 60ms), now + 100ms);
            std::this_thread::sleep_for(6s);
        });
        typist.type(QStringLiteral(";sig"), 30ms);
        waitUntil([&] { return stalledAt.load() != 0; }, 10s);
        const QList<Clock::time_point> pressed = d->player.finish();
        services.inserter().setAfterKeyboardsHeldForTests({});
        typedOnAt = pressed.value(pressed.size() - 1);
        outcome.expected = earlier + signature + typedOnAbc;
        break;
    }
    }
    waitUntil([&] { return engineIsIdle(services); }, 20s);
    const std::optional<Clock::time_point> shown = target.firstShowing(typedOn, since);
    if (shown) {
        outcome.reachedAfterMs = std::chrono::duration_cast<milliseconds>(*shown - typedOnAt).count();
        outcome.reachedInTime = *shown - typedOnAt <= promisedReach;
    }
    outcome.keysDown = d->keysLeftDown();
    outcome.got = target.finalText([&](const QString &text) { return text == outcome.expected; });
    return outcome;
}

ChordOutcome KeyboardHoldRows::runChord(ChordOwner owner, milliseconds after)
{
    ChordOutcome outcome;
    outcome.name = nameOf(owner).toStdString();
    ApplicationServices &services = d->services();
    Target &target = *d->target;
    const QString earlier = target.earlierText();
    if (!d->prepareWithOwnClipboard(outcome.got))
        return outcome;
    // The target is frontmost once prepared.
    const quint64 targetWindow = services.workspace().frontmostApplication()->windowId;
    const Clock::time_point since = Clock::now();
    OtherProgramsShortcut otherProgram;
    const QList<const char *> keys = owner == ChordOwner::quickSearch ? QList<const char *> {"Super_L", "Shift_L", "t"}
        : owner == ChordOwner::otherProgram                           ? QList<const char *> {"Super_L", "Shift_L", "y"}
                                                                      : QList<const char *> {"Shift_L", "z"};
    constexpr milliseconds gap = 30ms;
    const qint64 uses = useCount(services, delimitedAbbreviation);
    // " dlmx ", and the chord `after` the delimiter, on one connection: a
    // loaded display may take two connections' keys in either order, and a
    // delimiter pressed under the chord's modifier is part of the shortcut.
    QList<QByteArray> names {"space"};
    for (const QChar letter : delimitedAbbreviation)
        names.append(QByteArray(1, char(letter.unicode())));
    names.append("space");
    QList<const char *> typed;
    for (const QByteArray &name : std::as_const(names))
        typed.append(name.constData());
    d->player.play(tapped(d->player, typed, gap) + chord(d->player, keys, (typed.size() - 1) * gap + after));
    d->player.finish();
    outcome.used = waitForUse(services, delimitedAbbreviation, uses);
    outcome.expected = earlier + QStringLiteral(" delimited ");
    switch (owner) {
    case ChordOwner::quickSearch:
        outcome.reached = waitUntil([&] { return d->quickSearchHasKeyboard(); }, promisedReach);
        if (outcome.reached) {
            d->rig.typist().press(QStringLiteral("Escape"));
            waitUntil([&] { return !services.quickSearch().panel()->isVisible(); }, 5s);
        }
        break;
    case ChordOwner::otherProgram:
        outcome.reached = waitUntil([&] { return otherProgram.pressed(); }, promisedReach);
        break;
    case ChordOwner::application:
        outcome.expected += QStringLiteral("Z");
        outcome.reached
            = waitUntil([&] { return target.firstShowing(QStringLiteral("Z"), since).has_value(); }, promisedReach);
        break;
    }
    outcome.keysDown = d->keysLeftDown();
    waitUntil([&] { return engineIsIdle(services); }, 5s);
    if (owner == ChordOwner::otherProgram)
        outcome.strayKeys = otherProgram.strayKeys();
    // A shortcut whose grab began before the keyboards were held would
    // have taken the insertion's keys: the expansion is copied instead.
    const QString copied = earlier + QStringLiteral(" ") + delimitedAbbreviation + QStringLiteral(" ");
    const QString typedExpansion = outcome.expected;
    outcome.got = target.finalText([&](const QString &text) { return text == typedExpansion || text == copied; });
    outcome.copied = outcome.used && owner != ChordOwner::application && outcome.got == copied;
    if (outcome.copied)
        outcome.expected = copied;
    outcome.clipboardRight = waitUntil(
        [&] {
            const QString clipboard = QGuiApplication::clipboard()->text();
            return outcome.copied ? clipboard.startsWith(QStringLiteral("delimited")) : clipboard == u"mine";
        },
        5s);
    outcome.settled = waitUntil([&] { return d->focusIsBackIn(targetWindow); }, 10s);
    return outcome;
}

TypedAfterOutcome KeyboardHoldRows::runTypedAfterTheSnippet(milliseconds after)
{
    TypedAfterOutcome outcome;
    ApplicationServices &services = d->services();
    Target &target = *d->target;
    const QString earlier = target.earlierText();
    if (!d->prepareWithOwnClipboard(outcome.got))
        return outcome;
    outcome.expected = earlier + signature + typedOnAbc;
    // A person's pace: a key every 120 ms.
    constexpr milliseconds gap = 120ms;
    const Clock::time_point since = Clock::now();
    d->player.play(tapped(d->player, {"semicolon", "s", "i", "g"}, gap), since);
    std::optional<Clock::time_point> snippetShown;
    waitUntil(
        [&] {
            snippetShown = target.firstShowing(signature, since);
            return snippetShown.has_value();
        },
        10s);
    if (snippetShown) {
        const Clock::time_point spaceAt = std::max(*snippetShown + after, Clock::now());
        d->player.play(tapped(d->player, {"space", "a", "b", "c"}, gap), spaceAt);
        std::optional<Clock::time_point> spaceShown;
        waitUntil(
            [&] {
                spaceShown = target.firstShowing(signature + QLatin1Char(' '), since);
                return spaceShown.has_value();
            },
            promisedReach);
        const QList<Clock::time_point> pressed = d->player.finish();
        if (spaceShown && !pressed.isEmpty())
            outcome.reachedAfterMs
                = std::chrono::duration_cast<milliseconds>(*spaceShown - pressed.constFirst()).count();
    }
    waitUntil([&] { return engineIsIdle(services); }, 20s);
    outcome.got = target.finalText([&](const QString &text) { return text == outcome.expected; });
    return outcome;
}

} // namespace TypingMatrix
