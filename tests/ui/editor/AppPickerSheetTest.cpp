#include "ui/editor/AppPickerSheet.h"
#include "platform/fake/FakeWorkspace.h"
#include "platform/linux/DesktopEntries.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/QtPrinters.h"
#include "ui/editor/SectionScreenshot.h"
#include "ui/editor/model/AppPickerListModel.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Desktop entries and an icon theme in a data folder of the test's own.
class AppPickerSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousDirs = qgetenv("XDG_DATA_DIRS");
        m_previousHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_data.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.filePath(u"home"_qs)));
        writeEntry(u"org.example.Writer"_qs, "Name=Writer\nIcon=verbatix-test-writer\n");
        writeEntry(u"org.example.Alpha"_qs, "Name=alpha tool\n");
        writeEntry(u"debian-xterm"_qs, "Name=XTerm (installed)\nIcon=mini.xterm\n");
        writeEntry(u"org.example.Hidden"_qs, "Name=Hidden\nNoDisplay=true\n");
        writeIconTheme();
        m_previousThemePaths = QIcon::themeSearchPaths();
        m_previousTheme = QIcon::themeName();
        QIcon::setThemeSearchPaths({m_data.filePath(u"icons"_qs)});
        QIcon::setThemeName(u"verbatixtest"_qs);

        QImage windowIcon(48, 48, QImage::Format_ARGB32);
        windowIcon.fill(Qt::darkGreen);
        const ApplicationListing xterm {u"debian-xterm"_qs, u"XTerm"_qs, QString(), windowIcon};
        workspace.running = {xterm, xterm};
        workspace.installed = DesktopEntries(QStringList()).applications();
    }

    void TearDown() override
    {
        QIcon::setThemeSearchPaths(m_previousThemePaths);
        QIcon::setThemeName(m_previousTheme);
        qputenv("XDG_DATA_DIRS", m_previousDirs);
        qputenv("XDG_DATA_HOME", m_previousHome);
    }

    void writeEntry(const QString &id, const QByteArray &keys)
    {
        QDir().mkpath(m_data.filePath(u"applications"_qs));
        QFile file(m_data.filePath(u"applications/"_qs + id + u".desktop"_qs));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\n" + keys);
    }

    void writeIconTheme()
    {
        const QString theme = m_data.filePath(u"icons/verbatixtest"_qs);
        QDir().mkpath(theme + u"/32x32/apps"_qs);
        QFile index(theme + u"/index.theme"_qs);
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=Verbatix Test\nDirectories=32x32/apps\n\n[32x32/apps]\nSize=32\n"
                    "Type=Fixed\n");
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(Qt::blue);
        ASSERT_TRUE(icon.save(theme + u"/32x32/apps/verbatix-test-writer.png"_qs));
    }

    QStringList rowNames(const AppPickerSheet &sheet) const
    {
        QStringList names;
        for (const PickerApplication &application : sheet.rows().applications())
            names << application.listing.name;
        return names;
    }

    FakeWorkspace workspace;

private:
    QTemporaryDir m_data;
    QByteArray m_previousDirs;
    QByteArray m_previousHome;
    QStringList m_previousThemePaths;
    QString m_previousTheme;
};

TEST_F(AppPickerSheetTest, ListsRunningThenInstalledApplicationsOncePerIdAndSearches)
{
    AppPickerSheet sheet({}, {workspace, 1ms});
    ASSERT_TRUE(waitUntil([&] { return !sheet.isScanning(); }));
    EXPECT_EQ(rowNames(sheet), QStringList({u"alpha tool"_qs, u"Writer"_qs, u"XTerm"_qs}))
        << "two xterm windows and its installed entry are one row, the running one";

    sheet.findChild<QLineEdit *>(u"app-picker-search-field"_qs)->setText(u"WRI"_qs);
    EXPECT_EQ(rowNames(sheet).size(), 3) << "the search waits for the typing to pause";
    ASSERT_TRUE(waitUntil([&] { return rowNames(sheet) == QStringList({u"Writer"_qs}); }));
    sheet.findChild<QLineEdit *>(u"app-picker-search-field"_qs)->setText(u"example.alpha"_qs);
    ASSERT_TRUE(waitUntil([&] { return rowNames(sheet) == QStringList({u"alpha tool"_qs}); }));
}

TEST_F(AppPickerSheetTest, AClickAddsOrRemovesAnApplicationWithItsIconAndMarksFollowTheList)
{
    const AppIdentifier uninstalled {u"gone"_qs, u"Gone"_qs, {}};
    AppPickerSheet sheet({uninstalled}, {workspace, 1ms});
    QList<AppIdentifier> written;
    QObject::connect(
        &sheet, &AppPickerSheet::selectedAppsEdited, [&](const QList<AppIdentifier> &selected) { written = selected; });
    sheet.show();
    ASSERT_TRUE(waitUntil([&] { return !sheet.isScanning(); }));
    auto *list = sheet.findChild<QListView *>(u"app-picker-list"_qs);
    const auto clickRow = [&](int row) {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    };

    clickRow(1);
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[0], uninstalled) << "entries the scan does not find stay";
    EXPECT_EQ(written[1].bundleId, u"org.example.Writer"_qs);
    ASSERT_TRUE(written[1].iconData);
    const QImage icon = QImage::fromData(*written[1].iconData, "PNG");
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(icon.pixelColor(16, 16), QColor(Qt::blue)) << "the theme's icon";
    EXPECT_TRUE(list->model()->index(1, 0).data(AppPickerListModel::SelectedRole).toBool());
    EXPECT_EQ(list->model()->index(1, 0).data(Qt::AccessibleDescriptionRole).toString(), u"Selected"_qs);

    clickRow(2);
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(QImage::fromData(*written[2].iconData, "PNG").pixelColor(16, 16), QColor(Qt::darkGreen))
        << "xterm names no icon the theme has: its window's icon stands in";
    EXPECT_TRUE(saveScreenshot(sheet, u"app-picker"_qs));

    // Out and in again with one other change between: the count stays, the
    // marks still follow the list.
    clickRow(1);
    sheet.setSelectedApps(written + QList<AppIdentifier> {{u"other"_qs, u"Other"_qs, {}}});
    EXPECT_FALSE(list->model()->index(1, 0).data(AppPickerListModel::SelectedRole).toBool());
    EXPECT_TRUE(list->model()->index(2, 0).data(AppPickerListModel::SelectedRole).toBool());

    QTest::mouseClick(sheet.findChild<QPushButton *>(u"app-picker-done-button"_qs), Qt::LeftButton);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

} // namespace
