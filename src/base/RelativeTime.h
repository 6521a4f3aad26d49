#pragma once

#include <QDateTime>
#include <QString>

// How long ago a moment was, in the user's language with abbreviated units:
// "3 hr. ago", "in 2 days", "now". One formatter serves the whole program.
namespace RelativeTime {

QString describe(const QDateTime &moment, const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace RelativeTime
