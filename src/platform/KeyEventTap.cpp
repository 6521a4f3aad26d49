#include "platform/KeyEventTap.h"

#include "base/KeyPath.h"

KeyEventTap::KeyEventTap(QObject *parent)
    : QObject(parent)
{ }

KeyEventTap::~KeyEventTap() = default;

bool KeyEventTap::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return true;
    if (enabled) {
        if (!startSource())
            return false;
    } else {
        stopSource();
    }
    m_enabled = enabled;
    return true;
}

void KeyEventTap::drain()
{
    if (m_enabled)
        drainSource();
}

VERBATIX_KEY_PATH void KeyEventTap::deliver(const KeyEvent &event)
{
    if (m_enabled && m_handler)
        m_handler(event);
}

void KeyEventTap::deliverFocus(quint64 window)
{
    if (m_enabled && m_focusHandler)
        m_focusHandler(window);
}

void KeyEventTap::reportDisabledBySource()
{
    if (!m_enabled)
        return;
    m_enabled = false;
    emit disabledBySource();
}
