// What saving one copy costs once the clipboard history is full: 50 items of
// 1 MB stored, then each iteration records one new 1 MB copy on top (the
// oldest drops out) and writes the history the way the debounced save does.
// Reported per copy: the bytes handed to write() (the process's wchar, so
// the page cache hides nothing) and the writing thread's CPU time. The key
// comes from an in-memory secret store, so no keyring round trip is counted.

#include "clipboard/ClipboardHistoryCipher.h"
#include "clipboard/ClipboardHistoryPersistenceWriter.h"
#include "platform/fake/FakeSecretStore.h"
#include "storage/KeychainHelper.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int fullHistory = 50;
constexpr qsizetype itemBytes = 1024 * 1024;

// Bytes this process has handed to write() so far.
qint64 bytesWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

ClipboardHistoryItem copied(int serial)
{
    QString text = QStringLiteral("copy %1 ").arg(serial);
    text.append(QString(itemBytes - text.size(), u'x'));
    return {.id = QUuid::createUuid(),
        .content = text,
        .timestamp = QDateTime::currentDateTimeUtc(),
        .sourceAppBundleId = QStringLiteral("org.gnome.gedit"),
        .sourceAppName = QStringLiteral("gedit")};
}

void BM_SaveOneCopyIntoAFullHistory(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("clipboard-history.json"));
    FakeSecretStore store;
    KeychainHelper keychain(store);
    ClipboardHistoryCipher cipher(keychain);
    ClipboardHistoryPersistenceWriter writer(cipher);

    int serial = 0;
    QList<ClipboardHistoryItem> history;
    while (history.size() < fullHistory)
        history.append(copied(serial++));
    qint64 generation = 1;
    if (writer.write(history, generation, path)) {
        state.SkipWithError("the full history could not be stored");
        return;
    }

    qint64 written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        history.prepend(copied(serial++));
        history.resize(fullHistory);
        const qint64 before = bytesWritten();
        state.ResumeTiming();
        const auto failure = writer.write(history, ++generation, path);
        state.PauseTiming();
        written += bytesWritten() - before;
        if (failure) {
            state.SkipWithError("a save failed");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["bytes_written_per_copy"]
        = benchmark::Counter(double(written), benchmark::Counter::kAvgIterations, benchmark::Counter::kIs1024);
}
BENCHMARK(BM_SaveOneCopyIntoAFullHistory)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
