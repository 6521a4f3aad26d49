#include "app/DebugLogging.h"

#include "storage/SettingsStore.h"

#include <QLoggingCategory>

#include <optional>

void followDebugLoggingSetting(SettingsStore &settings)
{
    auto apply = [&settings, applied = std::optional<bool>()]() mutable {
        const bool enabled = settings.settings().debugLoggingEnabled;
        if (applied == enabled)
            return;
        applied = enabled;
        QLoggingCategory::setFilterRules(enabled ? QStringLiteral("com.verbatix.Verbatix.*.debug=true") : QString());
    };
    apply();
    QObject::connect(&settings, &SettingsStore::settingsChanged, &settings, apply);
}
