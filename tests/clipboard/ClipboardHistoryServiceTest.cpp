#include "ClipboardHistoryFixture.h"

#include "testsupport/LogCapture.h"
#include "testsupport/QtPrinters.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using ClipboardHistoryServiceTest = ClipboardHistoryFixture;

TEST_F(ClipboardHistoryServiceTest, recordsDistinctCopiesNewestFirst)
{
    startHydrated();
    workspace.setFrontmost(RunningApplication {
        .bundleId = QStringLiteral("org.gnome.Terminal"), .name = QStringLiteral("gnome-terminal")});
    copy(QStringLiteral("A"));
    const ClipboardHistoryItem firstA = service->history().first();
    now = now.addSecs(5);
    copy(QStringLiteral("A"));
    EXPECT_EQ(service->history(), QList {firstA});

    copy(QStringLiteral("B"));
    copy(QStringLiteral("A"));
    EXPECT_EQ(contents(), (QStringList {QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_NE(service->history().first().id, firstA.id);
    EXPECT_EQ(service->history().first().timestamp, now);

    // Canonically equal texts are one text: é precomposed and e + U+0301.
    copy(QStringLiteral("caf\u00e9"));
    copy(QStringLiteral("B"));
    copy(QStringLiteral("cafe\u0301"));
    EXPECT_EQ(contents().size(), 3);
}

TEST_F(ClipboardHistoryServiceTest, keepsFiftyAndRefusesTextsOverOneMegabyte)
{
    startHydrated();
    for (int index = 0; index < 51; ++index)
        copy(QString::number(index));
    EXPECT_EQ(contents().size(), 50);
    EXPECT_EQ(contents().first(), QStringLiteral("50"));
    EXPECT_EQ(contents().last(), QStringLiteral("1"));

    copy(QString(ClipboardHistoryService::recordingLimitBytes, u'x'));
    EXPECT_EQ(contents().first().size(), ClipboardHistoryService::recordingLimitBytes);
    EXPECT_FALSE(service->persistenceErrorMessage());

    LogCapture logged;
    const quint64 revision = service->historyRevision();
    copy(QString(600'000, u'\u00e9'));
    EXPECT_EQ(service->historyRevision(), revision);
    EXPECT_EQ(service->persistenceErrorMessage(),
        QStringLiteral("The copied item exceeded Verbatix's 1 MB history limit and was not saved."));
    EXPECT_EQ(logged.messages(QStringLiteral("ClipboardHistoryService")),
        QStringList {QStringLiteral("Clipboard item exceeded the 1 MB persistence limit and was not recorded.")});
}

TEST_F(ClipboardHistoryServiceTest, skipsTheProgramsOwnWrites)
{
    startHydrated();
    copy(QStringLiteral("Y"));
    // An insertion: suspended twice, the inner resume's text dropped.
    service->suspendRecording();
    service->suspendRecording();
    pasteboard.write(Selection::clipboard, plainTextContent(QStringLiteral("X")));
    service->pollPasteboard();
    service->resumeRecording(QStringLiteral("inner"));
    service->pollPasteboard();
    EXPECT_EQ(service->suspensionCount(), 1);
    service->resumeRecording(QStringLiteral("X"));
    service->pollPasteboard();
    EXPECT_EQ(contents(), QStringList {QStringLiteral("Y")});

    // The suppression is used up by the next capturing poll, match or not.
    service->suspendRecording();
    service->resumeRecording(QStringLiteral("X"));
    copy(QStringLiteral("Z"));
    copy(QStringLiteral("X"));
    EXPECT_EQ(contents(), (QStringList {QStringLiteral("X"), QStringLiteral("Z"), QStringLiteral("Y")}));

    // A resume at 0 stays at 0, and none disarms a pending text.
    service->resumeRecording(QStringLiteral("W"));
    service->resumeRecording(std::nullopt);
    EXPECT_EQ(service->suspensionCount(), 0);
    copy(QStringLiteral("W"));
    EXPECT_EQ(contents().first(), QStringLiteral("W"));
}

// Told by the offer, not by the timing: a paste of ours (marked for the
// managers) and what a restore puts back are no copies, even while
// recording is not suspended; a copy the program makes for the user is.
TEST_F(ClipboardHistoryServiceTest, recordsNeitherOurPastesNorOurRestoresWhateverTheTiming)
{
    startHydrated();
    copy(QStringLiteral("mine"));
    pasteboard.writeForPaste(Selection::clipboard, plainTextContent(QStringLiteral("SLOW lima ")));
    service->pollPasteboard();
    pasteboard.restore(Selection::clipboard, plainTextContent(QStringLiteral("older")));
    service->pollPasteboard();
    EXPECT_EQ(contents(), QStringList {QStringLiteral("mine")});

    pasteboard.write(Selection::clipboard, plainTextContent(QStringLiteral("copied for the user")));
    service->pollPasteboard();
    EXPECT_EQ(contents(), (QStringList {QStringLiteral("copied for the user"), QStringLiteral("mine")}));
}

TEST_F(ClipboardHistoryServiceTest, pastesWithoutRecordingItsOwnWrite)
{
    startHydrated();
    copy(QStringLiteral("first"));
    copy(QStringLiteral("second"));
    const ClipboardHistoryItem older = service->history().last();
    log.clear();
    service->paste(older);
    service->pollPasteboard();
    EXPECT_EQ(contents(), (QStringList {QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(service->history().first(), older);
    EXPECT_EQ(log.line(), QStringLiteral("write \"first\""));
    EXPECT_EQ(service->lastPick(), QStringLiteral("first"));

    // The newest again: no change of revision; a deleted one comes back.
    const quint64 revision = service->historyRevision();
    service->paste(older);
    EXPECT_EQ(service->historyRevision(), revision);
    service->deleteItem(older);
    service->paste(older);
    EXPECT_EQ(service->history().first().id, older.id);
}

// A picked entry goes on top as copied just now: the ages down the list
// stay in order, and the file keeps the new age.
TEST_F(ClipboardHistoryServiceTest, aPickedEntryIsAsOldAsThePick)
{
    startHydrated();
    copy(QStringLiteral("first"));
    now = now.addSecs(3600);
    copy(QStringLiteral("second"));
    now = now.addSecs(3600);
    const ClipboardHistoryItem first = service->history().last();
    service->paste(first);
    ASSERT_EQ(contents(), (QStringList {QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(service->history().first().timestamp, now);
    EXPECT_EQ(service->history().first().id, first.id);
    EXPECT_EQ(service->history().first().content, first.content);
    EXPECT_GT(service->history().first().timestamp, service->history().last().timestamp);
    EXPECT_TRUE(waitUntil([this] {
        return QFile::exists(historyFile()) && !storedItems().isEmpty() && storedItems().first().timestamp == now;
    }));
}

TEST_F(ClipboardHistoryServiceTest, searchesTextAndSourceIgnoringCase)
{
    startHydrated();
    workspace.setFrontmost(
        RunningApplication {.bundleId = QStringLiteral("org.mozilla.firefox"), .name = QStringLiteral("Firefox")});
    copy(QStringLiteral("Straße 5"));
    workspace.setFrontmost(std::nullopt);
    copy(QStringLiteral("plain words"));

    EXPECT_EQ(service->search(QString()), service->history());
    const auto found = [this](const QString &query) {
        QStringList texts;
        for (const ClipboardHistoryItem &item : service->search(query))
            texts.append(item.content);
        return texts;
    };
    EXPECT_EQ(found(QStringLiteral("FIRE")), QStringList {QStringLiteral("Straße 5")});
    EXPECT_EQ(found(QStringLiteral("MOZILLA.")), QStringList {QStringLiteral("Straße 5")});
    EXPECT_EQ(found(QStringLiteral("STRAßE")), QStringList {QStringLiteral("Straße 5")});
    EXPECT_EQ(found(QStringLiteral(" ")), (QStringList {QStringLiteral("plain words"), QStringLiteral("Straße 5")}));
    EXPECT_TRUE(found(QStringLiteral("  ")).isEmpty());
}

TEST_F(ClipboardHistoryServiceTest, deletesAndClearsWithASaveEvenWhenNothingChanged)
{
    startHydrated();
    const quint64 revision = service->historyRevision();
    service->clearHistory();
    service->deleteItem(item(QStringLiteral("not there")));
    EXPECT_EQ(service->historyRevision(), revision);
    EXPECT_TRUE(waitForWrite(1));
    EXPECT_TRUE(storedItems().isEmpty());
}

TEST_F(ClipboardHistoryServiceTest, followsTheClipboardsChangesWhileEnabled)
{
    startHydrated();
    service->startMonitoring();
    pasteboard.copyByAnotherProgram(Selection::clipboard, plainTextContent(QStringLiteral("announced")));
    EXPECT_TRUE(waitUntil([this] { return contents() == QStringList {QStringLiteral("announced")}; }));

    // A copy made while an insertion paused recording is taken up when it
    // resumes: its change was announced while nothing could record it.
    service->suspendRecording();
    pasteboard.copyByAnotherProgram(Selection::clipboard, plainTextContent(QStringLiteral("during")));
    QCoreApplication::processEvents();
    service->resumeRecording(std::nullopt);
    EXPECT_TRUE(waitUntil([this] { return contents().first() == QStringLiteral("during"); }));

    service->setEnabled(false);
    EXPECT_FALSE(service->isMonitoring());
    pasteboard.copyByAnotherProgram(Selection::clipboard, plainTextContent(QStringLiteral("while off")));
    QCoreApplication::processEvents();
    EXPECT_EQ(contents().first(), QStringLiteral("during"));
    service->setEnabled(true);
    EXPECT_TRUE(service->isMonitoring());
}

TEST_F(ClipboardHistoryServiceTest, ignoresWhatTheClipboardHeldAtLaunch)
{
    pasteboard.copyByAnotherProgram(Selection::clipboard, plainTextContent(QStringLiteral("before launch")));
    startHydrated();
    service->pollPasteboard();
    EXPECT_TRUE(service->history().isEmpty());
}

} // namespace
