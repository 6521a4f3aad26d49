#include "ui/panels/HintItem.h"
#include "testsupport/QtPrinters.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QHBoxLayout>

#include <gtest/gtest.h>

#include <iostream>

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

TEST(HintItem, DrawsAFooterOfHints)
{
    QWidget footer;
    auto *layout = new QHBoxLayout(&footer);
    layout->setSpacing(16);
    layout->setContentsMargins(16, 8, 16, 8);
    for (const auto &[keys, action] :
        {std::pair {u"↑↓"_qs, u"Navigate"_qs}, {u"↵"_qs, u"Insert"_qs}, {u"⎋"_qs, u"Cancel"_qs}})
        layout->addWidget(new HintItem(keys, action, &footer));
    layout->addStretch();
    footer.resize(450, footer.sizeHint().height());
    const QString path = QCoreApplication::applicationDirPath() + u"/hint-items.png"_qs;
    EXPECT_TRUE(footer.grab().save(path));
    std::cout << "screenshot: " << path.toStdString() << std::endl;
}

} // namespace
