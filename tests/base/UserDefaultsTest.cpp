#include "base/UserDefaults.h"

#include "testsupport/IsolatedDataTest.h"

#include <QFile>

#include <chrono>
#include <thread>

namespace {

class UserDefaultsTest : public IsolatedDataTest
{
protected:
    // Waits without running the event loop, as a main thread busy elsewhere.
    bool fileEventuallyHolds(const QByteArray &text) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            QFile file(defaultsFile());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

// Each write rewrites the whole file and waits for the disk: it happens on a
// thread of its own, without the event loop and without a sync().
TEST_F(UserDefaultsTest, AChangeReachesTheFileWithoutTheEventLoop)
{
    UserDefaults defaults(defaultsFile());
    defaults.setValue(QStringLiteral("iCloudSyncServerChangeToken"), QByteArray("first token"));
    EXPECT_EQ(defaults.value(QStringLiteral("iCloudSyncServerChangeToken")), QByteArray("first token"));
    EXPECT_TRUE(fileEventuallyHolds("first token"));
    defaults.setValue(QStringLiteral("iCloudSyncServerChangeToken"), QByteArray("second token"));
    EXPECT_TRUE(fileEventuallyHolds("second token"));
    EXPECT_EQ(
        UserDefaults(defaultsFile()).value(QStringLiteral("iCloudSyncServerChangeToken")), QByteArray("second token"));
}

TEST_F(UserDefaultsTest, ChangesAFailedWriteLeftAreWrittenByTheNextSync)
{
    const QString blocked = dataPath(QStringLiteral("blocked"));
    const QString path = blocked + QStringLiteral("/defaults.conf");
    writeFile(blocked, "a file where the folder should be");
    UserDefaults defaults(path);
    defaults.setValue(QStringLiteral("hasLaunchedBefore"), true);
    EXPECT_FALSE(defaults.sync());
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("hasLaunchedBefore"))) << "kept meanwhile";

    ASSERT_TRUE(QFile::remove(blocked));
    EXPECT_TRUE(defaults.sync());
    EXPECT_TRUE(UserDefaults(path).boolValue(QStringLiteral("hasLaunchedBefore")));
}

} // namespace
