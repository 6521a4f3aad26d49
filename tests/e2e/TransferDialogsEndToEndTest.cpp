#include "StoppedAccessibilityBus.h"

#include "platform/linux/AtspiAccessibilityProvider.h"
#include "storage/PersistenceService.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/SnippetFixtures.h"

#include <QDBusArgument>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

// Xlib's macros clash with Qt's names: the desktop fixture, which brings
// X11, comes last.
#include "HostProgram.h"
#include "OpenboxTest.h"

namespace {

// Whether a program listens to the desktop's accessibility events, as
// Verbatix does while it runs: Qt programs then hand each typed key on
// through the accessibility bus before they take it.
bool accessibilityEventsAreListenedTo()
{
    const QString name = QStringLiteral("accessibility-registry-events");
    const auto disconnect = qScopeGuard([&] { QDBusConnection::disconnectFromBus(name); });
    QDBusConnection bus = QDBusConnection::connectToBus(accessibilityBusAddress(), name);
    const QDBusMessage events = bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
        QStringLiteral("/org/a11y/atspi/registry"), QStringLiteral("org.a11y.atspi.Registry"),
        QStringLiteral("GetRegisteredEvents")));
    if (events.type() != QDBusMessage::ReplyMessage || events.arguments().isEmpty())
        return false;
    const QDBusArgument listeners = events.arguments().constFirst().value<QDBusArgument>();
    listeners.beginArray();
    return !listeners.atEnd();
}

// The import and export dialogs opened from a stand-in main window on an
// openbox desktop and driven by the keyboard alone, as a user would: with
// the session's accessibility on and Verbatix listening to its events.
class TransferDialogsEndToEndTest : public OpenboxTestOn<IsolatedDataTest>
{
protected:
    void SetUp() override
    {
        OpenboxTestOn::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QSignalSpy answered(&accessibility, &AccessibilityProvider::trustMayHaveChanged);
        accessibility.requestTrust();
        ASSERT_TRUE(waitUntil([&] { return !answered.isEmpty() && accessibility.isTrusted(); }))
            << "accessibility did not turn on";
        ASSERT_TRUE(waitUntil(accessibilityEventsAreListenedTo)) << "no one listens to accessibility events";
        run(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
        PersistenceService files;
        ASSERT_FALSE(files.saveSnippets({SnippetFixtures::snippet(QStringLiteral(";sig"), QStringLiteral("Best"))}));
        QProcessEnvironment environment = session.environment();
        environment.insert(QStringLiteral("VERBATIX_DATA_DIR"), dataFolder());
        environment.insert(QStringLiteral("HOME"), m_home.path());
        host = std::make_unique<HostProgram>(QStringLiteral(VERBATIX_TRANSFER_HOST), environment);
        const QStringList ready = host->take(QStringLiteral("ready"), std::chrono::seconds(60)).split(u' ');
        ASSERT_EQ(ready.size(), 2) << host->reports().join(u" | ").toStdString();
        mainWindow = ready[1].toULong();
        activate(mainWindow);
        // The keys reach the window once the program has the focus too; later
        // reports of the focus are judged afresh.
        ASSERT_FALSE(host->take(QStringLiteral("shown main-window ")).isEmpty())
            << host->reports().join(u" | ").toStdString();
        host->discard(QStringLiteral("shown "));
    }

    void TearDown() override
    {
        host.reset();
        OpenboxTestOn::TearDown();
    }

    void key(const QString &keys)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40"), keys});
    }

    void type(const QString &text)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    }

    // Waits until the named window of the host is the focused one; its id.
    unsigned long shown(const QString &name)
    {
        const QStringList report = host->take(QStringLiteral("shown ") + name + u' ').split(u' ');
        if (report.size() != 3) {
            ADD_FAILURE() << name.toStdString() << " never showed: " << host->reports().join(u" | ").toStdString();
            return None;
        }
        return report[2].toULong();
    }

    // Presses Tab until the named control has the focus, one press after
    // the focus has moved on from the last.
    void tabTo(const QString &name)
    {
        for (int step = 0; step < 12; ++step) {
            host->discard(QStringLiteral("focus"));
            key(QStringLiteral("Tab"));
            const QString reached = host->take(QStringLiteral("focus "));
            if (reached.isEmpty())
                break;
            // One press may move the focus more than once.
            if (reached == QStringLiteral("focus ") + name || host->reports().contains(QStringLiteral("focus ") + name))
                return;
        }
        ADD_FAILURE() << "the focus never reached " << name.toStdString();
    }

    bool isModalFor(unsigned long dialog, unsigned long parent)
    {
        Window transientFor = None;
        if (!XGetTransientForHint(display, dialog, &transientFor) || transientFor != parent)
            return false;
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long left = 0;
        unsigned char *data = nullptr;
        XGetWindowProperty(display, dialog, XInternAtom(display, "_NET_WM_STATE", False), 0, 32, False, XA_ATOM, &type,
            &format, &items, &left, &data);
        bool modal = false;
        const Atom modalState = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
        for (unsigned long i = 0; data && i < items; ++i)
            modal = modal || reinterpret_cast<Atom *>(data)[i] == modalState;
        if (data)
            XFree(data);
        return modal;
    }

    QString home() const { return m_home.path(); }

    AtspiAccessibilityProvider accessibility;
    std::unique_ptr<HostProgram> host;
    unsigned long mainWindow = None;

private:
    QTemporaryDir m_home;
};

// The path is typed while the picker shows its completions, and Return both
// completes and chooses: the import dialog has the keyboard again after.
TEST_F(TransferDialogsEndToEndTest, TheKeyboardImportsAnEspansoFile)
{
    key(QStringLiteral("ctrl+shift+i"));
    const unsigned long dialog = shown(QStringLiteral("import-dialog"));
    ASSERT_NE(dialog, None);
    EXPECT_TRUE(isModalFor(dialog, mainWindow)) << "transient for the main window and modal";

    // The first card has the focus; the fourth is Espanso.
    host->discard(QStringLiteral("focus"));
    for (int step = 0; step < 3; ++step)
        key(QStringLiteral("Tab"));
    ASSERT_FALSE(host->take(QStringLiteral("focus import-source-espanso")).isEmpty());
    key(QStringLiteral("Return"));
    ASSERT_FALSE(host->take(QStringLiteral("focus import-choose-file")).isEmpty());
    key(QStringLiteral("Return"));
    ASSERT_NE(shown(QStringLiteral("import-file-picker")), None);
    type(QStringLiteral(VERBATIX_IMPORT_FIXTURES "/espanso/match.yml"));
    key(QStringLiteral("Return"));
    ASSERT_FALSE(host->take(QStringLiteral("focus import-preview-list")).isEmpty())
        << host->reports().join(u" | ").toStdString();
    tabTo(QStringLiteral("import-import"));
    key(QStringLiteral("Return"));
    ASSERT_FALSE(host->take(QStringLiteral("closed import-dialog")).isEmpty());

    const QString library = dataPath(QStringLiteral("snippets.json"));
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(library) && readFile(library).contains("\":hello\""); }))
        << "the imported snippets are written to the library";
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == mainWindow; })) << "the main window is active again";
}

TEST_F(TransferDialogsEndToEndTest, TheKeyboardExportsCsvToAFile)
{
    key(QStringLiteral("ctrl+alt+e"));
    const unsigned long dialog = shown(QStringLiteral("export-dialog"));
    ASSERT_NE(dialog, None);
    EXPECT_TRUE(isModalFor(dialog, mainWindow));
    // The cards are one exclusive group: the arrows move to the next and
    // choose it, as with radio buttons.
    ASSERT_FALSE(host->take(QStringLiteral("focus export-format-json")).isEmpty());
    key(QStringLiteral("Right"));
    ASSERT_FALSE(host->take(QStringLiteral("focus export-format-csv")).isEmpty());
    tabTo(QStringLiteral("export-export"));
    key(QStringLiteral("Return"));
    ASSERT_NE(shown(QStringLiteral("export-file-saver")), None);
    const QString path = home() + QStringLiteral("/library.csv");
    key(QStringLiteral("ctrl+a"));
    type(path);
    key(QStringLiteral("Return"));
    ASSERT_FALSE(host->take(QStringLiteral("closed export-dialog")).isEmpty())
        << host->reports().join(u" | ").toStdString();
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_TRUE(readFile(path).startsWith("Abbreviation,Label,Content,Group,Enabled,Tags\n"));
}

} // namespace
