#include "ui/editor/model/SnippetEditorState.h"
#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <optional>

namespace SnippetEditorState {
void PrintTo(const EditorTextSelection &selection, std::ostream *out)
{
    *out << '(' << selection.location << ", " << selection.length << ')';
}
} // namespace SnippetEditorState

namespace {

using SnippetEditorState::EditorTextSelection;
using SnippetEditorState::TextPositionRange;

// "é" as e + U+0301 and a flag each take two UTF-16 units and one character.
const QString accented = QStringLiteral("cafe\u0301 ok");
const QString flagged = QStringLiteral("go \U0001F1E9\U0001F1EA now");

struct ViewSelectionCase
{
    const char *name;
    QString text;
    QList<TextPositionRange> ranges;
    std::optional<EditorTextSelection> expected;
};

class ViewSelection : public ::testing::TestWithParam<ViewSelectionCase>
{ };

TEST_P(ViewSelection, CountsWholeCharacters)
{
    const ViewSelectionCase &c = GetParam();
    EXPECT_EQ(SnippetEditorState::editorSelection(c.ranges, c.text), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Ranges, ViewSelection,
    ::testing::Values(
        ViewSelectionCase {"StartBetweenLetterAndAccentGrowsBack", accented, {{4, 7}}, EditorTextSelection {3, 3}},
        ViewSelectionCase {"EndInsideFlagTakesTheFlag", flagged, {{0, 4}}, EditorTextSelection {0, 4}},
        ViewSelectionCase {"CaretInsideFlagSelectsIt", flagged, {{4, 4}}, EditorTextSelection {3, 1}},
        ViewSelectionCase {"PositionsAfterAClusterCountItOnce", flagged, {{7, 9}}, EditorTextSelection {4, 2}},
        ViewSelectionCase {"CaretAtTheEnd", accented, {{8, 8}}, EditorTextSelection {7, 0}},
        ViewSelectionCase {"UpperPastTheEnd", accented, {{0, 9}}, std::nullopt},
        ViewSelectionCase {"UpperBeforeLower", accented, {{3, 2}}, std::nullopt},
        ViewSelectionCase {"MultiSelectionUsesTheFirstRange", QStringLiteral("abcdefghij"), {{2, 4}, {8, 9}},
            EditorTextSelection {2, 2}},
        ViewSelectionCase {"NoRanges", accented, {}, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct ClampCase
{
    const char *name;
    qsizetype location;
    qsizetype length;
    QString expectedText;
    qsizetype expectedStart;
};

class ClampedRange : public ::testing::TestWithParam<ClampCase>
{ };

TEST_P(ClampedRange, StaysInsideTheText)
{
    const ClampCase &c = GetParam();
    const QString text = QStringLiteral("abcdef");
    const TextPositionRange range = SnippetEditorState::clampedRange(c.location, c.length, text);
    EXPECT_EQ(range.lower, c.expectedStart);
    EXPECT_EQ(text.sliced(range.lower, range.upper - range.lower), c.expectedText);
    EXPECT_EQ(SnippetEditorState::selectedText(text, EditorTextSelection {c.location, c.length}), c.expectedText);
}

INSTANTIATE_TEST_SUITE_P(Selections, ClampedRange,
    ::testing::Values(ClampCase {"NegativeLocation", -5, 3, QStringLiteral("abc"), 0},
        ClampCase {"LocationPastTheEnd", 10, 2, QString(), 6},
        ClampCase {"LengthPastTheEnd", 4, 99, QStringLiteral("ef"), 4},
        ClampCase {"NegativeLength", 2, -1, QString(), 2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SelectedText, IsEmptyWithoutASelectionAndWholeAcrossClusters)
{
    EXPECT_EQ(SnippetEditorState::selectedText(accented, std::nullopt), QString());
    EXPECT_EQ(
        SnippetEditorState::selectedText(flagged, EditorTextSelection {3, 1}), QStringLiteral("\U0001F1E9\U0001F1EA"));
    const TextPositionRange range = SnippetEditorState::clampedRange(4, 1, accented);
    EXPECT_EQ(range.lower, 5) << "positions are UTF-16 indices of the text view";
}

const QString optionalTemplate = QStringLiteral("{{optional:name}}...{{/optional}}");
const QString ifTemplate = QStringLiteral("{{if:name==val}}...{{else}}...{{/if}}");

struct InsertCase
{
    const char *name;
    QString macro;
    QString text;
    std::optional<EditorTextSelection> selection;
    QString expectedText;
    EditorTextSelection expectedSelection;
};

class InsertMacro : public ::testing::TestWithParam<InsertCase>
{ };

TEST_P(InsertMacro, ReplacesOrWrapsTheSelection)
{
    const InsertCase &c = GetParam();
    const SnippetEditorState::MacroInsertion result = SnippetEditorState::insertMacro(c.macro, c.text, c.selection);
    EXPECT_EQ(result.text, c.expectedText);
    EXPECT_EQ(result.selection, c.expectedSelection);
}

const QString hello = QStringLiteral("Hello world");
const EditorTextSelection world {6, 5};

INSTANTIATE_TEST_SUITE_P(Cases, InsertMacro,
    ::testing::Values(InsertCase {"OptionalTemplateWrapsSelection", optionalTemplate, hello, world,
                          QStringLiteral("Hello {{optional:name}}world{{/optional}}"), {41, 0}},
        InsertCase {"IfTemplateWrapsSelectionAndEmptiesElse", ifTemplate, hello, world,
            QStringLiteral("Hello {{if:name==val}}world{{else}}{{/if}}"), {42, 0}},
        InsertCase {"OptionalTemplateAtCaretSelectsPlaceholder", optionalTemplate, hello, EditorTextSelection {6, 0},
            QStringLiteral("Hello {{optional:name}}...{{/optional}}world"), {23, 3}},
        InsertCase {"IfTemplateAtCaretSelectsPlaceholder", ifTemplate, hello, EditorTextSelection {6, 0},
            QStringLiteral("Hello {{if:name==val}}...{{else}}...{{/if}}world"), {22, 3}},
        InsertCase {"PlainMacroReplacesSelection", QStringLiteral("{{date}}"), hello, world,
            QStringLiteral("Hello {{date}}"), {14, 0}},
        InsertCase {"NoSelectionAppends", QStringLiteral("{{date}}"), hello, std::nullopt,
            QStringLiteral("Hello world{{date}}"), {19, 0}},
        InsertCase {"NoSelectionSelectsTemplatePlaceholder", optionalTemplate, QStringLiteral("ab"), std::nullopt,
            QStringLiteral("ab{{optional:name}}...{{/optional}}"), {19, 3}},
        InsertCase {"LoneOptionalWrapsSelection", QStringLiteral("{{optional:name}}"), QStringLiteral("abc"),
            EditorTextSelection {0, 3}, QStringLiteral("{{optional:name}}abc{{/optional}}"), {33, 0}},
        InsertCase {"LoneOptionalAtCaretStandsAlone", QStringLiteral("{{optional:name}}"), QStringLiteral("abc"),
            EditorTextSelection {3, 0}, QStringLiteral("abc{{optional:name}}"), {20, 0}},
        InsertCase {"LoneIfWrapsSelection", QStringLiteral("{{if:x==1}}"), QStringLiteral("abc"),
            EditorTextSelection {0, 3}, QStringLiteral("{{if:x==1}}abc{{/if}}"), {21, 0}},
        InsertCase {"TwoOptionalBlocksAreNotOne",
            QStringLiteral("{{optional:a}}x{{/optional}}{{optional:b}}y{{/optional}}"), QStringLiteral("abc"),
            EditorTextSelection {0, 3}, QStringLiteral("{{optional:a}}x{{/optional}}{{optional:b}}y{{/optional}}"),
            {56, 0}},
        InsertCase {"IfBlockWithoutElseWrapsSelection", QStringLiteral("{{if:x==1}}...{{/if}}"), QStringLiteral("abc"),
            EditorTextSelection {0, 3}, QStringLiteral("{{if:x==1}}abc{{/if}}"), {21, 0}},
        InsertCase {"ElseIfEndsThenPartAndKeepsTheRest",
            QStringLiteral("{{if:x==1}}...{{elseif:x==2}}...{{else}}...{{/if}}"), QStringLiteral("abc"),
            EditorTextSelection {0, 3}, QStringLiteral("{{if:x==1}}abc{{elseif:x==2}}...{{else}}...{{/if}}"), {50, 0}},
        InsertCase {"InnerPartEqualToSelectionIsWrapped", QStringLiteral("{{optional:n}}abc{{/optional}}"),
            QStringLiteral("abc"), EditorTextSelection {0, 3}, QStringLiteral("{{optional:n}}abc{{/optional}}"),
            {30, 0}},
        InsertCase {"OtherInnerPartReplacesSelection", QStringLiteral("{{optional:n}}zz{{/optional}}"),
            QStringLiteral("abc"), EditorTextSelection {0, 3}, QStringLiteral("{{optional:n}}zz{{/optional}}"),
            {29, 0}},
        InsertCase {"EmptyMacroDeletesSelection", QString(), hello, world, QStringLiteral("Hello "), {6, 0}},
        InsertCase {"SelectionPastTheEndIsClamped", QStringLiteral("{{date}}"), QStringLiteral("ab"),
            EditorTextSelection {5, 9}, QStringLiteral("ab{{date}}"), {10, 0}},
        InsertCase {"CountsClustersAroundTheInsertion", QStringLiteral("{{date}}"), flagged, EditorTextSelection {3, 1},
            QStringLiteral("go {{date}} now"), {11, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(JavaScriptPreviewSource, RunsAReturningScriptAsAFunctionBody)
{
    EXPECT_EQ(SnippetEditorState::javaScriptPreviewSource(QStringLiteral("return 1")),
        QStringLiteral("(function() {\nreturn 1\n})()"));
    // A trailing line comment must not swallow the closer.
    EXPECT_TRUE(SnippetEditorState::javaScriptPreviewSource(QStringLiteral("x = 1 // return later"))
                    .endsWith(QStringLiteral("// return later\n})()")));
    for (const QString &script : {QStringLiteral("returns"), QStringLiteral("x = 1"), QStringLiteral("Return 1")})
        EXPECT_EQ(SnippetEditorState::javaScriptPreviewSource(script), script);
}

TEST(PreviewChoice, DependsOnTypeAndAnyContent)
{
    using SnippetEditorState::showsJavaScriptPreview;
    using SnippetEditorState::showsMacroPreview;
    EXPECT_TRUE(showsMacroPreview(ContentType::PlainText, u" "));
    EXPECT_TRUE(showsMacroPreview(ContentType::Markdown, u"x"));
    EXPECT_FALSE(showsMacroPreview(ContentType::PlainText, u""));
    EXPECT_FALSE(showsMacroPreview(ContentType::Image, u"x"));
    EXPECT_FALSE(showsMacroPreview(ContentType::JavaScript, u"x"));
    EXPECT_TRUE(showsJavaScriptPreview(ContentType::JavaScript, u" "));
    EXPECT_FALSE(showsJavaScriptPreview(ContentType::JavaScript, u""));
    EXPECT_FALSE(showsJavaScriptPreview(ContentType::PlainText, u"x"));
}

TEST(NeedsImageLoad, OnlyForAnImageSnippetWithoutBytes)
{
    Snippet snippet;
    snippet.contentType = ContentType::Image;
    EXPECT_TRUE(SnippetEditorState::needsImageLoad(snippet));
    snippet.imageData = QByteArray();
    EXPECT_FALSE(SnippetEditorState::needsImageLoad(snippet)) << "present but empty counts as loaded";
    Snippet text;
    text.imageData = QByteArray("stale");
    EXPECT_FALSE(SnippetEditorState::needsImageLoad(text));
}

TEST(RemovingFilteredApp, DropsEveryEntryOfThatApplicationOnly)
{
    Snippet snippet;
    snippet.appFilterMode = AppFilterMode::Whitelist;
    snippet.filteredApps
        = {{u"xterm"_qs, u"XTerm"_qs, {}}, {u"gedit"_qs, u"Text Editor"_qs, {}}, {u"xterm"_qs, u"XTerm again"_qs, {}}};
    const Snippet removed = SnippetEditorState::removingFilteredApp(u"xterm"_qs, snippet);
    ASSERT_EQ(removed.filteredApps.size(), 1);
    EXPECT_EQ(removed.filteredApps.first().bundleId, u"gedit"_qs);
    EXPECT_EQ(removed.appFilterMode, AppFilterMode::Whitelist);
    EXPECT_EQ(SnippetEditorState::removingFilteredApp(u"none"_qs, snippet).filteredApps, snippet.filteredApps);
}

} // namespace
