#include "app/LifecycleLogging.h"

#include "base/Logging.h"

VERBATIX_LOGGING_CATEGORY(lcLifecycle, "AppDelegateLifecycle")
