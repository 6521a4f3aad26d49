#pragma once

#include "base/NotificationBus.h"
#include "testsupport/NoSnippetIndex.h"
#include "base/UserDefaults.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetStoreIndex.h"
#include "storage/SnippetVersionStore.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/FakeSnippetStoreFiles.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/SnippetFixtures.h"

#include <memory>

// A real snippet store over in-memory files holding the group Work with
// ";sig" in it and ";gone" in Recently Deleted; counts the change
// notifications.

class TransferStoreTest : public IsolatedDataTest
{
protected:
    void SetUp() override
    {
        IsolatedDataTest::SetUp();
        UserDefaults::shared().setValue(QStringLiteral("dateTimeGroupCreated"), true);
        work = SnippetFixtures::group(QStringLiteral("Work"));
        signature = SnippetFixtures::snippet(QStringLiteral(";sig"), QStringLiteral("old text"));
        signature.groupId = work.id;
        Snippet deleted = SnippetFixtures::snippet(QStringLiteral(";gone"));
        deleted.deletedAt = QDateTime::currentDateTimeUtc();
        files.library = LoadedLibrary {{signature, deleted}, QList<SnippetGroup> {work}, {}, false};
        versions = std::make_unique<SnippetVersionStore>(files);
        store = std::make_unique<SnippetStore>(
            SnippetStore::Collaborators {.files = files, .index = index, .versions = *versions});
        ASSERT_TRUE(waitUntil([this] { return store->isHydrated() && !store->isLoading() && versions->isHydrated(); }));
        NotificationBus::shared().subscribe(
            Notifications::snippetsDidChange, &context, [this](const QVariant &) { ++notifications; });
    }

    void TearDown() override
    {
        store.reset();
        versions.reset();
        IsolatedDataTest::TearDown();
    }

    std::optional<Snippet> byAbbreviation(const QString &abbreviation) const
    {
        for (const auto &snippet : store->snippets()) {
            if (snippet.abbreviation == abbreviation && !snippet.isDeleted())
                return snippet;
        }
        return std::nullopt;
    }

    std::optional<SnippetGroup> groupNamed(const QString &name) const
    {
        for (const auto &group : store->groups()) {
            if (group.name == name)
                return group;
        }
        return std::nullopt;
    }

    QObject context;
    FakeSnippetStoreFiles files;
    NoSnippetIndex index;
    std::unique_ptr<SnippetVersionStore> versions;
    std::unique_ptr<SnippetStore> store;
    SnippetGroup work;
    Snippet signature;
    int notifications = 0;
};
