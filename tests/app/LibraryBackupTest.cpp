#include "app/LibraryBackup.h"

#include "base/UserDefaults.h"
#include "platform/fake/FakeLoginItem.h"
#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetImageStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetStoreDiskFiles.h"
#include "storage/SnippetVersionStore.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/NoSnippetIndex.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/RunTask.h"
#include "testsupport/SnippetFixtures.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The backup and restore over real stores and real library files.
class LibraryBackupTest : public IsolatedDataTest
{
protected:
    void SetUp() override
    {
        IsolatedDataTest::SetUp();
        // No starter group joins the library under test.
        UserDefaults::shared().setValue(QStringLiteral("dateTimeGroupCreated"), true);
        sig.label = QStringLiteral("Signature");
        ASSERT_FALSE(persistence.saveSnippets({sig}));
    }

    void TearDown() override
    {
        backup.reset();
        store.reset();
        settings.reset();
        versions.reset();
        IsolatedDataTest::TearDown();
    }

    // The stores start loading the files on disk; not waited for.
    void startStores()
    {
        versions = std::make_unique<SnippetVersionStore>(files);
        settings = std::make_unique<SettingsStore>(persistence, 30ms);
        store = std::make_unique<SnippetStore>(
            SnippetStore::Collaborators {.files = files, .index = index, .versions = *versions, .saveDelay = 30ms});
        backup = std::make_unique<LibraryBackup>(
            LibraryBackup::Collaborators {*store, *settings, persistence, loginItem, [] { return exportTime; }});
    }

    void loadStores()
    {
        startStores();
        ASSERT_TRUE(waitUntil([this] { return store->isHydrated() && settings->isHydrated(); }));
    }

    QString backupPath() const { return dataFolder() + QStringLiteral("/../Verbatix Backup.json"); }

    static inline const QDateTime exportTime = SnippetFixtures::fixedTime(30);
    Snippet sig = SnippetFixtures::snippet(QStringLiteral(";sig"), QStringLiteral("Best"));
    PersistenceService persistence;
    SnippetStoreDiskFiles files {persistence, SnippetImageStore::shared()};
    NoSnippetIndex index;
    FakeLoginItem loginItem;
    std::unique_ptr<SnippetVersionStore> versions;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<SnippetStore> store;
    std::unique_ptr<LibraryBackup> backup;
};

TEST_F(LibraryBackupTest, ABackupStartedWhileLoadingWritesTheLoadedLibrary)
{
    startStores();
    ASSERT_FALSE(store->isHydrated());
    EXPECT_EQ(runTask(backup->writeBackup(backupPath())), std::nullopt);

    const ExportData written = PersistenceService::decode<ExportData>(readFile(backupPath()));
    EXPECT_EQ(SnippetFixtures::abbreviations(written.snippets), QStringList {QStringLiteral(";sig")});
    EXPECT_EQ(written.version, QStringLiteral("1.0"));
    EXPECT_EQ(written.exportedAt, exportTime);
}

TEST_F(LibraryBackupTest, AnImageThatIsGoneFailsTheBackupBeforeAnyFileIsWritten)
{
    Snippet picture = SnippetFixtures::snippet(QStringLiteral(";pic"));
    picture.contentType = ContentType::Image;
    picture.imageFileName = QStringLiteral("logo.png");
    ASSERT_FALSE(persistence.saveSnippets({sig, picture}));
    loadStores();

    EXPECT_EQ(runTask(backup->writeBackup(backupPath())),
        QStringLiteral("Backup could not read image data for snippet %1. The existing library was not changed.")
            .arg(picture.id.toString(QUuid::WithoutBraces).toUpper()));
    EXPECT_FALSE(QFile::exists(backupPath()));
}

TEST_F(LibraryBackupTest, AFileThatIsNoBackupChangesNothing)
{
    loadStores();
    const QByteArray libraryBefore = readFile(dataPath(QStringLiteral("snippets.json")));
    writeFile(backupPath(), R"({"snippets": []})");

    const std::optional<QString> failure = runTask(backup->restoreLibrary(backupPath()));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->startsWith(QStringLiteral("The file “Verbatix Backup.json” is not in the expected format: ")))
        << failure->toStdString();
    EXPECT_EQ(SnippetFixtures::abbreviations(store->snippets()), QStringList {QStringLiteral(";sig")});
    EXPECT_EQ(readFile(dataPath(QStringLiteral("snippets.json"))), libraryBefore);
}

TEST_F(LibraryBackupTest, AFailedRestoreStillSavesTheEditsItsStartHeldBack)
{
    loadStores();
    writeFile(backupPath(), "not JSON");
    Snippet edited = store->snippets().front();
    edited.content = QStringLiteral("Kind regards");
    store->updateSnippet(edited, false, false);
    AppSettings changed = settings->settings();
    changed.smartCaseEnabled = true;
    settings->setSettings(changed);

    ASSERT_TRUE(runTask(backup->restoreLibrary(backupPath())));
    const auto holds = [this](const char *file, const char *text) {
        QFile library(dataPath(QString::fromLatin1(file)));
        return library.open(QIODevice::ReadOnly) && library.readAll().contains(text);
    };
    EXPECT_TRUE(waitUntil([&] {
        return holds("snippets.json", "Kind regards") && holds("settings.json", "\"smartCaseEnabled\": true");
    }));
}

TEST_F(LibraryBackupTest, ARestoreReplacesTheRunningLibraryAndSettings)
{
    loadStores();
    ExportData data;
    data.snippets = {SnippetFixtures::snippet(QStringLiteral(";new"))};
    data.groups = {SnippetFixtures::group(QStringLiteral("Work"))};
    data.settings.launchAtLogin = true;
    data.settings.showInMenuBar = false;
    data.settings.syncEnabled = true;
    data.exportedAt = exportTime;
    data.version = QStringLiteral("1.0");
    ASSERT_FALSE(persistence.writeBackup(backupPath(), data));

    EXPECT_EQ(runTask(backup->restoreLibrary(backupPath())), std::nullopt);
    EXPECT_EQ(SnippetFixtures::abbreviations(store->snippets()), QStringList {QStringLiteral(";new")});
    ASSERT_EQ(store->groups().size(), 1);
    EXPECT_EQ(store->groups().front().name, QStringLiteral("Work"));
    EXPECT_TRUE(settings->settings().syncEnabled);
    EXPECT_TRUE(settings->settings().showInMenuBar) << "the restored record is kept reachable";
    EXPECT_TRUE(loginItem.enabled) << "the login item follows the restored setting";
    EXPECT_TRUE(readFile(dataPath(QStringLiteral("snippets.json"))).contains("\";new\""));
}

} // namespace
