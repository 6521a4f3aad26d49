#pragma once

#include "base/UserDefaults.h"
#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/FakeSnippetStoreFiles.h"
#include "testsupport/NoSnippetIndex.h"

#include <memory>

// Real snippet and settings stores over in-memory library files holding
// `snippets` and `groups`, loaded when the constructor returns (`loaded`
// says whether they did). Needs an isolated data folder (IsolatedDataTest).
class LoadedLibraryStores
{
public:
    LoadedLibraryStores(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups = {})
    {
        // No starter group joins the library under test.
        UserDefaults::shared().setValue(QStringLiteral("dateTimeGroupCreated"), true);
        files.library = LoadedLibrary {snippets, groups, {}, false};
        versions = std::make_unique<SnippetVersionStore>(files);
        settings = std::make_unique<SettingsStore>(persistence);
        store = std::make_unique<SnippetStore>(
            SnippetStore::Collaborators {.files = files, .index = index, .versions = *versions});
        loaded = waitUntil([this] { return store->isHydrated() && !store->isLoading() && versions->isHydrated(); });
    }

    bool loaded = false;
    FakeSnippetStoreFiles files;
    NoSnippetIndex index;
    PersistenceService persistence;
    std::unique_ptr<SnippetVersionStore> versions;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<SnippetStore> store;
};
