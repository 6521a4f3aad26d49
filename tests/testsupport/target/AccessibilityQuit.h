#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QEvent>

// Quits the program once the accessibility registry has answered for every
// key event the program took. Qt's accessibility bridge keeps a copy of each
// key event until the registry answers for it, and frees none of those still
// kept at exit. The registry answers in turn, so the answer to a ping sent on
// the bridge's own connection (Qt names it "a11y") comes after theirs; a key
// that comes while the ping is out asks for another.
class AccessibilityQuit final : public QObject
{
public:
    static void quitOnceAnswered()
    {
        const QDBusConnection bridge(QStringLiteral("a11y"));
        if (!bridge.isConnected())
            return QCoreApplication::quit();
        auto *quit = new AccessibilityQuit(bridge);
        QCoreApplication::instance()->installEventFilter(quit);
        quit->ping();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->spontaneous() && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
            m_keyCame = true;
        return false;
    }

private:
    explicit AccessibilityQuit(const QDBusConnection &bridge)
        : QObject(QCoreApplication::instance())
        , m_bridge(bridge)
    { }

    void ping()
    {
        m_keyCame = false;
        const QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
            QStringLiteral("/org/a11y/atspi/registry"), QStringLiteral("org.freedesktop.DBus.Peer"),
            QStringLiteral("Ping"));
        auto *answer = new QDBusPendingCallWatcher(m_bridge.asyncCall(message, answerLimitMs), this);
        connect(answer, &QDBusPendingCallWatcher::finished, this, [this, answer] {
            answer->deleteLater();
            if (m_keyCame && !m_deadline.hasExpired())
                ping();
            else
                QCoreApplication::quit();
        });
    }

    static constexpr int answerLimitMs = 5000;
    QDBusConnection m_bridge;
    QDeadlineTimer m_deadline {2 * answerLimitMs};
    bool m_keyCame = false;
};
