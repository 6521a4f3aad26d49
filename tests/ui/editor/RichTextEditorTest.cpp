#include "ui/editor/RichTextEditor.h"

#include "rendering/RtfReader.h"
#include "rendering/RtfWriter.h"

#include "testsupport/QtPrinters.h"
#include "testsupport/RichTextPrinter.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <iostream>

namespace {

RichTextAttributes bold()
{
    RichTextAttributes attributes;
    attributes.bold = true;
    return attributes;
}

class RichTextEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor.resize(400, 200);
        editor.show();
        // Shortcuts reach only the active window.
        QApplication::setActiveWindow(&editor);
        view()->setFocus();
    }

    QTextEdit *view() const { return editor.textView(); }

    void select(int anchor, int position)
    {
        QTextCursor cursor = view()->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        view()->setTextCursor(cursor);
    }

    void saveScreenshot(const QString &state)
    {
        const QString path = QCoreApplication::applicationDirPath() + u"/rich-text-editor-"_qs + state + u".png"_qs;
        EXPECT_TRUE(editor.grab().save(path));
        std::cout << "screenshot: " << path.toStdString() << std::endl;
    }

    RichTextEditor editor;
};

TEST_F(RichTextEditorTest, TypingWritesTheTextThenItsRtf)
{
    std::vector<QString> order;
    RichText edited;
    QByteArray rtf;
    QObject::connect(&editor, &RichTextEditor::attributedTextEdited, [&](const RichText &text) {
        order.push_back(u"text"_qs);
        edited = text;
    });
    QObject::connect(&editor, &RichTextEditor::dataEdited, [&](const QByteArray &data) {
        order.push_back(u"data"_qs);
        rtf = data;
    });
    QTest::sendKeyEvent(QTest::Click, view(), Qt::Key_unknown, u"é"_qs, Qt::NoModifier);
    EXPECT_EQ(order, (std::vector<QString> {u"text"_qs, u"data"_qs}));
    EXPECT_EQ(edited, RichText(u"é", RichTextAttributes()));
    EXPECT_EQ(std::get<RichText>(RtfReader::read(rtf)), edited);
}

TEST_F(RichTextEditorTest, AnEqualUpdateLeavesSelectionAndUndoAlone)
{
    QTest::keyClicks(view(), u"hello world"_qs);
    select(2, 7);
    QSignalSpy edits(&editor, &RichTextEditor::attributedTextEdited);
    QSignalSpy data(&editor, &RichTextEditor::dataEdited);

    // The echo of the user's own edit: the RTF written, read back.
    const QByteArray rtf = RtfWriter::write(editor.attributedText());
    editor.setAttributedText(std::get<RichText>(RtfReader::read(rtf)));

    EXPECT_EQ(view()->textCursor().anchor(), 2);
    EXPECT_EQ(view()->textCursor().position(), 7);
    EXPECT_TRUE(view()->document()->isUndoAvailable());
    EXPECT_EQ(edits.count() + data.count(), 0);
    view()->undo();
    EXPECT_EQ(view()->toPlainText(), u""_qs);
}

TEST_F(RichTextEditorTest, AnOutsideUpdateReplacesQuietlyClearsUndoAndKeepsWhatFitsOfTheSelection)
{
    struct Case
    {
        int anchor, position;
        QString replacement;
        int expectedAnchor, expectedPosition;
    };
    // Caret at 3 stays; a selection of 5 from 3 shrinks to the new end; a
    // caret beyond the new end is left where the replacement put it.
    const Case cases[] = {{3, 3, u"abcde"_qs, 3, 3}, {3, 8, u"abcde"_qs, 3, 5}, {8, 8, u"abcde"_qs, 5, 5}};
    for (const Case &c : cases) {
        editor.setAttributedText(RichText());
        view()->clear();
        QTest::keyClicks(view(), u"0123456789"_qs);
        select(c.anchor, c.position);
        QSignalSpy edits(&editor, &RichTextEditor::attributedTextEdited);
        QSignalSpy data(&editor, &RichTextEditor::dataEdited);

        editor.setAttributedText(RichText(c.replacement, bold()));

        EXPECT_EQ(view()->toPlainText(), c.replacement);
        EXPECT_EQ(editor.attributedText(), RichText(c.replacement, bold()));
        EXPECT_EQ(view()->textCursor().anchor(), c.expectedAnchor) << c.anchor;
        EXPECT_EQ(view()->textCursor().position(), c.expectedPosition) << c.anchor;
        EXPECT_FALSE(view()->document()->isUndoAvailable());
        EXPECT_EQ(edits.count() + data.count(), 0);
    }
}

TEST_F(RichTextEditorTest, ShortcutsToggleStylesOfTheSelectionAndUndoRestoresThem)
{
    QTest::keyClicks(view(), u"plain"_qs);
    QByteArray rtf;
    QObject::connect(&editor, &RichTextEditor::dataEdited, [&](const QByteArray &data) { rtf = data; });
    QTest::keyClick(view(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view(), Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(view(), Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(view(), Qt::Key_U, Qt::ControlModifier);
    RichTextAttributes styled = bold();
    styled.italic = styled.underline = true;
    EXPECT_EQ(editor.attributedText(), RichText(u"plain", styled));
    EXPECT_TRUE(rtf.contains("\\b\\i\\ul ")) << rtf.toStdString();
    saveScreenshot(u"styled"_qs);

    QTest::keyClick(view(), Qt::Key_B, Qt::ControlModifier);
    styled.bold = false;
    EXPECT_EQ(editor.attributedText(), RichText(u"plain", styled));
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    styled.bold = true;
    EXPECT_EQ(editor.attributedText(), RichText(u"plain", styled));
}

TEST_F(RichTextEditorTest, FontAndColourApplyToTheSelectionInHalfPoints)
{
    QTest::keyClicks(view(), u"ab"_qs);
    select(0, 1);
    QFont font(u"DejaVu Serif"_qs);
    font.setPointSizeF(13.3);
    font.setItalic(true);
    editor.applyFont(font);
    editor.applyTextColor(QColor(200, 10, 20));
    RichTextAttributes styled;
    styled.family = u"DejaVu Serif"_qs;
    styled.halfPoints = 27;
    styled.italic = true;
    styled.foreground = qRgb(200, 10, 20);
    RichText expected(u"a", styled);
    expected.append(u"b", RichTextAttributes());
    EXPECT_EQ(editor.attributedText(), expected);
    EXPECT_EQ(editor.fontAction()->text(), u"Font…"_qs);
    EXPECT_EQ(editor.textColorAction()->text(), u"Text Color…"_qs);
}

struct PasteCase
{
    const char *name;
    std::vector<std::pair<QString, QByteArray>> formats;
    RichText expected;
};

void PrintTo(const PasteCase &c, std::ostream *out)
{
    *out << c.name;
}

class RichTextEditorPaste : public RichTextEditorTest, public ::testing::WithParamInterface<PasteCase>
{ };

TEST_P(RichTextEditorPaste, TakesTheRichestTextAndRefusesImages)
{
    auto *mime = new QMimeData;
    for (const auto &[type, data] : GetParam().formats)
        mime->setData(type, data);
    QApplication::clipboard()->setMimeData(mime);
    view()->paste();
    EXPECT_EQ(editor.attributedText(), GetParam().expected);
}

RichText pastedHtml()
{
    RichText text(u"x ", RichTextAttributes());
    text.append(u"y", bold());
    return text;
}

QByteArray png()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Clipboard, RichTextEditorPaste,
    ::testing::Values(
        PasteCase {"RtfFirst",
            {{u"text/rtf"_qs, "{\\rtf1 {\\b r}\\par}"}, {u"text/html"_qs, "<b>h</b>"}, {u"text/plain"_qs, "p"}},
            RichText(u"r",
                [] {
                    RichTextAttributes a = bold();
                    a.halfPoints = 24;
                    return a;
                }())},
        PasteCase {"HtmlWithoutItsImageOrFinalParagraph",
            {{u"text/html"_qs, "<p>x <b>y</b><img src=\"data:image/png;base64,AAAA\"></p><p></p>"},
                {u"text/plain"_qs, "p"}},
            pastedHtml()},
        PasteCase {
            "PlainInTheTypingAttributes", {{u"text/plain"_qs, "a\r\nb"}}, RichText(u"a\nb", RichTextAttributes())},
        PasteCase {"ImageRefused", {{u"image/png"_qs, png()}}, RichText()}));

} // namespace
