#pragma once

#include "expansion/SnippetCache.h"
#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"
#include "ui/editor/model/SnippetEditorBinding.h"

#include "base/UserDefaults.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/FakeSnippetStoreFiles.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/SnippetFixtures.h"

#include <memory>

// A real store over in-memory files with the real abbreviation index (the
// conflict check asks it), for the editor's tests.
class EditorLibraryFixture : public IsolatedDataTest
{
protected:
    void SetUp() override
    {
        IsolatedDataTest::SetUp();
        UserDefaults::shared().setValue(QStringLiteral("dateTimeGroupCreated"), true);
    }

    void TearDown() override
    {
        store.reset();
        versions.reset();
        settings.reset();
        IsolatedDataTest::TearDown();
    }

    void loadLibrary(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups = {})
    {
        files.library = LoadedLibrary {snippets, groups, {}, false};
        versions = std::make_unique<SnippetVersionStore>(files);
        settings = std::make_unique<SettingsStore>(persistence, std::chrono::milliseconds(10));
        store = std::make_unique<SnippetStore>(SnippetStore::Collaborators {
            .files = files, .index = *index, .versions = *versions, .saveDelay = std::chrono::milliseconds(10)});
        ASSERT_TRUE(waitUntil([this] { return store->isHydrated() && !store->isLoading() && versions->isHydrated(); }));
    }

    // The binding of a snippet of the library whose writes are one turn apart.
    std::unique_ptr<SnippetEditorBinding> bind(const Snippet &snippet, SnippetEditorBinding::Timing timing = {})
    {
        return std::make_unique<SnippetEditorBinding>(*store, snippet, std::move(timing));
    }

    Snippet stored(const QUuid &id) const { return store->snippet(id).value(); }

    std::shared_ptr<SnippetCache> index = std::make_shared<SnippetCache>();
    FakeSnippetStoreFiles files;
    PersistenceService persistence;
    std::unique_ptr<SnippetVersionStore> versions;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<SnippetStore> store;
};
