#include "testsupport/EventLoopWait.h"
#include "testsupport/QtPrinters.h"
#include "ui/library/UndoToastManager.h"
#include "ui/library/UndoToastView.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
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
    QTest::qWait(50);
    toasts.show(u"Deleted \"B\""_qs, [&] { undone << u"B"_qs; });
    QTest::qWait(50);
    ASSERT_TRUE(toasts.currentToast()) << "the time runs from the second show";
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

    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(4, view.height() / 2));
    QTest::qWait(20);
    EXPECT_EQ(undo.count(), 1) << "a click on the backdrop does nothing";

    const QString path = QCoreApplication::applicationDirPath() + u"/undo-toast.png"_qs;
    EXPECT_TRUE(view.grab().save(path));
    std::cout << "screenshot: " << path.toStdString() << std::endl;
}

} // namespace
