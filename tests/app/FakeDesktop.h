#pragma once

#include "app/ApplicationServices.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "platform/fake/FakeEventLog.h"
#include "platform/fake/FakeKeyEventTap.h"
#include "platform/fake/FakeKeySynthesizer.h"
#include "platform/fake/FakeOnDeviceModel.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakePointerClickMonitor.h"
#include "platform/fake/FakeScriptService.h"
#include "platform/fake/FakeSoundPlayer.h"
#include "platform/fake/FakeWorkspace.h"

// In-memory stand-ins for every desktop back end, for running the shell's
// services without a display. Must outlive the services made over it.
struct FakeDesktop
{
    FakeEventLog events;
    FakePointerClickMonitorFactory clicks;
    FakeScriptService scripts;

    PlatformBackends backends()
    {
        PlatformBackends backends;
        backends.accessibility = std::make_unique<FakeAccessibilityProvider>();
        backends.workspace = std::make_unique<FakeWorkspace>();
        backends.keyTaps = [] { return std::make_unique<FakeKeyEventTap>(); };
        backends.pasteboard = std::make_unique<FakePasteboard>(events);
        backends.keys = std::make_unique<FakeKeySynthesizer>(events);
        backends.sounds = std::make_unique<FakeSoundPlayer>();
        backends.pointerClicks = clicks.function();
        backends.scripts = scripts.connector();
        backends.onDeviceModel = std::make_unique<FakeOnDeviceModel>();
        return backends;
    }
};
