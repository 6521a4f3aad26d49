// A keystroke in a rich-text snippet of 50 KB (the edit read back as rich
// text and written as RTF), alone and in the snippet editor, and the RTF
// reader over a 1 MB document.

#include "app/HotkeyCollisionRegistry.h"
#include "app/ShortcutRecordingSession.h"
#include "base/UserDefaults.h"
#include "macros/MacroEvaluator.h"
#include "platform/fake/FakeEventLog.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeWorkspace.h"
#include "providers/JavaScriptRunner.h"
#include "rendering/RtfReader.h"
#include "rendering/RtfWriter.h"
#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/FakeSnippetStoreFiles.h"
#include "testsupport/NoSnippetIndex.h"
#include "ui/editor/RichTextEditor.h"
#include "ui/editor/SnippetEditor.h"
#include "ui/editor/SnippetEditorContentSection.h"
#include "ui/editor/SnippetRichTextContentEditor.h"
#include "ui/editor/model/SnippetEditorBinding.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextEdit>

#include <benchmark/benchmark.h>

namespace {

// Paragraphs of about 100 characters with bold, italic, coloured, linked and
// accented words, to about `bytes` characters.
RichText documentOfSize(qsizetype bytes)
{
    RichTextAttributes plain;
    RichTextAttributes bold = plain;
    bold.bold = true;
    RichTextAttributes colored = plain;
    colored.italic = true;
    colored.foreground = qRgb(200, 30, 40);
    RichTextAttributes linked = plain;
    linked.underline = true;
    linked.link = QStringLiteral("https://example.com/page?id=1");
    RichTextAttributes mono = plain;
    mono.family = QStringLiteral("monospace");
    mono.halfPoints = 25;
    RichText document;
    while (document.text().size() < bytes) {
        document.append(u"A paragraph of the snippet with ", plain);
        document.append(u"bold words", bold);
        document.append(u", an accented caf\u00e9 ", plain);
        document.append(u"in red italics", colored);
        document.append(u", a ", plain);
        document.append(u"link", linked);
        document.append(u" and ", plain);
        document.append(u"code()", mono);
        document.append(u".\n", plain);
    }
    return document;
}

void sendKey(QWidget *target, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// Types a letter, or deletes the one typed before, so the document keeps its size.
void typeOrErase(QWidget *target, bool &typed)
{
    if (typed)
        sendKey(target, Qt::Key_Backspace, QString());
    else
        sendKey(target, Qt::Key_X, QStringLiteral("x"));
    typed = !typed;
}

// Types a letter, then deletes it again, in the middle of the document: each
// keystroke reads the document back and writes its RTF.
void BM_RichKeystroke50KB(benchmark::State &state)
{
    RichTextEditor editor;
    editor.resize(600, 400);
    editor.show();
    editor.setAttributedText(documentOfSize(50 * 1024));
    QTextEdit *view = editor.textView();
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(int(editor.attributedText().text().size() / 2));
    view->setTextCursor(cursor);
    qsizetype written = 0;
    QObject::connect(&editor, &RichTextEditor::dataEdited, [&written](const QByteArray &rtf) { written = rtf.size(); });
    bool typed = false;
    for (auto _ : state) {
        typeOrErase(view, typed);
    }
    state.counters["rtf_bytes"] = double(written);
}
BENCHMARK(BM_RichKeystroke50KB)->Unit(benchmark::kMillisecond);

// The same keystrokes in the snippet editor with its sections, over a loaded
// library: the edit also reaches the preview and the binding. The next turn
// of the event loop, where the binding stores the edit and every section
// follows the library, is counted apart (next_turn_ms, the longest). The
// caret stands at 1 % (in the beginning the preview shows) or at 50 %.
void BM_RichKeystroke50KBInEditor(benchmark::State &state)
{
    QTemporaryDir folder;
    qputenv("VERBATIX_DATA_DIR", folder.path().toUtf8());
    UserDefaults::setSharedFilePath(folder.filePath(QStringLiteral("defaults.conf")));
    const RichText document = documentOfSize(50 * 1024);
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.abbreviation = QStringLiteral(";rt");
    snippet.contentType = ContentType::RichText;
    snippet.content = document.text();
    snippet.richTextData = RtfWriter::write(document);
    FakeSnippetStoreFiles files;
    files.library = LoadedLibrary {{snippet}, QList<SnippetGroup> {}, {}, false};
    NoSnippetIndex index;
    SnippetVersionStore versions(files);
    SnippetStore store({.files = files, .index = index, .versions = versions});
    PersistenceService persistence;
    SettingsStore settings(persistence);
    waitUntil([&] { return store.isHydrated() && !store.isLoading(); });
    FakeEventLog log;
    FakePasteboard pasteboard(log);
    MacroEvaluator evaluator({});
    JavaScriptRunner scripts([] { return nullptr; }, [] { return QtFuture::makeReadyFuture(QString()); });
    FakeWorkspace workspace;
    HotkeyCollisionRegistry registry;
    SnippetEditor editor({.binding = std::make_unique<SnippetEditorBinding>(store, snippet),
        .settings = settings,
        .pasteboard = pasteboard,
        .onDelete = {},
        .onCopy = {},
        .sections = SnippetEditorSectionServices {scripts, evaluator, workspace,
            [&registry] { return std::make_unique<ShortcutRecordingSession>(registry); }, versions}});
    editor.resize(720, 900);
    editor.show();
    RichTextEditor *rich = editor.contentSection().richTextEditor().editor();
    waitUntil([&] { return rich->attributedText().text() == document.text(); });
    QTextEdit *view = rich->textView();
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(int(document.text().size() * state.range(0) / 100));
    view->setTextCursor(cursor);
    bool typed = false;
    double nextTurn = 0;
    for (auto _ : state) {
        typeOrErase(view, typed);
        state.PauseTiming();
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents();
        nextTurn = std::max(nextTurn, double(turn.nsecsElapsed()) / 1e6);
        state.ResumeTiming();
    }
    state.counters["next_turn_ms"] = nextTurn;
}
BENCHMARK(BM_RichKeystroke50KBInEditor)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_ReadRtf1MB(benchmark::State &state)
{
    RichText document;
    QByteArray rtf;
    while (rtf.size() < 1024 * 1024) {
        document.append(documentOfSize(32 * 1024));
        rtf = RtfWriter::write(document);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfReader::read(rtf));
    state.counters["rtf_bytes"] = double(rtf.size());
}
BENCHMARK(BM_ReadRtf1MB)->Unit(benchmark::kMillisecond);

} // namespace
