#include "platform/linux/AtspiLookUp.h"

#include "platform/linux/AtspiCallScope.h"

bool atspiHasState(AtspiAccessible *accessible, AtspiStateType state)
{
    const AtspiCallScope call;
    AtspiStateSet *states = atspi_accessible_get_state_set(accessible);
    const bool contains = states && atspi_state_set_contains(states, state);
    if (states)
        g_object_unref(states);
    return contains;
}

bool atspiHasFreshState(AtspiAccessible *accessible, AtspiStateType state, const AtspiLookUpBudget &budget)
{
    if (!budget.limitNextCall())
        return false;
    atspi_accessible_clear_cache(accessible);
    return atspiHasState(accessible, state);
}
