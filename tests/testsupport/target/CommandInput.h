#pragma once

#include "AccessibilityQuit.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <functional>

#include <unistd.h>

// The commands a test program takes on standard input, one a line, split
// into words; the program quits when the input ends, once the accessibility
// registry has answered it. Read unbuffered: a buffered reader could keep a
// second command where the notifier never looks.
class CommandInput final
{
public:
    explicit CommandInput(std::function<void(const QStringList &)> perform)
        : m_perform(std::move(perform))
    {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, [this] { read(); });
    }

private:
    void read()
    {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            m_notifier.setEnabled(false);
            AccessibilityQuit::quitOnceAnswered();
            return;
        }
        m_pending.append(buffer, count);
        for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
            m_perform(line.split(u' ', Qt::SkipEmptyParts));
        }
    }

    std::function<void(const QStringList &)> m_perform;
    QSocketNotifier m_notifier {STDIN_FILENO, QSocketNotifier::Read};
    QByteArray m_pending;
};
