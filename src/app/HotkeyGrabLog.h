#pragma once

#include "app/HotkeyCollisionRegistry.h"
#include "base/Logging.h"
#include "platform/HotkeyGrabber.h"

#include <QString>

// The sentence that tells why the desktop refused a shortcut, for the log
// and the Quick Search recorder, naming the combination as the desktop writes
// it ("Super+Shift+T is used by another program.").
namespace HotkeyGrabLog {

QString refusal(HotkeyGrabFailure failure, const HotkeySignature &signature);

} // namespace HotkeyGrabLog
