#pragma once

#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// An xterm on the test desktop that writes every line typed into it to a
// file, so that a test reads exactly what the terminal received.
class RecordingTerminal
{
public:
    explicit RecordingTerminal(const DesktopSession &session)
    {
        m_xterm.setProcessEnvironment(session.environment());
        m_xterm.start(QStringLiteral("xterm"),
            {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("cat > \"$0\""), path()});
    }
    ~RecordingTerminal()
    {
        m_xterm.kill();
        m_xterm.waitForFinished();
    }
    RecordingTerminal(const RecordingTerminal &) = delete;
    RecordingTerminal &operator=(const RecordingTerminal &) = delete;

    qint64 processId() const { return m_xterm.processId(); }

    // The lines ended so far.
    QByteArray typed() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool waitForTyped(const QByteArray &lines) const
    {
        return waitUntil([&] { return typed() == lines; });
    }

private:
    QString path() const { return m_folder.filePath(QStringLiteral("typed")); }

    QTemporaryDir m_folder;
    QProcess m_xterm;
};
