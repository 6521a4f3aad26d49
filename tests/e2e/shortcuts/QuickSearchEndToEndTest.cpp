#include "storage/PersistenceService.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"
#include "testsupport/TypingTarget.h"

#include <QCoreApplication>
#include <QImage>

// Xlib's macros clash with Qt's names: the desktop fixture, which brings
// X11, comes last.
#include "HostProgram.h"
#include "OpenboxTest.h"
#include "ScreenCapture.h"
#include "platform/linux/X11ErrorTrap.h"

namespace {

Snippet librarySnippet(const QString &abbreviation, const QString &label, const QString &content)
{
    Snippet snippet = SnippetFixtures::snippet(abbreviation, content);
    snippet.label = label;
    return snippet;
}

// Quick Search in a host program over every Linux back end, opened by its
// shortcut over the typing target on an openbox desktop.
class QuickSearchEndToEndTest : public OpenboxTestOn<IsolatedDataTest>
{
protected:
    void SetUp() override
    {
        OpenboxTestOn::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        run(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
        PersistenceService files;
        ASSERT_FALSE(files.saveSnippets({librarySnippet(u";sig"_qs, u"Signature"_qs, u"Best regards"_qs),
            librarySnippet(u";addr"_qs, u"Address"_qs, u"1 Main Street"_qs),
            librarySnippet(u";greet"_qs, u"Greeting"_qs, u"Hello {{input:Name}}!"_qs)}));
        target = std::make_unique<TypingTarget>(session);
        ASSERT_TRUE(target->startFailure().isEmpty()) << target->startFailure().toStdString();
        ASSERT_TRUE(focusTarget(*target, QStringLiteral("textField")));
        QProcessEnvironment environment = session.environment();
        environment.insert(QStringLiteral("VERBATIX_DATA_DIR"), dataFolder());
        host = std::make_unique<HostProgram>(QStringLiteral(VERBATIX_QUICK_SEARCH_HOST), environment);
        ASSERT_EQ(host->take(QStringLiteral("ready"), std::chrono::seconds(60)), u"ready 1"_qs)
            << host->reports().join(u" | ").toStdString();
    }

    void TearDown() override
    {
        host.reset();
        target.reset();
        OpenboxTestOn::TearDown();
    }

    void key(const QString &keys) { run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}); }
    void type(const QString &text)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
    }

    // Presses the shortcut and waits until the panel is the active window;
    // its window id, or 0.
    unsigned long openPanel()
    {
        host->discard(QStringLiteral("shown"));
        key(QStringLiteral("super+shift+t"));
        const QString shown = host->take(QStringLiteral("shown"));
        const unsigned long panel = shown.section(u' ', 1).toULong();
        if (panel == 0 || !waitUntil([&] { return activeWindow() == panel; }))
            return 0;
        return panel;
    }

    // Whether keys typed now reach the fill-in panel's first field, showing
    // `text`: the window manager made the panel active, the display gives it
    // the input focus, and inside the program the field has the keyboard.
    bool fieldHasKeyboard(unsigned long panel, const QString &text)
    {
        if (activeWindow() != panel || inputFocus() != panel)
            return false;
        host->discard(QStringLiteral("keyboard"));
        host->send("keyboard");
        return host->take(QStringLiteral("keyboard"))
            == QStringLiteral("keyboard %1 fill-in-text-field %2")
                   .arg(panel)
                   .arg(QString::fromLatin1(QUrl::toPercentEncoding(text)))
                   .trimmed();
    }

    unsigned long inputFocus()
    {
        Window focus = None;
        int revertTo = RevertToNone;
        XGetInputFocus(display, &focus, &revertTo);
        return focus;
    }

    // The whole screen as the user would see it, saved for review.
    void saveScreenshot(const QString &state)
    {
        EXPECT_TRUE(saveForReview(settledScreenImage(display), u"quick-search-desktop-"_qs + state));
    }

    // A window's property of 32-bit values, of any type.
    QList<unsigned long> longs(unsigned long window, const char *property)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long left = 0;
        unsigned char *data = nullptr;
        XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 64, False, AnyPropertyType, &type,
            &format, &items, &left, &data);
        QList<unsigned long> values;
        for (unsigned long index = 0; data && format == 32 && index < items; ++index)
            values << reinterpret_cast<unsigned long *>(data)[index];
        if (data)
            XFree(data);
        return values;
    }

    // The names of the atoms in a window's list property.
    QStringList atomNames(unsigned long window, const char *property)
    {
        QStringList names;
        for (const unsigned long atom : longs(window, property)) {
            char *name = XGetAtomName(display, Atom(atom));
            names << QString::fromLatin1(name);
            XFree(name);
        }
        return names;
    }

    std::unique_ptr<TypingTarget> target;
    std::unique_ptr<HostProgram> host;
};

TEST_F(QuickSearchEndToEndTest, TheChosenSnippetLandsInTheApplicationThePanelOpenedOver)
{
    ASSERT_NE(openPanel(), 0u) << host->reports().join(u" | ").toStdString();
    saveScreenshot(u"open"_qs);
    type(QStringLiteral("addr"));
    EXPECT_EQ(host->take(QStringLiteral("results addr")), u"results addr 1"_qs)
        << host->reports().join(u" | ").toStdString();
    saveScreenshot(u"query"_qs);
    key(QStringLiteral("Return"));
    EXPECT_FALSE(host->take(QStringLiteral("activated ;addr")).isEmpty());
    // The panel inserts only once the target is active again, within 300 ms.
    EXPECT_TRUE(target->waitForText(QStringLiteral("textField"), QStringLiteral("1 Main Street")))
        << target->text(QStringLiteral("textField")).toStdString() << host->reports().join(u" | ").toStdString();
    EXPECT_EQ(activeWindow(), target->windowId());
    saveScreenshot(u"inserted"_qs);
}

// What the window manager offers on the panel's title bar: a tool window's,
// which closes and moves but is never maximised or resized; and the hints
// other window managers read ask for no maximise button either.
TEST_F(QuickSearchEndToEndTest, TheWindowManagerOffersThePanelNoMaximising)
{
    const unsigned long panel = openPanel();
    ASSERT_NE(panel, 0u) << host->reports().join(u" | ").toStdString();
    EXPECT_EQ(atomNames(panel, "_NET_WM_WINDOW_TYPE").value(0), u"_NET_WM_WINDOW_TYPE_UTILITY"_qs);
    QStringList allowed;
    ASSERT_TRUE(waitUntil([&] { return !(allowed = atomNames(panel, "_NET_WM_ALLOWED_ACTIONS")).isEmpty(); }));
    EXPECT_TRUE(allowed.contains(u"_NET_WM_ACTION_CLOSE"_qs)) << allowed.join(u' ').toStdString();
    EXPECT_TRUE(allowed.contains(u"_NET_WM_ACTION_MOVE"_qs)) << allowed.join(u' ').toStdString();
    for (const QString &action : {u"_NET_WM_ACTION_MAXIMIZE_HORZ"_qs, u"_NET_WM_ACTION_MAXIMIZE_VERT"_qs,
             u"_NET_WM_ACTION_FULLSCREEN"_qs, u"_NET_WM_ACTION_RESIZE"_qs})
        EXPECT_FALSE(allowed.contains(action)) << allowed.join(u' ').toStdString();

    // Motif hints: flags, functions, decorations; a set "all" bit turns the
    // other bits into exceptions.
    const QList<unsigned long> motif = longs(panel, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3) << "no Motif hints: the window manager would decorate as it likes";
    const auto offers = [](unsigned long bits, unsigned long all, unsigned long which) {
        return (bits & all) ? !(bits & which) : bool(bits & which);
    };
    constexpr unsigned long functionsGiven = 1, decorationsGiven = 2;
    constexpr unsigned long allFunctions = 1, maximiseFunction = 16, allDecorations = 1, maximiseButton = 64;
    EXPECT_TRUE(motif[0] & functionsGiven);
    EXPECT_TRUE(motif[0] & decorationsGiven);
    EXPECT_FALSE(offers(motif[1], allFunctions, maximiseFunction)) << motif[1];
    EXPECT_FALSE(offers(motif[2], allDecorations, maximiseButton)) << motif[2];
    saveScreenshot(u"title-bar"_qs);
}

TEST_F(QuickSearchEndToEndTest, AChosenFillInSnippetAsksForItsFieldsAndLands)
{
    // Each pick races the program's deactivation as Quick Search hands the
    // focus back; a few picks give the race its chances.
    QString expected;
    for (const QString &name : {u"Ann"_qs, u"Bea"_qs, u"Cy"_qs}) {
        ASSERT_NE(openPanel(), 0u) << host->reports().join(u" | ").toStdString();
        host->discard(QStringLiteral("fill-in"));
        // Return searches what was typed before it picks, whatever the
        // list showed until then.
        type(QStringLiteral("greet"));
        key(QStringLiteral("Return"));
        ASSERT_FALSE(host->take(QStringLiteral("activated ;greet")).isEmpty())
            << host->reports().join(u" | ").toStdString();
        const unsigned long panel = host->take(QStringLiteral("fill-in")).section(u' ', 1).toULong();
        ASSERT_NE(panel, 0u) << "no fill-in panel for the pick; reports: "
                             << host->reports().join(u" | ").toStdString();
        ASSERT_TRUE(waitUntil([&] { return fieldHasKeyboard(panel, QString()); }))
            << "the fill-in field never had the keyboard; reports: " << host->reports().join(u" | ").toStdString();
        type(name);
        // As a user would: Ctrl+Return once the name shows in the field.
        ASSERT_TRUE(waitUntil([&] { return fieldHasKeyboard(panel, name); }))
            << "the fill-in field never showed the name; reports: " << host->reports().join(u" | ").toStdString();
        key(QStringLiteral("ctrl+Return"));
        expected += u"Hello "_qs + name + u'!';
        ASSERT_TRUE(target->waitForText(QStringLiteral("textField"), expected))
            << target->text(QStringLiteral("textField")).toStdString();
        ASSERT_TRUE(waitUntil([&] { return activeWindow() == target->windowId(); }));
    }
}

TEST_F(QuickSearchEndToEndTest, EscapeClosesThePanelAndTheTargetIsActiveAgain)
{
    ASSERT_NE(openPanel(), 0u);
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == target->windowId(); }));
    EXPECT_TRUE(target->text(QStringLiteral("textField")).isEmpty());
}

TEST_F(QuickSearchEndToEndTest, NothingIsInsertedOnceTheTargetHasGone)
{
    ASSERT_NE(openPanel(), 0u);
    const auto window = Window(target->windowId());
    target.reset();
    ASSERT_TRUE(waitUntil([&] {
        XWindowAttributes attributes {};
        const X11ErrorTrap trap(display);
        return XGetWindowAttributes(display, window, &attributes) == 0;
    }));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(host->take(QStringLiteral("activated"), std::chrono::seconds(1)).isEmpty());
}

TEST_F(QuickSearchEndToEndTest, ARecorderReceivesTheShortcutInsteadOfQuickSearch)
{
    host->send("record");
    const QString recording = host->take(QStringLiteral("recording"));
    ASSERT_FALSE(recording.isEmpty());
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), recording.section(u' ', 1)});
    key(QStringLiteral("super+shift+t"));
    EXPECT_EQ(host->take(QStringLiteral("recorded")), u"recorded 17 120000"_qs)
        << host->reports().join(u" | ").toStdString();
    EXPECT_TRUE(host->take(QStringLiteral("shown"), std::chrono::seconds(1)).isEmpty());
    // The recording ended with that key: the shortcut opens Quick Search again.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(target->windowId())});
    EXPECT_NE(openPanel(), 0u) << host->reports().join(u" | ").toStdString();
}

} // namespace
