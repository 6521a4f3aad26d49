#pragma once

#include "expansion/AbbreviationDetector.h"
#include "expansion/AccessibilityService.h"
#include "expansion/SnippetCache.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "platform/fake/FakeWorkspace.h"
#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"

#include "base/UserDefaults.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/FakeSnippetStoreFiles.h"
#include "testsupport/IsolatedDataTest.h"

#include <QThreadPool>

#include <memory>

// A detector over a real store, settings store and lookup cache, with a
// scripted accessibility layer and workspace. The frontmost application is
// the editor, process 100, on the accessibility bus, its text field focused.
// The hold lasts 20 ms.
class DetectorFixture : public IsolatedDataTest
{
protected:
    static constexpr qint64 editorProcess = 100;
    static inline const QString editorBundleId = QStringLiteral("org.example.Editor");

    void createDetector(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups = {})
    {
        UserDefaults::shared().setValue(QStringLiteral("dateTimeGroupCreated"), true);
        m_queue.setMaxThreadCount(1);
        provider.trusted = true;
        provider.setRegisteredProcesses({editorProcess});
        provider.focus(FakeAccessibilityProvider::textField(1, editorProcess));
        workspace.activate(RunningApplication {editorBundleId, QStringLiteral("Editor"), editorProcess});
        accessibility = std::make_unique<AccessibilityService>(provider);
        files.library = LoadedLibrary {snippets, groups, {}, false};
        versions = std::make_unique<SnippetVersionStore>(files);
        settings = std::make_unique<SettingsStore>(persistence);
        store = std::make_unique<SnippetStore>(SnippetStore::Collaborators {.files = files,
            .index = *cache,
            .versions = *versions,
            .prewarmRegexCache = [this](const QList<Snippet> &all) {
                if (detector)
                    detector->prewarmRegexCache(all);
            }});
        detector = std::make_unique<AbbreviationDetector>(
            AbbreviationDetector::Collaborators {*store, *settings, *accessibility, workspace, *cache}, holdDelay);
        ASSERT_TRUE(waitUntil([this] { return store->isHydrated() && !store->isLoading(); }));
        detector->updateCurrentApp(editorBundleId);
        detector->setOnAbbreviationDetected(
            [this](const Snippet &snippet, const QString &typed, const QStringList &args) {
                QString line = snippet.abbreviation + QStringLiteral(": ") + typed;
                if (!args.isEmpty())
                    line += QStringLiteral(" [") + args.join(QStringLiteral(", ")) + QStringLiteral("]");
                lines << line;
            });
        detector->setOnPendingExpansionFlushed(
            [this](const Snippet &snippet, const QString &typed, const QString &after) {
                lines << QStringLiteral("flushed ") + snippet.abbreviation + QStringLiteral(": ") + typed
                        + QStringLiteral(" + ") + after;
            });
    }

    void TearDown() override
    {
        detector.reset();
        m_queue.waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        store.reset();
        settings.reset();
        versions.reset();
        IsolatedDataTest::TearDown();
    }

    void changeSettings(void (*edit)(AppSettings &))
    {
        AppSettings changed = settings->settings();
        edit(changed);
        settings->setSettings(changed);
    }

    // Types keys the way the keyboard monitor reports them: a space as the
    // space key, "⌫" Backspace, "⏎" Return, "⎋" a reset (Escape, or any
    // Control chord such as Ctrl+V), "⌛" waits until a hold has ended;
    // every other character is typed text.
    void type(const QString &keys)
    {
        using SpecialKey = KeyboardMonitor::SpecialKey;
        for (const QChar key : keys) {
            switch (key.unicode()) {
            case u' ':
                detector->handleSpecialKey(SpecialKey::space);
                break;
            case u'\u232B':
                detector->handleSpecialKey(SpecialKey::backspace);
                break;
            case u'\u23CE':
                detector->handleSpecialKey(SpecialKey::returnKey);
                break;
            case u'\u238B':
                detector->handleSpecialKey(SpecialKey::escape);
                break;
            case u'\u231B':
                EXPECT_TRUE(waitUntil([this] { return !detector->hasPendingExpansion(); }));
                break;
            default:
                detector->handleTypedText(QString(key));
            }
        }
    }

    static constexpr std::chrono::milliseconds holdDelay {20};

    QThreadPool m_queue;
    FakeAccessibilityProvider provider;
    FakeWorkspace workspace;
    std::unique_ptr<AccessibilityService> accessibility;
    FakeSnippetStoreFiles files;
    PersistenceService persistence;
    std::shared_ptr<SnippetCache> cache = std::make_shared<SnippetCache>(&m_queue);
    std::unique_ptr<SnippetVersionStore> versions;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<SnippetStore> store;
    std::unique_ptr<AbbreviationDetector> detector;
    // "abbreviation: typed [arguments]", or "flushed abbreviation: held + key".
    QStringList lines;
};
