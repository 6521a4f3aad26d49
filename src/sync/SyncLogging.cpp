#include "sync/SyncLogging.h"

#include "base/Logging.h"

VERBATIX_LOGGING_CATEGORY(lcSync, "Sync")
