#include "base/UserDefaults.h"

#include <QDir>
#include <QStandardPaths>

#include <mutex>

namespace {

std::mutex sharedMutex;
std::unique_ptr<UserDefaults> sharedInstance;

} // namespace

UserDefaults::UserDefaults(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{ }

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
    return m_settings->contains(key);
}

QVariant UserDefaults::value(const QString &key, const QVariant &fallback) const
{
    return m_settings->value(key, fallback);
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
}

void UserDefaults::remove(const QString &key)
{
    m_settings->remove(key);
}

bool UserDefaults::sync()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString UserDefaults::filePath() const
{
    return m_settings->fileName();
}
