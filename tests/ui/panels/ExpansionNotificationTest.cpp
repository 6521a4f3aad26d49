#include "platform/fake/FakeWorkspace.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"
#include "ui/panels/ExpansionNotificationContent.h"
#include "ui/panels/ExpansionNotificationView.h"
#include "ui/panels/ExpansionNotificationWindowController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace std::chrono_literals;
using State = ExpansionNotificationContent::State;

Snippet signature(const QString &content = u"Best regards"_qs)
{
    Snippet snippet = SnippetFixtures::snippet(u";sig"_qs, content);
    snippet.label = u"Signature"_qs;
    return snippet;
}

const RunningApplication xterm {u"xterm"_qs, u"XTerm"_qs, 0, true};

struct ContentCase
{
    const char *name;
    std::optional<CopyReason> copied;
    std::optional<RunningApplication> frontmost;
    std::optional<QString> error;
    State state;
    QString subtleText;
    QString accessibleText;
};

class ExpansionNotificationContentTest : public ::testing::TestWithParam<ContentCase>
{ };

TEST_P(ExpansionNotificationContentTest, AnErrorBeatsACopyWhichBeatsAnExpansion)
{
    const ContentCase &c = GetParam();
    const ExpansionNotificationContent content
        = ExpansionNotificationContent::of(signature(), c.copied, c.error, PasteChord::of(c.frontmost));
    EXPECT_EQ(content.state, c.state);
    EXPECT_EQ(content.subtleText, c.subtleText);
    EXPECT_EQ(content.accessibleText, c.accessibleText);
}

INSTANTIATE_TEST_SUITE_P(States, ExpansionNotificationContentTest,
    ::testing::Values(ContentCase {"expanded", {}, {}, {}, State::Expanded, u"Signature"_qs, u"Expanded Signature"_qs},
        ContentCase {
            "copied", CopyReason::chosen, {}, {}, State::Copied, u"Copied! Ctrl+V to paste"_qs, u"Copied Signature"_qs},
        ContentCase {"copiedOverATerminal", CopyReason::chosen, xterm, {}, State::Copied,
            u"Copied! Shift+Insert to paste"_qs, u"Copied Signature"_qs},
        ContentCase {"copiedAsTheWindowChanged", CopyReason::windowChanged, {}, {}, State::Copied,
            u"Copied! The window changed. Ctrl+V to paste"_qs, u"Copied Signature"_qs},
        ContentCase {"copiedAsAnotherProgramHasTheKeyboard", CopyReason::keyboardTaken, {}, {}, State::Copied,
            u"Copied! Another program has the keyboard. Ctrl+V to paste"_qs, u"Copied Signature"_qs},
        ContentCase {"copiedAsKeysMovedTheCaret", CopyReason::keysUnaccounted, xterm, {}, State::Copied,
            u"Copied! Keys typed meanwhile moved the caret. Shift+Insert to paste"_qs, u"Copied Signature"_qs},
        ContentCase {"copiedAsThePasteWasNotTaken", CopyReason::pasteNotTaken, {}, {}, State::Copied,
            u"Copied! The application did not take the paste. Ctrl+V to paste"_qs, u"Copied Signature"_qs},
        ContentCase {"copiedAsThePasteWasUnfinished", CopyReason::pasteUnfinished, {}, {}, State::Copied,
            u"Copied! The application was still pasting. Ctrl+V to paste"_qs, u"Copied Signature"_qs},
        ContentCase {"copiedAsAFillInWaits", CopyReason::fillInWaits, {}, {}, State::Copied,
            u"Copied! A fill-in waits for you. Ctrl+V to paste"_qs, u"Copied Signature"_qs},
        ContentCase {"errorWhileCopying", CopyReason::chosen, {}, u"Macro failed: x"_qs, State::Error,
            u"Macro failed: x"_qs, u"Signature: Macro failed: x"_qs}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ExpansionNotificationPreviewTest, OneTrimmedLineOfAtMostThirtyCharacters)
{
    const QString thirty = QString(u'a').repeated(30);
    EXPECT_EQ(ExpansionNotificationContent::previewOf(thirty), thirty);
    EXPECT_EQ(ExpansionNotificationContent::previewOf(thirty + u"b"_qs), thirty + u"..."_qs);
    EXPECT_EQ(ExpansionNotificationContent::previewOf(u"  Dear Ann,\nthanks\n "_qs), u"Dear Ann, thanks"_qs);
    // Characters, not UTF-16 units: 29 letters and a flag fit.
    const QString flag = u"\U0001F1E9\U0001F1EA"_qs;
    EXPECT_EQ(
        ExpansionNotificationContent::previewOf(QString(u'a').repeated(29) + flag), QString(u'a').repeated(29) + flag);
    EXPECT_EQ(ExpansionNotificationContent::previewOf(QString(u'a').repeated(30) + flag + flag),
        QString(u'a').repeated(30) + u"..."_qs);
}

// The controller with short times; the frontmost application tells the screen.
class ExpansionNotificationControllerTest : public ::testing::Test
{
protected:
    static constexpr ExpansionNotificationWindowController::Timing timing {80ms, 160ms, 10ms, 10ms};

    ExpansionNotificationWindowController controller {workspace, timing};

    bool isShown() const { return controller.panel() && controller.panel()->isVisible(); }

    void saveScreenshot(const QString &state)
    {
        const QString path = QCoreApplication::applicationDirPath() + u"/notification-"_qs + state + u".png"_qs;
        EXPECT_TRUE(controller.panel()->grab().save(path));
        std::cout << "screenshot: " << path.toStdString() << std::endl;
    }

    FakeWorkspace workspace;
};

TEST_F(ExpansionNotificationControllerTest, StyleNoneChangesNothing)
{
    controller.show(signature(), NotificationStyle::None, std::nullopt, {});
    EXPECT_FALSE(controller.panel());
    EXPECT_EQ(controller.displayGeneration(), 0u);

    controller.show(signature(), NotificationStyle::Subtle, std::nullopt, {});
    controller.show(signature(), NotificationStyle::None, std::nullopt, {});
    EXPECT_EQ(controller.displayGeneration(), 1u);
    EXPECT_TRUE(waitUntil([&] { return !isShown(); })) << "the pending hide stays pending";
}

// Never focused, clicked through, placed below the top of the free area.
TEST_F(ExpansionNotificationControllerTest, ShowsWithoutFocusBelowTheTopInEachStylesSize)
{
    controller.show(signature(), NotificationStyle::Popup, std::nullopt, {});
    QWidget *panel = controller.panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    const Qt::WindowFlags flags = panel->windowFlags();
    EXPECT_EQ(panel->windowType(), Qt::ToolTip);
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(panel->size(), QSize(304, 80));
    EXPECT_EQ(panel->pos(), QPoint(available.x() + (available.width() - 304) / 2, available.y() + 30));
    EXPECT_FALSE(QGuiApplication::focusWindow() == panel->windowHandle());
    saveScreenshot(u"popup"_qs);

    controller.show(signature(), NotificationStyle::Subtle, std::nullopt, {});
    EXPECT_EQ(panel->size(), QSize(300, 44));
    EXPECT_EQ(panel->pos(), QPoint(available.x() + (available.width() - 300) / 2, available.y() + 20));
    saveScreenshot(u"subtle"_qs);

    controller.show(signature(), NotificationStyle::Popup, std::nullopt, u"2 macros failed: Unknown macro {{nope}}"_qs);
    saveScreenshot(u"error"_qs);
    controller.show(signature(), NotificationStyle::Subtle, CopyReason::chosen, {});
    saveScreenshot(u"copied"_qs);

    // The chord is the one of the application in front when the notice shows.
    workspace.setFrontmost(xterm);
    controller.show(signature(), NotificationStyle::Popup, CopyReason::chosen, {});
    const auto *view = panel->findChild<ExpansionNotificationView *>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->content().secondLine, u"Shift+Insert to paste"_qs);
    saveScreenshot(u"copied-terminal"_qs);
}

// The copy notice with the most to say shows its line whole, and every
// notice stays at least as long as its words take to read.
TEST_F(ExpansionNotificationControllerTest, ALongNoticeShowsWholeAndStaysToBeRead)
{
    const ExpansionNotificationContent longest = ExpansionNotificationContent::of(
        signature(), CopyReason::fillInWaits, std::nullopt, PasteChord::of(std::nullopt));
    controller.show(signature(), NotificationStyle::Subtle, CopyReason::fillInWaits, {});
    QWidget *panel = controller.panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    EXPECT_GE(panel->width(), ExpansionNotificationView::subtleWidth(longest));
    EXPECT_LE(panel->width(), QGuiApplication::primaryScreen()->availableGeometry().width());
    saveScreenshot(u"copied-fill-in"_qs);

    const ExpansionNotificationWindowController::Timing standard;
    const ExpansionNotificationContent shortest
        = ExpansionNotificationContent::of(signature(), std::nullopt, std::nullopt, PasteChord::of(std::nullopt));
    EXPECT_EQ(standard.display(NotificationStyle::Subtle, shortest), standard.subtleDisplay);
    EXPECT_EQ(standard.display(NotificationStyle::Popup, shortest), standard.popupDisplay);
    // "Copied! A fill-in waits for you. Ctrl+V to paste": nine words.
    EXPECT_EQ(standard.display(NotificationStyle::Subtle, longest), 9 * standard.perWord);
    EXPECT_GT(standard.display(NotificationStyle::Subtle, longest), standard.subtleDisplay);
}

// Said once per application, so whatever style the user chose it is a popup.
TEST_F(ExpansionNotificationControllerTest, AFieldThatCannotBeSeenIsToldAsAPopupWithAHint)
{
    controller.showUnseenField(u"Gnome-text-editor"_qs);
    QWidget *panel = controller.panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    // The title wraps rather than cut the application's name; the card grows
    // where the two lines need more room.
    EXPECT_EQ(panel->width(), 304);
    EXPECT_GE(panel->height(), 80);
    EXPECT_EQ(panel->accessibleName(),
        u"Verbatix can't see the text field in Gnome-text-editor. Click into the field, then type the abbreviation "
        u"again."_qs);
    saveScreenshot(u"unseen-field"_qs);
    EXPECT_TRUE(waitUntil([&] { return !isShown(); }));
}

// A later notice restarts the time: the panel stays a whole display after
// the second notice, where the first one's time would have ended half a
// display after it. A busy machine only ever makes the hide later.
TEST_F(ExpansionNotificationControllerTest, ALaterNoticeTakesOverTheTimeAndThePanel)
{
    QElapsedTimer sinceFirst;
    controller.show(signature(), NotificationStyle::Subtle, std::nullopt, {});
    sinceFirst.start();
    waitUntil([&] { return sinceFirst.elapsed() >= timing.subtleDisplay.count() / 2; });
    QElapsedTimer sinceSecond;
    controller.show(signature(u"second"_qs), NotificationStyle::Subtle, std::nullopt, {});
    sinceSecond.start();
    ASSERT_TRUE(waitUntil([&] { return !isShown(); }));
    const qint64 hiddenAfter = sinceSecond.elapsed();
    // The hide timer may fire a twentieth of its interval early.
    EXPECT_GE(hiddenAfter, timing.subtleDisplay.count() * 9 / 10) << "the second notice's whole display";
}

// The fade-out of the first notice ends while the second is shown; the
// stale end must not hide it. Times long enough that the fade-in ends before
// the display does, even with Qt's 16 ms animation steps on a busy machine.
TEST(ExpansionNotificationFadeTest, ANoticeShownWhileTheLastFadesOutEndsFullyVisible)
{
    FakeWorkspace workspace;
    ExpansionNotificationWindowController controller(workspace, {2000ms, 60s, 50ms, 4000ms});
    controller.show(signature(), NotificationStyle::Subtle, std::nullopt, {});
    QWidget *panel = controller.panel();
    ASSERT_TRUE(waitUntil([&] { return panel->windowOpacity() > 0.99; }));
    ASSERT_TRUE(waitUntil([&] { return panel->windowOpacity() < 0.99; })) << "fading out";
    controller.show(signature(), NotificationStyle::Popup, std::nullopt, {});
    // The one fade animation ends the new fade-in, which is when the first
    // fade-out's end would hide the panel.
    const auto *fade = controller.findChild<QPropertyAnimation *>();
    ASSERT_TRUE(fade);
    ASSERT_TRUE(waitUntil([&] { return fade->state() == QAbstractAnimation::Stopped; }));
    EXPECT_TRUE(panel->isVisible()) << "the old fade-out's end does not hide the newer notice";
    EXPECT_DOUBLE_EQ(panel->windowOpacity(), 1.0);
}

} // namespace
