#pragma once

#include "expansion/SnippetCache.h"
#include "storage/FileOperations.h"
#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetImageStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/FakeSnippetStoreFiles.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

// A loaded library for tests of the expansion road: the snippet store over
// in-memory files with the real lookup cache, and settings in the test's data
// folder. Saves are quick; nothing touches the user's files.
class LibraryStores
{
public:
    explicit LibraryStores(const QList<Snippet> &snippets = {}, const QList<SnippetGroup> &groups = {})
    {
        m_queue.setMaxThreadCount(1);
        files.library = LoadedLibrary {snippets, groups, {}, false};
        versions = std::make_unique<SnippetVersionStore>(files, SnippetVersionStoreOptions {saveDelay});
        snippetStore = std::make_unique<SnippetStore>(SnippetStore::Collaborators {
            .files = files, .index = *cache, .versions = *versions, .saveDelay = saveDelay});
        settingsStore = std::make_unique<SettingsStore>(persistence, saveDelay);
        waitUntil([this] { return snippetStore->isHydrated() && settingsStore->isHydrated(); });
        EXPECT_TRUE(snippetStore->isHydrated() && settingsStore->isHydrated());
    }
    ~LibraryStores()
    {
        snippetStore.reset();
        m_queue.waitForDone();
    }

    void changeSettings(const std::function<void(AppSettings &)> &edit)
    {
        AppSettings settings = settingsStore->settings();
        edit(settings);
        settingsStore->setSettings(settings);
    }

    static constexpr std::chrono::milliseconds saveDelay {5};

private:
    QThreadPool m_queue;

public:
    std::shared_ptr<SnippetCache> cache = std::make_shared<SnippetCache>(&m_queue);
    FakeSnippetStoreFiles files;
    std::unique_ptr<SnippetVersionStore> versions;
    std::unique_ptr<SnippetStore> snippetStore;
    SnippetImageStore images {FileOperations::real()};
    PersistenceService persistence {images};
    std::unique_ptr<SettingsStore> settingsStore;
};
