#pragma once

#include <QHash>
#include <QSet>
#include <QString>

// The XDG desktop entries installed for the user and the system, looked up by
// the window class an application's windows carry.
class DesktopEntries
{
public:
    // Reads the entries of $XDG_DATA_HOME and $XDG_DATA_DIRS.
    DesktopEntries();

    // The desktop-entry id ("org.gnome.TextEditor") of the application whose
    // windows have this class: the entry that names the class as its
    // StartupWMClass, else the entry whose id is the class ignoring case.
    // Empty when none matches.
    QString idForWindowClass(const QString &windowClass) const;
    // Whether the entry lists the category "TerminalEmulator".
    bool isTerminalEmulator(const QString &id) const { return m_terminalEmulatorIds.contains(id); }

private:
    QHash<QString, QString> m_idByStartupClass;
    QHash<QString, QString> m_idByLowerCaseId;
    QSet<QString> m_terminalEmulatorIds;
};
