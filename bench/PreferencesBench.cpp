// The preferences window and the library backup at 10,000 snippets, 100 of
// them images, over real stores on real files in a scratch data folder with
// the real lookup cache, on the offscreen platform: the window's first show,
// a backup written and a backup restored (each with the longest the main
// thread is held meanwhile), and the restored library installed in the
// running stores.

#include "DiskStoreRig.h"
#include "GeneratedLibrary.h"
#include "MainThreadTurns.h"
#include "NoiseImage.h"

#include "app/HotkeyCollisionRegistry.h"
#include "app/LibraryBackup.h"
#include "app/ShortcutRecordingSession.h"
#include "expansion/AccessibilityService.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakeUpdater.h"
#include "storage/SettingsStore.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/RunTask.h"
#include "ui/panels/PreferencesView.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

constexpr qsizetype imageSnippets = 100;

// A 160 by 160 PNG of coloured noise, about 75 KB: a logo or signature
// picture that compresses badly.
QByteArray notePicture(quint32 seed)
{
    return noiseImageFile(QSize(160, 160), seed, "PNG");
}

// `count` generated snippets, 100 of them image snippets spread evenly,
// written as the library files and image files of the data folder; then the
// stores and the backup over them, loaded.
class PreferencesRig
{
public:
    explicit PreferencesRig(qsizetype count)
    {
        QList<Snippet> library = generatedLibrary(count);
        const qsizetype step = std::max<qsizetype>(1, count / imageSnippets);
        for (qsizetype index = 0; index < library.size(); index += step) {
            Snippet &picture = library[index];
            picture.contentType = ContentType::Image;
            picture.content.clear();
            picture.imageFileName = picture.id.toString(QUuid::WithoutBraces) + QStringLiteral(".png");
            picture.imageData = notePicture(quint32(index));
            m_imageBytes += picture.imageData->size();
            (void)m_disk.images().writeImage(picture);
        }
        (void)m_disk.persistence().saveSnippets(library);

        m_settings = std::make_unique<SettingsStore>(m_disk.persistence());
        m_disk.start();
        m_accessibility = std::make_unique<AccessibilityService>(m_provider);
        m_backup = std::make_unique<LibraryBackup>(
            LibraryBackup::Collaborators {m_disk.store(), *m_settings, m_disk.persistence(), m_loginItem});
        // As on Linux: no update source, so no Updates tab.
        m_updater.hasSource = false;
        waitUntil([this] { return m_settings->isHydrated(); }, std::chrono::minutes(2));
    }

    // The window as the shell makes it.
    std::unique_ptr<PreferencesView> makeWindow()
    {
        return std::make_unique<PreferencesView>(PreferencesView::Collaborators {
            .settings = *m_settings,
            .snippets = m_disk.store(),
            .accessibility = *m_accessibility,
            .loginItem = m_loginItem,
            .updater = m_updater,
            .makeRecording = [this] { return std::make_unique<ShortcutRecordingSession>(m_registry); },
            .openAccessibilitySettings = [](QWidget *) {},
            .backup = m_backup->actions(),
        });
    }

    // The window shown and drawn, for work done while it is open.
    std::unique_ptr<PreferencesView> showWindow()
    {
        std::unique_ptr<PreferencesView> window = makeWindow();
        window->show();
        QCoreApplication::processEvents();
        return window;
    }

    LibraryBackup &backup() { return *m_backup; }
    SnippetStore &store() { return m_disk.store(); }
    SettingsStore &settings() { return *m_settings; }
    qint64 imageBytes() const { return m_imageBytes; }

private:
    // Declared first, so that the stores over its files go last.
    DiskStoreRig m_disk;
    FakeAccessibilityProvider m_provider;
    FakeLoginItem m_loginItem;
    FakeUpdater m_updater;
    HotkeyCollisionRegistry m_registry;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<AccessibilityService> m_accessibility;
    std::unique_ptr<LibraryBackup> m_backup;
    qint64 m_imageBytes = 0;
};

QString backupPath()
{
    static QTemporaryDir folder;
    return folder.filePath(QStringLiteral("Verbatix Backup.json"));
}

// From making the window to its first complete picture. The first round in
// the process pays for the style, the fonts and the icons too: it is kept
// as `cold_ms`.
void BM_FirstShow(benchmark::State &state)
{
    PreferencesRig rig(state.range(0));
    double cold = -1;
    for (auto _ : state) {
        QElapsedTimer shown;
        shown.start();
        std::unique_ptr<PreferencesView> window = rig.makeWindow();
        window->show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window->grab().size());
        if (cold < 0)
            cold = double(shown.nsecsElapsed()) / 1e6;
    }
    state.counters["cold_ms"] = cold;
}

// Runs the backup work that `start` begins to its end in every round, with
// the window open; `held_ms` is the longest turn of the main thread
// meanwhile, `held_cpu_ms` the same in the main thread's CPU time.
void runBackupWork(
    benchmark::State &state, PreferencesRig &rig, const std::function<QCoro::Task<std::optional<QString>>()> &start)
{
    const std::unique_ptr<PreferencesView> window = rig.showWindow();
    double heldWall = 0;
    double heldCpu = 0;
    for (auto _ : state) {
        MainThreadTurns turns;
        QCoro::Task<std::optional<QString>> work = start();
        turns.endTurn();
        if (const std::optional<QString> failure = runTask(std::move(work)))
            state.SkipWithError(qPrintable(*failure));
        heldWall = std::max(heldWall, turns.longestWallMilliseconds());
        heldCpu = std::max(heldCpu, turns.longestCpuMilliseconds());
    }
    state.counters["held_ms"] = heldWall;
    state.counters["held_cpu_ms"] = heldCpu;
}

// "Export All Snippets..." after the file is chosen, until the file is
// written.
void BM_BackupWritten(benchmark::State &state)
{
    PreferencesRig rig(state.range(0));
    runBackupWork(state, rig, [&rig] { return rig.backup().writeBackup(backupPath()); });
    state.counters["file_MB"] = double(QFileInfo(backupPath()).size()) / 1e6;
    state.counters["images_MB"] = double(rig.imageBytes()) / 1e6;
}

// "Import Backup..." after "Replace", until the restored library is in the
// running stores; the longest turn is the one that installs the restored
// records.
void BM_BackupRestored(benchmark::State &state)
{
    PreferencesRig rig(state.range(0));
    if (runTask(rig.backup().writeBackup(backupPath())))
        state.SkipWithError("no backup to restore");
    runBackupWork(state, rig, [&rig] { return rig.backup().restoreLibrary(backupPath()); });
}

// The last step of a restore alone: the restored snippets, groups and
// settings installed in the running stores, with the window open and
// following them.
void BM_RestoredLibraryInstalled(benchmark::State &state)
{
    PreferencesRig rig(state.range(0));
    const std::unique_ptr<PreferencesView> window = rig.showWindow();
    QList<Snippet> restored = rig.store().snippets();
    const QList<SnippetGroup> groups = rig.store().groups();
    AppSettings settings = rig.settings().settings();
    for (auto _ : state) {
        // Records of their own, as a decoded backup brings them.
        state.PauseTiming();
        restored.detach();
        settings.smartCaseEnabled = !settings.smartCaseEnabled;
        state.ResumeTiming();
        rig.store().replaceAllSnippets(restored, groups);
        rig.settings().replaceSettings(settings);
    }
}

BENCHMARK(BM_FirstShow)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackupWritten)->Arg(10000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackupRestored)->Arg(10000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoredLibraryInstalled)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
