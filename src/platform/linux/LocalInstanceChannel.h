#pragma once

#include "platform/InstanceChannel.h"

#include <QLockFile>
#include <QString>

#include <chrono>
#include <memory>

class InstanceListener;

// What the running instance accepts from a later start.
struct InstanceMessageLimits
{
    qsizetype maxMessageBytes = 1024 * 1024;
    // A start brings a handful; the arguments after these are logged as
    // dropped, unread, so that a megabyte of tiny ones cannot keep the main
    // thread parsing them.
    qsizetype maxArguments = 1024;
    // From connecting to the last byte; a slower sender is dropped.
    std::chrono::milliseconds messageTimeout {5000};
};

// One instance per user through a lock file and a local socket in the user's
// runtime folder. The lock holder listens; a later start finds the lock held,
// sends its arguments over the socket, waits for the holder's receipt and
// ends. A start that cannot reach the holder, or whose connection closes
// before the receipt, tries again for up to a minute, so that a burst of
// starts is served in full. A lock left by a holder that died is taken over.
class LocalInstanceChannel final : public InstanceChannel
{
    Q_OBJECT

public:
    using Limits = InstanceMessageLimits;

    enum class Role {
        // This process is the one instance; `channel` delivers later starts.
        Running,
        // The running instance has this start's arguments: end with success.
        HandedOver,
        // An instance holds the lock but could not be reached in time, or the
        // runtime folder takes no lock.
        Unreachable,
        // The running instance was reached but did not take the arguments:
        // it refused them or did not confirm them in time.
        NotTaken,
    };

    struct Claim
    {
        Role role;
        std::unique_ptr<LocalInstanceChannel> channel;
    };

    // Becomes the one instance, or hands `arguments` to the running one.
    // Needs no application object and opens no connection but the socket's,
    // so a start that only hands over costs nothing else.
    static Claim claim(const QString &runtimeFolder, const QStringList &arguments, Limits limits = {});

    ~LocalInstanceChannel() override;

    // The one instance takes later starts from here on; call once the
    // application object exists. Until then later starts wait, retrying.
    void listen();

private:
    LocalInstanceChannel(std::unique_ptr<QLockFile> lock, QString socketPath, Limits limits);

    std::unique_ptr<QLockFile> m_lock;
    QString m_socketPath;
    Limits m_limits;
    // Lives on the side thread, where it is deleted.
    InstanceListener *m_listener = nullptr;
};
