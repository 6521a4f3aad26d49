#pragma once

#include "platform/Workspace.h"
#include "platform/linux/DesktopEntryFile.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// The XDG desktop entries installed for the user and the system, looked up by
// the window class an application's windows carry. Where two folders hold
// an entry of the same id, the one of the earlier folder counts, a hidden
// one included.
class DesktopEntries
{
public:
    // Reads the entries of $XDG_DATA_HOME and $XDG_DATA_DIRS, names in the
    // given languages.
    explicit DesktopEntries(const QStringList &languages = DesktopEntryFile::userLanguages());

    // The desktop-entry id ("org.gnome.TextEditor") of the application whose
    // windows have this class: the entry that names the class as its
    // StartupWMClass, else the entry whose id is the class ignoring case.
    // Empty when none matches.
    QString idForWindowClass(const QString &windowClass) const;
    // Whether the entry lists the category "TerminalEmulator".
    bool isTerminalEmulator(const QString &id) const { return m_terminalEmulatorIds.contains(id); }
    // The entry of that id; null when there is none.
    const DesktopEntryFile *entry(const QString &id) const;

    // The applications a user may be shown, in the order of the folders and
    // their files.
    QList<ApplicationListing> applications() const;

private:
    QList<QString> m_ids;
    QHash<QString, DesktopEntryFile> m_entryById;
    QHash<QString, QString> m_idByStartupClass;
    QHash<QString, QString> m_idByLowerCaseId;
    QSet<QString> m_terminalEmulatorIds;
};
