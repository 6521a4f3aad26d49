#include "expansion/AccessibilityService.h"

#include "base/Logging.h"

#include <QPointer>

#include <utility>

namespace {
VERBATIX_LOGGING_CATEGORY(lcAccessibilityService, "Accessibility")

QPointer<AccessibilityService> sharedService;
} // namespace

AccessibilityService::AccessibilityService(
    AccessibilityProvider &provider, std::chrono::milliseconds pollInterval, QObject *parent)
    : QObject(parent)
    , m_provider(provider)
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
    if (wasEnabled || m_isRestartingForAccessibility)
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
    using Kind = TypingFocus::Kind;
    if (!m_isAccessibilityEnabled)
        return {Kind::Unreadable, std::nullopt};
    if (!m_provider.isBusAvailable()) {
        if (!std::exchange(m_toldBusMissing, true))
            qCWarning(lcAccessibilityService)
                << "the session has no accessibility bus: password fields cannot be recognised";
        return {Kind::Field, std::nullopt};
    }
    const std::optional<AccessibleElement> &element = m_provider.focusedElement();
    const qint64 frontmostProcess = frontmost ? frontmost->processId : 0;
    if (frontmostProcess != 0 && m_provider.isRegisteredProcess(frontmostProcess)) {
        // The focus events are about another application than the one in
        // front, or none came: what is typed into cannot be seen unless the
        // application tells when asked.
        if (!element || element->processId() != frontmostProcess)
            lookUpFocusOnce(frontmostProcess);
        if (!element || element->processId() != frontmostProcess)
            return {Kind::Unreadable, std::nullopt};
    } else if (frontmostProcess != 0) {
        // Not on the bus: a terminal or a toolkit without accessibility.
        return {Kind::Field, std::nullopt};
    }
    if (element && isSecureTextField(element))
        return {Kind::PasswordField, element};
    return {Kind::Field, element};
}

void AccessibilityService::lookUpFocusOnce(qint64 processId) const
{
    const std::optional<AccessibleElement> &known = m_provider.focusedElement();
    const std::pair<qint64, quint64> situation {processId, known ? known->identity() : 0};
    if (m_lastFocusLookUp == situation)
        return;
    m_lastFocusLookUp = situation;
    m_provider.lookUpFocusedElement(processId);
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

QCoro::Task<std::optional<QString>> AccessibilityService::selectedText()
{
    const std::optional<AccessibleElement> element = focusedElement();
    if (!element || isSecureTextField(element))
        co_return std::nullopt;
    co_return co_await m_provider.selectedText(*element);
}
