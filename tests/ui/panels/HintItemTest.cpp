#include "ui/panels/HintItem.h"
#include "testsupport/QtPrinters.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace {

TEST(HintItem, GivesAssistiveTechnologiesNoTextOfItsOwn)
{
    HintItem hint(u"↵"_qs, u"Insert"_qs);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&hint);
    ASSERT_TRUE(accessible);
    EXPECT_TRUE(accessible->text(QAccessible::Name).isEmpty());
    EXPECT_TRUE(accessible->text(QAccessible::Description).isEmpty());
    EXPECT_EQ(accessible->childCount(), 0);
}

TEST(HintItem, GrowsAndShrinksWithItsAction)
{
    HintItem hint(u"↵"_qs, u"Insert"_qs);
    const QSize insert = hint.sizeHint();
    hint.setAction(u"Copy"_qs);
    EXPECT_EQ(hint.action(), u"Copy"_qs);
    EXPECT_LT(hint.sizeHint().width(), insert.width());
    EXPECT_EQ(hint.sizeHint().height(), insert.height());
    EXPECT_GT(HintItem(u"↑↓"_qs, u"Insert"_qs).sizeHint().width(), insert.width()) << "two keys take more room";
}

} // namespace
