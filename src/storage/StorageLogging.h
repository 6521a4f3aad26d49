#pragma once

#include <QLoggingCategory>

// "PersistenceService.load": records the library's readers skipped or kept as written.
Q_DECLARE_LOGGING_CATEGORY(lcPersistenceLoad)
// "SettingsStore": failed settings saves.
Q_DECLARE_LOGGING_CATEGORY(lcSettingsStore)
