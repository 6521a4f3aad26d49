#pragma once

#include "base/UserDefaults.h"
#include "clipboard/ClipboardHistoryCipher.h"
#include "clipboard/ClipboardHistoryFile.h"
#include "clipboard/ClipboardHistoryPersistenceWriter.h"
#include "clipboard/ClipboardHistoryService.h"
#include "platform/fake/FakeEventLog.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeSecretStore.h"
#include "platform/fake/FakeWorkspace.h"
#include "storage/KeychainHelper.h"

#include "testsupport/EventLoopWait.h"
#include "testsupport/IsolatedDataTest.h"

#include <QFile>
#include <QTimeZone>

#include <memory>

// A clipboard history service over fakes, its file in the test's data
// folder, its delays a few milliseconds, and its clock in the test's hand.
class ClipboardHistoryFixture : public IsolatedDataTest
{
protected:
    using Selection = Pasteboard::Selection;
    static constexpr std::chrono::milliseconds saveDelay {5};
    // Loading megabytes waits on nothing: it is all processor time (about a
    // third of a second of one core in a debug build), which a loaded machine
    // stretches many times over, so such loads get a minute.
    static constexpr std::chrono::minutes megabyteLoadCeiling {1};

    void TearDown() override
    {
        service.reset();
        IsolatedDataTest::TearDown();
    }

    QString historyFile() const { return dataPath(QStringLiteral("clipboard-history.json")); }

    ClipboardHistoryService &start()
    {
        service = std::make_unique<ClipboardHistoryService>(
            ClipboardHistoryService::Collaborators {
                .pasteboard = pasteboard,
                .workspace = workspace,
                .writer = writer,
                .cipher = cipher,
                .defaults = defaults,
                .keyring = &secrets,
                .historyFile = historyFile(),
                .now = [this] { return now; },
            },
            ClipboardHistoryTiming {.saveDelay = saveDelay});
        return *service;
    }
    ClipboardHistoryService &startHydrated(std::chrono::milliseconds ceiling = std::chrono::seconds(10))
    {
        start();
        EXPECT_TRUE(waitUntil([this] { return service->isHydrated(); }, ceiling));
        return *service;
    }

    // Another program copies the text, and the service polls.
    void copy(const QString &text)
    {
        pasteboard.copyByAnotherProgram(Selection::clipboard, plainTextContent(text));
        service->pollPasteboard();
    }
    QStringList contents() const
    {
        QStringList texts;
        for (const ClipboardHistoryItem &item : service->history())
            texts.append(item.content);
        return texts;
    }
    // The history as the service would load it; none while it does not open.
    QList<ClipboardHistoryItem> storedItems()
    {
        if (!QFile::exists(historyFile()))
            return {};
        const auto read = ClipboardHistoryFile::open(
            readFile(historyFile()), historyFile(), ClipboardHistoryService::fileSizeLimitBytes, cipher);
        const auto *opened = std::get_if<ClipboardHistoryFile::Opened>(&read);
        return opened ? opened->items : QList<ClipboardHistoryItem> {};
    }
    // The one sealed file of the items themselves that earlier versions wrote.
    void storeSingleFile(const QList<ClipboardHistoryItem> &items)
    {
        writeFile(historyFile(), std::get<QByteArray>(cipher.encrypt(ClipboardHistoryPayload::encode(items))));
    }
    ClipboardHistoryItem item(const QString &text)
    {
        return {.id = QUuid::createUuid(), .content = text, .timestamp = now};
    }
    // Waits until the writer has committed a write of at least `generation`.
    bool waitForWrite(qint64 generation)
    {
        return waitUntil([this, generation] { return writer.latestCommittedGeneration() >= generation; });
    }

    FakeEventLog log;
    FakePasteboard pasteboard {log};
    FakeWorkspace workspace;
    FakeSecretStore secrets;
    KeychainHelper keychain {secrets};
    ClipboardHistoryCipher cipher {keychain};
    ClipboardHistoryPersistenceWriter writer {cipher};
    UserDefaults defaults {defaultsFile()};
    QDateTime now {QDate(2026, 3, 1), QTime(9, 30), Qt::UTC};
    std::unique_ptr<ClipboardHistoryService> service;
};
