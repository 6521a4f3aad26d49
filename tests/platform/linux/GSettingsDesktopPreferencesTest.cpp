#include "platform/linux/GSettingsDesktopPreferences.h"

#include "testsupport/EventLoopWait.h"
#include "testsupport/MissingPackage.h"

#include <QSignalSpy>

#undef signals
#include <gio/gio.h>
#include <gtest/gtest.h>

namespace {

// The suite runs on GSettings' memory back end, so the user's settings are
// never read or written.
TEST(GSettingsDesktopPreferencesTest, ReduceMotionFollowsTheDesktopsAnimationSwitch)
{
    ASSERT_EQ(qgetenv("GSETTINGS_BACKEND"), "memory");
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    g_autoptr(GSettingsSchema) schema
        = source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE) : nullptr;
    if (!schema)
        SKIP_FOR_MISSING_PACKAGE()
            << "the desktop's interface settings schema is not installed (the package gsettings-desktop-schemas)";
    g_autoptr(GSettings) desktop = g_settings_new("org.gnome.desktop.interface");

    GSettingsDesktopPreferences preferences;
    EXPECT_FALSE(preferences.reduceMotion());
    EXPECT_FALSE(preferences.reduceTransparency());

    QSignalSpy changed(&preferences, &DesktopPreferences::changed);
    g_settings_set_boolean(desktop, "enable-animations", FALSE);
    ASSERT_TRUE(waitUntil([&] { return !changed.isEmpty(); }));
    EXPECT_TRUE(preferences.reduceMotion());

    g_settings_set_boolean(desktop, "enable-animations", TRUE);
    ASSERT_TRUE(waitUntil([&] { return changed.size() == 2; }));
    EXPECT_FALSE(preferences.reduceMotion());
}

} // namespace
