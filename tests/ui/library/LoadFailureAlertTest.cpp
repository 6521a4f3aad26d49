#include "ui/library/LoadFailureAlert.h"

#include "testsupport/EventLoopWait.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct AlertCase
{
    const char *name;
    UnreadableFile file;
    QString text;
};

class LoadFailureAlertText : public ::testing::TestWithParam<AlertCase>
{ };

TEST_P(LoadFailureAlertText, SaysWhatHappenedInLoadWords)
{
    EXPECT_EQ(LoadFailureAlert::text(GetParam().file), GetParam().text);
}

const QString setAside = QStringLiteral("/home/ann/.local/share/Verbatix/%1-unreadable-1.json");

INSTANTIATE_TEST_SUITE_P(Files, LoadFailureAlertText,
    ::testing::Values(
        AlertCase {"Snippets", {LibraryFile::Snippets, setAside.arg(QStringLiteral("snippets")), {}},
            "Verbatix couldn't read your snippet library. It was set aside as snippets-unreadable-1.json and a new "
            "library was started. Your old file is kept; see Help to restore it."},
        AlertCase {"Groups", {LibraryFile::Groups, setAside.arg(QStringLiteral("groups")), {}},
            "Verbatix couldn't read your snippet groups. It was set aside as groups-unreadable-1.json and your "
            "snippets are shown ungrouped. Your old file is kept; see Help to restore it."},
        AlertCase {"Settings", {LibraryFile::Settings, setAside.arg(QStringLiteral("settings")), {}},
            "Verbatix couldn't read your settings. It was set aside as settings-unreadable-1.json and the default "
            "settings are in use. Your old file is kept; see Help to restore it."},
        AlertCase {"Versions", {LibraryFile::Versions, setAside.arg(QStringLiteral("versions")), {}},
            "Verbatix couldn't read your snippets' version history. It was set aside as versions-unreadable-1.json "
            "and a new version history was started. Your old file is kept; see Help to restore it."},
        AlertCase {"SnippetsReadInPart",
            {LibraryFile::Snippets, setAside.arg(QStringLiteral("snippets")), {}, SalvagedRecords {21, 1, false}},
            "Verbatix couldn't read all of your snippet library. It set the file aside as snippets-unreadable-1.json "
            "and kept the 21 entries it could read. 1 entry is only in the set-aside copy. See Help to restore it."},
        AlertCase {"GroupsBrokenOff",
            {LibraryFile::Groups, setAside.arg(QStringLiteral("groups")), {}, SalvagedRecords {1, 2, true}},
            "Verbatix couldn't read all of your snippet groups. It set the file aside as groups-unreadable-1.json and "
            "kept the 1 entry it could read. The file breaks off early: 2 entries and whatever follows the break are "
            "only in the set-aside copy. See Help to restore it."},
        AlertCase {"SettingsReadInPart",
            {LibraryFile::Settings, setAside.arg(QStringLiteral("settings")), {}, SalvagedRecords {17, 1, false}},
            "Verbatix couldn't read all of your settings. It set the file aside as settings-unreadable-1.json and "
            "kept the 17 settings it could read. 1 setting is only in the set-aside copy. That setting is back to its "
            "default. See Help to restore it."},
        AlertCase {"LeftInPlace", {LibraryFile::Snippets, std::nullopt, {}},
            "Verbatix couldn't read your snippet library. The file snippets.json was left in place and will not be "
            "overwritten, so changes to it are not saved until Verbatix can read it or it is moved away."},
        AlertCase {"OneEntry", {LibraryFile::Snippets, std::nullopt, {QStringLiteral(";long")}},
            "Verbatix couldn't read 1 entry of your snippet library: “;long”. It is kept in snippets.json exactly as "
            "it is and is not shown; the rest was read as usual."},
        AlertCase {"ManyEntries",
            {LibraryFile::Versions, std::nullopt,
                {QStringLiteral("a"), QString(50, u'b'), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"),
                    QStringLiteral("f"), QStringLiteral("g")}},
            "Verbatix couldn't read 7 entries of your snippets' version history: “a”, “" + QString(40, u'b')
                + "…”, “c”, “d”, “e” and 2 more. They are kept in versions.json exactly as they are and are not shown; "
                  "the rest was read as usual."}),
    [](const auto &info) { return std::string(info.param.name); });

// The alert offers the data folder beside OK. (The folder button is not
// pressed: it would open a file manager on the desktop.)
TEST(LoadFailureAlert, OffersTheDataFolderBesideOk)
{
    QWidget window;
    window.show();
    LoadFailureAlert::show({LibraryFile::Snippets, setAside.arg(QStringLiteral("snippets")), {}}, &window);
    auto *alert = window.findChild<QMessageBox *>(QStringLiteral("load-failure-alert"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Library File Set Aside"));
    auto *openFolder = alert->findChild<QPushButton *>(QStringLiteral("open-data-folder"));
    ASSERT_TRUE(openFolder);
    EXPECT_EQ(openFolder->text(), QStringLiteral("Open Data Folder"));
    // Escape closes it, as must a quit of the program.
    const QPointer<QMessageBox> closing(alert);
    EXPECT_TRUE(alert->close());
    EXPECT_TRUE(waitUntil([&] { return !closing || !closing->isVisible(); }));
}

} // namespace
