#pragma once

#include <QLoggingCategory>

// The inserter's one log category, shared by the run, its parts and the
// restore.
Q_DECLARE_LOGGING_CATEGORY(lcTextInserter)
