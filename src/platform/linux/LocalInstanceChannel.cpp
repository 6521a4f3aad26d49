#include "platform/linux/LocalInstanceChannel.h"

#include "base/Logging.h"
#include "base/SideThread.h"
#include "platform/linux/InstanceListener.h"
#include "platform/linux/InstanceMessage.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>

namespace {
VERBATIX_LOGGING_CATEGORY(lcInstance, "InstanceChannel")

using namespace std::chrono_literals;

// How long a later start keeps trying to hand its arguments over, from its
// first attempt: while the instance holding the lock is still starting up
// and not yet listening, while many starts at once fill its queue of
// connections, and while its event loop is busy with earlier ones. Only an
// instance that stays unreachable or silent this long counts as unhealthy.
constexpr auto handOverPatience = 60s;
constexpr auto retryInterval = 50ms;

QString lockPath(const QString &folder)
{
    return folder + QStringLiteral("/verbatix.lock");
}
QString socketPath(const QString &folder)
{
    return folder + QStringLiteral("/verbatix.socket");
}

enum class Delivery {
    // Nothing took the connection, or the instance closed it without a word
    // before it had the whole message: worth another try, which cannot
    // deliver the arguments twice.
    NotReached,
    Taken,
    // The instance refused the message; sending it again would not go better.
    Refused,
    // The connection stayed open without an answer until the deadline.
    Unanswered,
};

Delivery handOver(const QString &path, const QStringList &arguments, const QDeadlineTimer &deadline)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(int(retryInterval.count())))
        return Delivery::NotReached;
    socket.write(InstanceMessage::encode(arguments));
    // Waits while the connection is open: an instance that has the message
    // but no turn of its event loop yet will answer, and a second copy could
    // be served twice.
    while (socket.bytesAvailable() == 0) {
        if (socket.state() != QLocalSocket::ConnectedState)
            return Delivery::NotReached;
        if (deadline.hasExpired())
            return Delivery::Unanswered;
        socket.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
    }
    char answer = 0;
    if (!socket.getChar(&answer))
        return Delivery::NotReached;
    return answer == InstanceMessage::receipt ? Delivery::Taken : Delivery::Refused;
}

} // namespace

LocalInstanceChannel::Claim LocalInstanceChannel::claim(
    const QString &runtimeFolder, const QStringList &arguments, Limits limits)
{
    auto lock = std::make_unique<QLockFile>(lockPath(runtimeFolder));
    // The lock lives as long as the instance; only a holder that is gone
    // makes it stale.
    lock->setStaleLockTime(0ms);
    const QDeadlineTimer deadline(handOverPatience);
    while (true) {
        if (lock->tryLock()) {
            std::unique_ptr<LocalInstanceChannel> channel(
                new LocalInstanceChannel(std::move(lock), socketPath(runtimeFolder), limits));
            return {Role::Running, std::move(channel)};
        }
        if (lock->error() != QLockFile::LockFailedError) {
            qCWarning(lcInstance) << "cannot create the instance lock in" << runtimeFolder;
            return {Role::Unreachable, nullptr};
        }
        switch (handOver(socketPath(runtimeFolder), arguments, deadline)) {
        case Delivery::Taken:
            return {Role::HandedOver, nullptr};
        case Delivery::Refused:
            qCWarning(lcInstance) << "the running instance refused this start's arguments";
            return {Role::NotTaken, nullptr};
        case Delivery::Unanswered:
            qCWarning(lcInstance) << "the running instance did not answer this start within" << handOverPatience.count()
                                  << "s";
            return {Role::NotTaken, nullptr};
        case Delivery::NotReached:
            break;
        }
        if (deadline.hasExpired()) {
            qCWarning(lcInstance) << "an instance holds the lock but does not take later starts on its socket";
            return {Role::Unreachable, nullptr};
        }
        QThread::msleep(ulong(retryInterval.count()));
    }
}

LocalInstanceChannel::LocalInstanceChannel(std::unique_ptr<QLockFile> lock, QString socketPath, Limits limits)
    : m_lock(std::move(lock))
    , m_socketPath(std::move(socketPath))
    , m_limits(limits)
{ }

LocalInstanceChannel::~LocalInstanceChannel()
{
    if (!m_listener)
        return;
    // On its thread, with the connections it holds.
    QMetaObject::invokeMethod(
        m_listener, [listener = m_listener] { delete listener; }, Qt::BlockingQueuedConnection);
    SideThread::release();
}

void LocalInstanceChannel::listen()
{
    Q_ASSERT(!m_listener);
    // Made there, so that its server and connections live there; listening
    // before the call returns.
    QMetaObject::invokeMethod(
        SideThread::acquire(),
        [this] {
            auto *listener = new InstanceListener(*this, m_limits);
            listener->listen(m_socketPath);
            m_listener = listener;
        },
        Qt::BlockingQueuedConnection);
}
