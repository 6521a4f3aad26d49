#include "app/HotkeyCollisionRegistry.h"
#include "app/ShortcutRecordingSession.h"
#include "macros/MacroEvaluator.h"
#include "platform/fake/FakeEventLog.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeScriptService.h"
#include "platform/fake/FakeWorkspace.h"
#include "providers/JavaScriptRunner.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/LoadedLibraryStores.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"
#include "ui/editor/AsyncDataImage.h"
#include "ui/editor/HotkeyRecorderView.h"
#include "ui/editor/RichTextEditor.h"
#include "ui/editor/SectionScreenshot.h"
#include "ui/editor/SnippetEditor.h"
#include "ui/editor/SnippetEditorAppFilterSection.h"
#include "ui/editor/SnippetEditorContentSection.h"
#include "ui/editor/SnippetEditorOptionsSection.h"
#include "ui/editor/SnippetEditorPreviewSection.h"
#include "ui/editor/SnippetEditorSectionServices.h"
#include "ui/editor/SnippetRichTextContentEditor.h"
#include "ui/editor/VersionHistoryView.h"
#include "ui/editor/model/SnippetEditorBinding.h"

#include <QAbstractButton>
#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The sections in a window of the test's own, over real stores, as the
// editor hosts them.
class SnippetEditorSectionsTest : public IsolatedDataTest
{
protected:
    void SetUp() override
    {
        IsolatedDataTest::SetUp();
        group.defaultCaseSensitivity = CaseSensitivity::Insensitive;
        snippet.groupId = group.id;
        snippet.filteredApps = {
            {u"debian-xterm"_qs, u"XTerm"_qs, {}}, {u"vim"_qs, u"Vim"_qs, {}}, {u"debian-xterm"_qs, u"XTerm"_qs, {}}};
        library = std::make_unique<LoadedLibraryStores>(QList<Snippet> {snippet}, QList<SnippetGroup> {group});
        ASSERT_TRUE(library->loaded);
        binding = std::make_unique<SnippetEditorBinding>(*library->store, snippet);
        window.resize(520, 640);
    }

    void TearDown() override
    {
        delete content;
        binding.reset();
        library.reset();
        IsolatedDataTest::TearDown();
    }

    void host(QWidget *section)
    {
        content = section;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(section);
        layout->addStretch();
        window.show();
    }

    void edit(const std::function<void(Snippet &)> &change)
    {
        Snippet edited = binding->snippet();
        change(edited);
        binding->write(edited);
    }

    template <typename Widget> Widget *child(const char *name) const
    {
        return window.findChild<Widget *>(QString::fromLatin1(name));
    }

    SnippetGroup group = SnippetFixtures::group(u"Work"_qs);
    Snippet snippet = SnippetFixtures::snippet(u";hi"_qs, u"Hello {{input}}"_qs);
    std::unique_ptr<LoadedLibraryStores> library;
    std::unique_ptr<SnippetEditorBinding> binding;
    HotkeyCollisionRegistry registry;
    ShortcutRecording::Factory makeRecording = [this] { return std::make_unique<ShortcutRecordingSession>(registry); };
    FakeWorkspace workspace;
    FakeScriptService scriptService;
    JavaScriptRunner scripts {scriptService.connector(), [] { return QtFuture::makeReadyFuture(QString()); }};
    MacroEvaluator evaluator {{}};
    QWidget window;
    QWidget *content = nullptr;
};

TEST_F(SnippetEditorSectionsTest, OptionsShowInheritedValuesAndAChoiceMakesThemTheSnippets)
{
    auto *options = new SnippetEditorOptionsSection(*binding, {*library->settings, makeRecording, workspace});
    options->setExpanded(true);
    host(options);
    auto *caseSensitivity = child<QComboBox>("snippet-case-sensitivity-picker");
    auto *trigger = child<QComboBox>("snippet-trigger-mode-picker");
    EXPECT_EQ(caseSensitivity->currentText(), u"Insensitive"_qs) << "the group's default";
    EXPECT_EQ(trigger->currentText(), u"After Delimiter"_qs) << "the settings' default";

    caseSensitivity->activated(0);
    EXPECT_EQ(binding->snippet().caseSensitivity, CaseSensitivity::Auto);
    EXPECT_EQ(caseSensitivity->currentText(), u"Insensitive"_qs) << "auto still inherits";
    trigger->activated(0);
    EXPECT_EQ(binding->snippet().triggerMode, TriggerMode::Delimiter) << "the entry shown becomes the snippet's own";

    EXPECT_FALSE(child<QLabel>("snippet-shortcut-caption")->isVisible());
    options->hotkeyRecorder().hotkeyEdited(SnippetHotkey {40, 0x100000});
    EXPECT_EQ(binding->snippet().hotkey, SnippetHotkey({40, 0x100000}));
    EXPECT_TRUE(child<QLabel>("snippet-shortcut-caption")->isVisible());

    auto *enabled = child<QCheckBox>("snippet-enabled-toggle");
    EXPECT_EQ(enabled->accessibleName(), u"Snippet enabled"_qs);
    enabled->click();
    EXPECT_FALSE(binding->snippet().isEnabled);
    EXPECT_EQ(enabled->accessibleName(), u"Snippet disabled"_qs);
    EXPECT_TRUE(saveScreenshot(window, u"options"_qs));
    binding->flush();
    EXPECT_FALSE(library->store->snippet(snippet.id)->isEnabled) << "the binding stores every edit";
}

TEST_F(SnippetEditorSectionsTest, TheFilterListsItsApplicationsOnlyOutsideAllAndRemovesEveryEntryOfOne)
{
    host(new SnippetEditorAppFilterSection(*binding, workspace));
    EXPECT_FALSE(child<QWidget>("snippet-app-filter-list")->isVisible());
    child<QComboBox>("snippet-app-filter-picker")->activated(1);
    EXPECT_EQ(binding->snippet().appFilterMode, AppFilterMode::Whitelist);
    ASSERT_TRUE(child<QWidget>("snippet-app-filter-list")->isVisible());
    EXPECT_EQ(window.findChildren<QWidget *>(u"app-filter-row"_qs).size(), 3);
    EXPECT_TRUE(saveScreenshot(window, u"app-filter"_qs));

    QAbstractButton *removeXterm = nullptr;
    for (QAbstractButton *button : window.findChildren<QAbstractButton *>(u"app-filter-remove-button"_qs)) {
        if (button->accessibleName() == u"Remove XTerm"_qs)
            removeXterm = button;
    }
    ASSERT_TRUE(removeXterm);
    removeXterm->click();
    ASSERT_EQ(binding->snippet().filteredApps.size(), 1);
    EXPECT_EQ(binding->snippet().filteredApps.first().bundleId, u"vim"_qs);
    EXPECT_EQ(binding->snippet().appFilterMode, AppFilterMode::Whitelist);
}

TEST_F(SnippetEditorSectionsTest, ThePreviewShowsWhatEachKindOfContentProduces)
{
    auto *preview = new SnippetEditorPreviewSection(*binding, {scripts, evaluator, *library->store});
    host(preview);
    ASSERT_TRUE(
        waitUntil([&] { return child<QLabel>("snippet-preview-expanded-text")->text() == u"Hello [Input]"_qs; }));
    EXPECT_TRUE(saveScreenshot(window, u"preview-text"_qs));

    edit([](Snippet &s) {
        s.contentType = ContentType::JavaScript;
        s.content = u"while (true) {}"_qs;
    });
    EXPECT_TRUE(child<QWidget>("snippet-preview-runaway-warning")->isVisible());
    EXPECT_EQ(child<QLabel>("snippet-preview-script-output")->text(), u"JavaScript output appears when expanded"_qs);
    EXPECT_TRUE(saveScreenshot(window, u"preview-javascript-warning"_qs));

    edit([](Snippet &s) {
        s.contentType = ContentType::Image;
        s.content.clear();
    });
    EXPECT_EQ(child<QLabel>("snippet-preview-placeholder")->text(), u"Add an image above to see preview"_qs);
    QImage image(240, 120, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    preview->setImageData(png);
    auto *shown = child<AsyncDataImage>("snippet-preview-image");
    ASSERT_TRUE(shown && shown->isVisible());
    EXPECT_TRUE(waitUntil([&] { return shown->hasImage(); }));
    EXPECT_TRUE(saveScreenshot(window, u"preview-image"_qs));

    edit([](Snippet &s) {
        s.contentType = ContentType::PlainText;
        s.content.clear();
    });
    EXPECT_EQ(child<QLabel>("snippet-preview-placeholder")->text(), u"Type content above to see preview"_qs);
}

// Markdown has one preview: the editor's Preview, rendered, its macros
// expanded; no second box of the raw source above it.
TEST_F(SnippetEditorSectionsTest, MarkdownIsPreviewedOnceRenderedWithItsMacrosExpanded)
{
    FakeEventLog log;
    FakePasteboard pasteboard(log);
    edit([](Snippet &s) {
        s.contentType = ContentType::Markdown;
        s.content = u"# Notes\n\n**bold** and {{input}}"_qs;
    });
    SnippetEditor editor({.binding = std::make_unique<SnippetEditorBinding>(*library->store, snippet),
        .settings = *library->settings,
        .pasteboard = pasteboard,
        .sections = SnippetEditorSectionServices {scripts, evaluator, workspace, makeRecording, *library->versions}});
    editor.resize(640, 900);
    editor.show();
    auto *markdown = editor.findChild<QLabel *>(u"snippet-preview-markdown"_qs);
    ASSERT_TRUE(markdown);
    const auto shownText = [&] {
        QTextDocument document;
        document.setHtml(markdown->text());
        return document.toPlainText();
    };
    ASSERT_TRUE(waitUntil([&] { return shownText().contains(u"bold and [Input]"_qs); })) << shownText().toStdString();
    EXPECT_TRUE(markdown->isVisible());
    EXPECT_FALSE(shownText().contains(u"**"_qs)) << "rendered, not the source";
    EXPECT_FALSE(editor.findChild<QLabel *>(u"snippet-preview-expanded-text"_qs)->isVisible());
    QStringList previews;
    for (const QLabel *label : editor.findChildren<QLabel *>()) {
        if (label->isVisible() && label->text().contains(u"Preview"_qs))
            previews << label->text();
    }
    EXPECT_EQ(previews, QStringList {u"Preview"_qs}) << "one preview, under its plain name";
    EXPECT_TRUE(saveScreenshot(editor, u"markdown-preview"_qs));
}

TEST_F(SnippetEditorSectionsTest, TheEditorHostsThePreviewTheOptionsAndTheHistory)
{
    FakeEventLog log;
    FakePasteboard pasteboard(log);
    SnippetEditor editor({.binding = std::make_unique<SnippetEditorBinding>(*library->store, snippet),
        .settings = *library->settings,
        .pasteboard = pasteboard,
        .sections = SnippetEditorSectionServices {scripts, evaluator, workspace, makeRecording, *library->versions}});
    editor.show();
    EXPECT_TRUE(editor.findChild<SnippetEditorPreviewSection *>());
    EXPECT_TRUE(editor.findChild<SnippetEditorOptionsSection *>());
    editor.toolbarActions().first()->trigger();
    auto *history = editor.findChild<VersionHistoryView *>();
    ASSERT_TRUE(history);
    EXPECT_TRUE(history->isVisible());
}

TEST_F(SnippetEditorSectionsTest, ThePreviewShowsTheRichTextAsItIsEdited)
{
    edit([](Snippet &s) {
        s.contentType = ContentType::RichText;
        s.content = u"Hello"_qs;
    });
    binding->flush();
    FakeEventLog log;
    FakePasteboard pasteboard(log);
    SnippetEditor editor({.binding = std::make_unique<SnippetEditorBinding>(*library->store, binding->snippet()),
        .settings = *library->settings,
        .pasteboard = pasteboard,
        .sections = SnippetEditorSectionServices {scripts, evaluator, workspace, makeRecording, *library->versions}});
    editor.show();
    auto *shown = editor.findChild<QLabel *>(u"snippet-preview-rich-text"_qs);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(waitUntil([&] { return shown->isVisible() && shown->text().contains(u"Hello"_qs); }));

    QTextEdit *view = editor.contentSection().richTextEditor().editor()->textView();
    view->setFocus();
    view->moveCursor(QTextCursor::End);
    QTest::keyClicks(view, u" there"_qs);
    EXPECT_TRUE(shown->text().contains(u"Hello there"_qs)) << "each edit reaches the preview at once";
}

TEST_F(SnippetEditorSectionsTest, ALongRichTextIsPreviewedByItsBeginning)
{
    edit([](Snippet &s) { s.contentType = ContentType::RichText; });
    auto *preview = new SnippetEditorPreviewSection(*binding, {scripts, evaluator, *library->store});
    host(preview);
    RichTextAttributes bold;
    bold.bold = true;
    RichText text(QString(991, u'a'), {});
    text.append(u"bold words", bold);
    text.append(QString(5000, u'z'), {});
    preview->setRichText(text);
    const QString shown = child<QLabel>("snippet-preview-rich-text")->text();
    QTextDocument document;
    document.setHtml(shown);
    EXPECT_EQ(document.toPlainText(), QString(991, u'a') + u"bold word\u2026"_qs)
        << "1,000 characters, cut in their last run";
    EXPECT_TRUE(shown.contains(u"font-weight"_qs)) << "formatted";
}

} // namespace
