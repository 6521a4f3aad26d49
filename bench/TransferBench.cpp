// Import and export at 10,000 snippets: an Espanso package read, turned into
// library values and committed to a library on disk, the three export
// writers, a TextExpander property list and a Raycast JSON list read back
// (the list at 40,000 snippets too, where a reader that is not linear
// shows), and 64 MiB of zip entries inflated. Large imports: an aText CSV
// of 100,000 and 400,000 rows, a Raycast JSON list of 240,000 snippets and
// our own JSON export of 80,000 snippets, each from the file to the library
// saved, with the wall time, the peak memory and the main thread's longest
// turn.

#include "DiskStoreRig.h"
#include "GeneratedLibrary.h"
#include "MainThreadTurns.h"
#include "RunFigures.h"

#include "base/FreedMemory.h"
#include "testsupport/EventLoopWait.h"
#include "transfer/EspansoImporter.h"
#include "transfer/ExportService.h"
#include "transfer/ImportFile.h"
#include "transfer/ImportMaterialization.h"
#include "transfer/ImportViewModel.h"
#include "transfer/PropertyListReader.h"
#include "transfer/RaycastImporter.h"
#include "transfer/SimpleZipReader.h"
#include "transfer/TextExpanderImporter.h"

#include <QCoreApplication>
#include <QFuture>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <zlib.h>

namespace {

// An Espanso package of `count` matches, about 200 bytes each, with a few
// variables and block scalars like real packages.
QByteArray espansoPackage(int count)
{
    QByteArray yaml = "name: generated\nmatches:\n";
    for (int i = 0; i < count; ++i) {
        yaml += "  - trigger: \":s" + QByteArray::number(i) + "\"\n    label: \"Reply template " + QByteArray::number(i)
            + " for customers\"\n";
        if (i % 10 == 0) {
            yaml
                += "    replace: \"Today is {{today}}, {{name}}\"\n    vars:\n      - name: today\n        type: date\n"
                   "        params:\n          format: \"%d de %B\"\n";
        } else {
            yaml += "    replace: |\n      Hello,\n      thank you for your message number " + QByteArray::number(i)
                + ".\n      Best regards $|$\n";
        }
    }
    return yaml;
}

// The package of 10,000 matches as the file "package.yml" in `folder`.
QString writtenPackage(const QTemporaryDir &folder)
{
    const QString path = folder.filePath(QStringLiteral("package.yml"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(espansoPackage(10'000));
    return path;
}

QList<SnippetGroup> libraryGroups(const QList<Snippet> &snippets)
{
    QList<SnippetGroup> groups;
    for (const auto &snippet : snippets) {
        if (snippet.groupId && std::none_of(groups.cbegin(), groups.cend(), [&](const SnippetGroup &g) {
                return g.id == *snippet.groupId;
            })) {
            SnippetGroup group;
            group.id = *snippet.groupId;
            group.name = QStringLiteral("Group %1").arg(groups.size());
            group.createdAt = snippet.createdAt;
            group.modifiedAt = snippet.modifiedAt;
            groups.append(group);
        }
    }
    return groups;
}

void materialize(const ImportResult &result)
{
    benchmark::DoNotOptimize(ImportMaterialization::materialize(
        result, [](const ImportedSnippet &snippet) { return ImportModel::triggerMode(snippet); },
        QDateTime::currentDateTimeUtc()));
}

void BM_EspansoParseAndConvert(benchmark::State &state)
{
    const QByteArray yaml = espansoPackage(10'000);
    state.counters["bytes"] = double(yaml.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(EspansoImporter::parse(yaml, QStringLiteral("package.yml")));
}
BENCHMARK(BM_EspansoParseAndConvert)->Unit(benchmark::kMillisecond);

// 10,000 matches, each with a variable of its own, over 1,000 global
// variables that every match may use: the shape that once copied the
// global ones into every match. Reports the process's peak memory; run it
// alone (--benchmark_filter) for a figure of its own.
void BM_EspansoManyGlobalVariables(benchmark::State &state)
{
    QByteArray yaml = "global_vars:\n";
    for (int i = 0; i < 1'000; ++i)
        yaml += "  - {name: g" + QByteArray::number(i) + ", type: choice, params: {values: [\"first "
            + QByteArray::number(i) + "\", \"second\", {label: \"Third\", id: \"3\"}]}}\n";
    yaml += "matches:\n";
    for (int i = 0; i < 10'000; ++i)
        yaml += "  - trigger: \":m" + QByteArray::number(i) + "\"\n    replace: \"{{g" + QByteArray::number(i % 1'000)
            + "}} and {{own}}\"\n    vars:\n      - {name: own, type: echo, params: {echo: \"match "
            + QByteArray::number(i) + "\"}}\n";
    state.counters["bytes"] = double(yaml.size());
    for (auto _ : state) {
        const ImportResult result = EspansoImporter::parse(yaml, QStringLiteral("globals.yml"));
        if (result.totalSnippetCount() != 10'000) {
            state.SkipWithError("not every match was imported");
            break;
        }
    }
    state.counters["peak_MB"] = double(RunFigures::statusKilobytes("VmHWM")) / 1024;
}
BENCHMARK(BM_EspansoManyGlobalVariables)->Unit(benchmark::kMillisecond);

// From the file on disk to the library's new groups and snippets.
void BM_EspansoFileToLibraryValues(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = writtenPackage(folder);
    for (auto _ : state)
        materialize(EspansoImporter::parse(ImportFile::read(path), QStringLiteral("package.yml")));
}
BENCHMARK(BM_EspansoFileToLibraryValues)->Unit(benchmark::kMillisecond);

// From the file on disk, through the import view model, to the library
// committed and written to its files.
void BM_EspansoFileToCommittedLibrary(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = writtenPackage(folder);
    for (auto _ : state) {
        state.PauseTiming();
        auto library = std::make_unique<DiskStoreRig>();
        library->start();
        ImportViewModel model(library->store());
        model.setSelectedSource(SnippetImportSource::Espanso);
        // A new library starts with a few snippets of its own.
        const qsizetype before = library->store().snippets().size();
        state.ResumeTiming();

        model.startImport(path);
        waitUntil([&] { return model.importResult().has_value(); });
        model.performImport();
        waitUntil([&] { return !model.isImporting(); });
        const QFuture<void> written = library->store().saveNow();
        waitUntil([&] { return written.isFinished(); });

        state.PauseTiming();
        const bool committed = library->store().snippets().size() == before + 10'000 && !library->store().lastError();
        library.reset();
        if (!committed) {
            state.SkipWithError("the import was not committed");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EspansoFileToCommittedLibrary)->Unit(benchmark::kMillisecond);

// An aText CSV of `rows` rows of two fields, about 40 bytes each: 400,000
// rows stay inside the reader's bound on fields.
QByteArray aTextCsv(qsizetype rows)
{
    QByteArray csv = "abbreviation,content\n";
    csv.reserve(rows * 48);
    for (qsizetype row = 0; row < rows; ++row) {
        const QByteArray number = QByteArray::number(row);
        csv += ";r" + number + ",Reply number " + number + " to you\n";
    }
    return csv;
}

// A JSON list of `count` snippets as Raycast exports it.
QByteArray raycastList(qsizetype count)
{
    QByteArray json = "[";
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray number = QByteArray::number(i);
        json += (i > 0 ? "," : "") + QByteArray(R"({"name":"Reply )") + number
            + R"(","text":"Thank you for your message.","keyword":";r)" + number + "\"}";
    }
    json += "]";
    return json;
}

// The export file of a generated library of `count` snippets.
QByteArray jsonExport(qsizetype count)
{
    const QList<Snippet> snippets = generatedLibrary(int(count));
    const ExportOutcome written = ExportService::exportJSON(
        snippets, libraryGroups(snippets), [](const QUuid &) { return std::optional<QByteArray>(); },
        QDateTime::currentDateTimeUtc());
    return std::get<ExportOutput>(written).bytes;
}

// From the file, through the import view model, to the library saved, with
// an empty library to start from.
void importIntoNewLibrary(benchmark::State &state, SnippetImportSource source, const QByteArray &file)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("import"));
    QFile written(path);
    written.open(QIODevice::WriteOnly);
    written.write(file);
    written.close();
    state.counters["file_MB"] = double(file.size()) / 1e6;
    // As the program does at its start.
    FreedMemory::mapLargeBlocksApart();
    for (auto _ : state) {
        auto library = std::make_unique<DiskStoreRig>();
        library->start();
        // The load's own deferred steps (the user defaults' write) are not
        // the import's.
        QCoreApplication::sendPostedEvents();
        const qsizetype before = library->store().snippets().size();
        double longestTurnMs = 0;
        double longestTurnLessWaitMs = 0;
        double longestTurnCpuMs = 0;
        double longestBlockedTurnMs = 0;
        bool committed = false;
        const auto start = std::chrono::steady_clock::now();
        const double peak = RunFigures::peakMegabytesOf([&] {
            ImportViewModel model(library->store());
            model.setSelectedSource(source);
            // Beside the wall clock, the longest turn less the time the main
            // thread waited for a CPU: on a busy machine that wait is no
            // work of the program's. The longest turn in which it blocked
            // holds any wait of the program's own.
            MainThreadTurns turns(std::chrono::milliseconds(0), MainThreadTurns::SchedulerWait::Subtracted);
            model.startImport(path);
            waitUntil([&] { return model.importResult().has_value() || model.showError(); }, std::chrono::minutes(5));
            if (model.showError()) {
                state.SkipWithError(model.errorMessage().toStdString().c_str());
                return;
            }
            model.performImport();
            waitUntil([&] { return !model.isImporting(); }, std::chrono::minutes(5));
            const QFuture<void> saved = library->store().saveNow();
            waitUntil([&] { return saved.isFinished(); }, std::chrono::minutes(5));
            turns.endTurn();
            longestTurnMs = turns.longestWallMilliseconds();
            longestTurnLessWaitMs = turns.longestLessSchedulerWaitMilliseconds();
            longestTurnCpuMs = turns.longestCpuMilliseconds();
            longestBlockedTurnMs = turns.longestBlockedWallMilliseconds();
            committed = !library->store().lastError() && library->store().snippets().size() > before;
        });
        state.counters["wall_s"] = RunFigures::milliseconds(std::chrono::steady_clock::now() - start) / 1000;
        state.counters["peak_MB"] = peak;
        state.counters["longest_turn_ms"] = longestTurnMs;
        state.counters["longest_turn_less_wait_ms"] = longestTurnLessWaitMs;
        state.counters["longest_turn_cpu_ms"] = longestTurnCpuMs;
        state.counters["longest_blocked_turn_ms"] = longestBlockedTurnMs;
        state.counters["snippets"] = double(library->store().snippets().size() - before);
        if (!committed) {
            state.SkipWithError("the import was not committed");
            break;
        }
    }
}

void BM_ATextCsvToSavedLibrary(benchmark::State &state)
{
    importIntoNewLibrary(state, SnippetImportSource::AText, aTextCsv(state.range(0)));
}
BENCHMARK(BM_ATextCsvToSavedLibrary)
    ->ArgName("rows")
    ->Arg(100'000)
    ->Arg(400'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_RaycastJsonToSavedLibrary(benchmark::State &state)
{
    importIntoNewLibrary(state, SnippetImportSource::Raycast, raycastList(state.range(0)));
}
BENCHMARK(BM_RaycastJsonToSavedLibrary)
    ->ArgName("snippets")
    ->Arg(240'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_JsonExportToSavedLibrary(benchmark::State &state)
{
    importIntoNewLibrary(state, SnippetImportSource::VerbatixJSON, jsonExport(state.range(0)));
}
BENCHMARK(BM_JsonExportToSavedLibrary)
    ->ArgName("snippets")
    ->Arg(80'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Export(benchmark::State &state)
{
    const QList<Snippet> snippets = generatedLibrary(10'000);
    const QList<SnippetGroup> groups = libraryGroups(snippets);
    const auto format = ExportFormat(state.range(0));
    state.SetLabel(ExportFormats::rawValue(format).toStdString());
    for (auto _ : state) {
        switch (format) {
        case ExportFormat::Json:
            benchmark::DoNotOptimize(ExportService::exportJSON(
                snippets, groups, [](const QUuid &) { return std::optional<QByteArray>(); },
                QDateTime::currentDateTimeUtc()));
            break;
        case ExportFormat::Csv:
            benchmark::DoNotOptimize(ExportService::exportCSV(snippets, groups));
            break;
        case ExportFormat::TextExpander:
            benchmark::DoNotOptimize(ExportService::exportTextExpander(snippets, groups));
            break;
        }
    }
}
BENCHMARK(BM_Export)
    ->Arg(int(ExportFormat::Json))
    ->Arg(int(ExportFormat::Csv))
    ->Arg(int(ExportFormat::TextExpander))
    ->Unit(benchmark::kMillisecond);

void BM_TextExpanderPlistRead(benchmark::State &state)
{
    const QList<Snippet> snippets = generatedLibrary(10'000);
    const QByteArray plist
        = std::get<ExportOutput>(ExportService::exportTextExpander(snippets, libraryGroups(snippets))).bytes;
    state.counters["bytes"] = double(plist.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(
            TextExpanderImporter::parsePropertyList(std::get<PropertyList>(PropertyListReader::read(plist))));
}
BENCHMARK(BM_TextExpanderPlistRead)->Unit(benchmark::kMillisecond);

void BM_RaycastListRead(benchmark::State &state)
{
    const QByteArray json = raycastList(state.range(0));
    state.counters["bytes"] = double(json.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(RaycastImporter::parse(json, QStringLiteral("raycast.json")));
}
BENCHMARK(BM_RaycastListRead)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

QByteArray littleEndian(quint32 value, int width)
{
    QByteArray bytes;
    for (int i = 0; i < width; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
    return bytes;
}

// Four deflated entries of 16 MiB of text each, read by local headers.
QByteArray largeArchive()
{
    QByteArray text;
    for (int i = 0; text.size() < 16 * 1024 * 1024; ++i)
        text += "snippet " + QByteArray::number(i * 7919 % 100003) + " reply template with words; ";
    text.truncate(16 * 1024 * 1024);
    z_stream stream {};
    deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray compressed(qsizetype(deflateBound(&stream, uLong(text.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(text.data());
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef *>(compressed.data());
    stream.avail_out = uInt(compressed.size());
    deflate(&stream, Z_FINISH);
    compressed.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    QByteArray archive;
    for (int entry = 0; entry < 4; ++entry) {
        const QByteArray name = "entry" + QByteArray::number(entry) + ".json";
        archive += QByteArray("PK\x03\x04", 4) + littleEndian(20, 2) + littleEndian(0, 2) + littleEndian(8, 2)
            + littleEndian(0, 4) + littleEndian(0, 4) + littleEndian(quint32(compressed.size()), 4)
            + littleEndian(quint32(text.size()), 4) + littleEndian(quint32(name.size()), 2) + littleEndian(0, 2) + name
            + compressed;
    }
    return archive;
}

void BM_ZipInflate64MiB(benchmark::State &state)
{
    const QByteArray archive = largeArchive();
    for (auto _ : state)
        benchmark::DoNotOptimize(SimpleZipReader::read(archive));
}
BENCHMARK(BM_ZipInflate64MiB)->Unit(benchmark::kMillisecond);

} // namespace
