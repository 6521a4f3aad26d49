#pragma once

#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/TestTimeScale.h"

#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <iostream>

// A program of the tests' own on the test desktop (QApplication on xcb),
// taking commands on standard input and reporting on standard output, one
// line each.
class HostProgram
{
public:
    HostProgram(const QString &program, QProcessEnvironment environment)
    {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process.setProcessEnvironment(environment);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine())
                m_reports.append(QString::fromUtf8(m_process.readLine()).trimmed());
        });
        // Passed on as it comes, and kept for tests of what the program says.
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { passOnErrors(); });
        m_process.start(program);
    }
    // A program that did not end well fails the test: a crash, a sanitizer's
    // report and a hang at exit all count.
    ~HostProgram()
    {
        if (!m_isEnded) {
            const QString failure = end();
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        }
    }
    HostProgram(const HostProgram &) = delete;
    HostProgram &operator=(const HostProgram &) = delete;

    void send(const QByteArray &command) { m_process.write(command + '\n'); }

    // Ends the input, which asks the program to quit, and waits for it;
    // says what went wrong, or nothing when it exited with status 0.
    QString end()
    {
        m_isEnded = true;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(scaledCeilingMs(30000))) {
            m_process.kill();
            m_process.waitForFinished();
            return QStringLiteral("the host program did not quit");
        }
        passOnErrors();
        if (m_process.exitStatus() != QProcess::NormalExit)
            return QStringLiteral("the host program crashed");
        if (m_process.exitCode() != 0)
            return QStringLiteral("the host program exited with status %1").arg(m_process.exitCode());
        return {};
    }

    // The first report that starts with `kind`, taken from the list; empty
    // when none came in time.
    QString take(const QString &kind, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        QString found;
        waitUntil(
            [&] {
                for (const QString &report : std::as_const(m_reports)) {
                    if (report.startsWith(kind)) {
                        found = report;
                        return true;
                    }
                }
                return false;
            },
            timeout);
        m_reports.removeOne(found);
        return found;
    }

    // Forgets the reports that start with `kind`.
    void discard(const QString &kind)
    {
        m_reports.removeIf([&](const QString &report) { return report.startsWith(kind); });
    }

    QStringList reports() const { return m_reports; }
    // All the program wrote to its standard error so far.
    QString errors() const { return QString::fromUtf8(m_errors); }
    qint64 processId() const { return m_process.processId(); }

    // The answer to "text <name>" (HostChannel.h): the text of that visible
    // field now; empty for an empty field or none.
    QString fieldText(const QString &name)
    {
        send("text " + name.toUtf8());
        // An empty text leaves no word after the name.
        const QStringList reply = take(QStringLiteral("text ") + name).split(u' ');
        return reply.size() == 3 ? QUrl::fromPercentEncoding(reply[2].toLatin1()) : QString();
    }

    // The answer to "keys <name>" (HostChannel.h): whether typed keys go
    // straight to that visible field now.
    bool takesKeys(const QString &name)
    {
        send("keys " + name.toUtf8());
        return take(QStringLiteral("keys ") + name + u' ') == QStringLiteral("keys %1 1").arg(name);
    }

private:
    void passOnErrors()
    {
        const QByteArray said = m_process.readAllStandardError();
        std::cerr << said.toStdString() << std::flush;
        m_errors += said;
    }

    QProcess m_process;
    QStringList m_reports;
    QByteArray m_errors;
    bool m_isEnded = false;
};
