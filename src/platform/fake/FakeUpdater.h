#pragma once

#include "platform/Updater.h"

// An updater whose checks and installs the test drives: it fires the
// delegate's callbacks on request and counts starts and checks.
class FakeUpdater final : public Updater
{
    Q_OBJECT

public:
    using Updater::Updater;

    void start() override { ++starts; }
    bool hasUpdateSource() const override { return hasSource; }
    bool canCheckForUpdates() const override { return canCheck; }
    void checkForUpdates() override { ++checks; }
    bool automaticallyChecksForUpdates() const override { return checksAutomatically; }
    void setAutomaticallyChecksForUpdates(bool enabled) override { checksAutomatically = enabled; }
    bool automaticallyDownloadsUpdates() const override { return downloadsAutomatically; }
    void setAutomaticallyDownloadsUpdates(bool enabled) override { downloadsAutomatically = enabled; }

    void setCanCheck(bool value)
    {
        canCheck = value;
        emit canCheckForUpdatesChanged(value);
    }
    // As the update service does before installing and before restarting.
    void fireWillInstall(const QString &version)
    {
        if (delegate())
            delegate()->willInstallUpdate(version);
    }
    void fireWillRelaunch()
    {
        if (delegate())
            delegate()->willRelaunchApplication();
    }

    bool hasSource = true;
    int starts = 0;
    int checks = 0;
    bool canCheck = false;
    bool checksAutomatically = false;
    bool downloadsAutomatically = false;
};
