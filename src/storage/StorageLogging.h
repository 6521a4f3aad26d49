#pragma once

#include <QLoggingCategory>

// "PersistenceService.load": records the snippet reader skipped.
Q_DECLARE_LOGGING_CATEGORY(lcPersistenceLoad)
// "SettingsStore": failed settings saves.
Q_DECLARE_LOGGING_CATEGORY(lcSettingsStore)
