#include "expansion/AccessibilityService.h"

#include "base/KeyPath.h"
#include "base/Logging.h"
#include "base/OwnProcess.h"

#include <QPointer>

#include <algorithm>

#include <utility>

namespace {
VERBATIX_LOGGING_CATEGORY(lcAccessibilityService, "Accessibility")

QPointer<AccessibilityService> sharedService;
} // namespace

AccessibilityService::AccessibilityService(AccessibilityProvider &provider, std::chrono::milliseconds pollInterval,
    std::chrono::milliseconds fieldSearchGrace, QObject *parent)
    : QObject(parent)
    , m_provider(provider)
    , m_fieldSearchGrace(fieldSearchGrace)
{
    setAccessibilityEnabled(m_provider.isTrusted());
    connect(&m_provider, &AccessibilityProvider::trustMayHaveChanged, this, &AccessibilityService::refreshTrust);
    m_pollTimer.setInterval(pollInterval);
    connect(&m_pollTimer, &QTimer::timeout, this, &AccessibilityService::refreshTrust);
    if (!m_isAccessibilityEnabled)
        m_pollTimer.start();
}

AccessibilityService &AccessibilityService::shared()
{
    Q_ASSERT_X(sharedService, "AccessibilityService::shared", "the application has not wired the service");
    return *sharedService;
}

void AccessibilityService::setShared(AccessibilityService *service)
{
    sharedService = service;
}

void AccessibilityService::refreshTrust()
{
    const bool wasEnabled = m_isAccessibilityEnabled;
    setAccessibilityEnabled(m_provider.isTrusted());
    emit trustRefreshed();
    // A lost grant is only noticed through the desktop's signal; no poll is
    // started for it.
    if (!m_isAccessibilityEnabled)
        return;
    m_pollTimer.stop();
    // Without a handler the grant takes effect live: nothing restarts.
    if (wasEnabled || m_isRestartingForAccessibility || !m_onAccessibilityGranted)
        return;
    m_isRestartingForAccessibility = true;
    emit isRestartingForAccessibilityChanged(true);
    if (m_onAccessibilityGranted)
        m_onAccessibilityGranted();
}

void AccessibilityService::setAccessibilityEnabled(bool isEnabled)
{
    if (isEnabled == m_isAccessibilityEnabled)
        return;
    m_isAccessibilityEnabled = isEnabled;
    emit isAccessibilityEnabledChanged(isEnabled);
}

std::optional<AccessibleElement> AccessibilityService::focusedElement() const
{
    if (!m_isAccessibilityEnabled)
        return std::nullopt;
    return m_provider.focusedElement();
}

AccessibilityService::TypingFocus AccessibilityService::typingFocus(
    const std::optional<RunningApplication> &frontmost) const
{
    TypingFocus focus = frontmostTypingFocus(frontmost);
    if (focus.kind != TypingFocus::Kind::Unreadable || !frontmost)
        return focus;
    const bool isJustForward = m_forwardWindow && m_forwardWindow->processId == frontmost->processId
        && m_forwardWindow->windowId == frontmost->windowId
        && std::chrono::steady_clock::now() - m_forwardWindow->at < m_fieldSearchGrace;
    focus.isBeingSearched
        = focus.isBeingSearched || isJustForward || m_provider.isSearchingFocusOf(frontmost->processId);
    return focus;
}

AccessibilityService::TypingFocus AccessibilityService::frontmostTypingFocus(
    const std::optional<RunningApplication> &frontmost) const
{
    using Kind = TypingFocus::Kind;
    if (!m_isAccessibilityEnabled)
        return {Kind::Unreadable, std::nullopt};
    if (!m_provider.isBusAvailable()) {
        if (!std::exchange(m_toldBusMissing, true))
            qCWarning(lcAccessibilityService)
                << "the session has no accessibility bus: password fields cannot be recognised";
        return {Kind::Field, std::nullopt};
    }
    const qint64 frontmostProcess = frontmost ? frontmost->processId : 0;
    if (frontmostProcess == 0) {
        // No window tells whose it is: the latest focus is all there is.
        return focusOfElement(m_provider.focusedElement());
    }
    // Not on the bus: a terminal or a toolkit without accessibility.
    if (!m_provider.isRegisteredProcess(frontmostProcess))
        return {Kind::Field, std::nullopt};
    // Our own windows are never looked up: this program would have to answer
    // its own question while it waits for the answer.
    if (frontmostProcess == ownProcessId()) {
        const std::optional<AccessibilityProvider::KnownFocus> own = m_provider.knownFocusOf(frontmostProcess);
        const std::optional<AccessibleElement> element = own ? std::optional(own->element) : std::nullopt;
        return {isSecureTextField(element) ? Kind::PasswordField : Kind::Field, element};
    }
    const quint64 windowId = frontmost->windowId;
    if (!m_frontWindow || m_frontWindow->processId != frontmostProcess || m_frontWindow->windowId != windowId) {
        // The first window seen may have been in front long before.
        const quint64 cameForwardAt = m_frontWindow ? m_provider.focusSequence() : 0;
        m_frontWindow = FrontWindow {frontmostProcess, windowId, m_provider.focusSequence(), cameForwardAt};
        ++m_answersMade;
    }
    const auto now = std::chrono::steady_clock::now();
    if (m_verdict && m_verdict->processId == frontmostProcess && m_verdict->windowId == windowId
        && m_verdict->focusSequence == m_provider.focusSequence()
        && (m_verdict->focus.kind != Kind::Unreadable || now - m_verdict->at < unreadableRecheck))
        return m_verdict->focus;
    const TypingFocus focus = frontmostFocus(frontmostProcess);
    m_verdict = Verdict {frontmostProcess, windowId, m_provider.focusSequence(), focus, now};
    ++m_answersMade;
    if (focus.kind != Kind::Unreadable)
        m_toldUnreadable.erase({frontmost->bundleId, frontmostProcess, windowId});
    return focus;
}

namespace {

std::optional<std::pair<qint64, quint64>> frontWindowOf(const Workspace &workspace)
{
    const std::optional<RunningApplication> &frontmost = workspace.frontmostApplication();
    if (!frontmost)
        return std::nullopt;
    return std::pair(frontmost->processId, frontmost->windowId);
}

} // namespace

VERBATIX_KEY_PATH const AccessibilityService::KeptAnswer *AccessibilityService::keptAnswerFor(
    const Workspace &workspace) const
{
    const bool holds = m_keptAnswer && m_keptAnswer->answersMade == m_answersMade
        && m_keptAnswer->providerChanges == m_provider.changeCount()
        && m_keptAnswer->isAccessibilityEnabled == m_isAccessibilityEnabled
        && m_keptAnswer->isKeyboardGrabbed == workspace.isKeyboardGrabbed()
        && m_keptAnswer->frontWindow == frontWindowOf(workspace);
    return holds ? &*m_keptAnswer : nullptr;
}

VERBATIX_KEY_PATH bool AccessibilityService::isKnownToTypeIntoField(const Workspace &workspace) const
{
    const KeptAnswer *kept = keptAnswerFor(workspace);
    return kept && kept->focus.kind == TypingFocus::Kind::Field;
}

AccessibilityService::TypingFocus AccessibilityService::typingFocus(const Workspace &workspace) const
{
    if (const KeptAnswer *kept = keptAnswerFor(workspace))
        return kept->focus;
    if (workspace.isKeyboardGrabbed() && m_isAccessibilityEnabled && m_provider.isBusAvailable())
        return {TypingFocus::Kind::Unreadable, std::nullopt};
    const TypingFocus focus = typingFocus(workspace.frontmostApplication());
    if (focus.kind == TypingFocus::Kind::Unreadable)
        m_keptAnswer.reset();
    else
        m_keptAnswer = KeptAnswer {m_answersMade, m_provider.changeCount(), m_isAccessibilityEnabled,
            workspace.isKeyboardGrabbed(), frontWindowOf(workspace), focus};
    return focus;
}

AccessibilityService::TypingFocus AccessibilityService::frontmostFocus(qint64 processId) const
{
    using Kind = TypingFocus::Kind;
    const std::optional<AccessibleElement> element = currentFocusOf(processId);
    if (!element || isFocusTakenElsewhere(processId))
        return {Kind::Unreadable, std::nullopt};
    return focusOfElement(element);
}

// An element whose role was not told may be a password field: it is
// unreadable, and looked at as a field still searched for while its role is
// asked again, so that keys wait for the answer instead of the main thread.
AccessibilityService::TypingFocus AccessibilityService::focusOfElement(
    const std::optional<AccessibleElement> &element) const
{
    using Kind = TypingFocus::Kind;
    if (element && !element->isRoleTold())
        return {Kind::Unreadable, std::nullopt, m_provider.isRoleBeingAskedAgain(*element)};
    return {isSecureTextField(element) ? Kind::PasswordField : Kind::Field, element};
}

std::optional<AccessibleElement> AccessibilityService::currentFocusOf(qint64 processId) const
{
    const std::optional<AccessibilityProvider::KnownFocus> known = m_provider.knownFocusOf(processId);
    if (known && known->isHeld && known->learntAt > m_frontWindow->since)
        return known->element;
    const AccessibilityProvider::FocusLookUp found = m_provider.lookUpFocusedElement(processId);
    // An application too busy to answer in time keeps the focus it announced.
    if (found.isTimedOut && known && known->isHeld)
        return known->element;
    return found.element;
}

bool AccessibilityService::isFocusTakenElsewhere(qint64 frontmostProcess) const
{
    const std::optional<AccessibilityProvider::KnownFocus> front = m_provider.knownFocusOf(frontmostProcess);
    const quint64 frontSince = std::max(front ? front->announcedAt : 0, m_frontWindow->cameForwardAt);
    const QHash<qint64, AccessibilityProvider::KnownFocus> &known = m_provider.knownFocuses();
    for (auto it = known.cbegin(); it != known.cend(); ++it) {
        if (it.key() != frontmostProcess && it.key() != ownProcessId() && it->isHeld
            && it->announcedAt > frontSince)
            return true;
    }
    return false;
}

void AccessibilityService::noteWindowCameForward(const RunningApplication &application)
{
    m_forwardWindow = ForwardWindow {application.processId, application.windowId, std::chrono::steady_clock::now()};
    ++m_answersMade;
}

void AccessibilityService::noteUnreadableRefusal(const RunningApplication &application)
{
    const QString name = application.name.isEmpty() ? application.bundleId : application.name;
    if (!m_toldUnreadable.insert({application.bundleId, application.processId, application.windowId}).second)
        return;
    qCWarning(lcAccessibilityService).noquote() << "expansion is refused in" << name << "(" + application.bundleId + ")"
                                                << "because the field typed into cannot be seen through accessibility";
    emit unreadableFocusRefused(name);
}

bool AccessibilityService::isSecureTextField(const std::optional<AccessibleElement> &element)
{
    if (!element)
        return false;
    if (element->isPasswordRole())
        return true;
    const QString description = element->roleDescription().toLower();
    return description.contains(QLatin1String("password")) || description.contains(QLatin1String("secure"));
}

QCoro::Task<std::optional<QString>> AccessibilityService::selectedText(std::optional<RunningApplication> frontmost)
{
    if (!m_isAccessibilityEnabled)
        co_return std::nullopt;
    const std::optional<AccessibleElement> element = typingFocus(frontmost).element;
    if (!element || isSecureTextField(element))
        co_return std::nullopt;
    co_return co_await m_provider.selectedText(*element);
}
