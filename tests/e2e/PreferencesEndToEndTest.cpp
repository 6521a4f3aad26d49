#include "storage/PersistenceService.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

// Xlib's macros clash with Qt's names: the desktop fixture, which brings
// X11, comes last.
#include "HostProgram.h"
#include "OpenboxTest.h"
#include "ScreenCapture.h"
#include "platform/linux/X11ErrorTrap.h"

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
    // Kept out of the shared temporary folder, where other programs' files
    // pile up by the ten thousand on a machine running many suites: a path
    // typed through a folder has Qt's file dialog list it and look up the type
    // of each file in it on the main thread, and the export waits behind that.
    QTemporaryDir m_home {QDir::current().filePath(QStringLiteral("prefs-home-XXXXXX"))};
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

struct TakenCase
{
    const char *name;
    // The shortcut in force, recorded first unless it is the default.
    QString inForce;
    QByteArray inForceModifiers;
    // The combination another program holds, as xdotool and X name it.
    QString held;
    KeySym heldKey;
    QString refusal;
    QByteArray heldKeySaved;
};

void PrintTo(const TakenCase &taken, std::ostream *out)
{
    *out << taken.name;
}

class TakenCombinationEndToEndTest : public PreferencesEndToEndTest, public ::testing::WithParamInterface<TakenCase>
{
protected:
    // Grabs the combination on a connection of its own, as another program
    // would; none while someone else (the program, until it has let go of
    // its earlier shortcut) still holds it.
    static Display *grabElsewhere(KeySym keysym)
    {
        Display *other = XOpenDisplay(nullptr);
        if (!other)
            return nullptr;
        bool refused = false;
        {
            X11ErrorTrap trap(other);
            XGrabKey(other, XKeysymToKeycode(other, keysym), Mod4Mask | ShiftMask, DefaultRootWindow(other), False,
                GrabModeAsync, GrabModeAsync);
            refused = trap.error() != Success;
        }
        if (refused) {
            XCloseDisplay(other);
            return nullptr;
        }
        return other;
    }

    void record(const QString &keys)
    {
        key(QStringLiteral("space"));
        recorder(true);
        key(keys);
    }

    // Opens Quick Search by `keys` and goes back to the preferences, as a
    // click on them would: the panel closes once it loses the focus. (Escape
    // would race the panel on a busy desktop, where it may lose the focus
    // and close by itself first; the press then closes the preferences.)
    bool opensQuickSearch(const QString &keys)
    {
        host->discard(QStringLiteral("shown "));
        key(keys);
        const bool opened = !host->take(QStringLiteral("quick-search")).isEmpty();
        EXPECT_FALSE(host->take(QStringLiteral("shown quick-search-panel ")).isEmpty())
            << host->reports().join(u" | ").toStdString();
        // Asked for until the display's input focus is there: the window
        // manager may still call the preferences active while the panel
        // has the keyboard.
        EXPECT_TRUE(waitUntil([&] {
            if (inputFocus() == window)
                return true;
            run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(window)});
            return false;
        })) << "the keyboard is back in the preferences";
        // The preferences come back with the focus where it was, on the recorder.
        EXPECT_FALSE(host->take(QStringLiteral("shown preferences ")).isEmpty())
            << host->reports().join(u" | ").toStdString();
        return opened;
    }

    unsigned long inputFocus()
    {
        Window focus = None;
        int revertTo = RevertToNone;
        XGetInputFocus(display, &focus, &revertTo);
        return focus;
    }
};

// Another program holds the combination, so the press never reaches the
// recorder: the recorder says so at once and the shortcut in force keeps
// working. Once the other program has quit, a retry takes the combination
// and it opens Quick Search, with no Reset in between.
TEST_P(TakenCombinationEndToEndTest, IsToldAtOnceAndTakenOnceTheOtherProgramQuits)
{
    const TakenCase &taken = GetParam();
    tabTo(QStringLiteral("global-search-shortcut-recorder"));
    if (taken.inForce != u"super+shift+t") {
        record(taken.inForce);
        EXPECT_EQ(recorder(false), QStringLiteral("-"));
        ASSERT_TRUE(waitUntil([&] { return settingsFile().contains(taken.inForceModifiers); }))
            << settingsFile().toStdString();
    }
    Display *other = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (other = grabElsewhere(taken.heldKey)) != nullptr; }))
        << "the program let go of its earlier shortcut";

    record(taken.held);
    EXPECT_EQ(recorder(false), taken.refusal);
    saveGeneralTab(QStringLiteral("taken-elsewhere-") + QLatin1String(taken.name));
    EXPECT_FALSE(settingsFile().contains(taken.heldKeySaved) && settingsFile().contains("\"modifiers\": 1179648"));
    EXPECT_TRUE(opensQuickSearch(taken.inForce)) << "the shortcut in force still works";

    // Quitting lets go of every grab the program held.
    XCloseDisplay(other);
    record(taken.held);
    EXPECT_EQ(recorder(false), QStringLiteral("-"));
    EXPECT_TRUE(waitUntil([&] {
        return settingsFile().contains(taken.heldKeySaved) && settingsFile().contains("\"modifiers\": 1179648");
    })) << settingsFile().toStdString();
    EXPECT_TRUE(opensQuickSearch(taken.held)) << "the retried shortcut is live";
}

INSTANTIATE_TEST_SUITE_P(Combinations, TakenCombinationEndToEndTest,
    ::testing::Values(TakenCase {"another", u"super+shift+t"_qs, {}, u"super+shift+y"_qs, XK_y,
                          u"Super+Shift+Y is used by another program."_qs, "\"key\": \"y\""},
        // The default itself, once the program has let go of it for another.
        TakenCase {"theDefault", u"super+alt+y"_qs, "\"modifiers\": 1572864", u"super+shift+t"_qs, XK_t,
            u"Super+Shift+T is used by another program."_qs, "\"key\": \"t\""}),
    [](const auto &info) { return std::string(info.param.name); });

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
    // Return once the file name holds the whole path and has the keyboard
    // back: the completions listed while the folders were typed have the
    // keyboard while they are open, and on a busy desktop they may still be
    // open, or their window still taking the focus, after the last key.
    const QString fileName = QStringLiteral("fileNameEdit"); // Qt's name for it
    QString typed;
    ASSERT_TRUE(waitUntil([&] { return (typed = host->fieldText(fileName)) == path && host->takesKeys(fileName); },
        std::chrono::seconds(60)))
        << "the file name holds \"" << typed.toStdString() << "\": " << host->reports().join(u" | ").toStdString();
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(path); })) << host->reports().join(u" | ").toStdString();
    ASSERT_TRUE(waitUntil([&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("\";sig\"");
    }));
}

} // namespace
