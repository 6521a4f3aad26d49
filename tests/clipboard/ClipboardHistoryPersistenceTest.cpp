#include "ClipboardHistoryFixture.h"

#include "clipboard/ClipboardHistoryStore.h"
#include "testsupport/LogCapture.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/TimersDue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using ClipboardHistoryPersistenceTest = ClipboardHistoryFixture;

TEST_F(ClipboardHistoryPersistenceTest, writerKeepsTheNewestGeneration)
{
    const QString path = historyFile();
    EXPECT_FALSE(writer.write({item(QStringLiteral("seven"))}, 7, path));
    EXPECT_FALSE(writer.write({item(QStringLiteral("five"))}, 5, path));
    EXPECT_EQ(storedItems().first().content, QStringLiteral("seven"));
    EXPECT_FALSE(writer.write({item(QStringLiteral("seven again"))}, 7, path));
    EXPECT_EQ(storedItems().first().content, QStringLiteral("seven again"));
    EXPECT_EQ(writer.latestCommittedGeneration(), 7);
}

TEST_F(ClipboardHistoryPersistenceTest, writerLeavesNoClearTextAndKeepsTheOldFileOnFailure)
{
    const QString marker = QStringLiteral("MARKER-7f3a-not-on-disk");
    ASSERT_FALSE(writer.write({item(marker)}, 1, historyFile()));
    const QByteArray sealed = readFile(historyFile());
    EXPECT_FALSE(sealed.contains(marker.toUtf8()));
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::Files), QStringList {QStringLiteral("clipboard-history.json")});
    const QDir items(ClipboardHistoryStore::itemFolder(historyFile()));
    const QStringList itemFiles = items.entryList(QDir::Files);
    ASSERT_EQ(itemFiles.size(), 1);
    const QByteArray sealedItem = readFile(items.filePath(itemFiles.first()));
    EXPECT_TRUE(ClipboardHistoryCipher::isEncrypted(sealedItem));
    EXPECT_FALSE(sealedItem.contains(marker.toUtf8()));

    secrets.setReadFailure(SecretStore::Failure {2, QStringLiteral("no daemon")});
    EXPECT_TRUE(writer.write({item(QStringLiteral("newer"))}, 2, historyFile()));
    EXPECT_EQ(readFile(historyFile()), sealed);
    EXPECT_EQ(items.entryList(QDir::Files), itemFiles);
    EXPECT_EQ(writer.latestCommittedGeneration(), 1);
}

TEST_F(ClipboardHistoryPersistenceTest, aBurstOfChangesIsOneWriteOfTheNewestState)
{
    startHydrated();
    const qint64 before = writer.latestCommittedGeneration();
    copy(QStringLiteral("one"));
    copy(QStringLiteral("two"));
    copy(QStringLiteral("three"));
    EXPECT_TRUE(waitForWrite(before + 1));
    EXPECT_EQ(writer.latestCommittedGeneration(), 4);
    EXPECT_EQ(storedItems().size(), 3);
}

TEST_F(ClipboardHistoryPersistenceTest, flushWritesAtOnceAndTheCancelledSaveNeverLands)
{
    startHydrated();
    copy(QStringLiteral("flushed"));
    service->flushForTermination();
    EXPECT_EQ(storedItems().first().content, QStringLiteral("flushed"));
    EXPECT_FALSE(service->persistenceErrorMessage());
    const qint64 flushed = writer.latestCommittedGeneration();
    // Past the save's delay, then past every write under way: the service
    // waits for them as it goes.
    waitPastTimersDue(saveDelay);
    service.reset();
    EXPECT_EQ(writer.latestCommittedGeneration(), flushed);
}

TEST_F(ClipboardHistoryPersistenceTest, flushWritesOnlyWhatNoWriteHasStored)
{
    storeSingleFile({item(QStringLiteral("stored"))});
    startHydrated();
    // Nothing changed: the flush asks the keyring nothing.
    secrets.setReadFailure(SecretStore::Failure {2, QStringLiteral("no daemon")});
    service->flushForTermination();
    EXPECT_FALSE(service->persistenceErrorMessage());
    secrets.setReadFailure(std::nullopt);

    copy(QStringLiteral("saved by the debounce"));
    EXPECT_TRUE(waitUntil([this] { return storedItems().size() == 2; }));
    const qint64 committed = writer.latestCommittedGeneration();
    service->flushForTermination();
    EXPECT_EQ(writer.latestCommittedGeneration(), committed);

    // The debounced write of the next change has stored it on its thread and
    // not yet reported back when the program quits.
    copy(QStringLiteral("stored, not yet reported"));
    ASSERT_FALSE(writer.write(service->history(), committed + 1, historyFile()));
    service->flushForTermination();
    EXPECT_EQ(writer.latestCommittedGeneration(), committed + 1);
}

// A keyring that never answers (a prompt nobody answers, a hung daemon)
// holds the debounced save's key read: the writer's generation still answers
// at once, the flush gives up after its limit with the history in memory,
// and once the calls are abandoned nothing keeps the service from ending.
TEST_F(ClipboardHistoryPersistenceTest, aKeyringThatNeverAnswersCostsTheFlushOnlyItsLimit)
{
    startHydrated();
    const qint64 before = writer.latestCommittedGeneration();
    secrets.setReadsHeld(true);
    copy(QStringLiteral("waits for the keyring"));
    ASSERT_TRUE(waitUntil([this] { return secrets.heldReads() == 1; }));
    EXPECT_EQ(writer.latestCommittedGeneration(), before);

    LogCapture logged;
    service->flushForTermination();
    EXPECT_EQ(service->persistenceErrorMessage(),
        QStringLiteral("Clipboard history could not be flushed before Verbatix quit."));
    const QStringList lines = logged.messages(QStringLiteral("ClipboardHistoryService"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(QStringLiteral("the history stays in memory only")));
    EXPECT_EQ(contents(), QStringList {QStringLiteral("waits for the keyring")});
    EXPECT_FALSE(QFile::exists(historyFile()));

    secrets.abandonCalls();
    service.reset();
    EXPECT_FALSE(QFile::exists(historyFile()));
}

// A locked keyring is never asked to unlock: the history stays in memory,
// later copies do not ask the keyring again, and the desktop's unlock brings
// the write.
TEST_F(ClipboardHistoryPersistenceTest, aLockedKeyringKeepsTheHistoryInMemoryUntilTheDesktopUnlocksIt)
{
    startHydrated();
    LogCapture logged;
    secrets.setReadFailure(SecretStore::Failure {0, QStringLiteral("The keyring is locked."), true});
    copy(QStringLiteral("one"));
    ASSERT_TRUE(waitUntil([this] { return service->isWaitingForKeyring(); }));
    EXPECT_EQ(service->persistenceErrorMessage(),
        QStringLiteral("Clipboard history is kept in memory until the keyring is unlocked."));
    const int asked = secrets.readCount();
    copy(QStringLiteral("two"));
    copy(QStringLiteral("three"));
    waitPastTimersDue(saveDelay);
    QCoreApplication::processEvents();
    EXPECT_EQ(secrets.readCount(), asked);
    EXPECT_FALSE(QFile::exists(historyFile()));
    EXPECT_EQ(logged.messages(QStringLiteral("ClipboardHistoryService")).size(), 1);

    // A collection changed and the keyring is still locked: it waits on.
    secrets.announceUnlock();
    EXPECT_TRUE(waitUntil([this, asked] { return secrets.readCount() > asked; }));
    EXPECT_TRUE(waitUntil([this] { return service->isWaitingForKeyring(); }));

    secrets.setReadFailure(std::nullopt);
    secrets.announceUnlock();
    ASSERT_TRUE(waitUntil([this] { return QFile::exists(historyFile()) && storedItems().size() == 3; }));
    EXPECT_FALSE(service->isWaitingForKeyring());
    EXPECT_TRUE(waitUntil([this] { return !service->persistenceErrorMessage(); }));
}

// The file could not be opened at launch because the keyring was locked: it
// is never replaced meanwhile, and once unlocked its items join the copies.
TEST_F(ClipboardHistoryPersistenceTest, aLoadThatFoundTheKeyringLockedMergesOnceItIsUnlocked)
{
    storeSingleFile({item(QStringLiteral("stored"))});
    const QByteArray stored = readFile(historyFile());
    secrets.setReadFailure(SecretStore::Failure {0, QStringLiteral("The keyring is locked."), true});
    startHydrated();
    EXPECT_TRUE(service->isWaitingForKeyring());
    copy(QStringLiteral("copied while locked"));
    service->flushForTermination();
    EXPECT_EQ(readFile(historyFile()), stored);

    secrets.setReadFailure(std::nullopt);
    secrets.announceUnlock();
    ASSERT_TRUE(waitUntil([this] { return storedItems().size() == 2; }));
    EXPECT_EQ(contents(), (QStringList {QStringLiteral("copied while locked"), QStringLiteral("stored")}));
    EXPECT_FALSE(service->isWaitingForKeyring());
}

TEST_F(ClipboardHistoryPersistenceTest, saveRequestsBeforeTheLoadOnlyMarkAndTheFlushWritesNothing)
{
    storeSingleFile({item(QStringLiteral("stored"))});
    const QByteArray stored = readFile(historyFile());
    start();
    copy(QStringLiteral("early"));
    EXPECT_FALSE(service->isHydrated());
    service->flushForTermination();
    EXPECT_EQ(readFile(historyFile()), stored);

    EXPECT_TRUE(waitUntil([this] { return service->isHydrated(); }));
    EXPECT_EQ(contents(), (QStringList {QStringLiteral("early"), QStringLiteral("stored")}));
    // The copy asked for a save: the load wrote the merged history back.
    EXPECT_TRUE(waitUntil([this] { return storedItems().size() == 2; }));
}

TEST_F(ClipboardHistoryPersistenceTest, aFailedSaveSetsTheMessageAndTheNextSaveClearsIt)
{
    startHydrated();
    LogCapture logged;
    secrets.setReadFailure(SecretStore::Failure {2, QStringLiteral("no daemon")});
    copy(QStringLiteral("unsaved"));
    EXPECT_TRUE(waitUntil([this] { return service->persistenceErrorMessage().has_value(); }));
    EXPECT_EQ(service->persistenceErrorMessage(),
        QStringLiteral("Clipboard history could not be saved. Verbatix will retry after the next change."));
    const QStringList lines = logged.messages(QStringLiteral("ClipboardHistoryService"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("ClipboardHistoryService: failed to save history —")));
    EXPECT_FALSE(lines.first().contains(QStringLiteral("unsaved")));

    secrets.setReadFailure(std::nullopt);
    copy(QStringLiteral("saved"));
    EXPECT_TRUE(waitUntil([this] { return !service->persistenceErrorMessage().has_value(); }));
    EXPECT_EQ(storedItems().size(), 2);
}

// With no keyring on the session every write fails the same way, after each
// copy and at quit: that lasting condition is said once, as a warning, and
// said again only after a write has succeeded in between.
TEST_F(ClipboardHistoryPersistenceTest, aWriteFailureIsLoggedOnceUntilAWriteSucceeds)
{
    startHydrated();
    LogCapture logged;
    const SecretStore::Failure noKeyring {2, QStringLiteral("no Secret Service on the session bus")};
    const auto failedSave = [this](const QString &text) {
        const int keyReads = secrets.readCount();
        copy(text);
        EXPECT_TRUE(waitUntil([&] {
            return secrets.readCount() > keyReads && service->persistenceErrorMessage().has_value();
        }));
    };
    const auto flushed = [this](const QString &text) {
        copy(text);
        service->flushForTermination();
        return !service->persistenceErrorMessage().has_value();
    };

    secrets.setReadFailure(noKeyring);
    failedSave(QStringLiteral("one"));
    failedSave(QStringLiteral("two"));
    EXPECT_FALSE(flushed(QStringLiteral("three")));
    secrets.setReadFailure(std::nullopt);
    EXPECT_TRUE(flushed(QStringLiteral("four")));
    secrets.setReadFailure(noKeyring);
    failedSave(QStringLiteral("five"));

    const QStringList lines = logged.messages(QStringLiteral("ClipboardHistoryService"));
    ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
    for (const QString &line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("ClipboardHistoryService: failed to save history —")))
            << line.toStdString();
    EXPECT_EQ(logged.levels(QStringLiteral("ClipboardHistoryService")), (QList {QtWarningMsg, QtWarningMsg}));
}

} // namespace
