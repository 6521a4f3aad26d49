#pragma once

#include "platform/AccessibilityProvider.h"
#include "platform/Workspace.h"

#include <QObject>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

// Keeps the program's view of the accessibility grant current and answers the
// expansion pipeline's questions about the focused element: which element has
// the focus, whether it is a password field, and what is selected in it.
//
// While the grant is missing the service probes it every poll interval and on
// every signal of the desktop; once granted it only listens to the desktop.
// Without the grant every element question gives no value and asks nothing.
class AccessibilityService final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isAccessibilityEnabled READ isAccessibilityEnabled NOTIFY isAccessibilityEnabledChanged)
    Q_PROPERTY(
        bool isRestartingForAccessibility READ isRestartingForAccessibility NOTIFY isRestartingForAccessibilityChanged)

public:
    static constexpr std::chrono::milliseconds defaultPollInterval {1500};

    explicit AccessibilityService(AccessibilityProvider &provider,
        std::chrono::milliseconds pollInterval = defaultPollInterval, QObject *parent = nullptr);

    // The instance the application wires at start.
    static AccessibilityService &shared();
    static void setShared(AccessibilityService *service);

    bool isAccessibilityEnabled() const { return m_isAccessibilityEnabled; }
    // Set once, when the grant is first seen to arrive while the program runs.
    bool isRestartingForAccessibility() const { return m_isRestartingForAccessibility; }
    // Called once when the grant arrives while the program runs.
    void setOnAccessibilityGranted(std::function<void()> callback) { m_onAccessibilityGranted = std::move(callback); }
    bool isPollingForTrust() const { return m_pollTimer.isActive(); }

    std::optional<AccessibleElement> focusedElement() const;

    // What typing goes into, for every road that must not act in a password
    // field or in a field it cannot see.
    struct TypingFocus
    {
        enum class Kind {
            // An ordinary text field; also any application that does not take
            // part in accessibility (terminals), and every field when the
            // session has no accessibility bus.
            Field,
            PasswordField,
            // The frontmost application is on the accessibility bus, but its
            // focused element is not known, or the known one belongs to
            // another process.
            Unreadable,
        };
        Kind kind = Kind::Field;
        // The element typed into, when it is known.
        std::optional<AccessibleElement> element;

        bool isGuarded() const { return kind != Kind::Field; }
    };
    // The focus of the frontmost application (none when no window is active
    // or it names no process). Without the grant the focus is unreadable.
    // When the known focus is of another application, that application is
    // asked once for its focused element before the focus counts as
    // unreadable.
    TypingFocus typingFocus(const std::optional<RunningApplication> &frontmost) const;
    // Whether the element is a password field; false for none.
    static bool isSecureTextField(const std::optional<AccessibleElement> &element);
    // The selected text of the focused element; none without the grant, without
    // a focused element, in a password field, or when the element does not answer.
    QCoro::Task<std::optional<QString>> selectedText();

    // Probes the grant again and applies what changed.
    void refreshTrust();
    // Asks the desktop to turn accessibility on; the grant, if it comes, is
    // noticed like any other.
    void requestAccess() { m_provider.requestTrust(); }
    // What the desktop still lacks, probed now; see trustRefreshed().
    QList<AccessibilityProvider::Requirement> missingRequirements() const { return m_provider.missingRequirements(); }

signals:
    void isAccessibilityEnabledChanged(bool isEnabled);
    void isRestartingForAccessibilityChanged(bool isRestarting);
    // The grant was probed again (on every poll and desktop signal): what is
    // missing may have changed even when the grant did not.
    void trustRefreshed();

private:
    void setAccessibilityEnabled(bool isEnabled);
    // Asks the process for its focused element, unless it was already asked
    // while the known focus was the same.
    void lookUpFocusOnce(qint64 processId) const;

    AccessibilityProvider &m_provider;
    bool m_isAccessibilityEnabled = false;
    bool m_isRestartingForAccessibility = false;
    std::function<void()> m_onAccessibilityGranted;
    QTimer m_pollTimer;
    mutable bool m_toldBusMissing = false;
    // The process last asked for its focus, and the focus known then.
    mutable std::optional<std::pair<qint64, quint64>> m_lastFocusLookUp;
};
