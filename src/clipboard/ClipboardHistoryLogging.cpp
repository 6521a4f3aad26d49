#include "clipboard/ClipboardHistoryLogging.h"

#include "base/Logging.h"

VERBATIX_LOGGING_CATEGORY(lcClipboardHistory, "ClipboardHistoryService")
