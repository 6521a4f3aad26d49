#pragma once

#include "platform/Updater.h"

// The updater of an installation whose files the package manager owns and
// for which there is no update server: a check is never allowed, so the
// program never replaces itself; new versions arrive with the system's
// updates. The two automatic settings are kept in memory for the session.
class PackageManagedUpdater final : public Updater
{
    Q_OBJECT

public:
    using Updater::Updater;

    void start() override { }
    bool hasUpdateSource() const override { return false; }
    bool canCheckForUpdates() const override { return false; }
    void checkForUpdates() override { }
    bool automaticallyChecksForUpdates() const override { return m_checksAutomatically; }
    void setAutomaticallyChecksForUpdates(bool enabled) override { m_checksAutomatically = enabled; }
    bool automaticallyDownloadsUpdates() const override { return m_downloadsAutomatically; }
    void setAutomaticallyDownloadsUpdates(bool enabled) override { m_downloadsAutomatically = enabled; }

private:
    bool m_checksAutomatically = false;
    bool m_downloadsAutomatically = false;
};
