#pragma once

#include "app/ApplicationServices.h"
#include "platform/AccessibilityProvider.h"
#include "platform/KeySynthesizer.h"
#include "platform/OnDeviceModel.h"
#include "platform/Pasteboard.h"
#include "platform/SoundPlayer.h"
#include "platform/Workspace.h"

// The desktop's real back ends, each probed once; a missing one is named in
// the log and the program runs without what it provides. Shared by the
// application's entry and the programs that run it on a test desktop; the
// interfaces come along, so that callers can hold and drop the back ends.
PlatformBackends linuxBackends();
