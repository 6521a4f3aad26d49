#pragma once

#include "platform/linux/AtspiLookUp.h"

// The look-ups of an application's focused element in its active windows.

// How many elements of an active window a walk visits a pass in a toolkit
// without the focused-state query. Only there: for the starting focus and a
// window just activated nothing else tells where such an application's focus is.
constexpr int atspiWindowWalkElementLimit = 400;

// What a look-up in one application's active windows found.
struct AtspiActiveWindowFocus
{
    // Owned by the caller; none when nothing was found.
    AtspiAccessible *focused = nullptr;
    // A window offers no focused-state query (Qt's bridge has none).
    bool unsupported = false;
};

// Asks each active window of the application for its focused element.
AtspiActiveWindowFocus atspiQueryActiveWindows(AtspiAccessible *application, const AtspiLookUpBudget &budget);
// The application's first active window, owned by the caller; none when
// no window says it is active in time.
AtspiAccessible *atspiActiveWindowOf(AtspiAccessible *application, const AtspiLookUpBudget &budget);
// Walks the active windows of the application for the focused element,
// each over at most atspiWindowWalkElementLimit elements; the caller owns
// the reference it gets.
AtspiAccessible *atspiWalkActiveWindows(AtspiAccessible *application, const AtspiLookUpBudget &budget);
