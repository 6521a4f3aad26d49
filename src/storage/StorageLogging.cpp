#include "storage/StorageLogging.h"

#include "base/Logging.h"

VERBATIX_LOGGING_CATEGORY(lcPersistenceLoad, "PersistenceService.load")
VERBATIX_LOGGING_CATEGORY(lcSettingsStore, "SettingsStore")
