#include "storage/PersistenceService.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

// Xlib's macros clash with Qt's names: the desktop fixture, which brings
// X11, comes last.
#include "HostProgram.h"
#include "OpenboxTest.h"
#include "ScreenCapture.h"

#include <X11/keysym.h>

namespace {

// The preferences window on an openbox desktop with the real stores and the
// live Quick Search shortcut, driven by the keyboard as a user would; every
// state is saved as a picture for review.
class PreferencesEndToEndTest : public OpenboxTestOn<IsolatedDataTest>
{
protected:
    void SetUp() override
    {
        OpenboxTestOn::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        run(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
        PersistenceService files;
        ASSERT_FALSE(files.saveSnippets({SnippetFixtures::snippet(QStringLiteral(";sig"), QStringLiteral("Best"))}));
        QProcessEnvironment environment = session.environment();
        environment.insert(QStringLiteral("VERBATIX_DATA_DIR"), dataFolder());
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("VERBATIX_SAVE_DELAY_MS"), QStringLiteral("100"));
        host = std::make_unique<HostProgram>(QStringLiteral(VERBATIX_PREFERENCES_HOST), environment);
        const QStringList ready = host->take(QStringLiteral("ready"), std::chrono::seconds(60)).split(u' ');
        ASSERT_EQ(ready.size(), 3) << host->reports().join(u" | ").toStdString();
        window = ready[1].toULong();
        ASSERT_EQ(ready[2], QStringLiteral("1")) << "the Quick Search shortcut is grabbed";
        activate(window);
        // The keys reach the window once the program has the focus too; later
        // reports of the focus are judged afresh.
        ASSERT_FALSE(host->take(QStringLiteral("shown preferences ")).isEmpty())
            << host->reports().join(u" | ").toStdString();
        host->discard(QStringLiteral("shown "));
    }

    void TearDown() override
    {
        host.reset();
        OpenboxTestOn::TearDown();
    }

    // Earlier reports of the recorder are dropped: each press is judged by
    // what follows it.
    void key(const QString &keys)
    {
        host->discard(QStringLiteral("recorder"));
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40"), keys});
    }

    void type(const QString &text)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    }

    // Presses Tab until the named control has the focus, one press after
    // the focus has moved on from the last.
    void tabTo(const QString &name)
    {
        for (int step = 0; step < 16; ++step) {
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

    // Waits until the recorder reports being idle or recording; its warning.
    QString recorder(bool recording)
    {
        const QString prefix = QStringLiteral("recorder %1 ").arg(recording ? 1 : 0);
        const QString line = host->take(prefix);
        EXPECT_FALSE(line.isEmpty()) << host->reports().join(u" | ").toStdString();
        return line.mid(prefix.size());
    }

    QByteArray settingsFile()
    {
        QFile file(dataPath(QStringLiteral("settings.json")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void showTab(const QString &title)
    {
        host->send("tab " + title.toUtf8());
        ASSERT_FALSE(host->take(QStringLiteral("tab ") + title).isEmpty())
            << host->reports().join(u" | ").toStdString();
    }

    void saveScreenshot(unsigned long target, const QString &state)
    {
        EXPECT_TRUE(saveForReview(windowImage(display, target), u"prefs-"_qs + state));
    }

    // The General tab as the user sees it: drawn and handed to the display
    // first, since a report comes before the paint that its change causes.
    void saveGeneralTab(const QString &state)
    {
        showTab(QStringLiteral("General"));
        saveScreenshot(window, state);
    }

    std::unique_ptr<HostProgram> host;
    unsigned long window = None;
    QTemporaryDir m_home;
};

TEST_F(PreferencesEndToEndTest, TheKeyboardRecordsTheQuickSearchShortcut)
{
    XWindowAttributes attributes {};
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    // At least the smallest size, larger where the desktop's font asks.
    EXPECT_GE(attributes.width, 500);
    EXPECT_GE(attributes.height, 380);
    saveGeneralTab(QStringLiteral("general"));

    tabTo(QStringLiteral("global-search-shortcut-recorder"));
    // The current shortcut, pressed while recording, is recorded again and
    // opens nothing.
    key(QStringLiteral("space"));
    recorder(true);
    saveGeneralTab(QStringLiteral("recording"));
    key(QStringLiteral("super+shift+t"));
    EXPECT_EQ(recorder(false), QStringLiteral("-"));
    EXPECT_TRUE(host->take(QStringLiteral("quick-search"), std::chrono::milliseconds(1500)).isEmpty())
        << "Quick Search stays hidden while recording";

    key(QStringLiteral("space"));
    recorder(true);
    key(QStringLiteral("super+k"));
    EXPECT_TRUE(recorder(false).startsWith(QStringLiteral("Use at least two modifier keys")));
    saveGeneralTab(QStringLiteral("rejection"));

    key(QStringLiteral("space"));
    recorder(true);
    key(QStringLiteral("super+alt+y"));
    EXPECT_EQ(recorder(false), QStringLiteral("-"));
    EXPECT_TRUE(waitUntil([&] {
        return settingsFile().contains("\"key\": \"y\"") && settingsFile().contains("\"modifiers\": 1572864");
    })) << settingsFile().toStdString();

    // The new shortcut is live at once.
    key(QStringLiteral("super+alt+y"));
    EXPECT_FALSE(host->take(QStringLiteral("quick-search")).isEmpty());
}

// Another program holds Super+Shift+Y, so the press never reaches the
// recorder: the recorder says so at once and the shortcut in force keeps
// working. Once the other program lets go, the same combination is taken.
TEST_F(PreferencesEndToEndTest, ACombinationAnotherProgramHoldsIsToldAtOnceAndTakenOnceFree)
{
    Display *other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other);
    const KeyCode keyY = XKeysymToKeycode(other, XK_y);
    XGrabKey(other, keyY, Mod4Mask | ShiftMask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);

    tabTo(QStringLiteral("global-search-shortcut-recorder"));
    key(QStringLiteral("space"));
    recorder(true);
    key(QStringLiteral("super+shift+y"));
    EXPECT_EQ(recorder(false), QStringLiteral("Super+Shift+Y is used by another program."));
    saveGeneralTab(QStringLiteral("taken-elsewhere"));
    EXPECT_FALSE(settingsFile().contains("\"key\": \"y\""));

    host->discard(QStringLiteral("shown "));
    key(QStringLiteral("super+shift+t"));
    EXPECT_FALSE(host->take(QStringLiteral("quick-search")).isEmpty()) << "the shortcut in force still works";
    key(QStringLiteral("Escape"));
    // The preferences come back with the focus where it was, on the recorder.
    ASSERT_FALSE(host->take(QStringLiteral("shown preferences ")).isEmpty())
        << host->reports().join(u" | ").toStdString();
    XUngrabKey(other, keyY, Mod4Mask | ShiftMask, DefaultRootWindow(other));
    XCloseDisplay(other);

    key(QStringLiteral("space"));
    recorder(true);
    key(QStringLiteral("super+shift+y"));
    EXPECT_EQ(recorder(false), QStringLiteral("-"));
    EXPECT_TRUE(waitUntil([&] {
        return settingsFile().contains("\"key\": \"y\"") && settingsFile().contains("\"modifiers\": 1179648");
    })) << settingsFile().toStdString();
}

TEST_F(PreferencesEndToEndTest, TheKeyboardExportsTheLibraryAndEveryTabIsShown)
{
    showTab(QStringLiteral("Expansion"));
    saveScreenshot(window, QStringLiteral("expansion-granted"));
    showTab(QStringLiteral("Advanced"));
    saveScreenshot(window, QStringLiteral("advanced-ollama"));
    tabTo(QStringLiteral("reset-all-settings"));
    key(QStringLiteral("space"));
    const QStringList confirmation = host->take(QStringLiteral("shown reset-settings-confirmation")).split(u' ');
    ASSERT_EQ(confirmation.size(), 3) << host->reports().join(u" | ").toStdString();
    saveScreenshot(confirmation[2].toULong(), QStringLiteral("advanced-reset"));
    key(QStringLiteral("Escape"));
    ASSERT_FALSE(host->take(QStringLiteral("shown preferences")).isEmpty());

    showTab(QStringLiteral("Sync"));
    saveScreenshot(window, QStringLiteral("sync"));
    tabTo(QStringLiteral("backup-export"));
    key(QStringLiteral("space"));
    ASSERT_FALSE(host->take(QStringLiteral("shown backup-export-file")).isEmpty())
        << host->reports().join(u" | ").toStdString();
    const QString path = m_home.path() + QStringLiteral("/library backup.json");
    key(QStringLiteral("ctrl+a"));
    type(path);
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(path); })) << host->reports().join(u" | ").toStdString();
    ASSERT_TRUE(waitUntil([&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("\";sig\"");
    }));
}

} // namespace
