#include "base/UserDefaults.h"

#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>

#include <mutex>
#include <optional>

namespace {

std::mutex sharedMutex;
std::unique_ptr<UserDefaults> sharedInstance;

using Changes = QHash<QString, std::optional<QVariant>>;

// QSettings applies the changes to what the file holds now, so that keys
// changed by hand meanwhile stay as they are.
bool writeChanges(const QString &path, const Changes &changes)
{
    QSettings settings(path, QSettings::IniFormat);
    for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
        if (change.value())
            settings.setValue(change.key(), *change.value());
        else
            settings.remove(change.key());
    }
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace

struct UserDefaults::Store
{
    QString path;
    std::mutex lock;
    QVariantMap values;
    Changes unwritten;
    bool lastWriteFailed = false;

    void writeUnwritten()
    {
        std::unique_lock guard(lock);
        // An earlier run took this request's changes along with its own.
        if (unwritten.isEmpty())
            return;
        Changes changes = std::exchange(unwritten, {});
        guard.unlock();
        const bool written = writeChanges(path, changes);
        guard.lock();
        if (!written) {
            // Back for the next write, unless changed again meanwhile.
            for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
                if (!unwritten.contains(change.key()))
                    unwritten.insert(change.key(), change.value());
            }
        }
        lastWriteFailed = !written;
    }
};

UserDefaults::UserDefaults(const QString &filePath)
    : m_store(std::make_shared<Store>())
{
    m_store->path = QFileInfo(filePath).absoluteFilePath();
    const QSettings settings(m_store->path, QSettings::IniFormat);
    for (const QString &key : settings.allKeys())
        m_store->values.insert(key, settings.value(key));
}

QString UserDefaults::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Verbatix/Verbatix.conf");
}

UserDefaults &UserDefaults::shared()
{
    std::lock_guard lock(sharedMutex);
    if (!sharedInstance)
        sharedInstance = std::make_unique<UserDefaults>(defaultFilePath());
    return *sharedInstance;
}

void UserDefaults::setSharedFilePath(const QString &filePath)
{
    std::lock_guard lock(sharedMutex);
    sharedInstance = std::make_unique<UserDefaults>(filePath);
}

bool UserDefaults::contains(const QString &key) const
{
    const std::lock_guard guard(m_store->lock);
    return m_store->values.contains(key);
}

QVariant UserDefaults::value(const QString &key, const QVariant &fallback) const
{
    const std::lock_guard guard(m_store->lock);
    return m_store->values.value(key, fallback);
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    change(key, value);
}

void UserDefaults::remove(const QString &key)
{
    change(key, std::nullopt);
}

void UserDefaults::change(const QString &key, std::optional<QVariant> value)
{
    {
        const std::lock_guard guard(m_store->lock);
        if (value)
            m_store->values.insert(key, *value);
        else
            m_store->values.remove(key);
        m_store->unwritten.insert(key, std::move(value));
    }
    startWrite();
}

void UserDefaults::startWrite()
{
    m_writes.add([store = m_store] { store->writeUnwritten(); });
}

bool UserDefaults::sync()
{
    // Changes that a failed write left behind are tried again.
    startWrite();
    m_writes.barrier()();
    const std::lock_guard guard(m_store->lock);
    return !m_store->lastWriteFailed;
}

QString UserDefaults::filePath() const
{
    return m_store->path;
}
