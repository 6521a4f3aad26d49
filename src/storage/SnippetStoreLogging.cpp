#include "storage/SnippetStoreLogging.h"

#include "base/Logging.h"

VERBATIX_LOGGING_CATEGORY(lcSnippetVersionStore, "SnippetVersionStore")
VERBATIX_LOGGING_CATEGORY(lcSnippetStore, "SnippetStore")
