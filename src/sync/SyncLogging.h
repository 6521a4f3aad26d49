#pragma once

#include <QLoggingCategory>

// "iCloudSync": the sync's failures and skipped records; every text begins
// with "[iCloudSync] ".
Q_DECLARE_LOGGING_CATEGORY(lcSync)
