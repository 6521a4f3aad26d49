// Peak memory of each import reader over the largest file it accepts: 64 MB
// (an archive up to its own limit) or less where the value or character
// bound comes first, in the shape that costs the most per byte. The figure
// is held against 500 MB. Also 63 MB of empty JSON objects, which the JSON
// readers refuse by their value bound.

#include "RunFigures.h"

#include "transfer/StoredZip.h"

#include "transfer/ATextImporter.h"
#include "transfer/AlfredImporter.h"
#include "transfer/EspansoImporter.h"
#include "transfer/RaycastImporter.h"
#include "transfer/TextExpanderImporter.h"
#include "transfer/TypeIt4MeImporter.h"
#include "transfer/VerbatixJsonImporter.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

using Importer = std::function<ImportOutcome(const QString &)>;

// `count` items, each `item(number, padding)`, between `open` and `close`;
// the padding is the longest that keeps the file within `bytes`.
QByteArray repeated(const QByteArray &open, const QByteArray &close, int count, qsizetype bytes,
    const std::function<QByteArray(const QByteArray &, const QByteArray &)> &item)
{
    const qsizetype bare = item(QByteArray::number(count), {}).size();
    const qsizetype padding = (bytes - open.size() - close.size()) / count - bare;
    const QByteArray pad(padding, 'x');
    QByteArray file = open;
    file.reserve(bytes);
    for (int index = 0; index < count; ++index)
        file += item(QByteArray::number(index), pad);
    return file + close;
}

constexpr qsizetype fileLimit = 64LL * 1024 * 1024;
// Where the character bound (50,000,000) comes first: a text file's bytes
// are at least its characters.
constexpr qsizetype characterBound = 47LL * 1024 * 1024;

// Each snippet of a JSON list is three values (its object and two texts),
// so 333,000 stay under the value bound; their texts keep under the
// character bound, which comes before the size limit.
QByteArray jsonList(const char *keywordKey, const char *textKey)
{
    return repeated("[", "{}]", 333'000, characterBound, [&](const QByteArray &number, const QByteArray &pad) {
        return "{\"" + QByteArray(keywordKey) + "\":\";k" + number + "\",\"" + textKey + "\":\"" + pad + "\"},";
    });
}

struct BoundCase
{
    const char *name;
    const char *fileName;
    std::function<QByteArray()> file;
    Importer import;
};

std::vector<BoundCase> cases()
{
    return {
        {"RaycastJson", "r.json", [] { return jsonList("keyword", "text"); }, RaycastImporter::importSnippets},
        {"RaycastEmptyObjects", "e.json",
            [] { return "[" + QByteArray("{},").repeated(fileLimit / 3 - 1) + "{}]"; },
            RaycastImporter::importSnippets},
        {"ATextJson", "a.json", [] { return jsonList("abbreviation", "content"); }, ATextImporter::importSnippets},
        {"AlfredJson", "s.json", [] { return jsonList("keyword", "snippet"); }, AlfredImporter::importSnippets},
        {"VerbatixJson", "v.json",
            [] {
                // Our own records are about fifteen values each.
                return repeated(R"({"version":1,"exportDate":"2024-01-01T00:00:00Z","groups":[],"snippets":[)", "{}]}",
                    64'000, characterBound, [](const QByteArray &number, const QByteArray &pad) {
                        return R"({"id":"00000000-0000-0000-0000-)" + number.rightJustified(12, '0')
                            + R"(","abbreviation":";k)" + number + R"(","label":"L","content":")" + pad
                            + R"(","contentType":"plainText","isEnabled":true,"useCount":3,)"
                              R"("createdAt":"2024-01-01T00:00:00Z","modifiedAt":"2024-01-01T00:00:00Z",)"
                              R"("tags":["a","b"],"matchType":"exact","caseSensitivity":"auto"},)";
                    });
            },
            VerbatixJsonImporter::importSnippets},
        {"TextExpanderCsv", "t.csv",
            [] {
                return repeated({}, {}, 499'000, characterBound,
                    [](const QByteArray &number, const QByteArray &pad) { return ";k" + number + "," + pad + "\n"; });
            },
            TextExpanderImporter::importSnippets},
        {"ATextCsv", "a.csv",
            [] {
                return repeated({}, {}, 499'000, characterBound,
                    [](const QByteArray &number, const QByteArray &pad) { return ";k" + number + "," + pad + "\n"; });
            },
            ATextImporter::importSnippets},
        {"TypeIt4MeText", "t.txt",
            [] {
                return repeated({}, {}, 999'000, characterBound,
                    [](const QByteArray &number, const QByteArray &pad) { return ";k" + number + "\t" + pad + "\n\n"; });
            },
            TypeIt4MeImporter::importSnippets},
        {"TextExpanderXmlPlist", "t.plist",
            [] {
                return repeated("<plist><dict><key>snippets</key><array>", "</array></dict></plist>", 333'000,
                    fileLimit - 1024, [](const QByteArray &number, const QByteArray &pad) {
                        return "<dict><key>abbreviation</key><string>;k" + number
                            + "</string><key>plainText</key><string>" + pad + "</string></dict>";
                    });
            },
            TextExpanderImporter::importSnippets},
        {"EspansoYaml", "m.yml",
            [] {
                // Five values a match: its mapping and two keys with their texts.
                return repeated("matches:\n", {}, 199'000, characterBound,
                    [](const QByteArray &number, const QByteArray &pad) {
                        return "  - trigger: \":k" + number + "\"\n    replace: \"" + pad + "\"\n";
                    });
            },
            EspansoImporter::importSnippets},
        {"AlfredArchive", "a.alfredsnippets",
            [] {
                QList<std::pair<QByteArray, QByteArray>> entries;
                const QByteArray pad(100, 'x');
                for (int index = 0; index < 400'000; ++index) {
                    const QByteArray number = QByteArray::number(index);
                    entries.append({"s" + number + " [" + number + "].json",
                        R"({"alfredsnippet":{"keyword":"k)" + number + R"(","snippet":")" + pad + "\"}}"});
                }
                return StoredZip::archive(entries, StoredZip::EndRecords::Zip64);
            },
            AlfredImporter::importSnippets},
    };
}

void BM_ImportAtItsBounds(benchmark::State &state, const BoundCase &bound)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QString::fromUtf8(bound.fileName));
    qint64 size = 0;
    {
        QFile file(path);
        const QByteArray bytes = bound.file();
        size = bytes.size();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != size)
            return state.SkipWithError("the file could not be written");
    }
    qsizetype snippets = -1;
    const auto importOnce = [&] {
        const ImportOutcome outcome = bound.import(path);
        const auto *result = std::get_if<ImportResult>(&outcome);
        snippets = result ? result->totalSnippetCount() : -1;
    };
    state.counters["peak_MB"] = RunFigures::peakMegabytesOf(importOnce);
    state.counters["file_MB"] = double(size) / (1024 * 1024);
    // -1 for a refused file.
    state.counters["snippets"] = double(snippets);
    for (auto _ : state)
        importOnce();
}

const bool registered = [] {
    for (const BoundCase &bound : cases()) {
        benchmark::RegisterBenchmark(("BM_ImportAtItsBounds/" + std::string(bound.name)).c_str(),
            BM_ImportAtItsBounds, bound)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
