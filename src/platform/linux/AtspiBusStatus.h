#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class QDBusMessage;

// The session's accessibility as the bus launcher tells it (org.a11y.Status).
// Asked once in full at the first use, then kept by the launcher's
// announcements and by questions whose answers are awaited, never on the
// main thread, which would otherwise wait behind whatever the session bus
// carries to us. Lives on the main thread.
class AtspiBusStatus final : public QObject
{
    Q_OBJECT

public:
    // No session bus and no launcher on it are alike: Missing.
    enum class State { Enabled, Disabled, Missing };

    explicit AtspiBusStatus(QObject *parent = nullptr);

    // The state last heard, asked again in the background; the first use
    // waits for the launcher's answer.
    State state();
    // Asks the launcher to enable accessibility for the session, as
    // assistive technologies do; the answer arrives through changed().
    void enable();

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void handleStatusChange(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    static State stateOf(const QDBusMessage &reply);
    void ask();
    void learn(State state);

    std::optional<State> m_state;
    bool m_isAsked = false;
};
