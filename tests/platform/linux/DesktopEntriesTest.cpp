#include "platform/linux/DesktopEntries.h"
#include "testsupport/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Two data folders in XDG precedence: the user's, then the system's.
class DesktopEntriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousHome = qgetenv("XDG_DATA_HOME");
        m_previousDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_root.filePath(u"home"_qs)));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_root.filePath(u"system"_qs)));
    }

    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", m_previousHome);
        qputenv("XDG_DATA_DIRS", m_previousDirs);
    }

    void write(const QString &folder, const QString &relative, const QByteArray &contents)
    {
        const QString path = m_root.filePath(folder + u"/applications/"_qs + relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    static QStringList listed(const DesktopEntries &entries)
    {
        QStringList result;
        for (const ApplicationListing &listing : entries.applications())
            result << listing.bundleId + u'=' + listing.name + u'/' + listing.iconName;
        // Files come in the folder's own order.
        result.sort();
        return result;
    }

private:
    QTemporaryDir m_root;
    QByteArray m_previousHome;
    QByteArray m_previousDirs;
};

TEST_F(DesktopEntriesTest, ListsApplicationsByTheirNameInTheUsersLanguage)
{
    write(u"system"_qs, u"org.example.Editor.desktop"_qs,
        "[Desktop Entry]\nType=Application\nName=Editor\nName[de]=Bearbeiter\nName[de_AT]=Editor\\sAT\n"
        "Icon=accessories-text-editor\nStartupWMClass=Edit\n[Desktop Action New]\nName[de]=Neu\n");
    write(u"system"_qs, u"kde/konsole.desktop"_qs, "[Desktop Entry]\nType=Application\nName=Konsole\n");
    EXPECT_EQ(listed(DesktopEntries({u"de_DE"_qs, u"de"_qs})),
        QStringList({u"kde-konsole=Konsole/"_qs, u"org.example.Editor=Bearbeiter/accessories-text-editor"_qs}));
    EXPECT_EQ(listed(DesktopEntries({u"de_AT"_qs, u"de"_qs})).last(),
        u"org.example.Editor=Editor AT/accessories-text-editor"_qs);
    EXPECT_EQ(DesktopEntries(QStringList()).idForWindowClass(u"Edit"_qs), u"org.example.Editor"_qs);
}

TEST_F(DesktopEntriesTest, LeavesOutWhatAUserIsNotShownAndWhatIsNoEntry)
{
    write(u"system"_qs, u"hidden.desktop"_qs, "[Desktop Entry]\nType=Application\nName=Hidden\nHidden=true\n");
    write(u"system"_qs, u"helper.desktop"_qs, "[Desktop Entry]\nType=Application\nName=Helper\nNoDisplay=true\n");
    write(u"system"_qs, u"link.desktop"_qs, "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.org\n");
    write(u"system"_qs, u"nameless.desktop"_qs, "[Desktop Entry]\nType=Application\n");
    write(u"system"_qs, u"garbage.desktop"_qs, QByteArray("\xff\xfe\0\x01Name=Broken", 15));
    write(u"system"_qs, u"shown.desktop"_qs, "[Desktop Entry]\r\nType=Application\r\nName=Shown\r\n");
    EXPECT_EQ(listed(DesktopEntries(QStringList())), QStringList({u"shown=Shown/"_qs}));
}

TEST_F(DesktopEntriesTest, TheUsersEntryOverridesTheSystemsEvenToHideIt)
{
    write(u"system"_qs, u"gone.desktop"_qs, "[Desktop Entry]\nType=Application\nName=Gone\n");
    write(u"home"_qs, u"gone.desktop"_qs, "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n");
    write(u"system"_qs, u"renamed.desktop"_qs, "[Desktop Entry]\nType=Application\nName=System Name\n");
    write(u"home"_qs, u"renamed.desktop"_qs, "[Desktop Entry]\nType=Application\nName=My Name\n");
    EXPECT_EQ(listed(DesktopEntries(QStringList())), QStringList({u"renamed=My Name/"_qs}));
}

// Terminal emulators take another paste chord; their entries say what they are.
TEST_F(DesktopEntriesTest, TellsTerminalEmulatorsByTheirCategory)
{
    write(u"system"_qs, u"org.example.Terminal.desktop"_qs,
        "[Desktop Entry]\nType=Application\nName=Terminal\nCategories=System;TerminalEmulator;\n");
    write(u"system"_qs, u"org.example.Editor.desktop"_qs,
        "[Desktop Entry]\nType=Application\nName=Editor\nCategories=Utility;TextEditor;\n");
    const DesktopEntries entries {QStringList()};
    EXPECT_TRUE(entries.isTerminalEmulator(u"org.example.Terminal"_qs));
    EXPECT_FALSE(entries.isTerminalEmulator(u"org.example.Editor"_qs));
    EXPECT_FALSE(entries.isTerminalEmulator(u"org.example.Missing"_qs));
}

TEST(DesktopEntryLanguages, FollowTheMessageLocaleWithItsModifier)
{
    const QByteArray previous = qgetenv("LC_ALL");
    qputenv("LC_ALL", "sr_RS.UTF-8@latin");
    EXPECT_EQ(
        DesktopEntryFile::userLanguages(), QStringList({u"sr_RS@latin"_qs, u"sr_RS"_qs, u"sr@latin"_qs, u"sr"_qs}));
    qputenv("LC_ALL", "C");
    EXPECT_TRUE(DesktopEntryFile::userLanguages().isEmpty());
    qputenv("LC_ALL", previous);
}

} // namespace
