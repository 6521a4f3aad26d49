#pragma once

#include <QString>

// The launcher of the accessibility bus, on the session bus: it tells the
// session's accessibility and the accessibility bus's address.
namespace AtspiBus {

inline const QString launcherService = QStringLiteral("org.a11y.Bus");
inline const QString launcherPath = QStringLiteral("/org/a11y/bus");
// How long a call to the launcher or on the accessibility bus waits for its answer.
inline constexpr int callTimeoutMs = 1000;

} // namespace AtspiBus
