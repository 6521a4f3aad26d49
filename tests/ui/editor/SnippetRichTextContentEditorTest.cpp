#include "ui/editor/SnippetRichTextContentEditor.h"

#include "rendering/RtfReader.h"
#include "rendering/RtfWriter.h"
#include "ui/editor/RichTextEditor.h"

#include "testsupport/EventLoopWait.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/RichTextPrinter.h"
#include "testsupport/TimersDue.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The host's side: a snippet binding that stores each write and shows the
// editor the snippet as it now reads, pending write included.
class SnippetRichTextContentEditorTest : public ::testing::Test
{
protected:
    static constexpr std::chrono::milliseconds writeBackDelay {40};

    void build()
    {
        editor = std::make_unique<SnippetRichTextContentEditor>(nullptr, writeBackDelay);
        QObject::connect(
            editor.get(), &SnippetRichTextContentEditor::richTextDataEdited, [this](const QByteArray &rtf) {
                ++dataWrites;
                snippet.richTextData = rtf;
                editor->setSnippet(snippet);
            });
        QObject::connect(editor.get(), &SnippetRichTextContentEditor::contentEdited, [this](const QString &content) {
            contentWrites.push_back(content);
            snippet.content = content;
            if (editor)
                editor->setSnippet(snippet);
        });
        editor->setSnippet(snippet);
        editor->resize(400, 200);
        editor->show();
        view()->setFocus();
        settle();
    }

    QTextEdit *view() const { return editor->editor()->textView(); }

    // Until the load in flight has landed.
    void settle()
    {
        ASSERT_TRUE(waitUntil([this] { return !editor->isLoading(); }));
        QCoreApplication::processEvents();
    }

    Snippet snippet = [] {
        Snippet s;
        s.id = QUuid::createUuid();
        s.contentType = ContentType::RichText;
        return s;
    }();
    int dataWrites = 0;
    std::vector<QString> contentWrites;
    // Last, so that it goes first: its teardown may still write.
    std::unique_ptr<SnippetRichTextContentEditor> editor;
};

// No RTF, and each malformed file of the reader's fixtures.
std::vector<std::optional<QByteArray>> unreadableData()
{
    std::vector<std::optional<QByteArray>> data = {std::nullopt};
    const QDir malformed(QStringLiteral(VERBATIX_RTF_FIXTURES "/malformed"));
    for (const QString &name : malformed.entryList(QDir::Files)) {
        QFile file(malformed.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        data.push_back(file.readAll());
    }
    EXPECT_EQ(data.size(), 6u);
    return data;
}

TEST_F(SnippetRichTextContentEditorTest, ShowsThePlainContentWhenThereIsNoRtfOrItIsUnreadable)
{
    for (const std::optional<QByteArray> &data : unreadableData()) {
        snippet.content = u"line one\nline two"_qs;
        snippet.richTextData = data;
        build();
        EXPECT_EQ(editor->attributedText(), RichText(snippet.content, RichTextAttributes()));
        EXPECT_EQ(view()->document()->defaultFont().pointSizeF(), 14);
        waitPastTimersDue(writeBackDelay); // nothing is written
        EXPECT_EQ(dataWrites, 0);
        EXPECT_TRUE(contentWrites.empty());
        EXPECT_EQ(snippet.richTextData, data);
    }
}

TEST_F(SnippetRichTextContentEditorTest, TypingStoresRtfAtOnceAndThePlainTextOnceAfterAPause)
{
    snippet.content = u"ab"_qs;
    build();
    view()->moveCursor(QTextCursor::End);
    QTest::keyClicks(view(), u"cde"_qs);
    EXPECT_EQ(dataWrites, 3);
    EXPECT_EQ(std::get<RichText>(RtfReader::read(*snippet.richTextData)).text(), u"abcde"_qs);
    EXPECT_TRUE(contentWrites.empty());
    ASSERT_TRUE(waitUntil([this] { return !contentWrites.empty(); }));
    settle();
    EXPECT_EQ(contentWrites, std::vector<QString> {u"abcde"_qs});
    EXPECT_EQ(view()->toPlainText(), u"abcde"_qs);
}

TEST_F(SnippetRichTextContentEditorTest, TheEchoOfAnEditKeepsTheCaretAndUndo)
{
    snippet.content = u"ab"_qs;
    build();
    view()->moveCursor(QTextCursor::End);
    QTest::keyClicks(view(), u"c"_qs);
    ASSERT_TRUE(waitUntil([this] { return !contentWrites.empty(); }));
    settle();
    EXPECT_EQ(view()->textCursor().position(), 3);
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view()->toPlainText(), u"ab"_qs);
}

TEST_F(SnippetRichTextContentEditorTest, AnOutsideChangeOfTheRtfReplacesTheTextAndClearsUndo)
{
    snippet.content = u"ab"_qs;
    build();
    QTest::keyClicks(view(), u"x"_qs);
    RichTextAttributes bold;
    bold.bold = true;
    snippet.richTextData = RtfWriter::write(RichText(u"restored", bold));
    snippet.content = u"restored"_qs;
    editor->setSnippet(snippet);
    settle();
    EXPECT_EQ(editor->attributedText(), RichText(u"restored", bold));
    EXPECT_FALSE(view()->document()->isUndoAvailable());
}

TEST_F(SnippetRichTextContentEditorTest, ALoadOvertakenByAnotherSnippetIsDropped)
{
    snippet.content = u"first"_qs;
    snippet.richTextData = RtfWriter::write(RichText((QString(99, u'a') + u'\n').repeated(500), RichTextAttributes()));
    build();
    Snippet other;
    other.id = QUuid::createUuid();
    other.content = u"second"_qs;
    snippet.richTextData = RtfWriter::write(RichText((QString(99, u'b') + u'\n').repeated(500), RichTextAttributes()));
    editor->setSnippet(snippet);
    editor->setSnippet(other);
    settle();
    EXPECT_EQ(view()->toPlainText(), u"second"_qs);
}

TEST_F(SnippetRichTextContentEditorTest, TextTypedJustBeforeASwitchIsWrittenToItsOwnSnippet)
{
    snippet.content = u"ab"_qs;
    build();
    view()->moveCursor(QTextCursor::End);
    QTest::keyClicks(view(), u"c"_qs);
    Snippet other;
    other.id = QUuid::createUuid();
    other.content = u"second"_qs;
    editor->setSnippet(other);
    settle();
    editor->flushContent();

    // The host applies each write to the snippet typed in.
    EXPECT_EQ(contentWrites, std::vector<QString> {u"abc"_qs});
    EXPECT_EQ(view()->toPlainText(), u"second"_qs);
}

TEST_F(SnippetRichTextContentEditorTest, LeavingBeforeTheWriteBackStillStoresThePlainText)
{
    snippet.content = u"ab"_qs;
    build();
    view()->moveCursor(QTextCursor::End);
    QTest::keyClicks(view(), u"c"_qs);
    editor.reset();
    EXPECT_EQ(contentWrites, std::vector<QString> {u"abc"_qs});
}

} // namespace
