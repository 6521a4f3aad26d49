#include "GeneratedLibrary.h"

#include "base/UserDefaults.h"
#include "expansion/AbbreviationDetector.h"
#include "expansion/AccessibilityService.h"
#include "expansion/SnippetCache.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "platform/fake/FakeWorkspace.h"
#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetImageStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetStoreDiskFiles.h"
#include "storage/SnippetVersionStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using SpecialKey = KeyboardMonitor::SpecialKey;

// Ordinary regular-expression snippets, as users write them: tags, amounts,
// codes, mail addresses; half immediate, half after a delimiter.
QList<Snippet> regexSnippets(qsizetype count)
{
    const QString patterns[] = {QStringLiteral("#(\\w+)"), QStringLiteral("\\d+k"),
        QStringLiteral("(\\w+)@(\\w+)\\.com"), QStringLiteral("[A-Z]{3}-\\d{4}"), QStringLiteral("iso(\\d{4})"),
        QStringLiteral("(\\d+)eur"), QStringLiteral(":([a-z]+):"), QStringLiteral("TODO\\((\\w+)\\)"),
        QStringLiteral("v(\\d+)\\.(\\d+)"), QStringLiteral("q(\\d)x")};
    QList<Snippet> snippets;
    for (qsizetype i = 0; i < count; ++i) {
        Snippet snippet;
        snippet.id = QUuid::createUuid();
        snippet.abbreviation = patterns[i % 10] + (i < 10 ? QString() : QStringLiteral("z%1").arg(i));
        snippet.content = QStringLiteral("$1");
        snippet.matchType = AbbreviationMatchType::Regex;
        snippet.triggerMode = i % 2 ? TriggerMode::Immediate : TriggerMode::Delimiter;
        snippets.append(snippet);
    }
    return snippets;
}

// The detector over the real store and cache, the library loaded from files
// in a temporary data folder; the focus is a text field of the frontmost
// application.
class DetectorRig
{
public:
    explicit DetectorRig(const QList<Snippet> &library)
    {
        qputenv("VERBATIX_DATA_DIR", m_folder.path().toUtf8());
        UserDefaults::setSharedFilePath(m_folder.path() + QStringLiteral("/defaults.conf"));
        UserDefaults::shared().setValue(QStringLiteral("dateTimeGroupCreated"), true);
        (void)m_persistence.saveSnippets(library);
        m_provider.trusted = true;
        m_provider.setRegisteredProcesses({100});
        m_provider.focus(FakeAccessibilityProvider::textField(1, 100));
        m_workspace.activate(RunningApplication {QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 100});
        m_accessibility = std::make_unique<AccessibilityService>(m_provider);
        m_versions = std::make_unique<SnippetVersionStore>(m_files);
        m_store = std::make_unique<SnippetStore>(
            SnippetStore::Collaborators {.files = m_files, .index = *m_cache, .versions = *m_versions});
        detector = std::make_unique<AbbreviationDetector>(
            AbbreviationDetector::Collaborators {*m_store, m_settings, *m_accessibility, m_workspace, *m_cache});
        while (!m_store->isHydrated() || m_store->isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        detector->prewarmRegexCache(m_store->snippets());
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        detector->updateCurrentApp(QStringLiteral("org.example.Editor"));
        detector->setOnAbbreviationDetected(
            [this](const Snippet &, const QString &, const QStringList &, const QString &) { ++detections; });
        if (!m_accessibility->typingFocus(m_workspace.frontmostApplication()).element)
            qFatal("the rig's focus is not an ordinary text field");
    }

    // One key as the keyboard monitor reports it.
    void press(QChar key)
    {
        if (key == u' ')
            detector->handleSpecialKey(SpecialKey::space);
        else if (key == u'\n')
            detector->handleSpecialKey(SpecialKey::returnKey);
        else
            detector->handleTypedText(QString(key));
    }

    std::unique_ptr<AbbreviationDetector> detector;
    qint64 detections = 0;

private:
    QTemporaryDir m_folder;
    SnippetImageStore m_images;
    PersistenceService m_persistence {m_images};
    SnippetStoreDiskFiles m_files {m_persistence, m_images};
    SettingsStore m_settings {m_persistence};
    FakeAccessibilityProvider m_provider;
    std::unique_ptr<AccessibilityService> m_accessibility;
    FakeWorkspace m_workspace;
    std::shared_ptr<SnippetCache> m_cache = std::make_shared<SnippetCache>();
    std::unique_ptr<SnippetVersionStore> m_versions;
    std::unique_ptr<SnippetStore> m_store;
};

// Prose with abbreviations of the generated library, a tag, an amount and a
// code in it.
const QString prose = QStringLiteral(
    "Dear team, thanks for the update on the release. ;s42 Please see ;s7 and the notes for #planning "
    "before Friday. The budget is 19k and the ticket ABC-1234 is open.\nRegards, ;s3 and everyone else. ");

double percentile(std::vector<double> &values, double fraction)
{
    const auto at = values.begin() + qsizetype(double(values.size() - 1) * fraction);
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

// Per key: p50 and p99 of typing prose into a library of range(0) snippets
// plus range(1) regular-expression snippets.
void BM_TypingProse(benchmark::State &state)
{
    DetectorRig rig(generatedLibrary(state.range(0)) + regexSnippets(state.range(1)));
    std::vector<double> nanoseconds;
    nanoseconds.reserve(1 << 20);
    qsizetype next = 0;
    for (auto _ : state) {
        const QChar key = prose[next];
        next = (next + 1) % prose.size();
        const auto start = Clock::now();
        rig.press(key);
        const auto end = Clock::now();
        if (nanoseconds.size() < nanoseconds.capacity())
            nanoseconds.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
    state.counters["p50_us"] = percentile(nanoseconds, 0.5) / 1000;
    state.counters["p99_us"] = percentile(nanoseconds, 0.99) / 1000;
    state.counters["detections"] = double(rig.detections);
}
BENCHMARK(BM_TypingProse)->Args({100, 10})->Args({10000, 10})->Args({10000, 100});

// Heap in use after 1,000,000 keys, against the state after 10,000 keys
// of warm-up.
void BM_HeapAfterAMillionKeys(benchmark::State &state)
{
    DetectorRig rig(generatedLibrary(10000) + regexSnippets(10));
    qsizetype next = 0;
    const auto typeKeys = [&](qsizetype count) {
        for (qsizetype i = 0; i < count; ++i) {
            rig.press(prose[next]);
            next = (next + 1) % prose.size();
        }
    };
    for (auto _ : state) {
        typeKeys(10000);
        const size_t before = mallinfo2().uordblks;
        typeKeys(1000000);
        const size_t after = mallinfo2().uordblks;
        state.counters["heap_growth_kib"] = (double(after) - double(before)) / 1024;
    }
}
BENCHMARK(BM_HeapAfterAMillionKeys)->Iterations(1)->Unit(benchmark::kMillisecond);

// The key that completes "aaa…ab" under the catastrophic pattern "(a+)+$".
void BM_RunawayPattern(benchmark::State &state)
{
    Snippet runaway = regexSnippets(1).constFirst();
    runaway.abbreviation = QStringLiteral("(a+)+$");
    runaway.triggerMode = TriggerMode::Delimiter;
    DetectorRig rig({runaway});
    const QString typed = QString(30, u'a') + u'b';
    for (auto _ : state) {
        state.PauseTiming();
        rig.detector->clearBuffer();
        for (const QChar key : typed)
            rig.press(key);
        state.ResumeTiming();
        rig.press(u' ');
    }
    state.counters["detections"] = double(rig.detections);
}
BENCHMARK(BM_RunawayPattern)->Unit(benchmark::kMillisecond);

// A closing "<" on a buffer full of "<", which offers an invocation at every
// position, over 10,000 snippets.
void BM_ClosingBracketOnBrackets(benchmark::State &state)
{
    DetectorRig rig(generatedLibrary(10000));
    for (auto _ : state) {
        state.PauseTiming();
        rig.detector->clearBuffer();
        for (int i = 0; i < 99; ++i)
            rig.press(u'<');
        state.ResumeTiming();
        rig.press(u'<');
    }
}
BENCHMARK(BM_ClosingBracketOnBrackets)->Unit(benchmark::kMicrosecond);

} // namespace
