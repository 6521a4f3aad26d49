#include "sync/SyncOutboxMirror.h"

#include "testsupport/FileSizeLimit.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/LogCapture.h"

#include <QUuid>

namespace {

using Copy = SyncOutboxMirror::Copy;

// An outbox of `count` queued changes.
SyncOutboxState queued(int count)
{
    SyncOutboxState state;
    for (int i = 1; i <= count; ++i)
        state.changes.insert(QUuid::createUuid(), quint64(i));
    state.nextGeneration = quint64(count);
    return state;
}

class SyncOutboxMirrorTest : public IsolatedDataTest
{
protected:
    QString path() const { return dataPath(QLatin1StringView(SyncOutboxMirror::fileName)); }
};

TEST_F(SyncOutboxMirrorTest, TheLastCopyAskedForIsTheOneOnDisk)
{
    const Copy copies[] = {{queued(3), false}, {queued(1), true}, {{}, false}};
    SyncOutboxMirror mirror(path());
    for (const Copy &copy : copies) {
        mirror.write(copy);
        mirror.barrier()();
        EXPECT_EQ(mirror.load(), copy);
    }
}

TEST_F(SyncOutboxMirrorTest, OnlyAWholeCopyIsRead)
{
    const QByteArray whole = SyncOutboxMirror::encode({queued(2), true});
    const QByteArray unreadable[] = {
        "",
        "[]",
        whole.chopped(2),
        R"({"outbox":{"changes":{},"deletions":{},"nextGeneration":0}})",
        R"({"outbox":{"changes":{},"deletions":{},"nextGeneration":0},"preferred":1})",
        R"({"outbox":{"changes":{},"deletions":{}},"preferred":true})",
        R"({"preferred":false})",
    };
    for (const QByteArray &bytes : unreadable)
        EXPECT_EQ(SyncOutboxMirror::decode(bytes), std::nullopt) << bytes.constData();
    EXPECT_EQ(
        SyncOutboxMirror::decode(R"({"outbox":{"changes":{},"deletions":{},"nextGeneration":4},"preferred":true})"),
        (Copy {{{}, {}, 4}, true}));
}

// A copy that cannot be written whole, as on a full disk, leaves the one
// before it in place; a preferred one is logged.
TEST_F(SyncOutboxMirrorTest, ACopyCutShortLeavesTheOneBeforeWhole)
{
    const Copy before {queued(1), false};
    SyncOutboxMirror mirror(path());
    mirror.write(before);
    mirror.barrier()();
    LogCapture log;
    {
        const FileSizeLimit limit(4096);
        mirror.write({queued(1000), true});
        mirror.barrier()();
    }
    EXPECT_EQ(mirror.load(), before);
    const QStringList messages = log.messages(QStringLiteral("Sync"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(
        messages.first().startsWith(QStringLiteral("[Sync] Failed to write the outbox recovery copy to ") + path()));
}

} // namespace
