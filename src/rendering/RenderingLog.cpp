#include "rendering/RenderingLog.h"

#include "base/Logging.h"

VERBATIX_LOGGING_CATEGORY(lcRendering, "Rendering")
