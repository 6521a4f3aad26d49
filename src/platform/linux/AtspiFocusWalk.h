#pragma once

#include "platform/linux/AtspiLookUp.h"

#include <vector>

// Looks for the focused element below a window that cannot be asked for it
// in one query, depth first, over at most `elementLimit` elements a pass.
//
// Each call walks on until its time is up and the next call goes on from
// there, so that a window too large to be walked in one call's time on a
// busy desktop is still walked whole, a part at a time. A pass that ends
// without finding the focus, and a walk that found it, start over at the
// window: it may have published more elements meanwhile.
class AtspiFocusWalk final
{
public:
    AtspiFocusWalk(AtspiAccessible *window, int elementLimit);
    ~AtspiFocusWalk();
    AtspiFocusWalk(const AtspiFocusWalk &) = delete;
    AtspiFocusWalk &operator=(const AtspiFocusWalk &) = delete;

    // The focused element, whose reference the caller owns; none when the
    // time ran out first or the pass ended without it.
    AtspiAccessible *walkOn(const AtspiLookUpBudget &time);

private:
    // An element on the path from the window to where the walk is, with a
    // reference of ours.
    struct Step
    {
        AtspiAccessible *element = nullptr;
        bool isRead = false;
        int childCount = 0;
        int nextChild = 0;
    };

    void leaveAll();

    AtspiAccessible *m_window;
    const int m_elementLimit;
    int m_elementsLeft = 0;
    std::vector<Step> m_path;
};
