#include "PreferencesViewFixture.h"

#include "platform/fake/FakeCloudDatabase.h"
#include "sync/SyncService.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"
#include "ui/panels/SyncTab.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace {

// The Sync tab's backup and restore driven through its dialogs, over real
// stores and files.
class SyncTabTest : public PreferencesViewFixture
{
protected:
    void SetUp() override
    {
        PreferencesViewFixture::SetUp();
        sig.label = u"Signature"_qs;
        ASSERT_FALSE(persistence.saveSnippets({sig}));
    }

    SyncTab &tab()
    {
        showTab(u"Sync"_qs);
        return *view->findChild<SyncTab *>();
    }

    // Clicks a backup button and answers its file dialog with `path`, or
    // cancels it when `path` is empty.
    void chooseFile(const char *button, const QString &path)
    {
        find<QAbstractButton>(button)->click();
        QFileDialog *dialog = tab().fileDialog();
        ASSERT_TRUE(dialog);
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    }

    // Waits for the restore confirmation and answers it.
    void answerConfirmation(const char *answer)
    {
        ASSERT_TRUE(waitUntil([this] {
            return tab().messageBox() && tab().messageBox()->objectName() == u"backup-replace-confirmation"_qs;
        }));
        tab().messageBox()->findChild<QAbstractButton *>(QLatin1StringView(answer))->click();
    }

    // The text of the "Action Failed" alert once it shows.
    QString alertText()
    {
        if (!waitUntil(
                [this] { return tab().messageBox() && tab().messageBox()->objectName() == u"backup-failed-alert"_qs; }))
            return {};
        EXPECT_EQ(tab().messageBox()->windowTitle(), u"Action Failed"_qs);
        return tab().messageBox()->text();
    }

    QString folder() const { return dataFolder() + u"/.."_qs; }

    Snippet sig = SnippetFixtures::snippet(u";sig"_qs, u"Best"_qs);
};

TEST_F(SyncTabTest, AnExportStartedWhileLoadingWritesTheLoadedLibrary)
{
    startStores();
    openWindow();
    const QString path = folder() + u"/Verbatix Backup.json"_qs;
    chooseFile("backup-export", path);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(path); }));
    const ExportData written = PersistenceService::decode<ExportData>(readFile(path));
    EXPECT_EQ(SnippetFixtures::abbreviations(written.snippets), QStringList {u";sig"_qs});
    EXPECT_EQ(written.version, u"1.0"_qs);
    savePicture(*view, u"sync"_qs);
}

TEST_F(SyncTabTest, CancellingEitherDialogDoesNothing)
{
    openWindow();
    chooseFile("backup-export", {});
    chooseFile("backup-import", {});
    QCoreApplication::processEvents();
    EXPECT_FALSE(tab().messageBox());
    EXPECT_FALSE(QFile::exists(folder() + u"/Verbatix Backup.json"_qs));

    const QString path = folder() + u"/other.json"_qs;
    ExportData data;
    data.exportedAt = SnippetFixtures::fixedTime();
    data.version = u"1.0"_qs;
    ASSERT_FALSE(persistence.writeBackup(path, data));
    chooseFile("backup-import", path);
    answerConfirmation("backup-replace-cancel");
    QCoreApplication::processEvents();
    EXPECT_EQ(SnippetFixtures::abbreviations(store->snippets()), QStringList {u";sig"_qs})
        << "nothing is replaced without the confirmation";
}

TEST_F(SyncTabTest, AMissingImageFailsTheExportWithItsOwnSentenceAndNoFile)
{
    Snippet picture = SnippetFixtures::snippet(u";pic"_qs);
    picture.contentType = ContentType::Image;
    picture.imageFileName = u"logo.png"_qs;
    ASSERT_FALSE(persistence.saveSnippets({sig, picture}));
    openWindow();
    const QString path = folder() + u"/Verbatix Backup.json"_qs;
    chooseFile("backup-export", path);
    EXPECT_EQ(alertText(),
        u"Backup could not read image data for snippet %1. The existing library was not changed."_qs.arg(
            picture.id.toString(QUuid::WithoutBraces).toUpper()));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SyncTabTest, AFileThatIsNoBackupIsRefusedAndTheLibraryStays)
{
    openWindow();
    const QByteArray library = readFile(dataPath(u"snippets.json"_qs));
    const QString path = folder() + u"/notes.json"_qs;
    writeFile(path, R"({"notes": []})");
    chooseFile("backup-import", path);
    answerConfirmation("backup-replace");
    EXPECT_TRUE(alertText().startsWith(u"The file “notes.json” is not in the expected format: "_qs));
    savePicture(*tab().messageBox(), u"sync-alert"_qs);
    EXPECT_EQ(SnippetFixtures::abbreviations(store->snippets()), QStringList {u";sig"_qs});
    EXPECT_EQ(readFile(dataPath(u"snippets.json"_qs)), library);
}

TEST_F(SyncTabTest, AConfirmedRestoreReplacesTheRunningLibrary)
{
    openWindow();
    const QString path = folder() + u"/backup.json"_qs;
    ExportData data;
    data.snippets = {SnippetFixtures::snippet(u";new"_qs)};
    data.settings.smartCaseEnabled = true;
    data.exportedAt = SnippetFixtures::fixedTime();
    data.version = u"1.0"_qs;
    ASSERT_FALSE(persistence.writeBackup(path, data));
    chooseFile("backup-import", path);
    answerConfirmation("backup-replace");
    ASSERT_TRUE(waitUntil(
        [this] { return store->snippets().size() == 1 && store->snippets().front().abbreviation == u";new"_qs; }));
    EXPECT_TRUE(settings->settings().smartCaseEnabled);
    QCoreApplication::processEvents();
    EXPECT_FALSE(tab().messageBox() && tab().messageBox()->objectName() == u"backup-failed-alert"_qs);
}

TEST_F(SyncTabTest, TheSyncSwitchStoresTheSettingAndTheStatusSaysWhatSyncDoes)
{
    FakeCloudServer server;
    FakeCloudDatabase database(server, u"alice"_qs);
    startStores();
    ASSERT_TRUE(waitUntil([this] { return store->isHydrated() && settings->isHydrated(); }));
    SyncService service(SyncService::Collaborators {
        .store = *store,
        .database = database,
        .isSyncEnabled = [this] { return settings->settings().syncEnabled; },
        .sleep = [](std::chrono::seconds, const QObject &) -> QCoro::Task<bool> { co_return true; },
        .readImage = [](const QUuid &) { return std::optional<QByteArray>(); },
        .imageFileExists = [](const QUuid &) { return false; },
        .journalPath = dataPath(QString::fromLatin1(SyncOutboxJournal::fileName)),
        .testMode = true,
    });
    sync = &service;
    openWindow();
    showTab(u"Sync"_qs);
    auto *status = find<QLabel>("sync-status");
    EXPECT_FALSE(status->isVisible());

    find<QCheckBox>("sync-toggle")->click();
    EXPECT_TRUE(settings->settings().syncEnabled);
    database.failNext(FakeCloudDatabase::Operation::AccountStatus,
        CloudDatabaseError {CloudDatabaseError::NetworkFailure, u"The server could not be reached."_qs});
    QCoro::waitFor(service.performSync());
    EXPECT_TRUE(status->isVisible());
    EXPECT_TRUE(status->text().startsWith(u"Sync failed: "_qs)) << status->text().toStdString();
    savePicture(*view, u"sync-error"_qs);
    view.reset();
}

// A switch-on starts the upload of the whole library: the setting is on disk
// at once, not after the debounce of other settings (here longer than any
// test waits), so that a crash during the upload comes back with sync on.
TEST_F(SyncTabTest, TheSyncSwitchIsWrittenToDiskAtOnce)
{
    settingsSaveDelay = std::chrono::hours(1);
    openWindow();
    showTab(u"Sync"_qs);
    const auto onDisk = [this] {
        const auto loaded = persistence.load(LibraryFile::Settings, PersistenceService::decode<AppSettings>);
        return loaded.value ? std::optional(loaded.value->syncEnabled) : std::nullopt;
    };
    for (const bool enabled : {true, false}) {
        find<QCheckBox>("sync-toggle")->click();
        ASSERT_EQ(settings->settings().syncEnabled, enabled);
        EXPECT_TRUE(waitUntil([&] { return onDisk() == enabled; })) << "switched " << (enabled ? "on" : "off");
    }
}

} // namespace
