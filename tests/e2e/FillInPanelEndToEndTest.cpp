#include "testsupport/TypingTarget.h"

#include <QUrl>

#include <iostream>

// Xlib's macros clash with Qt's names: the desktop fixture, which brings
// X11, comes last.
#include "HostProgram.h"
#include "OpenboxTest.h"

namespace {

// Openbox runs the desktop: focus hand-back and focus-stealing prevention
// are the window manager's, so they are tested against a real one.
class FillInPanelEndToEndTest : public OpenboxTestOn<>
{
protected:
    void SetUp() override
    {
        OpenboxTestOn::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        target = std::make_unique<TypingTarget>(session);
        ASSERT_TRUE(target->startFailure().isEmpty()) << target->startFailure().toStdString();
        ASSERT_TRUE(focusTarget(*target, QStringLiteral("textField")))
            << "active " << activeWindow() << " target " << target->windowId();
        host = std::make_unique<HostProgram>(QStringLiteral(VERBATIX_FILL_IN_HOST), session.environment());
        ASSERT_FALSE(host->take(QStringLiteral("ready")).isEmpty());
    }

    void TearDown() override
    {
        host.reset();
        target.reset();
        OpenboxTestOn::TearDown();
    }

    // Opens the request and waits until the panel is the active window.
    unsigned long presentMail()
    {
        host->send("present "
            + QUrl::toPercentEncoding(
                QStringLiteral("Dear {{input:Name}}, {{select:warm,formal}}{{optional:PS}} P.S.{{/optional}}")));
        const QStringList shown = host->take(QStringLiteral("shown")).split(u' ');
        if (shown.size() != 3) {
            ADD_FAILURE() << "the panel never became active; reports: " << host->reports().join(u" | ").toStdString();
            return None;
        }
        std::cout << "presentFields to active panel: " << shown[2].toStdString() << " ms" << std::endl;
        const unsigned long panel = shown[1].toULong();
        EXPECT_TRUE(waitUntil([&] { return activeWindow() == panel; })) << "the window manager made it active";
        return panel;
    }

    void key(const QString &keys)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"), keys});
    }

    std::unique_ptr<TypingTarget> target;
    std::unique_ptr<HostProgram> host;
};

TEST_F(FillInPanelEndToEndTest, TheKeyboardAnswersThePanelAndTheFocusGoesBack)
{
    const unsigned long panel = presentMail();
    ASSERT_NE(panel, None);
    // Xlib hands 32-bit values over as longs.
    const std::optional<unsigned long> desktop = cardinal(display, panel, "_NET_WM_DESKTOP", XA_CARDINAL);
    ASSERT_TRUE(desktop);
    EXPECT_EQ(quint32(*desktop), 0xFFFFFFFFu) << "on every desktop";

    run(QStringLiteral("xdotool"),
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("Ann")});
    key(QStringLiteral("Tab"));
    key(QStringLiteral("Down"));
    key(QStringLiteral("Tab"));
    key(QStringLiteral("space"));
    key(QStringLiteral("ctrl+Return"));

    const QStringList inserted = host->take(QStringLiteral("inserted")).split(u' ');
    ASSERT_EQ(inserted.size(), 3) << host->reports().join(u" | ").toStdString();
    EXPECT_EQ(QUrl::fromPercentEncoding(inserted[1].toLatin1()), QStringLiteral("Dear Ann, formal P.S."));
    EXPECT_EQ(QUrl::fromPercentEncoding(inserted[2].toLatin1()),
        QStringLiteral("Name=Ann&PS=true&__verbatix_unnamed__%2Fselect1=formal"));
    ASSERT_FALSE(host->take(QStringLiteral("closed")).isEmpty());
    EXPECT_EQ(activeWindow(), target->windowId()) << "the window typed in is active again";
    EXPECT_TRUE(target->focus(QStringLiteral("textField")));
}

TEST_F(FillInPanelEndToEndTest, EscapeCancelsAndTheFocusGoesBack)
{
    ASSERT_NE(presentMail(), None);
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("Bo")});
    key(QStringLiteral("Escape"));
    EXPECT_FALSE(host->take(QStringLiteral("cancelled")).isEmpty());
    ASSERT_FALSE(host->take(QStringLiteral("closed")).isEmpty());
    EXPECT_EQ(activeWindow(), target->windowId());
    EXPECT_TRUE(host->reports().filter(QStringLiteral("inserted")).isEmpty());
}

} // namespace
