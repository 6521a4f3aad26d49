#pragma once

#include <QDateTime>
#include <QString>

namespace RelativeAge {

// How long ago a moment was, in the user's language and the short style of
// relative dates ("5 min. ago", "2 hr. ago", "3 days ago"), in the largest
// whole unit from seconds to years.
QString shortText(const QDateTime &moment, const QDateTime &now);

} // namespace RelativeAge
