#include "storage/SettingsStore.h"

#include "FaultyFileOperations.h"

#include "testsupport/EventLoopWait.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TestTimeScale.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <memory>

namespace {

using Step = FaultyFileOperations::Step;

// Saves fire on the next turn of the event loop: the debounce is exercised by
// restarts, never by waiting out real time.
class SettingsStoreTest : public IsolatedDataTest
{
protected:
    void TearDown() override
    {
        store.reset();
        IsolatedDataTest::TearDown();
    }

    QString settingsPath() const { return dataPath(QStringLiteral("settings.json")); }

    void writeSettingsFile(const AppSettings &settings) { writeFile(settingsPath(), PersistenceService::encode(settings)); }

    AppSettings settingsOnDisk() const { return PersistenceService::decode<AppSettings>(readFile(settingsPath())); }

    // Creates the store; its load starts at once but finishes only once the
    // event loop runs, so changes made right after count as made while loading.
    SettingsStore &createStore()
    {
        store = std::make_unique<SettingsStore>(persistence, std::chrono::milliseconds(0));
        return *store;
    }

    void waitForLoad()
    {
        bool finished = false;
        QObject::connect(store.get(), &SettingsStore::loadFinished, [&] { finished = true; });
        ASSERT_TRUE(waitUntil([&] { return finished; }));
    }

    void change(void (*edit)(AppSettings &))
    {
        AppSettings settings = store->settings();
        edit(settings);
        store->setSettings(settings);
    }

    FaultyFileOperations files;
    SnippetImageStore images{files};
    PersistenceService persistence{images, files};
    std::unique_ptr<SettingsStore> store;
};

TEST_F(SettingsStoreTest, AChangeMadeWhileLoadingWinsFieldByField)
{
    AppSettings onDisk;
    onDisk.ollamaModel = QStringLiteral("mistral");
    writeSettingsFile(onDisk);
    createStore();
    change([](AppSettings &s) { s.syncEnabled = true; });
    EXPECT_EQ(files.callCount(Step::Write), 0);

    waitForLoad();

    EXPECT_TRUE(store->isHydrated());
    EXPECT_TRUE(store->settings().syncEnabled);
    EXPECT_EQ(store->settings().ollamaModel, QStringLiteral("mistral"));
    ASSERT_TRUE(waitUntil([&] { return settingsOnDisk().syncEnabled; }));
    EXPECT_EQ(settingsOnDisk().ollamaModel, QStringLiteral("mistral"));
}

TEST_F(SettingsStoreTest, AFieldChangedAndChangedBackWhileLoadingKeepsItsValue)
{
    AppSettings onDisk;
    onDisk.ollamaModel = QStringLiteral("mistral");
    writeSettingsFile(onDisk);
    createStore();
    change([](AppSettings &s) { s.ollamaModel = QStringLiteral("other"); });
    change([](AppSettings &s) { s.ollamaModel = QStringLiteral("llama3.2"); });

    waitForLoad();

    EXPECT_EQ(store->settings().ollamaModel, QStringLiteral("llama3.2"));
    ASSERT_TRUE(waitUntil([&] { return settingsOnDisk().ollamaModel == QStringLiteral("llama3.2"); }));
}

TEST_F(SettingsStoreTest, ABurstOfChangesIsWrittenOnce)
{
    createStore();
    waitForLoad();
    for (int i = 0; i < 10; ++i)
        change([](AppSettings &s) { s.smartCaseEnabled = !s.smartCaseEnabled; });
    // The file appears whole: it is renamed into place.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(settingsPath()); }));
    EXPECT_FALSE(settingsOnDisk().smartCaseEnabled);
    EXPECT_EQ(files.callCount(Step::Write), 1);
}

TEST_F(SettingsStoreTest, NothingIsSavedWithoutChangesAndTheMissingFileGivesDefaults)
{
    createStore();
    waitForLoad();
    EXPECT_EQ(store->settings(), AppSettings());
    EXPECT_FALSE(store->lastError());
    EXPECT_EQ(files.callCount(Step::Write), 0);
}

TEST_F(SettingsStoreTest, ABackupInstalledWhileLoadingWins)
{
    AppSettings onDisk;
    onDisk.ollamaModel = QStringLiteral("from-file");
    writeSettingsFile(onDisk);
    createStore();
    AppSettings restored;
    restored.ollamaModel = QStringLiteral("restored");
    restored.showInMenuBar = false;
    restored.showInDock = false;
    store->replaceSettings(restored);

    waitForLoad();

    EXPECT_EQ(store->settings().ollamaModel, QStringLiteral("restored"));
    EXPECT_TRUE(store->settings().showInMenuBar);
    EXPECT_EQ(files.callCount(Step::Write), 0);
}

TEST_F(SettingsStoreTest, AFileHidingBothEntriesLoadsWithTheTrayItemShown)
{
    AppSettings onDisk;
    onDisk.showInMenuBar = false;
    onDisk.showInDock = false;
    writeSettingsFile(onDisk);
    createStore();
    waitForLoad();
    EXPECT_TRUE(store->settings().showInMenuBar);
}

TEST_F(SettingsStoreTest, AnUndecodableFileIsKeptAsideAndReported)
{
    const QByteArray broken = "{\"showInDock\": \"yes\"}";
    writeFile(settingsPath(), broken);
    const LogCapture log;
    createStore();
    waitForLoad();

    ASSERT_TRUE(store->lastError());
    EXPECT_EQ(store->lastError()->kind, StorageError::Kind::Decoding);
    EXPECT_EQ(store->settings(), AppSettings());
    EXPECT_EQ(files.callCount(Step::Write), 0);
    const QStringList kept = QDir(dataFolder()).entryList({QStringLiteral("settings-unreadable-*.json")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(store->unreadableFile(), (UnreadableFile {LibraryFile::Settings, dataPath(kept.first()), {}}));
    const QStringList lines = log.messages(QStringLiteral("SettingsStore"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Failed to load settings: ")));
    EXPECT_TRUE(lines.first().contains(dataPath(kept.first()))) << lines.first().toStdString();

    change([](AppSettings &s) { s.smartCaseEnabled = true; });
    ASSERT_FALSE(store->flush());
    EXPECT_TRUE(settingsOnDisk().smartCaseEnabled);
    EXPECT_EQ(readFile(dataPath(kept.first())), broken);
}

// A setting of the wrong type resets only itself. The file, the only place
// that still holds its value, is set aside whole; the settings that read are
// written anew at once, beside the keys this version does not know.
TEST_F(SettingsStoreTest, ASettingOfTheWrongTypeResetsOnlyItself)
{
    const QByteArray file = R"({"expansionSound": 3, "futureOption": {"level": 2}, "ollamaModel": "mistral",
        "smartCaseEnabled": true})";
    writeFile(settingsPath(), file);
    createStore();
    waitForLoad();

    AppSettings expected;
    expected.ollamaModel = QStringLiteral("mistral");
    expected.smartCaseEnabled = true;
    EXPECT_EQ(store->settings(), expected);
    const QStringList kept = QDir(dataFolder()).entryList({QStringLiteral("settings-unreadable-*.json")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readFile(dataPath(kept.first())), file);
    EXPECT_EQ(store->unreadableFile(),
        (UnreadableFile {LibraryFile::Settings, dataPath(kept.first()), {}, SalvagedRecords {2, 1, false}}));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(settingsPath()); }));
    EXPECT_EQ(settingsOnDisk(), expected);
    EXPECT_EQ(Json::parse(readFile(settingsPath())).at("futureOption"), Json({{"level", 2}}));
}

// Keys that a newer version wrote stay through this version's saves.
TEST_F(SettingsStoreTest, UnknownKeysSurviveASave)
{
    writeFile(settingsPath(), R"({"futureOption": [1, "two"], "ollamaModel": "mistral"})");
    createStore();
    waitForLoad();
    EXPECT_FALSE(store->lastError());
    change([](AppSettings &s) { s.smartCaseEnabled = true; });
    ASSERT_FALSE(store->flush());

    const Json written = Json::parse(readFile(settingsPath()));
    EXPECT_EQ(written.at("futureOption"), Json::array({1, "two"}));
    EXPECT_EQ(written.at("ollamaModel"), "mistral");
    EXPECT_EQ(written.at("smartCaseEnabled"), true);
    EXPECT_EQ(written.size(), Json(AppSettings()).size() + 1);
}

TEST_F(SettingsStoreTest, AnUnreadableFileThatStaysInPlaceIsNeverOverwritten)
{
    writeSettingsFile(AppSettings());
    const QByteArray original = readFile(settingsPath());
    files.failCall(Step::Read, 1);
    files.failEveryCall(Step::Move);
    createStore();
    waitForLoad();
    ASSERT_TRUE(store->lastError());

    change([](AppSettings &s) { s.smartCaseEnabled = true; });
    const std::optional<StorageError> flushed = store->flush();
    ASSERT_TRUE(flushed);
    EXPECT_EQ(flushed->kind, StorageError::Kind::KeptUnreadableFile);
    EXPECT_EQ(readFile(settingsPath()), original);
}

TEST_F(SettingsStoreTest, AFailedSaveIsReportedAndLoggedUntilTheNextSucceeds)
{
    createStore();
    waitForLoad();
    files.failCall(Step::Write, 1);
    const LogCapture log;

    change([](AppSettings &s) { s.smartCaseEnabled = true; });
    ASSERT_TRUE(waitUntil([&] { return store->lastError().has_value(); }));
    EXPECT_EQ(log.messages(QStringLiteral("SettingsStore")),
              QStringList{QStringLiteral("Failed to save settings: The file “settings.json” could not be saved: "
                                         "injected failure")});

    change([](AppSettings &s) { s.smartCaseEnabled = false; });
    ASSERT_TRUE(waitUntil([&] { return !store->lastError().has_value(); }));
    EXPECT_FALSE(settingsOnDisk().smartCaseEnabled);
}

// A change written at once is under way before anyone hears of it: what
// reacts to it may hold the main thread (a switch-on's first writes to a busy
// disk), and a crash meanwhile must not come back without the change.
TEST_F(SettingsStoreTest, AChangeWrittenAtOnceReachesTheDiskWhileItsObserversRun)
{
    createStore();
    waitForLoad();
    bool onDiskDuringTheReaction = false;
    QObject::connect(store.get(), &SettingsStore::settingsChanged, [&] {
        const QDeadlineTimer ceiling(scaledCeiling(std::chrono::seconds(10)));
        while (!onDiskDuringTheReaction && !ceiling.hasExpired()) {
            onDiskDuringTheReaction = QFileInfo::exists(settingsPath()) && settingsOnDisk().syncEnabled;
            QThread::msleep(5);
        }
    });
    AppSettings settings = store->settings();
    settings.syncEnabled = true;
    store->setSettings(settings, SettingsStore::Write::AtOnce);
    EXPECT_TRUE(onDiskDuringTheReaction);
}

TEST_F(SettingsStoreTest, FlushWritesOnlyOnceTheFileWasLoaded)
{
    AppSettings onDisk;
    onDisk.ollamaModel = QStringLiteral("mistral");
    writeSettingsFile(onDisk);
    createStore();
    change([](AppSettings &s) { s.smartCaseEnabled = true; });
    EXPECT_FALSE(store->flush());
    EXPECT_EQ(files.callCount(Step::Write), 0);

    waitForLoad();
    ASSERT_FALSE(store->flush());
    EXPECT_EQ(settingsOnDisk().ollamaModel, QStringLiteral("mistral"));
    EXPECT_TRUE(settingsOnDisk().smartCaseEnabled);
}

} // namespace
