#include "expansion/CGEventTapLifecycle.h"

void CGEventTapLifecycle::teardown()
{
    if (m_eventTap)
        m_eventTap->setEnabled(false);
    m_eventTap.reset();
}
