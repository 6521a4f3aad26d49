#include "platform/linux/AtspiLogging.h"

#include "base/Logging.h"

VERBATIX_LOGGING_CATEGORY(lcAccessibility, "Accessibility")
