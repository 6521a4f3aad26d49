#include "ui/panels/MenuBarView.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/LoadedLibraryStores.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/TextContrast.h"
#include "ui/panels/MenuBarListModel.h"
#include "ui/panels/MenuButton.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

struct RowCase
{
    const char *name;
    qreal fontScale;
    QString searchShortcut;
};

// The tray panel, at its one width, at the desktop's font and larger ones,
// with short and long shortcuts: a command's name always shows whole, and
// its shortcut gives way, shortened or left out.
class MenuBarViewRowsTest : public IsolatedDataTest, public ::testing::WithParamInterface<RowCase>
{
protected:
    void TearDown() override
    {
        QApplication::setFont(m_desktopFont);
        IsolatedDataTest::TearDown();
    }

    const QFont m_desktopFont = QApplication::font();
};

TEST_P(MenuBarViewRowsTest, ACommandsNameIsNeverCutByItsShortcut)
{
    const RowCase &row = GetParam();
    QFont font = m_desktopFont;
    font.setPointSizeF(font.pointSizeF() * row.fontScale);
    QApplication::setFont(font);
    LoadedLibraryStores library({}, {});
    ASSERT_TRUE(library.loaded);
    MenuBarListModel model(*library.store);
    model.refresh();
    MenuBarView view(model, false);
    view.setStatus({.isRunning = true,
        .isAccessibilityEnabled = true,
        .isMonitoring = true,
        .dailyExpansionCount = 3,
        .searchShortcut = row.searchShortcut});
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(view.grab().save(
        QCoreApplication::applicationDirPath() + u"/tray-rows-"_qs + QString::fromLatin1(row.name) + u".png"_qs));

    const QList<TextContrast::DrawnText> texts = TextContrast::measure(view);
    int commandsWithShortcut = 0;
    for (const MenuButton *button : view.findChildren<MenuButton *>()) {
        QStringList drawn;
        for (const TextContrast::DrawnText &text : texts) {
            if (text.widget == button->objectName())
                drawn << text.text;
        }
        if (drawn.size() < 2)
            continue;
        ++commandsWithShortcut;
        EXPECT_TRUE(drawn.contains(button->text()))
            << button->objectName().toStdString() << " draws " << drawn.join(u" | ").toStdString();
    }
    EXPECT_GT(commandsWithShortcut, 0) << "some command shows its shortcut";
    const bool searchDrawnWhole = std::any_of(texts.cbegin(), texts.cend(), [](const TextContrast::DrawnText &text) {
        return text.widget == u"menu-bar-quick-search" && text.text == u"Search Snippets...";
    });
    EXPECT_TRUE(searchDrawnWhole);
}

const RowCase rows[] {
    {"desktopFont", 1.0, u"Super+Shift+T"_qs},
    {"desktopFontLongShortcut", 1.0, u"Ctrl+Alt+Shift+Super+Space"_qs},
    {"largerFont", 1.5, u"Super+Shift+T"_qs},
    {"largerFontLongShortcut", 1.5, u"Ctrl+Alt+Shift+Super+Space"_qs},
    {"largestFont", 2.0, u"Ctrl+Alt+Shift+Super+Space"_qs},
};

INSTANTIATE_TEST_SUITE_P(Rows, MenuBarViewRowsTest, ::testing::ValuesIn(rows),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
