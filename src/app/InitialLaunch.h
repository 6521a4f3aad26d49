#pragma once

#include <QCoro/QCoroTask>

class ExpansionEngine;
class SettingsStore;
class SnippetStore;
class UserDefaults;

// What the first window of a run does once: on the very first launch it
// records that, asks for onboarding and gives an empty library the two
// starter snippets; on every launch it starts expansion.
struct InitialLaunchPlan
{
    bool shouldRecordLaunch = false;
    bool shouldShowOnboarding = false;
    bool shouldSeedStarterSnippets = false;
    bool shouldStartExpansion = false;

    static InitialLaunchPlan compute(bool hasLaunchedBefore, bool isExpansionRunning);
};

namespace InitialLaunch {

struct Services
{
    SnippetStore &snippetStore;
    SettingsStore &settingsStore;
    ExpansionEngine &engine;
    UserDefaults &defaults;
};

// Waits for the settings, records "hasLaunchedBefore" before anything else,
// then starts expansion and seeds. Returns whether onboarding is due.
QCoro::Task<bool> run(Services services);

// Adds ";sig" and ";email" to a library that holds no active snippet of the
// user's own; it waits for the library to load, and the "Date & Time"
// starters added by this run's load do not count.
QCoro::Task<> seedStarterSnippets(SnippetStore &store);

} // namespace InitialLaunch
