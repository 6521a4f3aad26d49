#include "FooterHints.h"

#include "testsupport/QtPrinters.h"
#include "ui/panels/HintItem.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

TEST(HintItem, GivesAssistiveTechnologiesNoTextOfItsOwn)
{
    HintItem hint(u"Enter"_qs, u"Insert"_qs);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&hint);
    ASSERT_TRUE(accessible);
    EXPECT_TRUE(accessible->text(QAccessible::Name).isEmpty());
    EXPECT_TRUE(accessible->text(QAccessible::Description).isEmpty());
    EXPECT_EQ(accessible->childCount(), 0);
}

TEST(HintItem, GrowsAndShrinksWithItsAction)
{
    HintItem hint(u"Enter"_qs, u"Insert"_qs);
    const QSize insert = hint.sizeHint();
    hint.setAction(u"Copy"_qs);
    EXPECT_EQ(hint.action(), u"Copy"_qs);
    EXPECT_LT(hint.sizeHint().width(), insert.width());
    EXPECT_EQ(hint.sizeHint().height(), insert.height());
    EXPECT_GT(HintItem(u"Ctrl+Enter"_qs, u"Insert"_qs).sizeHint().width(), insert.width()) << "a chord takes more room";
}

// A light and a dark desktop palette (Breeze's), whose disabled and
// placeholder colours sit close to their backgrounds.
QPalette breezePalette(bool dark)
{
    QPalette palette = QApplication::style()->standardPalette();
    const auto set = [&palette](QPalette::ColorRole role, QColor active, QColor disabled) {
        palette.setColor(QPalette::Active, role, active);
        palette.setColor(QPalette::Inactive, role, active);
        palette.setColor(QPalette::Disabled, role, disabled);
    };
    if (dark) {
        set(QPalette::Window, QColor(32, 35, 38), QColor(32, 35, 38));
        set(QPalette::WindowText, QColor(252, 252, 252), QColor(110, 113, 115));
        set(QPalette::AlternateBase, QColor(29, 31, 34), QColor(29, 31, 34));
        set(QPalette::PlaceholderText, QColor(161, 169, 177, 128), QColor(161, 169, 177, 128));
    } else {
        set(QPalette::Window, QColor(239, 240, 241), QColor(239, 240, 241));
        set(QPalette::WindowText, QColor(35, 38, 41), QColor(160, 162, 162));
        set(QPalette::AlternateBase, QColor(247, 247, 247), QColor(247, 247, 247));
        set(QPalette::PlaceholderText, QColor(112, 125, 138, 128), QColor(112, 125, 138, 128));
    }
    return palette;
}

struct FooterCase
{
    const char *name;
    bool dark;
    QPalette::ColorRole background;

    friend void PrintTo(const FooterCase &footer, std::ostream *out) { *out << footer.name; }
};

class HintContrast : public ::testing::TestWithParam<FooterCase>
{ };

// The keys and the action read clearly on the footers' backgrounds.
TEST_P(HintContrast, KeysAndActionStandOutFromTheFooter)
{
    QWidget footer;
    footer.setPalette(breezePalette(GetParam().dark));
    footer.setAutoFillBackground(true);
    footer.setBackgroundRole(GetParam().background);
    auto *row = new QHBoxLayout(&footer);
    row->addWidget(new HintItem(u"Esc"_qs, u"Cancel"_qs));
    row->addWidget(new HintItem(u"Ctrl+Enter"_qs, u"Save"_qs));
    footer.resize(footer.sizeHint());
    EXPECT_GE(weakestHintContrast(footer), readableContrast);
}

INSTANTIATE_TEST_SUITE_P(Palettes, HintContrast,
    ::testing::Values(FooterCase {"lightWindow", false, QPalette::Window},
        FooterCase {"lightAlternateBase", false, QPalette::AlternateBase},
        FooterCase {"darkWindow", true, QPalette::Window},
        FooterCase {"darkAlternateBase", true, QPalette::AlternateBase}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
