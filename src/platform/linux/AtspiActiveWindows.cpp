#include "platform/linux/AtspiActiveWindows.h"

#include "platform/linux/AtspiCallScope.h"
#include "platform/linux/AtspiFocusWalk.h"

namespace {

// The element with the focused state in the window, asked of the
// application in one query, so that a window of thousands of elements costs
// no more than a small one. The caller owns the reference it gets; none when
// nothing there has the focus or the query failed.
AtspiAccessible *queryFocusedIn(AtspiCollection *collection, const AtspiLookUpBudget &budget)
{
    const AtspiCallScope call;
    AtspiStateSet *focused = atspi_state_set_new(nullptr);
    atspi_state_set_add(focused, ATSPI_STATE_FOCUSED);
    AtspiMatchRule *rule = atspi_match_rule_new(focused, ATSPI_Collection_MATCH_ALL, nullptr,
        ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, FALSE);
    GError *error = nullptr;
    GArray *matches = budget.limitNextCall()
        ? atspi_collection_get_matches(collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, &error)
        : nullptr;
    g_clear_error(&error);
    AtspiAccessible *found = nullptr;
    if (matches) {
        if (matches->len > 0)
            found = ATSPI_ACCESSIBLE(g_object_ref(g_array_index(matches, AtspiAccessible *, 0)));
        for (guint i = 0; i < matches->len; ++i)
            g_object_unref(g_array_index(matches, AtspiAccessible *, i));
        g_array_free(matches, TRUE);
    }
    g_object_unref(rule);
    g_object_unref(focused);
    return found;
}

} // namespace

AtspiActiveWindowFocus atspiQueryActiveWindows(AtspiAccessible *application, const AtspiLookUpBudget &budget)
{
    const AtspiCallScope call;
    AtspiActiveWindowFocus result;
    const int windows = budget.limitNextCall() ? atspi_accessible_get_child_count(application, nullptr) : 0;
    for (int w = 0; w < windows && !result.focused && budget.limitNextCall(); ++w) {
        AtspiAccessible *window = atspi_accessible_get_child_at_index(application, w, nullptr);
        if (!window)
            continue;
        AtspiCollection *collection = budget.limitNextCall() ? atspi_accessible_get_collection_iface(window) : nullptr;
        result.unsupported = result.unsupported || !collection;
        if (collection && atspiHasFreshState(window, ATSPI_STATE_ACTIVE, budget))
            result.focused = queryFocusedIn(collection, budget);
        if (collection)
            g_object_unref(collection);
        g_object_unref(window);
    }
    return result;
}

AtspiAccessible *atspiActiveWindowOf(AtspiAccessible *application, const AtspiLookUpBudget &budget)
{
    const AtspiCallScope call;
    const int windows = budget.limitNextCall() ? atspi_accessible_get_child_count(application, nullptr) : 0;
    for (int w = 0; w < windows && budget.limitNextCall(); ++w) {
        AtspiAccessible *window = atspi_accessible_get_child_at_index(application, w, nullptr);
        if (window && atspiHasFreshState(window, ATSPI_STATE_ACTIVE, budget))
            return window;
        if (window)
            g_object_unref(window);
    }
    return nullptr;
}

AtspiAccessible *atspiWalkActiveWindows(AtspiAccessible *application, const AtspiLookUpBudget &budget)
{
    const AtspiCallScope call;
    AtspiAccessible *focused = nullptr;
    const int windows = budget.limitNextCall() ? atspi_accessible_get_child_count(application, nullptr) : 0;
    for (int w = 0; w < windows && !focused && budget.limitNextCall(); ++w) {
        AtspiAccessible *window = atspi_accessible_get_child_at_index(application, w, nullptr);
        if (!window)
            continue;
        if (atspiHasFreshState(window, ATSPI_STATE_ACTIVE, budget))
            focused = AtspiFocusWalk(window, atspiWindowWalkElementLimit).walkOn(budget);
        g_object_unref(window);
    }
    return focused;
}
