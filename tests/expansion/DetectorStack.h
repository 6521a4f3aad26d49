#pragma once

#include "expansion/AbbreviationDetector.h"
#include "expansion/SnippetCache.h"
#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"

#include "base/UserDefaults.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/FakeSnippetStoreFiles.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

// A detector over a real snippet store (in-memory files), settings store and
// lookup cache, holding `snippets`, with the store's warm-up of regular
// expressions wired to it. It notes what it detects as readable lines. Needs
// an isolated data folder (IsolatedDataTest).
class DetectorStack
{
public:
    DetectorStack(AccessibilityService &accessibility, Workspace &workspace, const QList<Snippet> &snippets,
        const QList<SnippetGroup> &groups = {},
        std::chrono::milliseconds ambiguityDelay = std::chrono::milliseconds(20))
    {
        UserDefaults::shared().setValue(QStringLiteral("dateTimeGroupCreated"), true);
        rebuildQueue.setMaxThreadCount(1);
        files.library = LoadedLibrary {snippets, groups, {}, false};
        versions = std::make_unique<SnippetVersionStore>(files);
        settings = std::make_unique<SettingsStore>(persistence);
        store = std::make_unique<SnippetStore>(SnippetStore::Collaborators {.files = files,
            .index = *cache,
            .versions = *versions,
            .prewarmRegexCache = [this](const QList<Snippet> &all) {
                if (detector)
                    detector->prewarmRegexCache(all);
                else
                    m_unwarmed = all;
            }});
        detector = std::make_unique<AbbreviationDetector>(
            AbbreviationDetector::Collaborators {*store, *settings, accessibility, workspace, *cache}, ambiguityDelay);
        // A load that ended before the detector existed warms it now.
        if (m_unwarmed)
            detector->prewarmRegexCache(*m_unwarmed);
        detector->setOnAbbreviationDetected(
            [this](const Snippet &snippet, const QString &typed, const QStringList &args, const QString &delimiter) {
                QString line = snippet.abbreviation + QStringLiteral(": ") + typed;
                if (!args.isEmpty())
                    line += QStringLiteral(" [") + args.join(QStringLiteral(", ")) + QStringLiteral("]");
                if (!delimiter.isEmpty())
                    line += QStringLiteral(" before ") + QString(delimiter).replace(u'\n', QStringLiteral("\\n"));
                lines << line;
            });
        detector->setOnPendingExpansionFlushed(
            [this](const Snippet &snippet, const QString &typed, const QString &after) {
                lines << QStringLiteral("flushed ") + snippet.abbreviation + QStringLiteral(": ") + typed
                        + QStringLiteral(" + ") + after;
            });
        loaded = waitUntil([this] { return store->isHydrated() && !store->isLoading(); });
    }

    ~DetectorStack()
    {
        detector.reset();
        rebuildQueue.waitForDone();
        QThreadPool::globalInstance()->waitForDone();
    }

    void changeSettings(const std::function<void(AppSettings &)> &edit)
    {
        AppSettings changed = settings->settings();
        edit(changed);
        settings->setSettings(changed);
    }

    bool loaded = false;
    QThreadPool rebuildQueue;
    FakeSnippetStoreFiles files;
    PersistenceService persistence;
    std::shared_ptr<SnippetCache> cache = std::make_shared<SnippetCache>(&rebuildQueue);
    std::unique_ptr<SnippetVersionStore> versions;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<SnippetStore> store;
    std::unique_ptr<AbbreviationDetector> detector;
    // "abbreviation: typed [arguments]", or "flushed abbreviation: delayed + key".
    QStringList lines;

private:
    std::optional<QList<Snippet>> m_unwarmed;
};
