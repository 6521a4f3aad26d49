#include "DesktopTest.h"

#include "platform/linux/InstanceMessage.h"
#include "platform/linux/LocalInstanceChannel.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/QtPrinters.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// The desktop's own way of opening a verbatix: link: xdg-open finds the
// launcher entry that claims the scheme and starts the built program, which
// hands the link to the running instance (here, the test's channel).
class LinkHandOverTest : public DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QProcessEnvironment &environment = session.environment();
        m_runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
        registerLauncherEntry();
    }

    // What scripts/run does for a build tree: the entry, with the program's
    // absolute path, claims the scheme for this user.
    void registerLauncherEntry()
    {
        QProcess script;
        script.setProcessEnvironment(session.environment());
        script.start(QStringLiteral(VERBATIX_SOURCE_DIR "/scripts/register-desktop-entry"),
            {QStringLiteral(VERBATIX_PROGRAM)});
        ASSERT_TRUE(waitUntil([&] { return script.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
        ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    }

    // A socket file nobody listens on, as an instance killed mid-run leaves.
    void leaveStaleSocket() const
    {
        const QByteArray path = QFile::encodeName(m_runtime + QStringLiteral("/verbatix.socket"));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
        ASSERT_TRUE(QFile::exists(QString::fromLocal8Bit(path)));
    }

    // The later start waits for the channel's receipt, which this process
    // sends from its event loop: the loop runs meanwhile.
    void open(const QString &link)
    {
        QProcess opener;
        opener.setProcessEnvironment(session.environment());
        opener.start(QStringLiteral("xdg-open"), {link});
        ASSERT_TRUE(waitUntil([&] { return opener.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
        EXPECT_EQ(opener.exitCode(), 0) << opener.readAllStandardError().toStdString();
    }

    QString m_runtime;
};

TEST_F(LinkHandOverTest, LinksReachTheRunningInstanceInOrder)
{
    leaveStaleSocket();
    LocalInstanceChannel::Claim claim = LocalInstanceChannel::claim(m_runtime, {});
    ASSERT_EQ(claim.role, LocalInstanceChannel::Role::Running);
    claim.channel->listen();
    QSignalSpy received(claim.channel.get(), &InstanceChannel::argumentsReceived);

    // More than the running instance reads from one start: refused, and the
    // channel goes on serving.
    QLocalSocket oversize;
    oversize.connectToServer(m_runtime + QStringLiteral("/verbatix.socket"));
    ASSERT_TRUE(oversize.waitForConnected(5000));
    QByteArray header(InstanceMessage::headerSize, Qt::Uninitialized);
    qToBigEndian(quint32(1024 * 1024 + 1), header.data());
    oversize.write(header);
    EXPECT_TRUE(waitUntil([&] { return oversize.state() == QLocalSocket::UnconnectedState; }));

    open(QStringLiteral("verbatix://search?q=x"));
    open(QStringLiteral("verbatix://search?q=y"));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }, std::chrono::seconds(60)));
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList {"verbatix://search?q=x"});
    EXPECT_EQ(received.at(1).at(0).toStringList(), QStringList {"verbatix://search?q=y"});
}

// A burst of link starts, as a page or a script may open: a start that only
// hands its link over does so before it connects to the display, so more
// starts at once than the X server has client slots (256 by default, as
// this test's server has) are all served and all end with success.
TEST_F(LinkHandOverTest, MoreStartsAtOnceThanTheDisplayTakesClientsAreAllServed)
{
    LocalInstanceChannel::Claim claim = LocalInstanceChannel::claim(m_runtime, {});
    ASSERT_EQ(claim.role, LocalInstanceChannel::Role::Running);
    claim.channel->listen();
    QStringList received;
    QObject::connect(claim.channel.get(), &InstanceChannel::argumentsReceived,
        [&](const QStringList &arguments) { received.append(arguments.join(u' ')); });

    constexpr int starts = 500;
    // xargs starts them all at once and ends with 0 only when every start did.
    QProcess burst;
    burst.setProcessEnvironment(session.environment());
    burst.start(QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("seq %1 | xargs -P %1 -I{} \"$0\" 'verbatix://search?q={}'").arg(starts),
            QStringLiteral(VERBATIX_PROGRAM)});
    ASSERT_TRUE(waitUntil([&] { return burst.state() == QProcess::NotRunning; }, std::chrono::seconds(600)));
    const QString said = QString::fromLocal8Bit(burst.readAllStandardError());
    EXPECT_EQ(burst.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(burst.exitCode(), 0) << "a start failed: " << said.right(2000).toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("X11"))) << said.right(2000).toStdString();

    ASSERT_TRUE(waitUntil([&] { return received.size() >= starts; }, std::chrono::seconds(60)));
    QStringList expected;
    for (int start = 1; start <= starts; ++start)
        expected.append(QStringLiteral("verbatix://search?q=%1").arg(start));
    received.sort();
    expected.sort();
    EXPECT_EQ(received, expected) << "each start once";
}

} // namespace
