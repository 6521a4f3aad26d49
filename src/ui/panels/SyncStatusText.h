#pragma once

#include "sync/SyncStatus.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The line under the sync switch that tells whether sync really runs: with
// no server set up the switch alone would change nothing visible.
namespace SyncStatusText {

struct Input
{
    bool syncEnabled = false;
    // False when this run has no sync service at all.
    bool serviceExists = false;
    SyncStatus status;
    std::optional<QDateTime> lastSync;
};

// Empty while sync is switched off.
QString of(const Input &input);

} // namespace SyncStatusText
