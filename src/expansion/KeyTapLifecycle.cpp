#include "expansion/KeyTapLifecycle.h"

void KeyTapLifecycle::teardown()
{
    if (m_eventTap)
        m_eventTap->setEnabled(false);
    m_eventTap.reset();
}
