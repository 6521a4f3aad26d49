#include "ui/panels/SyncStatusText.h"

#include <QCoreApplication>
#include <QLocale>

namespace SyncStatusText {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SyncTab", text);
}

} // namespace

QString of(const Input &input)
{
    if (!input.syncEnabled)
        return {};
    const QString unavailable = tr("Sync is not available: no PostgreSQL service \"verbatix\" is set up.");
    if (!input.serviceExists)
        return unavailable;
    switch (input.status.kind) {
    case SyncStatus::Kind::Syncing:
        return input.status.progressText.isEmpty() ? tr("Syncing\u2026") : input.status.progressText;
    case SyncStatus::Kind::Error:
        return tr("Sync failed: %1").arg(input.status.errorText);
    case SyncStatus::Kind::Disabled:
        return unavailable;
    case SyncStatus::Kind::Idle:
        break;
    }
    if (!input.lastSync)
        return tr("Waiting to sync.");
    const QString synced
        = tr("Last synced %1.")
              .arg(QLocale().toString(input.lastSync->toLocalTime(), QLocale::FormatType::ShortFormat));
    return input.status.notice.isEmpty() ? synced : synced + u' ' + input.status.notice;
}

} // namespace SyncStatusText
