#pragma once

#include "platform/DesktopPreferences.h"

#include <memory>

// The desktop's settings as GNOME and the desktops built on its settings
// schemas keep them: reduce motion is "enable-animations" switched off in
// org.gnome.desktop.interface. Reading needs no session bus (the settings
// store is read from disk). Without that schema installed both settings read
// false. No Linux desktop keeps a reduce-transparency setting.
//
// Changes arrive while the Qt event loop runs GLib's main context, which is
// how Qt runs on Linux desktops.
class GSettingsDesktopPreferences final : public DesktopPreferences
{
    Q_OBJECT

public:
    explicit GSettingsDesktopPreferences(QObject *parent = nullptr);
    ~GSettingsDesktopPreferences() override;

    bool reduceMotion() const override;
    bool reduceTransparency() const override { return false; }

private:
    struct Private;
    std::unique_ptr<Private> d;
};
