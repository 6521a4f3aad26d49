#include "EditorFixture.h"

#include "rendering/CodeLanguage.h"
#include "rendering/RtfReader.h"
#include "ui/editor/CaptureGroupHintView.h"
#include "ui/editor/MacroHintView.h"
#include "ui/editor/MacroReferenceView.h"
#include "ui/editor/RichTextEditor.h"
#include "ui/editor/SnippetEditorContentSection.h"
#include "ui/editor/SnippetFormattedPreviewBox.h"
#include "ui/editor/SnippetRichTextContentEditor.h"
#include "ui/editor/builder/MacroBuilderPopover.h"
#include "ui/editor/builder/SnippetChooser.h"

#include "testsupport/LightShare.h"
#include "testsupport/QtPrinters.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

namespace {

class SnippetEditorContentSectionTest : public EditorFixture
{
protected:
    void open(Snippet snippet)
    {
        edited = snippet;
        loadLibrary({snippet});
        openEditor(snippet);
    }

    QPlainTextEdit &text() { return find<QPlainTextEdit>(QStringLiteral("snippet-content-editor")); }
    QComboBox &contentType() { return find<QComboBox>(QStringLiteral("snippet-content-type")); }
    QComboBox &language() { return find<QComboBox>(QStringLiteral("snippet-code-language")); }
    SnippetFormattedPreviewBox &preview()
    {
        return find<SnippetFormattedPreviewBox>(QStringLiteral("formatted-preview"));
    }
    SnippetEditorContentSection &section()
    {
        return find<SnippetEditorContentSection>(QStringLiteral("snippet-editor-content"));
    }

    void choose(QComboBox &box, const QString &text)
    {
        const int index = box.findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box.setCurrentIndex(index);
        emit box.activated(index);
    }

    // A rich-text snippet shown in the rich-text editor, its caret at the end.
    QTextEdit &openRichText(const QString &content)
    {
        Snippet snippet = SnippetFixtures::snippet(QStringLiteral(";rt"), content);
        snippet.contentType = ContentType::RichText;
        open(snippet);
        SnippetRichTextContentEditor &richText = section().richTextEditor();
        EXPECT_TRUE(waitUntil([&] { return !richText.isLoading() && richText.attributedText().text() == content; }));
        QTextEdit &view = *richText.editor()->textView();
        EXPECT_TRUE(view.isVisible());
        view.setFocus();
        view.moveCursor(QTextCursor::End);
        return view;
    }

    MacroBuilderPopover *openBuilder()
    {
        find<QPushButton>(QStringLiteral("macro-builder-button")).click();
        return section().findChild<MacroBuilderPopover *>();
    }

    // The builder's nested-snippet form, whose chooser picks another snippet.
    static void showNestedSnippetForm(MacroBuilderPopover &builder)
    {
        builder.state().edit([](MacroBuilderDraft &draft) {
            draft.kind = MacroBuilderKind::Utility;
            draft.utilityKind = UtilityMacroKind::NestedSnippet;
        });
    }

    void placeCursor(qsizetype position)
    {
        QTextCursor cursor = text().textCursor();
        cursor.setPosition(int(position));
        text().setTextCursor(cursor);
    }

    Snippet edited;
};

TEST_F(SnippetEditorContentSectionTest, TypedContentReachesTheLibrary)
{
    open(SnippetFixtures::snippet(QStringLiteral(";sig"), QString()));
    EXPECT_EQ(text().accessibleName(), QStringLiteral("Snippet content"));
    QTest::keyClicks(&text(), QStringLiteral("Best {{date}}"));
    EXPECT_TRUE(waitUntil([&] { return stored(edited.id).content == QStringLiteral("Best {{date}}"); }));
    auto &hints = find<MacroHintView>(QStringLiteral("macro-hints"));
    EXPECT_FALSE(hints.isHidden());
    ASSERT_EQ(hints.chips().size(), 1);
    EXPECT_TRUE(hints.chips()[0].startsWith(QStringLiteral("{{date}} → ")));
}

// Code shows its highlighted box; Markdown none, as the editor's Preview
// shows it rendered.
TEST_F(SnippetEditorContentSectionTest, CodeShowsItsFormattedPreviewAndMarkdownNone)
{
    Snippet snippet = SnippetFixtures::snippet(QStringLiteral(";md"), QString());
    snippet.contentType = ContentType::Markdown;
    open(snippet);
    text().setPlainText(QStringLiteral("# Notes\n\n**bold** and `code`"));
    EXPECT_TRUE(preview().isHidden());
    saveScreenshot(*editor, QStringLiteral("markdown"));

    choose(contentType(), QStringLiteral("Code"));
    EXPECT_FALSE(language().isHidden());
    EXPECT_EQ(language().currentText(), QStringLiteral("Auto-Detect"));
    EXPECT_EQ(preview().title(), QStringLiteral("Syntax Highlighted Preview (Auto-Detect)"));
    choose(language(), QStringLiteral("Auto-Detect"));
    EXPECT_EQ(current().codeLanguage, QStringLiteral("auto")) << "stored, not left absent";
    choose(language(), QStringLiteral("Python"));
    EXPECT_EQ(current().codeLanguage, QStringLiteral("python"));
    EXPECT_EQ(preview().title(), QStringLiteral("Syntax Highlighted Preview (Python)"));
    text().setPlainText(QStringLiteral("def greet(name):\n    return f\"Hello {name}\"\n"));
    saveScreenshot(*editor, QStringLiteral("code"));
    text().setPlainText(QString());
    EXPECT_TRUE(preview().isHidden()) << "no box for an empty content";
    QTest::keyClicks(&text(), QStringLiteral(" "));
    EXPECT_FALSE(preview().isHidden()) << "a blank is content";

    Snippet unknown = current();
    unknown.codeLanguage = QStringLiteral("klingon");
    editor->binding().write(unknown);
    EXPECT_EQ(language().currentText(), CodeLanguage(CodeLanguage::Plain).displayName());
    EXPECT_EQ(current().codeLanguage, QStringLiteral("klingon")) << "kept until the user picks";
}

TEST_F(SnippetEditorContentSectionTest, TheReferenceInsertsAtTheCursorCountedInCharacters)
{
    open(SnippetFixtures::snippet(QStringLiteral(";x"), QStringLiteral("e\u0301👍🏽x")));
    auto &reference = find<MacroReferenceView>(QStringLiteral("macro-reference"));
    EXPECT_FALSE(reference.isExpanded());
    reference.setExpanded(true);
    saveScreenshot(*editor, QStringLiteral("reference"));

    // UTF-16 position 6 lies after the emoji and its skin tone.
    placeCursor(6);
    for (QToolButton *entry : reference.findChildren<QToolButton *>(QStringLiteral("macro-reference-entry"))) {
        if (entry->text() == QStringLiteral("{{cursor}}"))
            entry->click();
    }
    EXPECT_EQ(current().content, QStringLiteral("e\u0301👍🏽{{cursor}}x"));
    EXPECT_EQ(text().toPlainText(), current().content);
    EXPECT_EQ(text().textCursor().position(), 16) << "the caret follows the macro";

    text().undo();
    EXPECT_EQ(text().toPlainText(), QStringLiteral("e\u0301👍🏽x")) << "an insertion is one undoable edit";
}

TEST_F(SnippetEditorContentSectionTest, TheBuilderWrapsTheSelectionItOpenedWith)
{
    open(SnippetFixtures::snippet(QStringLiteral(";x"), QStringLiteral("Dear team")));
    QTextCursor cursor = text().textCursor();
    cursor.setPosition(5);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    text().setTextCursor(cursor);
    find<QPushButton>(QStringLiteral("macro-builder-button")).click();
    QPointer<MacroBuilderPopover> builder = section().findChild<MacroBuilderPopover *>();
    ASSERT_TRUE(builder);
    builder->state().edit([](MacroBuilderDraft &draft) { draft.kind = MacroBuilderKind::OptionalSection; });
    placeCursor(0); // the builder inserts where the selection was when it opened
    builder->findChild<QPushButton *>(QStringLiteral("macro-builder-insert-button"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(builder) << "inserting closes the builder";
    EXPECT_EQ(current().content, QStringLiteral("Dear {{optional}}team{{/optional}}"));
    EXPECT_EQ(editor->focusWidget(), &text()) << "typing goes on in the content, not on the button";
}

// A snippet that named itself would expand into itself, and one in Recently
// Deleted expands to nothing: the builder offers neither.
TEST_F(SnippetEditorContentSectionTest, TheBuilderOffersOnlyTheOtherLiveSnippets)
{
    edited = SnippetFixtures::snippet(QStringLiteral(";me"), QStringLiteral("Me"));
    const Snippet other = SnippetFixtures::snippet(QStringLiteral(";other"), QStringLiteral("Other"));
    Snippet deleted = SnippetFixtures::snippet(QStringLiteral(";gone"), QStringLiteral("Gone"));
    deleted.deletedAt = QDateTime::currentDateTimeUtc();
    loadLibrary({edited, other, deleted});
    openEditor(edited);
    MacroBuilderPopover *builder = openBuilder();
    ASSERT_TRUE(builder);
    QList<QUuid> offered;
    for (const Snippet &snippet : builder->state().inputs().availableSnippets)
        offered.append(snippet.id);
    EXPECT_EQ(offered, QList<QUuid> {other.id});
    showNestedSnippetForm(*builder);
    EXPECT_TRUE(builder->findChild<SnippetChooser *>()) << "another snippet is there to pick";
}

TEST_F(SnippetEditorContentSectionTest, WithNoOtherSnippetTheBuilderOffersNoneToPick)
{
    open(SnippetFixtures::snippet(QStringLiteral(";me"), QStringLiteral("Me")));
    MacroBuilderPopover *builder = openBuilder();
    ASSERT_TRUE(builder);
    showNestedSnippetForm(*builder);
    EXPECT_FALSE(builder->findChild<SnippetChooser *>()) << "no \"Or Pick Existing Snippet\"";
}

// A change of type from anywhere, here a sync writing the store, closes the
// builder: its macro would go into a content the type no longer shows.
TEST_F(SnippetEditorContentSectionTest, TheBuilderClosesWhenTheTypeBecomesRichTextOrImage)
{
    for (const ContentType type : {ContentType::RichText, ContentType::Image}) {
        open(SnippetFixtures::snippet(QStringLiteral(";x"), QStringLiteral("Hello")));
        QPointer<MacroBuilderPopover> builder = openBuilder();
        ASSERT_TRUE(builder);
        Snippet changed = current();
        changed.contentType = type;
        store->updateSnippet(changed, false, false);
        EXPECT_TRUE(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !builder;
        })) << "type "
            << int(type);
        EXPECT_FALSE(section().selectionTracker().isBuilderOpen());
        delete editor.data();
    }
}

// The reference in the editor leads to the builder too.
TEST_F(SnippetEditorContentSectionTest, TheReferenceOpensTheBuilder)
{
    open(SnippetFixtures::snippet(QStringLiteral(";x"), QStringLiteral("Hello")));
    auto &reference = find<MacroReferenceView>(QStringLiteral("macro-reference"));
    reference.setExpanded(true);
    const auto texts = reference.findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(texts.cbegin(), texts.cend(), [](const QLabel *label) {
        return label->text() == u"Click any macro below to insert at the cursor, or use the visual builder:";
    }));
    find<QPushButton>(QStringLiteral("macro-reference-open-builder")).click();
    EXPECT_TRUE(section().findChild<MacroBuilderPopover *>());
    saveScreenshot(*editor, QStringLiteral("reference-with-builder"));
}

TEST_F(SnippetEditorContentSectionTest, RichTextAndImageReplaceTheTextEditor)
{
    open(SnippetFixtures::snippet(QStringLiteral(";x"), QStringLiteral("Hello")));
    auto &builderButton = find<QPushButton>(QStringLiteral("macro-builder-button"));
    EXPECT_FALSE(builderButton.isHidden());
    choose(contentType(), QStringLiteral("Image"));
    EXPECT_FALSE(text().isVisible());
    EXPECT_TRUE(builderButton.isHidden());
    EXPECT_EQ(current().content, QStringLiteral("Hello")) << "the content is kept";
    choose(contentType(), QStringLiteral("Plain Text"));
    EXPECT_TRUE(text().isVisible());
}

TEST_F(SnippetEditorContentSectionTest, RichTextIsEditedInPlaceAndStoredAsRtfAndPlainText)
{
    QTextEdit &view = openRichText(QStringLiteral("Hello"));
    EXPECT_FALSE(text().isVisible());
    QTest::keyClicks(&view, QStringLiteral(" world"));
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_B, Qt::ControlModifier);

    const auto storedRichText = [&]() -> RichText {
        const std::optional<QByteArray> rtf = stored(edited.id).richTextData;
        if (!rtf)
            return {};
        auto read = RtfReader::read(*rtf);
        return std::holds_alternative<RichText>(read) ? std::get<RichText>(read) : RichText();
    };
    EXPECT_TRUE(waitUntil([&] {
        const RichText rich = storedRichText();
        return stored(edited.id).content == u"Hello world" && rich.text() == u"Hello world" && rich.runs().size() == 1
            && rich.runs().front().attributes.bold;
    })) << stored(edited.id).richTextData.value_or(QByteArray()).toStdString();
    EXPECT_EQ(stored(edited.id).contentType, ContentType::RichText);
    EXPECT_EQ(view.toPlainText(), QStringLiteral("Hello world")) << "the stored echo replaces nothing";
}

// The plain text follows the rich text after a pause in typing; leaving the
// type or the editor within that pause still keeps what was typed.
TEST_F(SnippetEditorContentSectionTest, TextTypedJustBeforeLeavingRichTextIsKept)
{
    QTextEdit &view = openRichText(QStringLiteral("ab"));
    QTest::keyClicks(&view, QStringLiteral("c"));
    choose(contentType(), QStringLiteral("Plain Text"));
    EXPECT_EQ(current().content, QStringLiteral("abc")) << "at once, as the type changes";
    EXPECT_EQ(text().toPlainText(), QStringLiteral("abc"));

    choose(contentType(), QStringLiteral("Rich Text"));
    ASSERT_TRUE(waitUntil([&] { return !section().richTextEditor().isLoading(); }));
    view.moveCursor(QTextCursor::End);
    QTest::keyClicks(&view, QStringLiteral("d"));
    delete editor.data();
    EXPECT_TRUE(waitUntil([&] { return stored(edited.id).content == u"abcd"; })) << "when the editor goes";
}

TEST_F(SnippetEditorContentSectionTest, APatternWithGroupsShowsItsVariables)
{
    Snippet snippet = SnippetFixtures::snippet(QStringLiteral("tel:(\\d{3})-(\\d{4})-(\\d)-(\\d)-(\\d)-(\\d)-(\\d)"));
    snippet.matchType = AbbreviationMatchType::Regex;
    open(snippet);
    auto &hint = find<CaptureGroupHintView>(QStringLiteral("capture-group-hint"));
    ASSERT_TRUE(waitUntil([&] { return !hint.isHidden(); }));
    EXPECT_EQ(hint.entries(),
        QStringList({QStringLiteral("$0 = full match"), QStringLiteral("$1 = group 1"), QStringLiteral("$2 = group 2"),
            QStringLiteral("$3 = group 3"), QStringLiteral("$4 = group 4"), QStringLiteral("$5 = group 5"),
            QStringLiteral("...")}));
}

TEST_F(SnippetEditorContentSectionTest, DarkAppearance)
{
    Snippet snippet = SnippetFixtures::snippet(QStringLiteral(";md"), QStringLiteral("# Hello\n\n{{clipboard}}"));
    snippet.contentType = ContentType::Markdown;
    open(snippet);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::WindowText, QColor(0xDD, 0xDD, 0xDD));
    dark.setColor(QPalette::Base, QColor(0x28, 0x28, 0x28));
    dark.setColor(QPalette::Text, QColor(0xDD, 0xDD, 0xDD));
    dark.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
    dark.setColor(QPalette::ButtonText, QColor(0xDD, 0xDD, 0xDD));
    dark.setColor(QPalette::PlaceholderText, QColor(0x9A, 0x9A, 0x9A));
    const double lightBefore = lightShare(editor->grab().toImage());
    editor->setPalette(dark);
    saveScreenshot(*editor, QStringLiteral("dark"));
    // Every part follows the palette: hardly a light pixel is left.
    EXPECT_GT(lightBefore, 0.6);
    EXPECT_LT(lightShare(editor->grab().toImage()), 0.1);
}

} // namespace
