#include "base/DataFolder.h"
#include "base/NotificationBus.h"
#include "base/UserDefaults.h"

#include "testsupport/IsolatedDataTest.h"

#include <QCoreApplication>
#include <QThread>

namespace {

class BaseServicesTest : public IsolatedDataTest
{};

TEST_F(BaseServicesTest, DataFolderFollowsTheOverride)
{
    EXPECT_EQ(DataFolder::path(), dataFolder());
    qunsetenv("VERBATIX_DATA_DIR");
    qputenv("XDG_DATA_HOME", "/tmp/xdg-data");
    EXPECT_EQ(DataFolder::path(), QStringLiteral("/tmp/xdg-data/Verbatix"));
}

TEST_F(BaseServicesTest, UserDefaultsPersistInTheirOwnFile)
{
    UserDefaults::shared().setValue(QStringLiteral("hasLaunchedBefore"), true);
    UserDefaults::shared().sync();
    EXPECT_EQ(UserDefaults::shared().filePath(), defaultsFile());

    const UserDefaults reopened(defaultsFile());
    EXPECT_TRUE(reopened.boolValue(QStringLiteral("hasLaunchedBefore")));
    EXPECT_FALSE(reopened.boolValue(QStringLiteral("dateTimeGroupCreated")));
    UserDefaults::shared().remove(QStringLiteral("hasLaunchedBefore"));
    EXPECT_FALSE(UserDefaults::shared().contains(QStringLiteral("hasLaunchedBefore")));
}

TEST(NotificationBus, DeliversByNameOnTheReceiversThread)
{
    QObject receiver;
    QStringList received;
    Qt::HANDLE deliveredOn = nullptr;
    NotificationBus::shared().subscribe(Notifications::snippetsDidChange, &receiver, [&](const QVariant &payload) {
        received << payload.toString();
        deliveredOn = QThread::currentThreadId();
    });

    NotificationBus::shared().post(Notifications::focusSearch, QStringLiteral("other"));
    NotificationBus::shared().post(Notifications::snippetsDidChange, QStringLiteral("main"));
    EXPECT_EQ(received, QStringList{QStringLiteral("main")});

    QThread *poster = QThread::create(
        [] { NotificationBus::shared().post(Notifications::snippetsDidChange, QStringLiteral("background")); });
    poster->start();
    poster->wait();
    delete poster;
    QCoreApplication::processEvents();
    EXPECT_EQ(received, (QStringList{QStringLiteral("main"), QStringLiteral("background")}));
    EXPECT_EQ(deliveredOn, QThread::currentThreadId());
}

} // namespace
