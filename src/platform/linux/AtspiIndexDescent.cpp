#include "platform/linux/AtspiIndexDescent.h"

#include "platform/linux/AtspiCallScope.h"

#include <utility>

AtspiIndexDescent::AtspiIndexDescent(AtspiAccessible *window, QList<int> indexPath)
    : m_current(ATSPI_ACCESSIBLE(g_object_ref(window)))
    , m_indexPath(std::move(indexPath))
{ }

AtspiIndexDescent::~AtspiIndexDescent()
{
    g_object_unref(m_current);
}

AtspiIndexDescent::Step AtspiIndexDescent::descendOn(const AtspiLookUpBudget &time)
{
    const AtspiCallScope call;
    while (m_depth < m_indexPath.size()) {
        if (!time.limitNextCall())
            return Step::cut;
        GError *error = nullptr;
        AtspiAccessible *child = atspi_accessible_get_child_at_index(m_current, m_indexPath[m_depth], &error);
        g_clear_error(&error);
        if (!child)
            return time.isSpent() ? Step::cut : Step::lost;
        g_object_unref(std::exchange(m_current, child));
        ++m_depth;
    }
    return Step::reached;
}
