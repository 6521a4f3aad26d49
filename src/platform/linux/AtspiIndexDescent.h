#pragma once

#include "platform/linux/AtspiLookUp.h"

#include <QList>

// Goes down from a window to one of its elements, a child at a time by its
// index in its parent, each call within the time given. A call cut short
// tells nothing and is made again at the next step, so that an application
// that stops answering holds the caller no longer than that time.
class AtspiIndexDescent final
{
public:
    AtspiIndexDescent(AtspiAccessible *window, QList<int> indexPath);
    ~AtspiIndexDescent();
    AtspiIndexDescent(const AtspiIndexDescent &) = delete;
    AtspiIndexDescent &operator=(const AtspiIndexDescent &) = delete;

    enum class Step {
        reached,
        // The time ran out first: the next step goes on from here.
        cut,
        // A child on the way is no longer there.
        lost,
    };
    Step descendOn(const AtspiLookUpBudget &time);
    // The element reached last: the target once reached. The descent keeps
    // its reference.
    AtspiAccessible *current() const { return m_current; }
    // The index of the child the next step asks for.
    int nextIndex() const { return m_indexPath.value(m_depth, -1); }

private:
    AtspiAccessible *m_current;
    const QList<int> m_indexPath;
    qsizetype m_depth = 0;
};
