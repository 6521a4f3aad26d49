#include "app/DebugLogging.h"
#include "app/LifecycleLogging.h"
#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetImageStore.h"

#include <gtest/gtest.h>

TEST(DebugLoggingTest, DebugLinesFollowTheSetting)
{
    SnippetImageStore images;
    PersistenceService persistence {images};
    SettingsStore settings {persistence, std::chrono::milliseconds(10)};
    followDebugLoggingSetting(settings);
    EXPECT_FALSE(lcLifecycle().isDebugEnabled()) << "quiet by default";
    EXPECT_TRUE(lcLifecycle().isInfoEnabled());

    AppSettings changed = settings.settings();
    changed.debugLoggingEnabled = true;
    settings.setSettings(changed);
    EXPECT_TRUE(lcLifecycle().isDebugEnabled());

    changed.debugLoggingEnabled = false;
    settings.setSettings(changed);
    EXPECT_FALSE(lcLifecycle().isDebugEnabled());
    EXPECT_TRUE(lcLifecycle().isInfoEnabled());
}
