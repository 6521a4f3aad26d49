#include "platform/linux/GSettingsDesktopPreferences.h"

// GLib names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <gio/gio.h>

namespace {
constexpr const char *interfaceSchema = "org.gnome.desktop.interface";
constexpr const char *animationsKey = "enable-animations";
constexpr const char *animationsChanged = "changed::enable-animations";

// GSettings aborts the process for a schema or key it does not know, so both
// are looked up first.
GSettings *interfaceSettings()
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source)
        return nullptr;
    GSettingsSchema *schema = g_settings_schema_source_lookup(source, interfaceSchema, TRUE);
    if (!schema)
        return nullptr;
    const bool hasKey = g_settings_schema_has_key(schema, animationsKey);
    g_settings_schema_unref(schema);
    return hasKey ? g_settings_new(interfaceSchema) : nullptr;
}
} // namespace

struct GSettingsDesktopPreferences::Private
{
    GSettings *settings = nullptr;
    gulong changeHandler = 0;
};

GSettingsDesktopPreferences::GSettingsDesktopPreferences(QObject *parent)
    : DesktopPreferences(parent)
    , d(std::make_unique<Private>())
{
    d->settings = interfaceSettings();
    if (!d->settings)
        return;
    const auto onChanged = +[](GSettings *, gchar *, gpointer self) {
        emit static_cast<GSettingsDesktopPreferences *>(self)->changed();
    };
    d->changeHandler = g_signal_connect(d->settings, animationsChanged, G_CALLBACK(onChanged), this);
    // GSettings reports changes only of keys read since the handler was connected.
    g_settings_get_boolean(d->settings, animationsKey);
}

GSettingsDesktopPreferences::~GSettingsDesktopPreferences()
{
    if (!d->settings)
        return;
    g_signal_handler_disconnect(d->settings, d->changeHandler);
    g_object_unref(d->settings);
}

bool GSettingsDesktopPreferences::reduceMotion() const
{
    return d->settings && !g_settings_get_boolean(d->settings, animationsKey);
}
