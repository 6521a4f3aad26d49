#pragma once

#include "platform/Pasteboard.h"

#include <QLoggingCategory>

// The inserter's one log category, shared by the run, its parts and the
// restore.
Q_DECLARE_LOGGING_CATEGORY(lcTextInserter)

// The selection as the log names it.
inline const char *selectionLogName(Pasteboard::Selection selection)
{
    return selection == Pasteboard::Selection::clipboard ? "clipboard" : "primary selection";
}

// The old content does not go back over another program's copy.
inline void logWrittenSinceThePaste(Pasteboard::Selection selection)
{
    qCInfo(lcTextInserter).noquote() << "the old" << selectionLogName(selection)
                                     << "is not put back: another program has written it since the paste";
}

// The old content could not be read: there is nothing to put back.
inline void logUnreadSnapshot(Pasteboard::Selection selection)
{
    qCWarning(lcTextInserter).noquote()
        << "the old" << selectionLogName(selection)
        << "is not put back: it could not be read, its owner did not answer or stopped sending";
}
