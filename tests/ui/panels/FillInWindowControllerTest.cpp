#include "FillInPanelFixture.h"
#include "testsupport/TimersDue.h"

#include <QGuiApplication>
#include <QScreen>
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

TEST_F(FillInWindowControllerTest, AnotherApplicationTakingTheFocusCancels)
{
    ASSERT_TRUE(openAndShow(u"{{input:Name}}"_qs));
    const RunningApplication other {
        .bundleId = u"org.example.Other"_qs, .name = u"Other"_qs, .processId = 77, .windowId = 0x3000001};
    workspace.setFrontmost(other);
    // What the desktop tells Qt when the user clicks into that application.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    ASSERT_TRUE(waitForPanelClosed());
    EXPECT_EQ(log, (QStringList {u"cancelled"_qs, u"panel closed"_qs}));
    EXPECT_EQ(workspace.activations().constLast(), editor) << "the window remembered when the panel opened";
}

TEST_F(FillInWindowControllerTest, ADeactivationBeforeThePanelHadTheKeyboardDoesNotCancel)
{
    // Quick Search hands the focus back before its pick opens the request;
    // the program's deactivation arrives after that.
    open(u"Hello {{input:Name}}"_qs);
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    ASSERT_TRUE(waitUntilShown());
    EXPECT_TRUE(model.isPresented());

    model.submit();
    ASSERT_TRUE(waitForPanelClosed());
    EXPECT_EQ(log, (QStringList {u"inserted Hello "_qs, u"panel closed"_qs}));
}

TEST_F(FillInWindowControllerTest, AFocusThatComesStraightBackDoesNotCancel)
{
    ASSERT_TRUE(openAndShow(u"Hello {{input:Name}}"_qs));
    // The application activated just before the panel answers late.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    waitPastTimersDue(FillInWindowController::leavingDelay);
    EXPECT_TRUE(model.isPresented());
    EXPECT_TRUE(log.isEmpty());
}

} // namespace
