#include "SnippetStoreFixture.h"

using SnippetFixtures::snippet;

namespace {

class SnippetStoreChangeHookTest : public SnippetStoreTestBase
{
protected:
    void SetUp() override
    {
        SnippetStoreTestBase::SetUp();
        createLibrary();
    }

    // A live snippet, one in Recently Deleted and one group.
    void createLibrary()
    {
        store.reset();
        versions.reset();
        Snippet deleted = snippet(QStringLiteral(";deleted"));
        deleted.deletedAt = now;
        createLoadedStore({snippet(QStringLiteral(";live")), deleted}, {SnippetFixtures::group(QStringLiteral("G"))});
        live = store->snippets().at(0);
        deleted = store->snippets().at(1);
        groupId = store->groups().first().id;
        deletedId = deleted.id;
    }

    Snippet live;
    QUuid deletedId;
    QUuid groupId;
};

struct HookCase
{
    const char *name;
    std::function<QUuid(SnippetStore &, const Snippet &, QUuid deletedId, QUuid groupId)> operation;
    const char *action;
};

TEST_F(SnippetStoreChangeHookTest, EachOperationAnnouncesOnceAndQueuesItsIdWhileSyncIsOn)
{
    const HookCase cases[] = {
        {"add",
            [](SnippetStore &s, const Snippet &, QUuid, QUuid) {
                const Snippet added = snippet(QStringLiteral(";new"));
                s.addSnippet(added);
                return added.id;
            },
            "change"},
        {"update",
            [](SnippetStore &s, const Snippet &l, QUuid, QUuid) {
                s.updateSnippet(l, true, false);
                return l.id;
            },
            "change"},
        {"use",
            [](SnippetStore &s, const Snippet &l, QUuid, QUuid) {
                s.recordUsage(l);
                return l.id;
            },
            "change"},
        {"soft delete",
            [](SnippetStore &s, const Snippet &l, QUuid, QUuid) {
                s.moveToRecentlyDeleted(l.id);
                return l.id;
            },
            "change"},
        {"restore",
            [](SnippetStore &s, const Snippet &, QUuid d, QUuid) {
                s.restoreFromRecentlyDeleted(d);
                return d;
            },
            "change"},
        {"restore version",
            [](SnippetStore &s, const Snippet &l, QUuid, QUuid) {
                s.restoreVersion(l.id, SnippetVersion::make(l, std::nullopt));
                return l.id;
            },
            "change"},
        {"delete",
            [](SnippetStore &s, const Snippet &l, QUuid, QUuid) {
                s.deleteSnippetPermanently(l.id);
                return l.id;
            },
            "delete"},
        {"add group",
            [](SnippetStore &s, const Snippet &, QUuid, QUuid) {
                const SnippetGroup group = SnippetFixtures::group(QStringLiteral("New"));
                s.addGroup(group);
                return group.id;
            },
            "change"},
        {"update group",
            [](SnippetStore &s, const Snippet &, QUuid, QUuid g) {
                s.updateGroup(*s.group(g), false);
                return g;
            },
            "change"},
    };
    for (const HookCase &c : cases) {
        for (const bool syncOn : {false, true}) {
            createLibrary();
            notifications = 0;
            sync.entries.clear();
            syncEnabled = syncOn;
            const QUuid id = c.operation(*store, live, deletedId, groupId);
            EXPECT_EQ(notifications, 1) << c.name;
            const QStringList expected
                = syncOn ? QStringList {QString::fromUtf8(c.action) + u' ' + id.toString()} : QStringList {};
            EXPECT_EQ(sync.entries, expected) << c.name << (syncOn ? " with sync" : " without sync");
        }
    }
}

TEST_F(SnippetStoreChangeHookTest, ChangesTheSyncServiceIsApplyingAreAnnouncedButNotQueuedBack)
{
    syncEnabled = true;
    sync.inFlight.insert(groupId);
    store->notifyChanged(groupId);
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(sync.entries.isEmpty());
}

TEST_F(SnippetStoreChangeHookTest, DeletingAGroupTreeUngroupsItsSnippetsAndAnnouncesEachId)
{
    syncEnabled = true;
    const SnippetGroup child = SnippetFixtures::group(QStringLiteral("Child"), groupId);
    const SnippetGroup grandchild = SnippetFixtures::group(QStringLiteral("Grandchild"), child.id);
    store->addGroup(child);
    store->addGroup(grandchild);
    QList<QUuid> memberIds;
    for (const QUuid &owner : {groupId, child.id, grandchild.id}) {
        Snippet member = snippet(QStringLiteral(";m"));
        member.groupId = owner;
        member.deletedAt = owner == grandchild.id ? std::optional(now) : std::nullopt;
        store->addSnippet(member);
        memberIds << member.id;
    }
    // Everything so far is written, so no write of it counts as the deletion's.
    store->waitForFileWork();
    ASSERT_EQ(store->flushNow(), std::nullopt);
    const qsizetype savesBefore = files.librarySaves().size();
    notifications = 0;
    sync.entries.clear();

    store->deleteGroup(groupId, false);

    EXPECT_TRUE(store->groups().isEmpty());
    EXPECT_EQ(notifications, 6);
    ASSERT_EQ(sync.entries.size(), 6);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sync.entries.at(i), QStringLiteral("change ") + memberIds.at(i).toString());
        EXPECT_TRUE(sync.entries.at(3 + i).startsWith(QStringLiteral("delete ")));
        const std::optional<Snippet> member = store->snippet(memberIds.at(i));
        ASSERT_TRUE(member);
        EXPECT_FALSE(member->groupId);
        EXPECT_EQ(member->modifiedAt, SnippetFixtures::fixedTime());
    }
    EXPECT_EQ(index.scheduled.size(), 1);
    EXPECT_EQ(settledLibrarySaves(savesBefore + 1), savesBefore + 1);
}

TEST_F(SnippetStoreChangeHookTest, ABatchDeleteAnnouncesEachSnippetAndSavesOnce)
{
    syncEnabled = true;
    const QList<Snippet> batch = store->snippets();
    store->deleteSnippetsPermanently(batch);
    EXPECT_TRUE(store->snippets().isEmpty());
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(sync.entries,
        (QStringList {QStringLiteral("delete ") + batch.at(0).id.toString(),
            QStringLiteral("delete ") + batch.at(1).id.toString()}));
    EXPECT_EQ(settledLibrarySaves(1), 1);

    store->deleteSnippetsPermanently({});
    EXPECT_EQ(notifications, 2);
}

} // namespace

TEST_F(SnippetStoreChangeHookTest, ABulkAddSavesAndAnnouncesOnceAndQueuesEveryId)
{
    syncEnabled = true;
    const qsizetype savesBefore = settledLibrarySaves(0);
    const SnippetGroup added = SnippetFixtures::group(QStringLiteral("Imported"));
    Snippet first = snippet(QStringLiteral(";one"));
    first.groupId = added.id;
    const Snippet second = snippet(QStringLiteral(";two"));
    store->applyBatch({{added}, {first, second}, {}});

    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(sync.entries, (QStringList {QStringLiteral("change ") + added.id.toString(),
                                QStringLiteral("change ") + first.id.toString(),
                                QStringLiteral("change ") + second.id.toString()}));
    EXPECT_EQ(store->groups().last().id, added.id);
    EXPECT_EQ(store->snippets().size(), 4);
    EXPECT_EQ(settledLibrarySaves(savesBefore + 1), savesBefore + 1);
}
