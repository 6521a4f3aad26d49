#include "LibraryChanger.h"
#include "testsupport/NoSnippetIndex.h"

#include "FileJournal.h"

#include "base/UserDefaults.h"
#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetImageStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetStoreDiskFiles.h"
#include "storage/SnippetStoreIndex.h"
#include "storage/SnippetVersionStore.h"

#include <QCoreApplication>
#include <QTimer>

#include <random>

#include <unistd.h>

namespace {

class Changer
{
public:
    Changer(SnippetStore &store, SettingsStore &settings, quint64 seed, std::chrono::milliseconds saveDelay)
        : m_store(store)
        , m_settings(settings)
        , m_random(seed)
        , m_saveDelay(saveDelay)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { step(); });
    }

    void start() { m_timer.start(0); }

private:
    int below(int bound) { return int(m_random() % quint64(bound)); }
    bool chance(int percent) { return below(100) < percent; }

    void step()
    {
        change();
        // Bursts of changes that keep restarting the save delay, then pauses
        // long enough for the saves to run.
        m_timer.start(chance(10) ? below(int(m_saveDelay.count()) * 4 + 1) : below(3));
    }

    std::optional<Snippet> anySnippet()
    {
        const QList<Snippet> &snippets = m_store.snippets();
        if (snippets.isEmpty())
            return std::nullopt;
        return snippets.at(below(int(snippets.size())));
    }

    QByteArray imageBytes()
    {
        QByteArray bytes(64 + below(4096), Qt::Uninitialized);
        for (char &byte : bytes)
            byte = char(m_random());
        return bytes;
    }

    void change()
    {
        if (!m_importing && chance(1)) {
            importMany();
            return;
        }
        const int kind = below(100);
        std::optional<Snippet> snippet = anySnippet();
        if (kind < 35 && snippet) {
            snippet->content = QStringLiteral("edit %1 of %2").arg(++m_counter).arg(snippet->abbreviation);
            if (snippet->contentType == ContentType::Image)
                snippet->imageData = imageBytes();
            m_store.updateSnippet(*snippet, chance(50), false);
        } else if (kind < 50) {
            Snippet added;
            added.id = QUuid::createUuid();
            added.abbreviation = QStringLiteral(";n%1").arg(++m_counter);
            added.createdAt = added.modifiedAt = QDateTime::currentDateTimeUtc();
            added.content = QStringLiteral("added");
            if (chance(30)) {
                added.contentType = ContentType::Image;
                added.imageData = imageBytes();
            }
            m_store.addSnippet(added);
        } else if (kind < 65 && snippet) {
            if (chance(50))
                m_store.deleteSnippetPermanently(snippet->id);
            else
                m_store.moveToRecentlyDeleted(snippet->id);
        } else if (kind < 80) {
            changeGroups(snippet);
        } else if (kind < 90) {
            AppSettings settings = m_settings.settings();
            settings.ollamaModel = QStringLiteral("model-%1").arg(++m_counter);
            settings.smartCaseEnabled = !settings.smartCaseEnabled;
            m_settings.setSettings(settings);
        } else if (snippet) {
            m_store.recordUsage(*snippet);
        }
    }

    // An import of thousands, going in a slice at a time, so that kills land
    // while it does and during the large saves after it. Past a size, its
    // records take the places of stored ones, as a sync download's do.
    void importMany()
    {
        constexpr qsizetype largestLibrary = 10'000;
        const QList<Snippet> &stored = m_store.snippets();
        const bool grow = stored.size() < largestLibrary;
        SnippetBatch batch;
        for (int i = 0; i < 2'000; ++i) {
            Snippet record;
            if (grow || stored.isEmpty()) {
                record.id = QUuid::createUuid();
                record.abbreviation = QStringLiteral(";b%1").arg(++m_counter);
                record.createdAt = record.modifiedAt = QDateTime::currentDateTimeUtc();
            } else {
                record = stored.at(below(int(stored.size())));
            }
            record.content = QStringLiteral("imported %1").arg(++m_counter);
            batch.snippets.append(record);
        }
        m_importing = true;
        m_store.applyBatchInSlices(std::move(batch), [this] { m_importing = false; });
    }

    void changeGroups(std::optional<Snippet> &snippet)
    {
        const QList<SnippetGroup> &groups = m_store.groups();
        if (groups.isEmpty() || chance(20)) {
            SnippetGroup group;
            group.id = QUuid::createUuid();
            group.name = QStringLiteral("Group %1").arg(++m_counter);
            group.createdAt = group.modifiedAt = QDateTime::currentDateTimeUtc();
            m_store.addGroup(group);
            return;
        }
        SnippetGroup group = groups.at(below(int(groups.size())));
        if (chance(10)) {
            m_store.deleteGroup(group.id, false);
        } else if (snippet && chance(60)) {
            snippet->groupId = group.id;
            m_store.updateSnippet(*snippet, false, false);
        } else {
            group.name = QStringLiteral("Renamed %1").arg(++m_counter);
            m_store.updateGroup(group, false);
        }
    }

    SnippetStore &m_store;
    SettingsStore &m_settings;
    std::mt19937_64 m_random;
    std::chrono::milliseconds m_saveDelay;
    QTimer m_timer;
    int m_counter = 0;
    bool m_importing = false;
};

} // namespace

int runLibraryChanger(const LibraryChangerOptions &options)
{
    qputenv("VERBATIX_DATA_DIR", options.dataFolder.toUtf8());
    JournalingFileOperations journal(options.dataFolder, options.journalDescriptor);
    SnippetImageStore images(journal);
    PersistenceService persistence(images, journal);
    SnippetStoreDiskFiles files(persistence, images);
    UserDefaults defaults(options.defaultsFile);
    NoSnippetIndex index;

    SettingsStore settings(persistence, options.saveDelay);
    SnippetVersionStore versions(files, {options.saveDelay});
    SnippetStore store(
        {.files = files, .index = index, .versions = versions, .defaults = &defaults, .saveDelay = options.saveDelay});
    Changer changer(store, settings, options.seed, options.saveDelay);

    // Polled rather than signalled: a load that ends while a store is being
    // constructed signals before anyone could connect.
    QTimer loaded;
    QObject::connect(&loaded, &QTimer::timeout, [&] {
        if (store.isLoading() || !versions.isHydrated() || !settings.isHydrated())
            return;
        loaded.stop();
        if (store.lastError() || !store.isHydrated()) {
            qCritical("crash trial: the library did not load");
            QCoreApplication::exit(1);
            return;
        }
        constexpr char ready[] = "ready\n";
        [[maybe_unused]] const auto written = ::write(options.journalDescriptor, ready, sizeof ready - 1);
        changer.start();
    });
    loaded.start(5);
    return QCoreApplication::exec();
}
