#pragma once

#include "GeneratedLibrary.h"

#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/FakeSnippetStoreFiles.h"
#include "testsupport/NoSnippetIndex.h"

#include <memory>

// A loaded store over the tests' in-memory files holding `count` generated
// snippets and `groups`.
struct LoadedGeneratedLibrary
{
    explicit LoadedGeneratedLibrary(qsizetype count, const QList<SnippetGroup> &groups = {})
        : LoadedGeneratedLibrary(generatedLibrary(count), groups)
    { }

    LoadedGeneratedLibrary(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups)
    {
        files.library = ::LoadedLibrary {snippets, groups, {}, false};
        versions = std::make_unique<SnippetVersionStore>(files);
        store = std::make_unique<SnippetStore>(
            SnippetStore::Collaborators {.files = files, .index = index, .versions = *versions});
        waitUntil([this] { return store->isHydrated() && !store->isLoading(); }, std::chrono::minutes(2));
    }

    FakeSnippetStoreFiles files;
    NoSnippetIndex index;
    std::unique_ptr<SnippetVersionStore> versions;
    std::unique_ptr<SnippetStore> store;
};
