#include "expansion/AccessibilityService.h"

#include <QPointer>

namespace {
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
