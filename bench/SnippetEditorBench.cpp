#include "GeneratedLibrary.h"
#include "NoiseImage.h"
#include "RunFigures.h"

#include "expansion/SnippetCache.h"
#include "platform/fake/FakeEventLog.h"
#include "platform/fake/FakePasteboard.h"
#include "rendering/ColorPalette.h"
#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetImageStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetStoreDiskFiles.h"
#include "storage/SnippetVersionStore.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/FakeSnippetStoreFiles.h"
#include "ui/editor/AsyncDataImage.h"
#include "ui/editor/ImageDropZone.h"
#include "ui/editor/ImageMetadataRow.h"
#include "ui/editor/SnippetEditor.h"
#include "ui/editor/SnippetFormattedPreviewBox.h"
#include "ui/editor/SnippetImageContentEditor.h"
#include "ui/editor/StyledTextDocument.h"
#include "ui/editor/model/FormattedPreview.h"
#include "ui/editor/model/SnippetEditorBinding.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A loaded library of generated snippets plus one to edit, over in-memory
// files (or the data folder's, for the image) with the real abbreviation index.
struct EditedLibrary
{
    EditedLibrary(qsizetype count, Snippet edited, SnippetStoreFiles *diskFiles = nullptr)
        : edited(edited)
    {
        QList<Snippet> snippets = generatedLibrary(count);
        snippets.append(edited);
        memoryFiles.library = LoadedLibrary {snippets, QList<SnippetGroup> {}, {}, false};
        SnippetStoreFiles &files = diskFiles ? *diskFiles : memoryFiles;
        versions = std::make_unique<SnippetVersionStore>(files);
        settings = std::make_unique<SettingsStore>(persistence);
        store = std::make_unique<SnippetStore>(
            SnippetStore::Collaborators {.files = files, .index = *index, .versions = *versions});
        waitUntil([this] { return store->isHydrated() && !store->isLoading(); }, std::chrono::minutes(2));
    }

    std::unique_ptr<SnippetEditor> open(std::chrono::milliseconds focusDelay = std::chrono::milliseconds(100))
    {
        auto editor = std::make_unique<SnippetEditor>(SnippetEditor::Collaborators {
            .binding = std::make_unique<SnippetEditorBinding>(*store, edited),
            .settings = *settings,
            .pasteboard = pasteboard,
            .onDelete = {},
            .onCopy = {},
            .focusDelay = focusDelay,
        });
        editor->resize(720, 900);
        return editor;
    }

    Snippet edited;
    std::shared_ptr<SnippetCache> index = std::make_shared<SnippetCache>();
    FakeSnippetStoreFiles memoryFiles;
    PersistenceService persistence;
    FakeEventLog log;
    FakePasteboard pasteboard {log};
    std::unique_ptr<SnippetVersionStore> versions;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<SnippetStore> store;
};

// About 10 KB of Markdown: headings, lists, emphasis, code and links.
QString markdown(qsizetype bytes)
{
    QString text;
    for (int section = 0; text.size() < bytes; ++section) {
        text += QStringLiteral("## Section %1\n\nSome **bold** and *italic* words with `code` and a "
                               "[link](https://example.org/%1) in a paragraph of ordinary length.\n\n"
                               "- first item\n- second item with {{date}}\n\n```\nlet x = %1;\n```\n\n")
                    .arg(section);
    }
    return text;
}

Snippet markdownSnippet(qsizetype bytes)
{
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.abbreviation = QStringLiteral(";md");
    snippet.label = QStringLiteral("Release notes");
    snippet.contentType = ContentType::Markdown;
    snippet.content = markdown(bytes);
    return snippet;
}

// The editor built over a 10 KB Markdown snippet, laid out and painted once.
void editorOpened(benchmark::State &state)
{
    EditedLibrary library(state.range(0), markdownSnippet(10'000));
    for (auto _ : state) {
        auto editor = library.open();
        QPixmap painted = editor->grab();
        benchmark::DoNotOptimize(painted);
    }
}
BENCHMARK(editorOpened)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The parts of a preview update: the Markdown rendered, the document built.
void markdownRendered(benchmark::State &state)
{
    const QString content = markdown(state.range(0));
    for (auto _ : state) {
        StyledText text = FormattedPreview::render(ContentType::Markdown, content, std::nullopt);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(markdownRendered)->Arg(10'000)->Unit(benchmark::kMillisecond);

void previewDocumentBuilt(benchmark::State &state)
{
    const StyledText text = FormattedPreview::render(ContentType::Markdown, markdown(state.range(0)), std::nullopt);
    QTextDocument document;
    for (auto _ : state)
        setStyledText(document, text, ColorPalette::light());
}
BENCHMARK(previewDocumentBuilt)->Arg(10'000)->Unit(benchmark::kMillisecond);

// One typed character until the formatted preview shows it, painted.
void keystrokeToPreview(benchmark::State &state)
{
    EditedLibrary library(1000, markdownSnippet(state.range(0)));
    auto editor = library.open();
    editor->show();
    auto *text = editor->findChild<QPlainTextEdit *>(QStringLiteral("snippet-content-editor"));
    auto *preview = editor->findChild<SnippetFormattedPreviewBox *>(QStringLiteral("formatted-preview"));
    QTextCursor end = text->textCursor();
    end.movePosition(QTextCursor::End);
    text->setTextCursor(end);
    std::vector<double> times;
    std::vector<double> typed;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        text->insertPlainText(QStringLiteral("x"));
        typed.push_back(RunFigures::milliseconds(std::chrono::steady_clock::now() - started));
        // Woken by the background render's delivery, if the render went there.
        while (!preview->plainText().endsWith(u'x'))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QPixmap painted = preview->grab();
        benchmark::DoNotOptimize(painted);
        times.push_back(RunFigures::milliseconds(std::chrono::steady_clock::now() - started));
        text->insertPlainText(QStringLiteral("\n"));
        // The stored write and its echo, outside the measured keystroke.
        QCoreApplication::processEvents();
    }
    state.counters["p95_ms"] = RunFigures::percentile(times, 0.95);
    state.counters["typed_p95_ms"] = RunFigures::percentile(typed, 0.95);
}
BENCHMARK(keystrokeToPreview)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The conflict check the editor runs on each keystroke of an abbreviation.
void conflictCheck(benchmark::State &state)
{
    Snippet edited = markdownSnippet(100);
    EditedLibrary library(state.range(0), edited);
    qint64 i = 0;
    for (auto _ : state) {
        auto result
            = library.store->checkAbbreviationConflict(QStringLiteral(";S%1").arg(i++ % state.range(0)), edited.id);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(conflictCheck)->Arg(1000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// A noisy photo that JPEG cannot shrink: about 10 MB.
QByteArray tenMegabyteJpeg()
{
    return noiseImageFile(QSize(4000, 3000), 7, "JPEG", 85);
}

// A 10 MB JPEG dropped on an image snippet, stored through the library's
// files and previewed: the longest the main thread goes without turning.
void jpegDropStall(benchmark::State &state)
{
    static const QByteArray jpeg = tenMegabyteJpeg();
    Snippet image;
    image.id = QUuid::createUuid();
    image.abbreviation = QStringLiteral(";photo");
    image.contentType = ContentType::Image;
    SnippetStoreDiskFiles disk(PersistenceService::shared(), SnippetImageStore::shared());
    EditedLibrary library(1000, image, &disk);
    std::vector<double> stalls;
    for (auto _ : state) {
        auto editor = library.open();
        editor->show();
        auto *images = editor->findChild<SnippetImageContentEditor *>();
        QMimeData data;
        data.setData(QStringLiteral("image/jpeg"), jpeg);
        QElapsedTimer sinceTurn;
        double longest = 0;
        QTimer ticks;
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longest = std::max(longest, double(sinceTurn.nsecsElapsed()) / 1e6);
            sinceTurn.restart();
        });
        sinceTurn.start();
        ticks.start();
        images->dropZone().takeDrop(data);
        waitUntil([&] { return images->preview().hasImage() && images->metadata().texts().size() == 3; },
            std::chrono::seconds(60));
        ticks.stop();
        stalls.push_back(longest);
        images->metadata().findChild<QAbstractButton *>(QStringLiteral("image-remove"))->click();
    }
    state.counters["jpeg_MB"] = double(jpeg.size()) / 1e6;
    state.counters["longest_stall_ms"] = *std::max_element(stalls.begin(), stalls.end());
}
BENCHMARK(jpegDropStall)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
