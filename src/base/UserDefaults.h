#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

// The few flags kept outside settings.json ("hasLaunchedBefore",
// "dateTimeGroupCreated", sync tokens, …) in one QSettings file, by default
// ~/.config/Verbatix/Verbatix.conf. Tests give each case its own file.
class UserDefaults final
{
public:
    explicit UserDefaults(const QString &filePath);

    static UserDefaults &shared();
    // Points shared() at another file; for tests and for main() only.
    static void setSharedFilePath(const QString &filePath);
    static QString defaultFilePath();

    bool contains(const QString &key) const;
    QVariant value(const QString &key, const QVariant &fallback = {}) const;
    bool boolValue(const QString &key) const { return value(key, false).toBool(); }
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    // Writes pending changes to disk now; false when the file could not be
    // written.
    bool sync();

    QString filePath() const;

private:
    std::unique_ptr<QSettings> m_settings;
};
