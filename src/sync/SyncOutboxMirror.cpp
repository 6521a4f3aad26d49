#include "sync/SyncOutboxMirror.h"

#include "sync/SyncLogging.h"

#include "base/AtomicFile.h"
#include "base/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <mutex>

namespace {

// The copy's file, then its new name in the folder, on the disk.
std::optional<QString> replaceOnDisk(const QString &path, const QByteArray &bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("the folder %1 could not be created").arg(folder);
    if (const std::optional<FileError> error = AtomicFile::write(path, bytes))
        return error->detail;
    const int directory = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return qt_error_string(errno);
    const bool synced = ::fsync(directory) == 0;
    const int error = errno;
    ::close(directory);
    return synced ? std::nullopt : std::optional(qt_error_string(error));
}

} // namespace

struct SyncOutboxMirror::Writer
{
    QString path;
    std::mutex lock;
    // The newest copy not yet begun.
    std::optional<Copy> waiting;

    void writeWaiting()
    {
        std::unique_lock guard(lock);
        // An earlier run wrote a newer copy in its place.
        if (!waiting)
            return;
        const Copy copy = *std::exchange(waiting, std::nullopt);
        guard.unlock();
        const std::optional<QString> failure = replaceOnDisk(path, encode(copy));
        if (failure && copy.preferred)
            qCCritical(lcSync).noquote()
                << QStringLiteral("[Sync] Failed to write the outbox recovery copy to %1: %2").arg(path, *failure);
    }
};

SyncOutboxMirror::SyncOutboxMirror(QString path)
    : m_path(std::move(path))
    , m_writer(std::make_shared<Writer>())
{
    m_writer->path = m_path;
}

std::optional<SyncOutboxMirror::Copy> SyncOutboxMirror::load() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decode(file.readAll());
}

void SyncOutboxMirror::write(Copy copy)
{
    {
        const std::lock_guard guard(m_writer->lock);
        m_writer->waiting = std::move(copy);
    }
    m_work.add([writer = m_writer] { writer->writeWaiting(); });
}

std::function<void()> SyncOutboxMirror::barrier() const
{
    return m_work.barrier();
}

QByteArray SyncOutboxMirror::encode(const Copy &copy)
{
    Json object = Json::object();
    object["outbox"] = copy.state.toJsonValue();
    object["preferred"] = copy.preferred;
    return JsonText::compact(object);
}

std::optional<SyncOutboxMirror::Copy> SyncOutboxMirror::decode(const QByteArray &bytes)
{
    try {
        const Json object = JsonText::parse(bytes);
        if (!object.is_object())
            return std::nullopt;
        const auto preferred = object.find("preferred");
        const auto outbox = object.find("outbox");
        if (preferred == object.end() || !preferred->is_boolean() || outbox == object.end())
            return std::nullopt;
        auto state = SyncOutboxState::fromJsonValue(*outbox);
        if (auto *decoded = std::get_if<SyncOutboxState>(&state))
            return Copy {std::move(*decoded), preferred->get<bool>()};
        return std::nullopt;
    } catch (const JsonDecodeError &) {
        return std::nullopt;
    }
}
