#pragma once

#include <QLoggingCategory>

// "Sync": the sync's failures and skipped records; every text begins
// with "[Sync] ".
Q_DECLARE_LOGGING_CATEGORY(lcSync)
