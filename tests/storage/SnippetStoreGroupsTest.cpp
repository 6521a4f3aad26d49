#include "SnippetStoreFixture.h"

using SnippetFixtures::group;
using SnippetFixtures::snippet;

namespace {

class SnippetStoreGroupsTest : public SnippetStoreTestBase
{
protected:
    void SetUp() override
    {
        SnippetStoreTestBase::SetUp();
        createLoadedStore();
    }
};

TEST_F(SnippetStoreGroupsTest, RecordsWithoutDatesAreGivenTheCurrentTime)
{
    SnippetGroup undated;
    undated.id = QUuid::createUuid();
    undated.name = QStringLiteral("Undated");
    store->addGroup(undated);
    Snippet unstamped = snippet(QStringLiteral(";u"));
    unstamped.createdAt = unstamped.modifiedAt = QDateTime();
    store->addSnippet(unstamped);
    store->updateGroup(undated, true);

    EXPECT_EQ(store->group(undated.id)->createdAt, now);
    EXPECT_EQ(store->group(undated.id)->modifiedAt, now);
    EXPECT_EQ(store->snippet(unstamped.id)->createdAt, now);
    EXPECT_EQ(store->snippet(unstamped.id)->modifiedAt, now);
}

TEST_F(SnippetStoreGroupsTest, ParentsThatWouldFormACycleAreDropped)
{
    SnippetGroup self = group(QStringLiteral("Self"));
    self.parentId = self.id;
    store->addGroup(self);
    EXPECT_FALSE(store->group(self.id)->parentId);

    const QUuid nowhere = QUuid::createUuid();
    const SnippetGroup dangling = group(QStringLiteral("Dangling"), nowhere);
    store->addGroup(dangling);
    EXPECT_EQ(store->group(dangling.id)->parentId, nowhere);

    // A, B under A, C under B; moving A under C makes A top level.
    const SnippetGroup a = group(QStringLiteral("A"));
    const SnippetGroup b = group(QStringLiteral("B"), a.id);
    const SnippetGroup c = group(QStringLiteral("C"), b.id);
    for (const SnippetGroup &g : {a, b, c})
        store->addGroup(g);
    SnippetGroup moved = a;
    moved.parentId = c.id;
    store->updateGroup(moved, true);
    EXPECT_FALSE(store->group(a.id)->parentId);
    EXPECT_EQ(store->group(b.id)->parentId, a.id);
    EXPECT_EQ(store->group(c.id)->parentId, b.id);
    EXPECT_EQ(store->group(a.id)->modifiedAt, a.modifiedAt);
}

TEST_F(SnippetStoreGroupsTest, AGroupUnderAStoredLoopBecomesTopLevel)
{
    SnippetGroup x = group(QStringLiteral("X"));
    SnippetGroup y = group(QStringLiteral("Y"), x.id);
    x.parentId = y.id;
    store->replaceAllSnippets({}, {x, y}); // stored parents that name each other
    store->addGroup(group(QStringLiteral("Z"), x.id));
    EXPECT_FALSE(store->groups().last().parentId);
}

TEST_F(SnippetStoreGroupsTest, UpdatingAnUnknownGroupChangesNothing)
{
    notifications = 0;
    store->updateGroup(group(QStringLiteral("Unknown")), false);
    EXPECT_TRUE(store->groups().isEmpty());
    EXPECT_EQ(notifications, 0);

    const SnippetGroup g = group(QStringLiteral("Old name"));
    store->addGroup(g);
    SnippetGroup renamed = g;
    renamed.name = QStringLiteral("New name");
    store->updateGroup(renamed, false);
    EXPECT_EQ(store->group(g.id)->name, QStringLiteral("New name"));
    EXPECT_EQ(store->group(g.id)->modifiedAt, now);
}

TEST_F(SnippetStoreGroupsTest, DeletingAGroupCanTakeItsSnippetsAlong)
{
    const SnippetGroup parent = group(QStringLiteral("Parent"));
    const SnippetGroup child = group(QStringLiteral("Child"), parent.id);
    store->addGroup(parent);
    store->addGroup(child);
    Snippet member = snippet(QStringLiteral(";member"));
    member.groupId = child.id;
    store->addSnippet(member);
    store->addSnippet(snippet(QStringLiteral(";outside")));
    store->deleteGroup(parent.id, true);
    EXPECT_TRUE(store->groups().isEmpty());
    ASSERT_EQ(store->snippets().size(), 1);
    EXPECT_EQ(store->snippets().first().abbreviation, QStringLiteral(";outside"));
}

TEST_F(SnippetStoreGroupsTest, DeletingAnIdThatNamesNoGroupRemovesItsChildrenAndAnnouncesIt)
{
    const QUuid missing = QUuid::createUuid();
    const SnippetGroup orphan = group(QStringLiteral("Orphan"), missing);
    store->addGroup(orphan);
    notifications = 0;
    store->deleteGroup(missing, false);
    EXPECT_TRUE(store->groups().isEmpty());
    EXPECT_EQ(notifications, 2);
}

TEST_F(SnippetStoreGroupsTest, MembersAreTheLiveDirectSnippets)
{
    const SnippetGroup parent = group(QStringLiteral("Parent"));
    const SnippetGroup child = group(QStringLiteral("Child"), parent.id);
    store->addGroup(parent);
    store->addGroup(child);
    Snippet direct = snippet(QStringLiteral(";direct"));
    direct.groupId = parent.id;
    Snippet deleted = direct;
    deleted.id = QUuid::createUuid();
    deleted.deletedAt = now;
    Snippet nested = direct;
    nested.id = QUuid::createUuid();
    nested.groupId = child.id;
    const Snippet loose = snippet(QStringLiteral(";loose"));
    for (const Snippet &s : {direct, deleted, nested, loose})
        store->addSnippet(s);
    ASSERT_EQ(store->snippetsInGroup(parent.id).size(), 1);
    EXPECT_EQ(store->snippetsInGroup(parent.id).first().id, direct.id);
    ASSERT_EQ(store->snippetsInGroup(std::nullopt).size(), 1);
    EXPECT_EQ(store->snippetsInGroup(std::nullopt).first().id, loose.id);
}

TEST_F(SnippetStoreGroupsTest, ActiveAndEffectiveSettingsFollowGroupChanges)
{
    SnippetGroup parent = group(QStringLiteral("Parent"));
    parent.defaultTriggerMode = TriggerMode::Delimiter;
    const SnippetGroup child = group(QStringLiteral("Child"), parent.id);
    store->addGroup(parent);
    store->addGroup(child);
    Snippet member = snippet(QStringLiteral(";m"));
    member.groupId = child.id;
    EXPECT_TRUE(store->isActive(member));
    EXPECT_EQ(store->effectiveTriggerSettings(member, TriggerMode::Immediate, CaseSensitivity::Sensitive),
        (EffectiveTriggerSettings {TriggerMode::Delimiter, CaseSensitivity::Sensitive}));

    parent.isEnabled = false;
    parent.defaultTriggerMode = TriggerMode::Manual;
    store->updateGroup(parent, false);
    EXPECT_FALSE(store->isActive(member));
    EXPECT_EQ(store->effectiveTriggerSettings(member, TriggerMode::Immediate, CaseSensitivity::Sensitive).triggerMode,
        TriggerMode::Manual);
    store->deleteGroup(parent.id, false);
    EXPECT_TRUE(store->isActive(member)); // its group is gone: nothing disables it
}

} // namespace
