#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

// The folders of one run of the program under test: a configuration folder
// and a user-only runtime folder of its own, so that it meets no other
// instance and reads none of the user's settings.
class ProgramFolders
{
public:
    ProgramFolders()
    {
        QDir(m_root.path()).mkpath(QStringLiteral("config"));
        QDir(m_root.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(
            m_root.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The desktop's environment for the program, with its library in `dataFolder`.
    QProcessEnvironment environment(QProcessEnvironment desktop, const QString &dataFolder) const
    {
        desktop.insert(QStringLiteral("VERBATIX_DATA_DIR"), dataFolder);
        desktop.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("config")));
        desktop.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root.filePath(QStringLiteral("runtime")));
        desktop.insert(QStringLiteral("VERBATIX_TEST_HARNESS"), QStringLiteral("1"));
        desktop.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return desktop;
    }

    // As if the program had run with these folders before: no welcome on start.
    void markLaunchedBefore() const
    {
        QSettings defaults(m_root.filePath(QStringLiteral("config/Verbatix/Verbatix.conf")), QSettings::IniFormat);
        defaults.setValue(QStringLiteral("hasLaunchedBefore"), true);
    }

private:
    QTemporaryDir m_root;
};
