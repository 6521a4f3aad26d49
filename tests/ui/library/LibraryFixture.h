#pragma once

#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"
#include "ui/library/SnippetListViewModel.h"

#include "base/UserDefaults.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/FakeSnippetStoreFiles.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/NoSnippetIndex.h"
#include "testsupport/SnippetFixtures.h"

#include <memory>

// A real snippet store over in-memory files, loaded with the library the test
// gives, and a list view model over it with a short search debounce.
class LibraryFixture : public IsolatedDataTest
{
protected:
    static constexpr std::chrono::milliseconds searchDebounce {30};

    void SetUp() override
    {
        IsolatedDataTest::SetUp();
        UserDefaults::shared().setValue(QStringLiteral("dateTimeGroupCreated"), true);
    }

    void TearDown() override
    {
        viewModel.reset();
        store.reset();
        versions.reset();
        IsolatedDataTest::TearDown();
    }

    void loadLibrary(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups = {})
    {
        files.library = LoadedLibrary {snippets, groups, {}, false};
        versions = std::make_unique<SnippetVersionStore>(files);
        store = std::make_unique<SnippetStore>(SnippetStore::Collaborators {
            .files = files, .index = index, .versions = *versions, .saveDelay = std::chrono::milliseconds(10)});
        ASSERT_TRUE(waitUntil([this] { return store->isHydrated() && !store->isLoading(); }));
    }

    void makeViewModel() { viewModel = std::make_unique<SnippetListViewModel>(*store, searchDebounce); }

    // Runs the event loop until the view model has recomputed `count` more times.
    bool recomputed(int count = 1)
    {
        int seen = 0;
        const auto connection
            = QObject::connect(viewModel.get(), &SnippetListViewModel::contentsChanged, [&] { ++seen; });
        const bool done = waitUntil([&] { return seen >= count; }, std::chrono::milliseconds(5000));
        QObject::disconnect(connection);
        return done;
    }

    QStringList shownAbbreviations() const { return SnippetFixtures::abbreviations(viewModel->displayedSnippets()); }

    FakeSnippetStoreFiles files;
    NoSnippetIndex index;
    std::unique_ptr<SnippetVersionStore> versions;
    std::unique_ptr<SnippetStore> store;
    std::unique_ptr<SnippetListViewModel> viewModel;
};
