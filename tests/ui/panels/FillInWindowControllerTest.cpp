#include "FillInPanelFixture.h"
#include "testsupport/TimersDue.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class FillInWindowControllerTest : public FillInPanelFixture
{
protected:
    FillInWindowControllerTest()
        : FillInPanelFixture(20ms)
    {
        QObject::connect(&model, &FillInViewModel::panelClosed, [this] { log << u"panel closed"_qs; });
    }

    bool waitForPanelClosed()
    {
        return waitUntil([this] { return log.contains(u"panel closed"_qs); });
    }
};

TEST_F(FillInWindowControllerTest, ARequestEndedWithinTheDelayNeverShowsThePanel)
{
    open(u"{{input:Name}}"_qs);
    model.cancel();
    ASSERT_TRUE(waitForPanelClosed());
    EXPECT_EQ(controller.panel(), nullptr);
    EXPECT_TRUE(workspace.activations().isEmpty());
    EXPECT_EQ(log, (QStringList {u"cancelled"_qs, u"panel closed"_qs}));
}

TEST_F(FillInWindowControllerTest, ThePanelOpensCentredOnTopAndHandsTheFocusBack)
{
    ASSERT_TRUE(openAndShow(u"{{input:Name}}"_qs));
    FloatingPanel *panel = controller.panel();
    EXPECT_EQ(panel->windowTitle(), u"Fill In"_qs);
    EXPECT_EQ(panel->size(), QSize(550, 400));
    EXPECT_TRUE(panel->windowFlags().testFlags(Qt::Tool | Qt::WindowStaysOnTopHint));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Centred as far as the window frame, which is known only once shown.
    const QPoint offCentre = panel->geometry().center() - available.center();
    EXPECT_LE(std::abs(offCentre.x()), 10);
    EXPECT_LE(std::abs(offCentre.y()), 10);
    EXPECT_TRUE(workspace.windowsOnAllDesktops().contains(quint64(panel->winId())));

    model.submit();
    ASSERT_TRUE(waitForPanelClosed());
    EXPECT_FALSE(panel->isVisible());
    ASSERT_FALSE(workspace.activations().isEmpty());
    EXPECT_EQ(workspace.activations().constLast(), editor) << "the window typed in is active again";
    EXPECT_EQ(log, (QStringList {u"inserted "_qs, u"panel closed"_qs}));

    log.clear();
    ASSERT_TRUE(openAndShow(u"again {{input:Name}}"_qs));
    EXPECT_EQ(controller.panel(), panel) << "reused";
    EXPECT_EQ(window().rows().size(), 1);
}

TEST_F(FillInWindowControllerTest, ClosingThePanelCancelsOnce)
{
    ASSERT_TRUE(openAndShow(u"{{input:Name}}"_qs));
    controller.panel()->close();
    ASSERT_TRUE(waitForPanelClosed());
    EXPECT_EQ(log, (QStringList {u"cancelled"_qs, u"panel closed"_qs}));
    EXPECT_EQ(workspace.activations().constLast(), editor);
    // The frame's close button is the only one: none is drawn inside.
    EXPECT_FALSE(window().findChild<QToolButton *>());
}

// Clicking away from the panel asks nothing and loses nothing: the panel
// stays with what was typed, and the user comes back to insert it. Nor does
// a deactivation that is no click away: the window before the panel letting
// go (Quick Search handing the focus back before its pick opens the
// request), or a focus that comes straight back.
TEST_F(FillInWindowControllerTest, TheFocusGoingElsewhereKeepsThePanelAndItsValues)
{
    const RunningApplication other {
        .bundleId = u"org.example.Other"_qs, .name = u"Other"_qs, .processId = 77, .windowId = 0x3000001};
    const struct
    {
        const char *name;
        bool beforeThePanelShows;
        bool comesBack;
    } cases[] = {
        {"another application takes the focus", false, false},
        {"the window before the panel lets go", true, false},
        {"the focus comes straight back", false, true},
    };
    for (const auto &step : cases) {
        SCOPED_TRACE(step.name);
        log.clear();
        workspace.setFrontmost(editor);
        open(u"Hello {{input:Name}}"_qs);
        if (step.beforeThePanelShows)
            emit qApp->applicationStateChanged(Qt::ApplicationInactive);
        ASSERT_TRUE(waitUntilShown());
        QTest::keyClicks(control(0), u"Ann"_qs);
        if (!step.beforeThePanelShows) {
            // What the desktop tells Qt when the user clicks into another
            // application.
            workspace.setFrontmost(other);
            emit qApp->applicationStateChanged(Qt::ApplicationInactive);
        }
        if (step.comesBack)
            emit qApp->applicationStateChanged(Qt::ApplicationActive);
        // Longer than any pause the panel ever took to count as left.
        waitPastTimersDue(1000ms);
        EXPECT_TRUE(controller.panel()->isVisible());
        EXPECT_TRUE(model.isPresented());
        EXPECT_TRUE(log.isEmpty()) << log.join(u", ").toStdString();

        model.submit();
        ASSERT_TRUE(waitForPanelClosed());
        EXPECT_EQ(log, (QStringList {u"inserted Hello Ann"_qs, u"panel closed"_qs}));
    }
}

} // namespace
