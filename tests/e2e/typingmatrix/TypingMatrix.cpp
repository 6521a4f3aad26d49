#include "TypingMatrix.h"

#include "ClipboardOwnerChanges.h"
#include "FirefoxTarget.h"
#include "Gtk4Editor.h"
#include "LinuxBackends.h"
#include "PasteLandingRows.h"
#include "ProgramTarget.h"
#include "UnseenKeysRows.h"
#include "app/ApplicationServices.h"
#include "e2e/enginehost/StartExpansion.h"
#include "expansion/AccessibilityService.h"
#include "expansion/ExpansionEngine.h"
#include "expansion/FillInFieldViewModel.h"
#include "expansion/FillInViewModel.h"
#include "expansion/TextInserter.h"
#include "model/AppSettings.h"
#include "storage/PersistenceService.h"
#include "storage/SnippetStore.h"
#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/SnippetFixtures.h"
#include "testsupport/TypingTarget.h"
#include "testsupport/VisibleWindows.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <random>

// Xlib's macros clash with Qt's names: X11 comes last.
#include "e2e/Openbox.h"
#include "testsupport/HelperProcess.h"

#include "e2e/KeySchedulePlayer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace TypingMatrix {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const QString usersClipboard = QStringLiteral("the user's own clipboard");

QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

QString expansionOf(const Case &matrixCase)
{
    return QString::fromUtf8(matrixCase.expansion).replace(QStringLiteral("{today}"), today());
}

// The typing target of the tests, one of its fields.
class QtTarget final : public Target
{
public:
    QtTarget(const DesktopSession &session, ApplicationServices &services, bool editor)
        : m_session(session)
        , m_services(services)
        , m_target(session)
        , m_field(editor ? QStringLiteral("editor") : QStringLiteral("textField"))
    {
        // The target says it is ready before the window manager has shown
        // its window, and the window manager gives a window the focus as it
        // shows it: shown later, it would take the keys of a run already
        // typing into another window.
        if (m_target.startFailure().isEmpty()
            && waitForVisibleWindow(WindowTrait::ProcessId, QStringLiteral("^%1$").arg(m_target.processId())) == 0)
            m_failure = QStringLiteral("the typing target's window was never shown");
    }

    QString name() const override { return nameOf(isMultiLine() ? TargetKind::QtEditor : TargetKind::QtLineEdit); }
    bool isMultiLine() const override { return m_field == u"editor"; }
    QString startFailure() const override
    {
        const QString failure = m_target.startFailure();
        return failure.isEmpty() ? m_failure : failure;
    }
    QString earlierText() const override
    {
        return isMultiLine() ? QStringLiteral("A sentence written before.\nAnd then ") : QStringLiteral("Earlier ");
    }

    bool prepare(const QString &earlierText) override
    {
        if (!m_target.setText(m_field, earlierText))
            return false;
        const QString end = QString::number(earlierText.size());
        if (!m_target.command(QStringLiteral("select %1 %2 %2").arg(m_field, end)))
            return false;
        // The field must be the one the services see, or the detector
        // refuses to expand into it.
        for (int attempt = 0; attempt < 5; ++attempt) {
            activate(m_session, m_target.windowId());
            m_target.focus(QStringLiteral("window"));
            m_target.focus(m_field);
            if (waitUntil([&] { return focusIsInField(); }, 2s))
                return true;
        }
        return false;
    }

    QString finalText(const std::function<bool(const QString &)> &isExpected) override
    {
        waitUntil([&] { return isExpected(m_target.text(m_field)); }, 3s);
        return m_target.text(m_field);
    }

    std::optional<Clock::time_point> firstShowing(const QString &part, Clock::time_point since) const override
    {
        return m_target.firstShowing(m_field, part, since);
    }

    std::optional<QPoint> fieldCentre() override { return m_target.centreOf(m_field); }

private:
    bool focusIsInField()
    {
        const std::optional<AccessibleElement> focused = m_services.accessibility().focusedElement();
        return focused && focused->processId() == m_target.processId() && focused->role() == u"text"
            && isFrontmost(m_services, m_target.processId());
    }

    const DesktopSession &m_session;
    ApplicationServices &m_services;
    TypingTarget m_target;
    QString m_field;
    QString m_failure;
};

// zenity's entry or editable text view, gedit's or AbiWord's document: GTK 3
// fields.
class GtkTarget final : public CopiedFieldTarget
{
public:
    GtkTarget(const DesktopSession &session, ApplicationServices &services, Typist &typist, TargetKind kind)
        : CopiedFieldTarget(session, services, typist)
        , m_kind(kind)
        , m_textView(kind != TargetKind::GtkEntry)
    {
        if (kind == TargetKind::Gedit) {
            // A document of its own in a gedit of its own, found by its name.
            const QString title = QStringLiteral("matrix-gedit");
            start(QStringLiteral("gedit"),
                {QStringLiteral("--standalone"), m_folder.filePath(title + QStringLiteral(".txt"))}, title);
            return;
        }
        if (kind == TargetKind::AbiWord) {
            // An empty document of its own, found by its name.
            const QString title = QStringLiteral("matrix-abiword.txt");
            QFile document(m_folder.filePath(title));
            if (document.open(QIODevice::WriteOnly)) {
                document.close();
                start(QStringLiteral("abiword"), {document.fileName()}, QStringLiteral("^%1").arg(title));
            }
            return;
        }
        const QString title = m_textView ? QStringLiteral("matrix-text-view") : QStringLiteral("matrix-entry");
        start(QStringLiteral("zenity"),
            m_textView ? QStringList {QStringLiteral("--text-info"), QStringLiteral("--editable"),
                QStringLiteral("--title"), title}
                       : QStringList {QStringLiteral("--entry"), QStringLiteral("--title"), title},
            title);
    }

    QString name() const override { return nameOf(m_kind); }
    bool isMultiLine() const override { return m_textView; }
    QString earlierText() const override
    {
        return m_textView ? QStringLiteral("a line before\nand then ") : QStringLiteral("earlier ");
    }

private:
    QTemporaryDir m_folder;
    TargetKind m_kind;
    bool m_textView;
};

// xterm running cat into a file: each run is one line.
class XtermTarget final : public ProgramTarget
{
public:
    XtermTarget(const DesktopSession &session, ApplicationServices &services, Typist &typist)
        : ProgramTarget(session, services, typist)
        , m_path(m_folder.filePath(QStringLiteral("typed")))
    {
        start(QStringLiteral("xterm"),
            {QStringLiteral("-title"), QStringLiteral("matrix-xterm"), QStringLiteral("-e"), QStringLiteral("sh"),
                QStringLiteral("-c"), QStringLiteral("cat > \"$0\""), m_path},
            QStringLiteral("matrix-xterm"));
    }

    QString name() const override { return nameOf(TargetKind::Xterm); }
    bool isMultiLine() const override { return true; }
    // cat reads a line as the terminal sends it: no line editing.
    bool movesCaret() const override { return false; }
    QString earlierText() const override { return QStringLiteral("earlier "); }

    bool prepare(const QString &earlierText) override { return focusAndType(earlierText); }

    // The lines the run ended, joined.
    QString finalText(const std::function<bool(const QString &)> &isExpected) override
    {
        m_typist.press(QStringLiteral("Return"));
        QStringList lines;
        const auto ended = [&] { return lines.mid(m_lines, lines.size() - 1 - m_lines).join(u'\n'); };
        waitUntil(
            [&] {
                QFile typed(m_path);
                if (!typed.open(QIODevice::ReadOnly))
                    return false;
                lines = QString::fromUtf8(typed.readAll()).split(u'\n');
                return lines.size() > m_lines + 1 && isExpected(ended());
            },
            3s);
        const QString text = ended();
        m_lines = qMax(m_lines, lines.size() - 1);
        return text;
    }

private:
    QTemporaryDir m_folder;
    QString m_path;
    qsizetype m_lines = 0;
};

KeySym keysymOf(QChar character)
{
    if (character == u' ')
        return XK_space;
    if (character == u';')
        return XK_semicolon;
    if (character == u'\n')
        return XK_Return;
    return character.unicode();
}

// The test's text on the clipboard and the target's field holding its
// earlier text; false, with the outcome saying so, when either failed.
// What follows the caret mark of the far-cursor snippet.
QString farCaretTail()
{
    return QString(400, QLatin1Char('-')) + QStringLiteral("END");
}

bool prepareRun(Target &target, RunOutcome &run)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(usersClipboard);
    if (!waitUntil([&] { return clipboard->text() == usersClipboard; }, restoreCeiling)) {
        run.got = QStringLiteral("(the run could not be prepared: the clipboard holds \"%1\")").arg(clipboard->text());
        return false;
    }
    if (!target.prepare(target.earlierText())) {
        run.got = QStringLiteral("(the run could not be prepared: the field did not take the earlier text)");
        return false;
    }
    return true;
}

} // namespace

const QList<Case> &cases()
{
    static const QList<Case> all {
        {"signature", ";sig", "Best regards, Sam"},
        {"date", ";day", "{today}"},
        {"tabKey", ";tab", "x\ty", false, true},
        // Pasted as rich text; plain fields take its plain form.
        {"markdown", ";md", "bold text"},
        {"fillIn", ";fill", "Hi ", true},
        // The caret goes back 400 characters, longer than the keyboards
        // are held at the usual pace of its keys; three words typed on
        // land at the mark.
        {"farCursor", ";cq", "START", false, false, farCaretTail(), QStringLiteral(" abc then more")},
    };
    return all;
}

bool canType(const Case &matrixCase, const Target &target)
{
    return (!matrixCase.needsMultiLine || target.isMultiLine())
        && (matrixCase.afterCaret.isEmpty() || target.movesCaret());
}

const Case &richTextCase()
{
    static const Case richText {"richText", ";rt", "bold text"};
    return richText;
}

const Case &slowCase()
{
    static const Case slow {"slowScript", ";slow", "SLOW", false, false, QString(), QStringLiteral(" abc then more")};
    return slow;
}

QList<Snippet> library()
{
    const auto immediate = [](const char *abbreviation, const QString &content, ContentType type) {
        Snippet snippet = SnippetFixtures::snippet(QString::fromUtf8(abbreviation), content);
        snippet.triggerMode = TriggerMode::Immediate;
        snippet.contentType = type;
        return snippet;
    };
    Snippet richText = immediate(richTextCase().abbreviation, QStringLiteral("bold text"), ContentType::RichText);
    richText.richTextData = QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 sans-serif;}}{\\b bold} text}");
    const auto delimiterSnippet = [](const QString &abbreviation, const QString &content) {
        Snippet snippet = SnippetFixtures::snippet(abbreviation, content);
        snippet.triggerMode = TriggerMode::Delimiter;
        return snippet;
    };
    QList<Snippet> backToBack;
    for (int number = 1; number <= backToBackCount; ++number)
        backToBack.append(delimiterSnippet(backToBackAbbreviation(number), backToBackExpansion(number)));
    return backToBack + unseenKeysLibrary() + pasteLandingLibrary()
        + QList<Snippet> {
            immediate(";sig", QStringLiteral("Best regards, Sam"), ContentType::PlainText),
            immediate(";day", QStringLiteral("{{date:iso}}"), ContentType::PlainText),
            immediate(";tab", QStringLiteral("x{{key:tab}}y"), ContentType::PlainText),
            immediate(";md", QStringLiteral("**bold** text"), ContentType::Markdown),
            richText,
            immediate(";fill", QStringLiteral("Hi {{input:Name}}"), ContentType::PlainText),
            immediate(";cq", QStringLiteral("START{{cursor}}") + farCaretTail(), ContentType::PlainText),
            immediate(slowAbbreviation.toUtf8().constData(),
                QStringLiteral("const end = Date.now() + 1500; while (Date.now() < end) {} return \"SLOW\";"),
                ContentType::JavaScript),
            delimiterSnippet(delimitedAbbreviation, QStringLiteral("delimited")),
            delimiterSnippet(yearAbbreviation, QStringLiteral("{{date:yyyy}}")),
        };
}

QString backToBackAbbreviation(int number)
{
    return QStringLiteral(";q%1").arg(number);
}

QString backToBackExpansion(int number)
{
    return QStringLiteral("[%1]").arg(number);
}

Target::~Target() = default;

std::optional<Clock::time_point> Target::firstShowing(const QString &, Clock::time_point) const
{
    return std::nullopt;
}

std::optional<QPoint> Target::fieldCentre()
{
    return std::nullopt;
}

QString nameOf(TargetKind kind)
{
    switch (kind) {
    case TargetKind::QtLineEdit:
        return QStringLiteral("Qt line edit");
    case TargetKind::QtEditor:
        return QStringLiteral("Qt editor");
    case TargetKind::GtkEntry:
        return QStringLiteral("GTK entry");
    case TargetKind::GtkTextView:
        return QStringLiteral("GTK text view");
    case TargetKind::Gedit:
        return QStringLiteral("gedit");
    case TargetKind::Xterm:
        return QStringLiteral("xterm");
    case TargetKind::FirefoxTextarea:
        return QStringLiteral("Firefox textarea");
    case TargetKind::FirefoxContentEditable:
        return QStringLiteral("Firefox contenteditable");
    case TargetKind::Gtk4Editor:
        return QStringLiteral("GNOME Text Editor (GTK 4)");
    case TargetKind::AbiWord:
        return QStringLiteral("AbiWord");
    }
    return {};
}

std::unique_ptr<Target> makeTarget(
    TargetKind kind, const DesktopSession &session, ApplicationServices &services, Typist &typist)
{
    switch (kind) {
    case TargetKind::QtLineEdit:
    case TargetKind::QtEditor:
        return std::make_unique<QtTarget>(session, services, kind == TargetKind::QtEditor);
    case TargetKind::GtkEntry:
    case TargetKind::GtkTextView:
    case TargetKind::Gedit:
    case TargetKind::AbiWord:
        return std::make_unique<GtkTarget>(session, services, typist, kind);
    case TargetKind::Xterm:
        return std::make_unique<XtermTarget>(session, services, typist);
    case TargetKind::FirefoxTextarea:
    case TargetKind::FirefoxContentEditable:
        return std::make_unique<FirefoxTarget>(session, services, typist, kind);
    case TargetKind::Gtk4Editor:
        return std::make_unique<Gtk4EditorTarget>(session, services, typist);
    }
    return nullptr;
}

struct Typist::Private
{
    KeySchedulePlayer player;
    std::mt19937 random {std::random_device {}()};
    Clock::time_point lastPress;

    KeyCode code(KeySym symbol) const { return player.code(symbol); }

    QList<KeyCode> chord(const QString &chord) const
    {
        QList<KeyCode> codes;
        for (const QString &name : chord.split(u'+')) {
            const KeySym symbol = name == u"ctrl" ? XK_Control_L : XStringToKeysym(name.toLatin1().constData());
            codes.append(code(symbol));
        }
        return codes;
    }

    // Played at once; back once the server has taken them.
    void playNow(const QList<ScheduledKey> &keys)
    {
        player.play(keys);
        player.finish();
    }
};

Typist::Typist()
    : d(std::make_unique<Private>())
{ }

Typist::~Typist() = default;

QList<double> Typist::type(const QString &text, milliseconds gap, milliseconds startAfter)
{
    std::uniform_int_distribution<int> holdMs(60, 100);
    QList<ScheduledKey> keys;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const KeyCode code = d->code(keysymOf(text[index]));
        keys.append({index * gap, code, true});
        keys.append({index * gap + milliseconds(holdMs(d->random)), code, false});
    }
    d->player.play(keys, Clock::now() + startAfter);
    const QList<Clock::time_point> pressedAt = d->player.finish();
    if (!pressedAt.isEmpty())
        d->lastPress = pressedAt.constLast();
    QList<double> gaps;
    for (qsizetype index = 1; index < pressedAt.size(); ++index)
        gaps.append(std::chrono::duration<double, std::milli>(pressedAt[index] - pressedAt[index - 1]).count());
    return gaps;
}

Clock::time_point Typist::lastPressAt() const
{
    return d->lastPress;
}

void Typist::press(const QString &chord)
{
    const QList<KeyCode> codes = d->chord(chord);
    QList<ScheduledKey> keys;
    for (const KeyCode code : codes)
        keys.append({milliseconds(0), code, true});
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        keys.append({milliseconds(0), *code, false});
    // The application has taken the keys before the next step looks.
    d->playNow(keys);
}

void Typist::click(QPoint at, Button button)
{
    Display *display = d->player.display();
    XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(display, unsigned(button), True, CurrentTime);
    XTestFakeButtonEvent(display, unsigned(button), False, CurrentTime);
    XSync(display, False);
}

void Typist::hold(const QString &key)
{
    d->playNow({{milliseconds(0), d->chord(key).constFirst(), true}});
}

void Typist::release(const QString &key)
{
    d->playNow({{milliseconds(0), d->chord(key).constFirst(), false}});
}

struct Rig::Desktop
{
    Display *display = XOpenDisplay(nullptr);
    QProcess windowManager;

    ~Desktop()
    {
        stopHelperProcess(windowManager);
        if (display)
            XCloseDisplay(display);
    }
};

Rig::Rig()
    : m_desktop(std::make_unique<Desktop>())
    , m_typist(std::make_unique<Typist>())
{
    DesktopSession &session = DesktopSession::shared();
    m_skipReason = session.skipReason();
    if (!session.displayFailure().isEmpty()) {
        m_failure = QStringLiteral("no X server runs here: ") + session.displayFailure();
        return;
    }
    if (!session.busFailure().isEmpty()) {
        m_failure = QStringLiteral("no session bus runs here: ") + session.busFailure();
        return;
    }
    if (!m_desktop->display || !startOpenbox(m_desktop->windowManager, session.environment(), m_desktop->display)) {
        m_failure = QStringLiteral("openbox did not start (scripts/install-deps installs it)");
        return;
    }
    // Every key a row presses is typed once: an X server starved on a
    // loaded machine plays a tap's release late, past the repeat delay, and
    // would type the key again, as no person's tap does. The keyboard's own
    // repeats are met on a display of their own (the hold's end-to-end test).
    XAutoRepeatOff(m_desktop->display);
    XSync(m_desktop->display, False);
    PersistenceService files;
    if (files.saveSnippets(library()) || files.saveSettings(AppSettings {})) {
        m_failure = QStringLiteral("the library could not be written");
        return;
    }
    PlatformBackends backends = linuxBackends();
    AccessibilityProvider &provider = *backends.accessibility;
    m_services = std::make_unique<ApplicationServices>(std::move(backends));
    startExpansion(*m_services, provider);
    if (!m_services->engine().isRunning())
        m_failure = QStringLiteral("expansion did not start");
}

Rig::~Rig()
{
    m_services.reset();
}

std::unique_ptr<Target> Rig::target(TargetKind kind)
{
    return makeTarget(kind, DesktopSession::shared(), *m_services, *m_typist);
}

bool engineIsIdle(ApplicationServices &services)
{
    return !services.engine().activeExpansionSession() && services.inserter().inFlightDepth() == 0;
}

bool fillInPanelHasTheKeyboard()
{
    const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return false;
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(x11->display(), &focus, &revertTo);
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [focus](const QWidget *window) {
        return window->objectName() == u"fill-in-panel" && window->isVisible() && Window(window->winId()) == focus;
    });
}

qint64 useCount(ApplicationServices &services, const QString &abbreviation)
{
    qint64 uses = 0;
    for (const Snippet &snippet : services.snippetStore().snippets()) {
        if (snippet.abbreviation == abbreviation)
            uses += snippet.useCount;
    }
    return uses;
}

bool waitForUse(ApplicationServices &services, const QString &abbreviation, qint64 before)
{
    return waitUntil([&] { return useCount(services, abbreviation) > before && engineIsIdle(services); }, 10s);
}

RunOutcome runBackToBack(ApplicationServices &services, Typist &typist, Target &target, milliseconds gap)
{
    RunOutcome run;
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QString earlier = target.earlierText();
    if (!prepareRun(target, run))
        return run;
    QList<qint64> usesBefore;
    QStringList typed;
    QStringList expanded;
    for (int number = 1; number <= backToBackCount; ++number) {
        usesBefore.append(useCount(services, backToBackAbbreviation(number)));
        typed.append(backToBackAbbreviation(number));
        expanded.append(backToBackExpansion(number));
    }
    const QString end = QStringLiteral(" end");
    ClipboardOwnerChanges owners;
    run.gaps = typist.type(typed.join(u' ') + end, gap);
    const bool allUsed = waitUntil(
        [&] {
            for (int number = 1; number <= backToBackCount; ++number) {
                if (useCount(services, backToBackAbbreviation(number)) <= usesBefore[number - 1])
                    return false;
            }
            return engineIsIdle(services);
        },
        30s);
    run.clipboardRestored = waitUntil([&] { return clipboard->text() == usersClipboard; }, restoreCeiling);
    if (allUsed && run.clipboardRestored)
        run.doneAfterLastKey = std::chrono::duration_cast<milliseconds>(Clock::now() - typist.lastPressAt());
    // Before the field's text is read, which may copy it.
    run.clipboardOwners = owners.count();
    run.expected = earlier + expanded.join(u' ') + end;
    run.got = target.finalText([&](const QString &text) { return text == run.expected; });
    run.exact = run.got == run.expected && run.clipboardRestored && run.clipboardOwners == backToBackCount + 1;
    return run;
}

QString doneFigure(const RunOutcome &run)
{
    return run.doneAfterLastKey ? QStringLiteral("done %1 ms after the last key").arg(run.doneAfterLastKey->count())
                                : QStringLiteral("not done");
}

QString backToBackFigures(const RunOutcome &run)
{
    return QStringLiteral("%1, the clipboard got an owner %2 times (a write for each of %3 and one restore)")
        .arg(doneFigure(run))
        .arg(run.clipboardOwners)
        .arg(backToBackCount);
}

RunOutcome runCase(
    ApplicationServices &services, Typist &typist, Target &target, const Case &matrixCase, milliseconds gap)
{
    RunOutcome run;
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QString earlier = target.earlierText();
    if (!prepareRun(target, run))
        return run;
    const QString abbreviation = QString::fromUtf8(matrixCase.abbreviation);
    const qint64 usesBefore = useCount(services, abbreviation);
    run.gaps = typist.type(abbreviation + matrixCase.typedOn, gap);
    QString typedOnAfter = matrixCase.typedOn;
    QString filledIn;
    if (matrixCase.fillIn) {
        // The panel has the keyboard; its field holds the keys typed on
        // once it had it, and the user fills in the rest.
        const FillInViewModel &panel = services.engine().fillInViewModel();
        waitUntil([&] { return panel.isPresented() && fillInPanelHasTheKeyboard(); }, 10s);
        const QString fillInEnd = QStringLiteral("ann");
        typist.type(fillInEnd, gap);
        const auto fieldValue = [&] { return panel.fields().isEmpty() ? QString() : panel.fields().first()->value(); };
        waitUntil([&] { return fieldValue().endsWith(fillInEnd); }, 5s);
        filledIn = fieldValue();
        const QString typedInPanel = filledIn.chopped(qMin(filledIn.size(), fillInEnd.size()));
        // Only the end of what was typed on can have reached the panel.
        if (matrixCase.typedOn.endsWith(typedInPanel))
            typedOnAfter.chop(typedInPanel.size());
        typist.press(QStringLiteral("ctrl+Return"));
    }
    waitForUse(services, abbreviation, usesBefore);
    run.clipboardRestored = waitUntil([&] { return clipboard->text() == usersClipboard; }, restoreCeiling);
    run.expected = earlier + expansionOf(matrixCase) + filledIn + typedOnAfter + matrixCase.afterCaret;
    run.got = target.finalText([&](const QString &text) { return text == run.expected; });
    run.exact = run.got == run.expected && run.clipboardRestored;
    return run;
}

} // namespace TypingMatrix
