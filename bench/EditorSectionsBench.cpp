#include "RunFigures.h"

#include "base/UserDefaults.h"
#include "macros/MacroEvaluator.h"
#include "platform/linux/DesktopEntries.h"
#include "providers/JavaScriptRunner.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"
#include "testsupport/FakeSnippetStoreFiles.h"
#include "testsupport/NoSnippetIndex.h"
#include "ui/editor/VersionHistoryView.h"
#include "ui/editor/model/AppPickerModel.h"
#include "ui/editor/model/SnippetEditorState.h"
#include "ui/editor/model/SnippetPreviewRuns.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// About 100 KB of prose with accents, emoji and a flag in every line, so the
// grapheme rules are at work.
QString longContent()
{
    const QString line = u"Caf\u00e9 na\u0131\u0308ve r\u00e9sum\u00e9 \U0001F44B\U0001F3FD and \U0001F1E9\U0001F1EA, "
                         u"a line of a long snippet to edit.\n"_qs;
    return line.repeated(100 * 1024 / line.size());
}

// A selection change: the view's new range counted in characters.
void BM_SelectionChange(benchmark::State &state)
{
    const QString text = longContent();
    qsizetype position = 0;
    for (auto _ : state) {
        position = (position + 7919) % text.size();
        benchmark::DoNotOptimize(
            SnippetEditorState::editorSelection(position, std::min(text.size(), position + 40), text));
    }
}

void BM_InsertMacro(benchmark::State &state)
{
    QString text = longContent();
    const QString macro = u"{{optional:name}}...{{/optional}}"_qs;
    for (auto _ : state) {
        const SnippetEditorState::MacroInsertion inserted
            = SnippetEditorState::insertMacro(macro, text, SnippetEditorState::EditorTextSelection {30000, 12});
        benchmark::DoNotOptimize(inserted.selection);
    }
}

// 1 KB with 10 macros; each round is one keystroke, timed until the preview
// holds the expansion of the new content.
void BM_EditToMacroPreview(benchmark::State &state)
{
    MacroEvaluator evaluator({});
    JavaScriptRunner scripts([] { return nullptr; }, [] { return QtFuture::makeReadyFuture(QString()); });
    QTemporaryDir folder;
    qputenv("VERBATIX_DATA_DIR", folder.path().toUtf8());
    UserDefaults::setSharedFilePath(folder.path() + QStringLiteral("/defaults.conf"));
    FakeSnippetStoreFiles files;
    NoSnippetIndex index;
    SnippetVersionStore versions(files);
    SnippetStore store({.files = files, .index = index, .versions = versions});
    SnippetPreviewRuns runs({scripts, evaluator, store});
    QString content;
    for (int i = 0; i < 10; ++i)
        content += u"Dear {{input:Name %1}}, on {{date:yyyy-MM-dd}} we met. "_qs.arg(i).repeated(1);
    content = content.leftJustified(1024, u'.');
    std::vector<double> rounds;
    int keystroke = 0;
    for (auto _ : state) {
        const QString edited = content + QString::number(++keystroke);
        const auto start = std::chrono::steady_clock::now();
        runs.follow(ContentType::PlainText, edited);
        while (runs.isEvaluating())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        rounds.push_back(RunFigures::milliseconds(std::chrono::steady_clock::now() - start));
    }
    state.counters["p95_ms"] = RunFigures::percentile(rounds, 0.95);
}

// A data folder of `count` desktop entries.
class InstalledApplications
{
public:
    explicit InstalledApplications(int count)
    {
        QDir().mkpath(m_folder.filePath(u"applications"_qs));
        for (int i = 0; i < count; ++i) {
            QFile file(m_folder.filePath(u"applications/org.example.App%1.desktop"_qs.arg(i)));
            file.open(QIODevice::WriteOnly);
            file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Application %1\nName[de]=Anwendung %1\n"
                                      "Icon=app-%1\nExec=app%1 %U\nCategories=Utility;\nComment=An application\n")
                           .arg(i)
                           .toUtf8());
        }
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_folder.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_folder.filePath(u"home"_qs)));
    }

private:
    QTemporaryDir m_folder;
};

// What the picker's background scan does: read the entries, merge and sort.
void BM_ScanInstalledApplications(benchmark::State &state)
{
    const InstalledApplications installed(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(AppPickerModel::merged({}, DesktopEntries().applications()));
}

void BM_FilterKeystroke(benchmark::State &state)
{
    const InstalledApplications installed(int(state.range(0)));
    const QList<PickerApplication> available = AppPickerModel::merged({}, DesktopEntries().applications());
    const QStringList typed {u"a"_qs, u"ap"_qs, u"app"_qs, u"appl"_qs, u"12"_qs, u"example.app4"_qs};
    qsizetype round = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(AppPickerModel::filtered(available, typed[round++ % typed.size()]));
}

// The history sheet over a snippet's 50 versions, to its first picture.
void BM_ShowVersions(benchmark::State &state)
{
    QTemporaryDir folder;
    qputenv("VERBATIX_DATA_DIR", folder.path().toUtf8());
    FakeSnippetStoreFiles files;
    NoSnippetIndex index;
    SnippetVersionStore versions(files);
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.label = u"Letter"_qs;
    for (int i = 0; i < SnippetVersionStore::maxVersionsPerSnippet; ++i) {
        snippet.content = u"Version %1 of a letter that says a little more each time. "_qs.arg(i).repeated(4);
        versions.saveVersion(snippet, i % 3 == 0 ? std::optional(u"Note %1"_qs.arg(i)) : std::nullopt);
    }
    SnippetStore store({.files = files, .index = index, .versions = versions});
    for (auto _ : state) {
        VersionHistoryView view(snippet, {versions, store, {}});
        view.show();
        benchmark::DoNotOptimize(view.grab().size());
    }
}

BENCHMARK(BM_SelectionChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertMacro)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditToMacroPreview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanInstalledApplications)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterKeystroke)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowVersions)->Unit(benchmark::kMillisecond);

} // namespace
