#pragma once

#include "app/LibraryFlush.h"

#include "platform/Updater.h"

#include <QObject>

#include <functional>

// Before an update replaces the program, stops expansion and writes every
// library file at once instead of leaving them to the debounced saves.
// Lives on the main thread.
class VerbatixUpdaterDelegate final : public QObject, public UpdaterDelegate
{
    Q_OBJECT

public:
    VerbatixUpdaterDelegate(std::function<void()> stopExpansion, LibraryFlush library, QObject *parent = nullptr);

    // Schedules the flush on the main thread and returns at once.
    void willInstallUpdate(const QString &version) override;
    // Flushes before returning.
    void willRelaunchApplication() override;

    void flushBeforeRelaunch();

private:
    std::function<void()> m_stopExpansion;
    LibraryFlush m_library;
};
