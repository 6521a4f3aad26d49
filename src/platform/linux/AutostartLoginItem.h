#pragma once

#include "platform/LoginItem.h"

#include <QString>

// The login item of an XDG desktop: a desktop entry in the user's autostart
// folder that runs this executable. It counts as enabled while it exists and
// neither hides itself nor is switched off for GNOME.
class AutostartLoginItem final : public LoginItem
{
public:
    AutostartLoginItem(const QString &autostartFolder, const QString &executable);
    // $XDG_CONFIG_HOME/autostart and the running executable.
    static AutostartLoginItem forCurrentUser();

    bool isEnabled() const override;
    std::optional<QString> setEnabled(bool enabled) override;

    // `path` as one argument of an Exec line, quoted and escaped so that a
    // desktop reads back exactly `path`.
    static QString execArgument(const QString &path);

private:
    QString entryPath() const;

    QString m_folder;
    QString m_executable;
};
