#include "ui/panels/ClipboardHistoryPanel.h"
#include "FooterHints.h"
#include "clipboard/ClipboardHistoryFixture.h"
#include "ui/panels/ClipboardHistoryView.h"
#include "ui/panels/ClipboardHistoryViewModel.h"
#include "ui/panels/ClipboardHistoryWindowController.h"

#include "testsupport/LogCapture.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/TimersDue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace std::chrono_literals;

// The panel over a fake desktop on which an editor window is active.
class ClipboardHistoryPanelTest : public ClipboardHistoryFixture
{
protected:
    static inline const RunningApplication editor {.bundleId = QStringLiteral("org.example.Editor"),
        .name = QStringLiteral("Editor"),
        .processId = 4242,
        .windowId = 0x2a00001};

    void SetUp() override
    {
        ClipboardHistoryFixture::SetUp();
        startHydrated();
        workspace.setFrontmost(editor);
        controller = std::make_unique<ClipboardHistoryWindowController>(
            *service, workspace, [this](QString text, quint64 window) -> QCoro::Task<bool> {
                picksPasted.append({text, window});
                co_return insertionPastes;
            });
    }
    void TearDown() override
    {
        controller.reset();
        ClipboardHistoryFixture::TearDown();
    }

    bool show()
    {
        controller->showPanel();
        return waitUntil([this] { return search()->hasFocus(); });
    }
    QLineEdit *search() const { return controller->panel()->view().searchField(); }
    QString count() const { return controller->panel()->findChild<QLabel *>(QStringLiteral("item-count"))->text(); }
    QString clipboardText()
    {
        return QString::fromUtf8(pasteboard.data(Selection::clipboard, QStringLiteral("text/plain")));
    }
    void screenshot(const QString &state)
    {
        const QString path
            = QCoreApplication::applicationDirPath() + QStringLiteral("/clipboard-history-%1.png").arg(state);
        EXPECT_TRUE(controller->panel()->grab().save(path));
        std::cout << "screenshot: " << path.toStdString() << std::endl;
    }

    std::unique_ptr<ClipboardHistoryWindowController> controller;
    // What the insertion was asked to paste, and where.
    QList<QPair<QString, quint64>> picksPasted;
    // False: the insertion found the keyboard elsewhere and copied.
    bool insertionPastes = true;
};

TEST_F(ClipboardHistoryPanelTest, opensWithTheSearchFocusedOverTheEmptyState)
{
    ASSERT_TRUE(show());
    ClipboardHistoryPanel *panel = controller->panel();
    EXPECT_EQ(panel->size(), QSize(400, 450));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(panel->geometry().center().y(), available.center().y() - 50);
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("empty-history"))->isVisible());
    EXPECT_FALSE(panel->findChild<QPushButton *>(QStringLiteral("clear-all"))->isVisible());
    EXPECT_EQ(count(), QStringLiteral("0 items"));
    EXPECT_EQ(footerHints(*panel), QStringList({u"↑↓ Navigate"_qs, u"Enter Paste"_qs, u"Delete Delete"_qs}));
    EXPECT_GE(weakestHintContrast(*panel), readableContrast);
    screenshot(QStringLiteral("empty"));
}

TEST_F(ClipboardHistoryPanelTest, theKeyboardNavigatesSearchesAndDeletesFromTheField)
{
    workspace.setFrontmost(
        RunningApplication {.bundleId = QStringLiteral("org.mozilla.firefox"), .name = QStringLiteral("Firefox")});
    copy(QStringLiteral("https://example.org/a-long-address"));
    workspace.setFrontmost(editor);
    copy(QStringLiteral("Dear Ann,\nthanks for the notes."));
    copy(QStringLiteral("three"));
    ASSERT_TRUE(show());
    EXPECT_EQ(count(), QStringLiteral("3 items"));
    QTest::keyClick(search(), Qt::Key_Down);
    EXPECT_EQ(controller->viewModel().selectedIndex(), 1);
    screenshot(QStringLiteral("list"));

    QTest::keyClicks(search(), QStringLiteral("xyz"));
    EXPECT_EQ(controller->viewModel().selectedIndex(), 0);
    EXPECT_TRUE(waitUntil([this] { return count() == QStringLiteral("0 items"); }));
    EXPECT_TRUE(controller->panel()->findChild<QWidget *>(QStringLiteral("no-match"))->isVisible());
    screenshot(QStringLiteral("no-match"));

    // Backspace in the field edits the text; no item goes.
    QTest::keyClick(search(), Qt::Key_Backspace);
    QTest::keyClick(search(), Qt::Key_Backspace);
    QTest::keyClick(search(), Qt::Key_Backspace);
    EXPECT_TRUE(search()->text().isEmpty());
    EXPECT_EQ(service->history().size(), 3);
    EXPECT_TRUE(waitUntil([this] { return count() == QStringLiteral("3 items"); }));

    // Delete, which the footer names, removes the selected row from the
    // field where it would edit nothing there.
    QTest::keyClick(search(), Qt::Key_Down);
    QTest::keyClick(search(), Qt::Key_Delete);
    EXPECT_EQ(service->history().size(), 2);
    QTest::keyClicks(search(), QStringLiteral("th"));
    QTest::keyClick(search(), Qt::Key_Left);
    QTest::keyClick(search(), Qt::Key_Delete);
    EXPECT_EQ(search()->text(), QStringLiteral("t")) << "inside the text it edits the text";
    EXPECT_EQ(service->history().size(), 2);
    search()->clear();
    controller->viewModel().setSearchText(QString());
    EXPECT_TRUE(waitUntil([this] { return count() == QStringLiteral("2 items"); }));

    // In the list, Backspace removes the selected row too.
    auto *list = controller->panel()->findChild<QScrollArea *>(QStringLiteral("clipboard-list"));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Backspace);
    EXPECT_EQ(service->history().size(), 1);
    EXPECT_EQ(controller->viewModel().selectedIndex(), 0);
}

TEST_F(ClipboardHistoryPanelTest, returnPastesIntoTheWindowThePanelCameFrom)
{
    copy(QStringLiteral("older"));
    copy(QStringLiteral("newer"));
    ASSERT_TRUE(show());
    log.clear();
    QTest::keyClick(search(), Qt::Key_Down);
    QTest::keyClick(search(), Qt::Key_Return);
    EXPECT_FALSE(controller->panel()->isVisible());
    EXPECT_EQ(clipboardText(), QStringLiteral("older"));
    EXPECT_EQ(workspace.activations().last().windowId, editor.windowId);
    EXPECT_TRUE(waitUntil([this] { return !picksPasted.isEmpty(); }));
    EXPECT_EQ(picksPasted, (QList<QPair<QString, quint64>> {{QStringLiteral("older"), editor.windowId}}))
        << "pasted as an insertion, into the window the panel came from";
    EXPECT_EQ(service->history().first().content, QStringLiteral("older"));
}

// The insertion looks at the keyboard once more before its chord: where it
// has gone elsewhere since, the pick stays on the clipboard and the user is
// told.
TEST_F(ClipboardHistoryPanelTest, saysThePickIsCopiedWhereTheInsertionFindsTheKeyboardElsewhere)
{
    copy(QStringLiteral("picked"));
    ASSERT_TRUE(show());
    insertionPastes = false;
    QSignalSpy copiedInstead(controller.get(), &ClipboardHistoryWindowController::copiedInstead);
    QTest::keyClick(search(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return copiedInstead.count() == 1; }));
    EXPECT_EQ(clipboardText(), QStringLiteral("picked"));
}

TEST_F(ClipboardHistoryPanelTest, sendsNoKeysWhenTheWindowDoesNotComeBackAndSaysItIsCopied)
{
    copy(QStringLiteral("kept on the clipboard"));
    ASSERT_TRUE(show());
    workspace.refusesActivation = true;
    workspace.setFrontmost(RunningApplication {.bundleId = QStringLiteral("org.example.Other"), .windowId = 0x3000001});
    log.clear();
    const LogCapture messages;
    QSignalSpy copiedInstead(controller.get(), &ClipboardHistoryWindowController::copiedInstead);
    QElapsedTimer sinceClosed;
    sinceClosed.start();
    QTest::keyClick(search(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return copiedInstead.count() == 1; }));
    // A coarse timer may fire a twentieth of its interval early.
    EXPECT_GE(sinceClosed.elapsed(), ClipboardHistoryWindowController::defaultFocusLimit.count() * 9 / 10)
        << "the whole limit from the panel's close";
    EXPECT_EQ(clipboardText(), QStringLiteral("kept on the clipboard"));
    EXPECT_TRUE(picksPasted.isEmpty());
    EXPECT_EQ(messages.messages(QStringLiteral("FocusHandBack")),
        QStringList({QStringLiteral("the clipboard history's pick is not pasted: the window it was opened over is not "
                                    "active again; the pick stays on the clipboard")}));
}

TEST_F(ClipboardHistoryPanelTest, escapeClosesWithoutPasting)
{
    copy(QStringLiteral("text"));
    ASSERT_TRUE(show());
    log.clear();
    QSignalSpy copiedInstead(controller.get(), &ClipboardHistoryWindowController::copiedInstead);
    QTest::keyClick(search(), Qt::Key_Escape);
    EXPECT_FALSE(controller->panel()->isVisible());
    // Must not happen: watched past the longest wait for the focus.
    waitPastTimersDue(ClipboardHistoryWindowController::defaultFocusLimit);
    EXPECT_EQ(log.line(), QString());
    EXPECT_EQ(copiedInstead.count(), 0);
}

} // namespace
