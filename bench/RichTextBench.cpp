// A keystroke in a rich-text snippet of 50 KB (the edit read back as rich
// text and written as RTF), and the RTF reader over a 1 MB document.

#include "rendering/RtfReader.h"
#include "rendering/RtfWriter.h"
#include "ui/editor/RichTextEditor.h"

#include <QApplication>
#include <QKeyEvent>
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
        if (typed)
            sendKey(view, Qt::Key_Backspace, QString());
        else
            sendKey(view, Qt::Key_X, QStringLiteral("x"));
        typed = !typed;
    }
    state.counters["rtf_bytes"] = double(written);
}
BENCHMARK(BM_RichKeystroke50KB)->Unit(benchmark::kMillisecond);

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

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
