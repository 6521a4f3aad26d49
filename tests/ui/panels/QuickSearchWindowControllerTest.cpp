#include "QuickSearchFixture.h"

#include "platform/fake/FakeWorkspace.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/RunTask.h"
#include "testsupport/TimersDue.h"
#include "ui/panels/FloatingPanel.h"
#include "ui/panels/QuickSearchView.h"
#include "ui/panels/QuickSearchWindowController.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <thread>

namespace {

using namespace std::chrono_literals;

class QuickSearchWindowControllerTest : public QuickSearchFixture
{
protected:
    static constexpr QuickSearchWindowController::HandBack handBack {};
    static inline const RunningApplication editor {
        .bundleId = u"org.example.Editor"_qs, .name = u"Editor"_qs, .processId = 4242, .windowId = 0x2a00001};

    void SetUp() override
    {
        QuickSearchFixture::SetUp();
        load({titled(u"alpha"_qs, u"Alpha"_qs), titled(u"beta"_qs, u"Beta"_qs)});
        workspace.setFrontmost(editor);
        // The application's hand-back limit: a shorter one would give up on
        // an application that comes back in time on a busy machine.
        controller = std::make_unique<QuickSearchWindowController>(QuickSearchWindowController::Collaborators {
            *library->store, *accessibility, workspace, activation(), debounce, handBack});
    }

    void TearDown() override
    {
        controller.reset();
        QuickSearchFixture::TearDown();
    }

    bool showAndWait()
    {
        controller->show();
        return QTest::qWaitForWindowExposed(controller->panel());
    }

    FakeWorkspace workspace;
    std::unique_ptr<QuickSearchWindowController> controller;
};

TEST_F(QuickSearchWindowControllerTest, OpensOnTheEmptyQueryAboveTheCentreAndRemembersTheFrontmostApplication)
{
    ASSERT_TRUE(showAndWait());
    EXPECT_EQ(controller->originatingApp(), std::optional<RunningApplication>(editor));
    EXPECT_EQ(controller->panel()->size(), QSize(450, 400));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(controller->panel()->frameGeometry().top(), available.y() + (available.height() - 400) / 2 - 100);
    EXPECT_EQ(controller->panel()->frameGeometry().left(), available.x() + (available.width() - 450) / 2);
    EXPECT_EQ(controller->panel()->windowTitle(), u"Quick Search"_qs);
}

// A tool window whose title bar offers closing only, with one control of
// its own beside the field: the one that clears it.
TEST_F(QuickSearchWindowControllerTest, ATitleBarThatOnlyClosesAndOneClearControl)
{
    ASSERT_TRUE(showAndWait());
    const Qt::WindowFlags flags = controller->panel()->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags.testFlags(Qt::WindowTitleHint | Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    QStringList controls;
    for (const QAbstractButton *button : controller->panel()->findChildren<QAbstractButton *>())
        controls << button->accessibleName();
    EXPECT_EQ(controls, QStringList {u"Clear search"_qs});
}

// Opened from another of our panels (the tray's), Quick Search returns to
// the window that panel opened over, never to the panel.
TEST_F(QuickSearchWindowControllerTest, OpenedFromAnotherPanelItRemembersTheWindowBeneathIt)
{
    FloatingPanel tray(workspace);
    tray.resize(280, 300);
    tray.present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tray));
    workspace.setFrontmost(RunningApplication {.bundleId = u"com.corvenhale.Verbatix"_qs,
        .name = u"Verbatix"_qs,
        .processId = 77,
        .windowId = quint64(tray.winId())});
    ASSERT_TRUE(showAndWait());
    EXPECT_EQ(controller->originatingApp(), std::optional<RunningApplication>(editor));
}

TEST_F(QuickSearchWindowControllerTest, ShowingAnOpenPanelKeepsItsQueryAndSelection)
{
    ASSERT_TRUE(showAndWait());
    QTest::keyClicks(controller->view()->searchField(), u"a"_qs);
    controller->viewModel().selectIndex(1);
    workspace.setFrontmost(std::nullopt);
    controller->show();
    EXPECT_EQ(controller->viewModel().searchText(), u"a"_qs);
    EXPECT_EQ(controller->originatingApp(), std::optional<RunningApplication>(editor));
}

TEST_F(QuickSearchWindowControllerTest, ClosingResetsTheQueryForTheNextOpening)
{
    ASSERT_TRUE(showAndWait());
    QTest::keyClicks(controller->view()->searchField(), u"beta"_qs);
    QTest::keyClick(controller->view()->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(controller->panel()->isVisible());
    ASSERT_TRUE(waitUntil([this] { return controller->viewModel().searchText().isEmpty(); }));
    ASSERT_TRUE(showAndWait());
    EXPECT_TRUE(controller->view()->searchField()->text().isEmpty());
    EXPECT_EQ(controller->viewModel().filteredSnippets().size(), 2);
}

TEST_F(QuickSearchWindowControllerTest, LosingActivationClosesThePanelOneTurnLater)
{
    ASSERT_TRUE(showAndWait());
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(controller->panel(), &deactivate);
    EXPECT_TRUE(controller->panel()->isVisible());
    EXPECT_TRUE(waitUntil([this] { return !controller->panel()->isVisible(); }));
}

// Under load the window manager may take the focus from the panel it has
// just mapped and give it back, both seen within one turn.
TEST_F(QuickSearchWindowControllerTest, ActivationRegainedWithinTheTurnKeepsThePanelOpen)
{
    ASSERT_TRUE(showAndWait());
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(controller->panel(), &deactivate);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(controller->panel(), &activate);
    waitPastTimersDue(0ms);
    EXPECT_TRUE(controller->panel()->isVisible());
}

struct HandBackCase
{
    const char *name;
    bool refuses;
    std::chrono::milliseconds delay;
    bool terminated;
    bool expected;
    int activations;
};

class QuickSearchHandBack : public QuickSearchWindowControllerTest, public ::testing::WithParamInterface<HandBackCase>
{ };

TEST_P(QuickSearchHandBack, ReportsWhetherTheEarlierApplicationCameBackInTime)
{
    ASSERT_TRUE(showAndWait());
    workspace.setFrontmost(std::nullopt);
    workspace.refusesActivation = GetParam().refuses;
    workspace.activationDelay = GetParam().delay;
    if (GetParam().terminated)
        workspace.terminatedProcesses.insert(editor.processId);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(runTask(controller->prepareForInsertion()), GetParam().expected);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(controller->panel()->isVisible());
    EXPECT_EQ(workspace.activations().count(editor), GetParam().activations);
    if (GetParam().refuses) {
        EXPECT_GE(took, handBack.limit) << "gives up only at the limit";
    }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, QuickSearchHandBack,
    ::testing::Values(HandBackCase {"comesBack", false, 0ms, false, true, 1},
        HandBackCase {"comesBackLater", false, 20ms, false, true, 1},
        HandBackCase {"refuses", true, 0ms, false, false, 1}, HandBackCase {"tooLate", false, 4000ms, false, false, 1},
        HandBackCase {"terminated", false, 0ms, true, false, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// On a loaded machine the main thread may stall past the whole wait while
// the window comes back: the look after the stall sees it, and the pick is
// typed instead of copied.
TEST_F(QuickSearchWindowControllerTest, AWindowBackDuringAStallPastTheLimitCountsAsBack)
{
    constexpr QuickSearchWindowController::HandBack shortWait {.poll = 20ms, .limit = 100ms};
    controller = std::make_unique<QuickSearchWindowController>(QuickSearchWindowController::Collaborators {
        *library->store, *accessibility, workspace, activation(), debounce, shortWait});
    ASSERT_TRUE(showAndWait());
    workspace.setFrontmost(std::nullopt);
    workspace.activationDelay = 10ms;
    QTimer::singleShot(0ms, [stall = 2 * shortWait.limit] { std::this_thread::sleep_for(stall); });
    EXPECT_TRUE(runTask(controller->prepareForInsertion()));
}

TEST_F(QuickSearchWindowControllerTest, TheHandBackWaitsForTheAccessibilityFocusToFollow)
{
    provider.setRegisteredProcesses({editor.processId});
    provider.focus(FakeAccessibilityProvider::textField(7, 1));
    ASSERT_TRUE(showAndWait());
    QTimer::singleShot(
        20ms, &provider, [this] { provider.focus(FakeAccessibilityProvider::textField(8, editor.processId)); });
    EXPECT_TRUE(runTask(controller->prepareForInsertion()));
    EXPECT_EQ(accessibility->typingFocus(workspace.frontmostApplication()).element->processId(), editor.processId);

    ASSERT_TRUE(showAndWait());
    provider.focus(FakeAccessibilityProvider::textField(9, 1));
    EXPECT_FALSE(runTask(controller->prepareForInsertion())) << "a focus that never follows";
}

TEST_F(QuickSearchWindowControllerTest, ReturnClosesHandsBackAndThenInserts)
{
    ASSERT_TRUE(showAndWait());
    QTest::keyClick(controller->view()->searchField(), Qt::Key_Down);
    QTest::keyClick(controller->view()->searchField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return !activated.isEmpty(); }));
    EXPECT_EQ(activated, QStringList({u"beta"_qs}));
    EXPECT_EQ(workspace.frontmostApplication(), std::optional<RunningApplication>(editor));
    EXPECT_FALSE(controller->originatingApp()) << "cleared by the hand-back";
}

} // namespace
