#pragma once

#include "app/LifecycleCoordinator.h"

#include <QObject>
#include <QStringList>

// Settings the test changes by hand, observed as the coordinator observes
// the real store.
class FakeSettingsSource final : public QObject
{
    Q_OBJECT

public:
    void set(const AppSettings &settings)
    {
        value = settings;
        emit changed();
    }

    AppSettings value;
    bool accessibility = false;

signals:
    void changed();
    void accessibilityChanged();
};

// Dependencies whose every call appends its name to `calls`, in order.
struct CallLoggingDependencies
{
    QStringList calls;
    FakeSettingsSource source;
    bool launchAtLoginRegistered = false;
    // The step whose write fails, if any.
    std::optional<LibraryFlush::Step> failingWrite;

    LifecycleCoordinator::Dependencies make();
};
