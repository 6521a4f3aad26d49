#include "testsupport/EventLoopWait.h"
#include "testsupport/QtPrinters.h"
#include "ui/library/UndoToastManager.h"
#include "ui/library/UndoToastView.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace std::chrono_literals;

TEST(UndoToastManagerTest, ANewToastReplacesTheOldOneWhoseUndoCanNoLongerRun)
{
    UndoToastManager toasts(80ms);
    QStringList undone;
    toasts.show(u"Created \"A\""_qs, [&] { undone << u"A"_qs; });
    toasts.show(u"Deleted \"B\""_qs, [&] { undone << u"B"_qs; });
    ASSERT_TRUE(toasts.currentToast());
    EXPECT_EQ(toasts.currentToast()->message, u"Deleted \"B\""_qs);
    toasts.undo();
    toasts.undo();
    EXPECT_EQ(undone, QStringList({u"B"_qs})) << "once, and only the current toast's action";
    EXPECT_FALSE(toasts.currentToast());

    toasts.show(u"Deleted \"C\""_qs, [&] { undone << u"C"_qs; });
    toasts.dismiss();
    toasts.show(u"Deleted \"D\""_qs, [&] { undone << u"D"_qs; });
    ASSERT_TRUE(waitUntil([&] { return !toasts.currentToast(); }, 2000ms));
    toasts.undo();
    EXPECT_EQ(undone, QStringList({u"B"_qs})) << "nothing after a dismiss or once the toast expired";
}

// A timer never ends early, so however late the machine runs it, the toast
// shown second lives its whole lifetime from its own show.
TEST(UndoToastManagerTest, TheLifetimeRunsFromTheLatestShow)
{
    constexpr std::chrono::milliseconds lifetime {80};
    UndoToastManager toasts(lifetime);
    toasts.show(u"Created \"A\""_qs, [] {});
    // The user deletes half a lifetime later.
    const QDeadlineTimer halfway(lifetime / 2);
    ASSERT_TRUE(waitUntil([&] { return halfway.hasExpired(); }));
    toasts.show(u"Deleted \"B\""_qs, [] {});
    QElapsedTimer sinceSecondShow;
    sinceSecondShow.start();
    ASSERT_TRUE(waitUntil([&] { return !toasts.currentToast(); }, 2000ms));
    EXPECT_GE(sinceSecondShow.elapsed(), lifetime.count());
}

TEST(UndoToastViewTest, IsOneAccessibleButtonWhosePressUndoes)
{
    UndoToastView view(false);
    view.setMessage(u"Deleted \"Signature\""_qs);
    view.resize(view.sizeHint().width() + 40, view.sizeHint().height());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.objectName(), u"undo-toast"_qs);
    QSignalSpy undo(&view, &UndoToastView::undoRequested);

    QAccessibleInterface *toast = QAccessible::queryAccessibleInterface(&view);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->role(), QAccessible::Button);
    EXPECT_EQ(toast->text(QAccessible::Name), u"Deleted \"Signature\". Activate to undo."_qs);
    ASSERT_TRUE(toast->actionInterface());
    toast->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(waitUntil([&] { return undo.count() == 1; }));

    // Delivered at once: a click that undid would have been seen by now.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(4, view.height() / 2));
    EXPECT_EQ(undo.count(), 1) << "a click on the backdrop does nothing";

    const QString path = QCoreApplication::applicationDirPath() + u"/undo-toast.png"_qs;
    EXPECT_TRUE(view.grab().save(path));
    std::cout << "screenshot: " << path.toStdString() << std::endl;
}

} // namespace
