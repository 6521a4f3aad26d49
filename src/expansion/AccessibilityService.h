#pragma once

#include "platform/AccessibilityProvider.h"
#include "platform/Workspace.h"

#include <QObject>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <tuple>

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
    // How long after a window came forward its focus may still be announced
    // or searched for: a toolkit that publishes a new window late (GTK 4.8)
    // tells that it became active only then, a second or more later on a
    // busy desktop.
    static constexpr std::chrono::milliseconds defaultFieldSearchGrace {3000};

    explicit AccessibilityService(AccessibilityProvider &provider,
        std::chrono::milliseconds pollInterval = defaultPollInterval,
        std::chrono::milliseconds fieldSearchGrace = defaultFieldSearchGrace, QObject *parent = nullptr);

    // The instance the application wires at start.
    static AccessibilityService &shared();
    static void setShared(AccessibilityService *service);

    bool isAccessibilityEnabled() const { return m_isAccessibilityEnabled; }
    // Set once, when the grant is first seen to arrive while the program runs
    // and a handler restarts it.
    bool isRestartingForAccessibility() const { return m_isRestartingForAccessibility; }
    // Called once when the grant arrives while the program runs; none: the
    // grant takes effect without a restart.
    void setOnAccessibilityGranted(std::function<void()> callback) { m_onAccessibilityGranted = std::move(callback); }
    bool isPollingForTrust() const { return m_pollTimer.isActive(); }
    // The accessibility layer the element reads go to.
    AccessibilityProvider &provider() const { return m_provider; }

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
        // Unreadable for now: the application's window just came forward and
        // its focus is still being searched for (see
        // AccessibilityProvider::isSearchingFocusOf()), or may still be
        // announced: the window came forward within the service's grace
        // (see noteWindowCameForward()).
        bool isBeingSearched = false;

        bool isGuarded() const { return kind != Kind::Field; }
    };
    // A focus found unreadable is looked up again after this long at the
    // earliest, for a toolkit that sends no event when it takes it back.
    static constexpr std::chrono::milliseconds unreadableRecheck {250};

    // The focus of the frontmost application (none when no window is active
    // or it names no process). Without the grant the focus is unreadable.
    // Only that application's own focus counts: focus events of others (our
    // own windows among them) never stand for it. Its last focus is looked
    // up in its active window when none is known, when the one known was
    // learnt before this window came to the front, or when it told that it
    // lost the focus: once per such change, never on every key. A focus
    // another application (not this program) announced after that, while it
    // holds it, counts as unreadable: a prompt that grabs the keyboard may
    // never become the active window. Our own windows are never looked up.
    TypingFocus typingFocus(const std::optional<RunningApplication> &frontmost) const;
    // Where typing goes on the desktop now: as above for its frontmost
    // application, and unreadable while a client holds the keyboard grab
    // (keys then go to the grabbing window, whatever window is active).
    // Asked on every key: a field or password field found is kept until
    // the grant, the grab, the window in front or anything the provider
    // knows changes, or another answer is made; an unreadable focus, which
    // time changes, is never kept.
    TypingFocus typingFocus(const Workspace &workspace) const;
    // Whether typingFocus(workspace) is an ordinary field, when the kept
    // answer tells; false when it must be asked.
    bool isKnownToTypeIntoField(const Workspace &workspace) const;
    // The workspace told that the application's window came to the front.
    void noteWindowCameForward(const RunningApplication &application);
    // Whether the element is a password field; false for none.
    static bool isSecureTextField(const std::optional<AccessibleElement> &element);
    // The selected text of the frontmost application's focused element, as
    // typingFocus() finds it; none without the grant, without a focused
    // element there, in a password field, or when the element does not answer.
    QCoro::Task<std::optional<QString>> selectedText(std::optional<RunningApplication> frontmost);
    // Whether expansion refused to type because the focus of the application
    // could not be read: said at the first refusal of a row in a window of
    // the application (a log line and unreadableFocusRefused()), not on
    // every refused key. The row ends when that window's field is seen.
    void noteUnreadableRefusal(const RunningApplication &application);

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
    // The first refusal in a window because its application's focus could
    // not be read; the name is the one the desktop shows.
    void unreadableFocusRefused(const QString &applicationName);

private:
    void setAccessibilityEnabled(bool isEnabled);
    TypingFocus frontmostTypingFocus(const std::optional<RunningApplication> &frontmost) const;
    TypingFocus frontmostFocus(qint64 processId) const;
    TypingFocus focusOfElement(const std::optional<AccessibleElement> &element) const;
    // The element the process has the focus in, from its own announcement
    // when that is younger than its window's coming to the front, else
    // looked up.
    std::optional<AccessibleElement> currentFocusOf(qint64 processId) const;
    bool isFocusTakenElsewhere(qint64 frontmostProcess) const;

    AccessibilityProvider &m_provider;
    const std::chrono::milliseconds m_fieldSearchGrace;
    bool m_isAccessibilityEnabled = false;
    bool m_isRestartingForAccessibility = false;
    std::function<void()> m_onAccessibilityGranted;
    QTimer m_pollTimer;
    mutable bool m_toldBusMissing = false;
    // The frontmost window as last seen, and the focus sequence when it was
    // first seen: a focus learnt before may be of an earlier window.
    struct FrontWindow
    {
        qint64 processId = 0;
        quint64 windowId = 0;
        quint64 since = 0;
        // When it came forward as far as is known: 0 for the first window
        // seen, which may have been in front all along.
        quint64 cameForwardAt = 0;
    };
    mutable std::optional<FrontWindow> m_frontWindow;
    // The window that came to the front last, and when.
    struct ForwardWindow
    {
        qint64 processId = 0;
        quint64 windowId = 0;
        std::chrono::steady_clock::time_point at;
    };
    std::optional<ForwardWindow> m_forwardWindow;
    // The last answer, kept while nothing it depends on changed.
    struct Verdict
    {
        qint64 processId = 0;
        quint64 windowId = 0;
        quint64 focusSequence = 0;
        TypingFocus focus;
        std::chrono::steady_clock::time_point at;
    };
    mutable std::optional<Verdict> m_verdict;
    // Grows with every answer made and every window come forward: a kept
    // answer holds only while no other was made meanwhile.
    mutable quint64 m_answersMade = 0;
    // The last answer for the desktop that was no unreadable focus, and
    // what it was made from.
    struct KeptAnswer
    {
        quint64 answersMade = 0;
        quint64 providerChanges = 0;
        bool isAccessibilityEnabled = false;
        bool isKeyboardGrabbed = false;
        std::optional<std::pair<qint64, quint64>> frontWindow;
        TypingFocus focus;
    };
    mutable std::optional<KeptAnswer> m_keptAnswer;
    // The kept answer, when it holds for the desktop as it is now.
    const KeptAnswer *keptAnswerFor(const Workspace &workspace) const;
    // The windows told of since their field was last seen, by application
    // id, process and window id: the display gives the id of a closed
    // program's window to the next program's.
    using ToldWindow = std::tuple<QString, qint64, quint64>;
    mutable std::set<ToldWindow> m_toldUnreadable;
};
