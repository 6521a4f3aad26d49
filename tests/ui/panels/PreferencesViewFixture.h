#pragma once

#include "app/HotkeyCollisionRegistry.h"
#include "app/LibraryBackup.h"
#include "app/ShortcutRecordingSession.h"
#include "base/UserDefaults.h"
#include "expansion/AccessibilityService.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "platform/fake/FakeKeyboardLayout.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakeUpdater.h"
#include "storage/FileOperations.h"
#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetImageStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetStoreDiskFiles.h"
#include "storage/SnippetVersionStore.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/NoSnippetIndex.h"
#include "ui/panels/PreferencesView.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTabWidget>

#include <atomic>
#include <memory>

// The real file system, counting the writes of the settings file.
class CountingFileOperations final : public FileOperations
{
public:
    std::optional<FileError> writeAtomically(const QString &path, const QByteArray &bytes) override
    {
        if (path.endsWith(QStringLiteral("/settings.json")))
            ++settingsWrites;
        return FileOperations::writeAtomically(path, bytes);
    }

    std::atomic<int> settingsWrites = 0;
};

// The preferences window over real stores on the files of an isolated data
// folder, the real backup, a scripted accessibility grant and fake login
// item and updater.
class PreferencesViewFixture : public IsolatedDataTest
{
protected:
    void SetUp() override
    {
        IsolatedDataTest::SetUp();
        UserDefaults::shared().setValue(QStringLiteral("dateTimeGroupCreated"), true);
    }

    void TearDown() override
    {
        view.reset();
        backup.reset();
        store.reset();
        settings.reset();
        versions.reset();
        accessibility.reset();
        IsolatedDataTest::TearDown();
    }

    static constexpr std::chrono::milliseconds saveDelay {100};
    // Where a test must tell a write made at once from the debounced one.
    std::chrono::milliseconds settingsSaveDelay = saveDelay;

    // The stores start loading what is on disk now.
    void startStores()
    {
        versions = std::make_unique<SnippetVersionStore>(diskFiles);
        settings = std::make_unique<SettingsStore>(persistence, settingsSaveDelay);
        store = std::make_unique<SnippetStore>(SnippetStore::Collaborators {
            .files = diskFiles, .index = index, .versions = *versions, .saveDelay = saveDelay});
        accessibility = std::make_unique<AccessibilityService>(provider);
        backup
            = std::make_unique<LibraryBackup>(LibraryBackup::Collaborators {*store, *settings, persistence, loginItem});
    }

    void openWindow()
    {
        if (!store) {
            startStores();
            ASSERT_TRUE(waitUntil([this] { return store->isHydrated() && settings->isHydrated(); }));
        }
        view = std::make_unique<PreferencesView>(PreferencesView::Collaborators {
            .settings = *settings,
            .snippets = *store,
            .accessibility = *accessibility,
            .loginItem = loginItem,
            .updater = updater,
            .sync = sync,
            .makeRecording = [this] { return std::make_unique<ShortcutRecordingSession>(registry, layout); },
            .openAccessibilitySettings = [this](QWidget *) { ++setupsOpened; },
            .backup = backup->actions(),
            .characterForKeyCode = [this](quint16 keyCode) { return layout->character(keyCode); },
        });
        view->show();
    }

    template <typename Widget = QWidget> Widget *find(const char *name)
    {
        return view->findChild<Widget *>(QLatin1StringView(name));
    }

    void showTab(const QString &title)
    {
        QTabWidget &tabs = view->tabs();
        for (int index = 0; index < tabs.count(); ++index) {
            if (tabs.tabText(index) == title)
                tabs.setCurrentIndex(index);
        }
    }

    // A picture of the window (or another top-level widget) for review.
    static void savePicture(QWidget &widget, const QString &state)
    {
        EXPECT_TRUE(widget.grab().save(QCoreApplication::applicationDirPath() + u"/prefs-"_qs + state + u".png"_qs));
    }

    CountingFileOperations files;
    PersistenceService persistence {SnippetImageStore::shared(), files};
    SnippetStoreDiskFiles diskFiles {persistence, SnippetImageStore::shared()};
    NoSnippetIndex index;
    FakeAccessibilityProvider provider;
    FakeLoginItem loginItem;
    FakeUpdater updater;
    HotkeyCollisionRegistry registry;
    std::shared_ptr<FakeKeyboardLayout> layout = std::make_shared<FakeKeyboardLayout>();
    int setupsOpened = 0;
    SyncService *sync = nullptr;
    std::unique_ptr<SnippetVersionStore> versions;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<SnippetStore> store;
    std::unique_ptr<AccessibilityService> accessibility;
    std::unique_ptr<LibraryBackup> backup;
    std::unique_ptr<PreferencesView> view;
};
