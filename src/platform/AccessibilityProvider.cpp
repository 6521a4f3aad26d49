#include "platform/AccessibilityProvider.h"

AccessibilityProvider::AccessibilityProvider(QObject *parent)
    : QObject(parent)
{
}

AccessibilityProvider::~AccessibilityProvider() = default;

void AccessibilityProvider::setFocusedElement(std::optional<AccessibleElement> element)
{
    const bool sameElement = element.has_value() == m_focusedElement.has_value()
        && (!element || element->identity() == m_focusedElement->identity());
    m_focusedElement = std::move(element);
    if (!sameElement)
        emit focusedElementChanged();
}
