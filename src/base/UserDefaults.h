#pragma once

#include "base/OrderedBackgroundWork.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// The few flags kept outside settings.json ("hasLaunchedBefore",
// "dateTimeGroupCreated", sync tokens, …) in one QSettings file, by default
// ~/.config/Verbatix/Verbatix.conf. Tests give each case its own file.
//
// The values are read from the file once and then kept here; a change is
// written to the file on a thread of its own right away, since each write
// rewrites the whole file and waits for the disk. Safe to use from any thread.
class UserDefaults final
{
public:
    explicit UserDefaults(const QString &filePath);
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    static UserDefaults &shared();
    // Points shared() at another file; for tests and for main() only.
    static void setSharedFilePath(const QString &filePath);
    static QString defaultFilePath();

    bool contains(const QString &key) const;
    QVariant value(const QString &key, const QVariant &fallback = {}) const;
    bool boolValue(const QString &key) const { return value(key, false).toBool(); }
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    // Waits until every change so far is in the file; false when the file
    // could not be written (the changes are tried again with the next).
    bool sync();

    QString filePath() const;

private:
    struct Store;
    // A change of `key`: its new value, or none when it was removed.
    void change(const QString &key, std::optional<QVariant> value);
    void startWrite();

    std::shared_ptr<Store> m_store;
    // Its end waits for the changes still being written.
    OrderedBackgroundWork m_writes;
};
