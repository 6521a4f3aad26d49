#include "platform/linux/AutostartLoginItem.h"

#include "testsupport/LogCapture.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/TestTimeScale.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <glib.h>
#include <gtest/gtest.h>

namespace {

const QString entryName = QStringLiteral("com.corvenhale.Verbatix.desktop");

// How a desktop reads the Exec line: as a string value, then split like a
// shell command line.
QStringList execArguments(const QString &entryPath)
{
    g_autoptr(GKeyFile) file = g_key_file_new();
    if (!g_key_file_load_from_file(file, entryPath.toUtf8().constData(), G_KEY_FILE_NONE, nullptr))
        return {};
    g_autofree gchar *exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
    g_auto(GStrv) argv = nullptr;
    if (!exec || !g_shell_parse_argv(exec, nullptr, &argv, nullptr))
        return {};
    QStringList arguments;
    for (gchar **argument = argv; *argument; ++argument)
        arguments << QString::fromUtf8(*argument);
    return arguments;
}

TEST(AutostartLoginItemTest, EnablingWritesAValidEntryThatRunsTheExecutableAndDisablingRemovesIt)
{
    QTemporaryDir config;
    const QString folder = config.filePath(QStringLiteral("autostart"));
    const QString executable = QStringLiteral(R"(/opt/my apps/it's "Verbatix" $HOME\bin)");
    AutostartLoginItem item(folder, executable);
    EXPECT_FALSE(item.isEnabled());

    EXPECT_EQ(item.setEnabled(true), std::nullopt);
    EXPECT_TRUE(item.isEnabled());
    const QString entryPath = folder + QLatin1Char('/') + entryName;
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {entryPath});
    ASSERT_TRUE(validate.waitForFinished(scaledCeilingMs(30000))) << "desktop-file-validate is not installed";
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
    EXPECT_EQ(execArguments(entryPath), QStringList {executable});

    EXPECT_EQ(item.setEnabled(false), std::nullopt);
    EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(QFile::exists(entryPath));
}

struct EntryCase
{
    const char *name;
    QByteArray entry;
    bool enabled;
};

class AutostartEntryStateTest : public ::testing::TestWithParam<EntryCase>
{ };

TEST_P(AutostartEntryStateTest, ReadsWhetherTheDesktopWillStartIt)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(entryName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().entry);
    file.close();
    EXPECT_EQ(AutostartLoginItem(folder.path(), QStringLiteral("/usr/bin/verbatix")).isEnabled(), GetParam().enabled);
}

const QByteArray plainEntry = "[Desktop Entry]\nType=Application\nName=Verbatix\nExec=verbatix\n";

INSTANTIATE_TEST_SUITE_P(Entries, AutostartEntryStateTest,
    ::testing::Values(EntryCase {"Plain", plainEntry, true}, EntryCase {"Hidden", plainEntry + "Hidden=true\n", false},
        EntryCase {"SwitchedOffForGnome", plainEntry + "X-GNOME-Autostart-enabled = false\n", false},
        EntryCase {"SwitchedOnForGnome", plainEntry + "X-GNOME-Autostart-enabled=true\n", true},
        EntryCase {"HiddenOnlyInAnotherGroup", plainEntry + "[Desktop Action x]\nHidden=true\n", true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AutostartLoginItemTest, AFolderNobodyMayWriteToLogsAndReturnsTheFailure)
{
    // Read-only for root as well, so the case holds under any user.
    AutostartLoginItem item(QStringLiteral("/proc/self"), QStringLiteral("/usr/bin/verbatix"));
    LogCapture log;
    const std::optional<QString> failure = item.setEnabled(true);
    EXPECT_FALSE(item.isEnabled());
    const QStringList messages = log.messages(QStringLiteral("LaunchAtLogin"));
    ASSERT_EQ(messages.size(), 1);
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->isEmpty());
    EXPECT_EQ(messages.front(), QStringLiteral("Failed to update launch at login: ") + *failure);
}

} // namespace
