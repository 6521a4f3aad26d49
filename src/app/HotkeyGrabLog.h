#pragma once

#include "app/HotkeyCollisionRegistry.h"
#include "base/Logging.h"
#include "platform/HotkeyGrabber.h"

#include <QString>

// The log line that tells why the desktop refused a shortcut, naming the
// combination as the desktop writes it ("Super+Shift+T is already taken by
// another program.").
namespace HotkeyGrabLog {

QString refusal(HotkeyGrabFailure failure, const HotkeySignature &signature);

} // namespace HotkeyGrabLog
