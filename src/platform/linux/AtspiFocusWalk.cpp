#include "platform/linux/AtspiFocusWalk.h"

#include "platform/linux/AtspiCallScope.h"

#include <utility>

AtspiFocusWalk::AtspiFocusWalk(AtspiAccessible *window, int elementLimit)
    : m_window(ATSPI_ACCESSIBLE(g_object_ref(window)))
    , m_elementLimit(elementLimit)
{ }

AtspiFocusWalk::~AtspiFocusWalk()
{
    leaveAll();
    g_object_unref(m_window);
}

AtspiAccessible *AtspiFocusWalk::walkOn(const AtspiLookUpBudget &time)
{
    const AtspiCallScope call;
    if (m_path.empty()) {
        m_elementsLeft = m_elementLimit;
        m_path.push_back({ATSPI_ACCESSIBLE(g_object_ref(m_window))});
    }
    while (!m_path.empty() && time.limitNextCall()) {
        Step &step = m_path.back();
        if (!step.isRead) {
            // Each read gets only the time left, so that two slow answers
            // cannot hold the caller twice the limit. Cut short by it, the
            // reads tell nothing: they are made again at the next call.
            const bool focused = atspiHasState(step.element, ATSPI_STATE_FOCUSED);
            if (!time.limitNextCall())
                break;
            const int children = atspi_accessible_get_child_count(step.element, nullptr);
            if (!time.limitNextCall())
                break;
            --m_elementsLeft;
            if (focused) {
                AtspiAccessible *found = std::exchange(step.element, nullptr);
                leaveAll();
                return found;
            }
            step.isRead = true;
            step.childCount = children;
            continue;
        }
        if (step.nextChild >= step.childCount || m_elementsLeft <= 0) {
            g_object_unref(step.element);
            m_path.pop_back();
            continue;
        }
        AtspiAccessible *child = atspi_accessible_get_child_at_index(step.element, step.nextChild, nullptr);
        if (!time.limitNextCall()) {
            if (child)
                g_object_unref(child);
            break;
        }
        ++step.nextChild;
        if (child)
            m_path.push_back({child});
    }
    return nullptr;
}

void AtspiFocusWalk::leaveAll()
{
    for (const Step &step : m_path) {
        if (step.element)
            g_object_unref(step.element);
    }
    m_path.clear();
}
