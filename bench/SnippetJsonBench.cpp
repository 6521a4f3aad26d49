#include "model/Snippet.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

// A library as users build it: short abbreviations, a label, a paragraph of
// content with a macro or two, a few tags; some snippets grouped, some with
// a hotkey or an application filter, some used recently.
QList<Snippet> generatedLibrary(qsizetype count)
{
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0, 0), QTimeZone::utc());
    const QUuid groups[] = {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
    QList<Snippet> library;
    library.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        Snippet snippet;
        snippet.id = QUuid::createUuid();
        snippet.abbreviation = QStringLiteral(";s%1").arg(i);
        snippet.label = QStringLiteral("Reply template %1 — Grüße").arg(i);
        snippet.content = QStringLiteral("Hello {{input:name}},\n\nThank you for your message of {{date:long}}. "
                                         "We have received your request #%1 and will get back to you within two "
                                         "working days.\n\nBest regards,\n{{clipboard}}")
                              .arg(i);
        snippet.tags = {QStringLiteral("support"), QStringLiteral("email")};
        snippet.createdAt = start.addSecs(i * 60);
        snippet.modifiedAt = snippet.createdAt.addDays(3);
        snippet.useCount = i % 50;
        if (i % 2 == 0)
            snippet.groupId = groups[i % 3];
        if (i % 5 == 0)
            snippet.lastUsedAt = snippet.modifiedAt.addDays(1);
        if (i % 20 == 0)
            snippet.hotkey = SnippetHotkey{quint16(i % 40), 0x120000};
        if (i % 25 == 0) {
            snippet.appFilterMode = AppFilterMode::Whitelist;
            snippet.filteredApps = {AppIdentifier{QStringLiteral("org.gnome.TextEditor.desktop"),
                                                  QStringLiteral("Text Editor"), std::nullopt}};
        }
        library.append(snippet);
    }
    return library;
}

QByteArray encoded(const QList<Snippet> &library)
{
    return JsonText::pretty(Json(library));
}

void BM_EncodeSnippets(benchmark::State &state)
{
    const QList<Snippet> library = generatedLibrary(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(encoded(library));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncodeSnippets)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_DecodeSnippets(benchmark::State &state)
{
    const QByteArray file = encoded(generatedLibrary(state.range(0)));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        const Json array = JsonText::parse(file);
        QList<Snippet> library;
        library.reserve(qsizetype(array.size()));
        for (const Json &element : array)
            library.append(snippetFromJson(element, now));
        benchmark::DoNotOptimize(library);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeSnippets)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
