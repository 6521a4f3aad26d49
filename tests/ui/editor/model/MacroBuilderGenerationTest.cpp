#include "ui/editor/model/MacroBuilderDraft.h"

#include "MacroBuilderExamples.h"
#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

class GeneratedMacro : public ::testing::TestWithParam<MacroExample>
{ };

TEST_P(GeneratedMacro, IsTheExpectedText)
{
    const MacroBuilderDraft draft = draftOf(GetParam());
    EXPECT_EQ(draft.generatedMacro(), GetParam().text);
    EXPECT_EQ(draft.braceRefusal(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, GeneratedMacro, ::testing::ValuesIn(macroExamples()), [](const auto &info) { return info.param.name; });

TEST(QuoteConditionValue, QuotesOnlyWhatTheConditionLanguageWouldMisread)
{
    const struct
    {
        const char *value;
        bool spaceSensitive;
        const char *quoted;
    } cases[] = {
        {"High", false, "High"},
        {"Very high", false, "Very high"},
        {"Very high", true, "\"Very high\""},
        {"  padded  ", false, "padded"},
        {"rock AND roll", false, "\"rock AND roll\""},
        {"this Or that", false, "\"this Or that\""},
        {"x in y", false, "\"x in y\""},
        {"a contains b", false, "\"a contains b\""},
        {"band", false, "band"},
        {"a|b", false, "\"a|b\""},
        {"a&b", false, "\"a&b\""},
        {"[x]", false, "\"[x]\""},
        {"\"quoted\"", false, "\"quoted\""},
        {"'single'", false, "'single'"},
        {"\"mixed'", false, "\"\\\"mixed'\""},
        {"\"", false, "\"\\\"\""},
        {"'", false, "\"'\""},
        {"back\\slash=", false, "\"back\\\\slash=\""},
        {"plain\\slash", false, "plain\\slash"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(quoteConditionValue(QString::fromUtf8(c.value), c.spaceSensitive), QString::fromUtf8(c.quoted))
            << c.value;
    }
}

TEST(PromptNeedsNamedForm, WhenAPieceBeforeAnEqualsSignNamesAReservedKey)
{
    EXPECT_FALSE(promptNeedsNamedForm("Translate: $selected"));
    EXPECT_FALSE(promptNeedsNamedForm("a = b"));
    EXPECT_FALSE(promptNeedsNamedForm("models=3"));
    EXPECT_TRUE(promptNeedsNamedForm("model=tiny"));
    EXPECT_TRUE(promptNeedsNamedForm("Tone: Model = formal"));
    EXPECT_TRUE(promptNeedsNamedForm("x:\tPROVIDER\u00A0=y"));
    EXPECT_FALSE(promptNeedsNamedForm("x:\nprompt=y")); // a line break is not trimmed
}

TEST(Escapes, DoubleBackslashesAndEscapeSeparators)
{
    EXPECT_EQ(escapeMacroValue("a\\b:c,d"), "a\\\\b\\:c,d");
    EXPECT_EQ(escapeOptionValue("a\\b:c,d"), "a\\\\b\\:c\\,d");
    EXPECT_EQ(escapeMacroValue(""), "");
}

// A "{" or "}" inside a macro's braces would end or swallow the macro, and
// the language has no escape for them: such drafts name the field instead.
TEST(BraceRefusal, NamesTheFirstFieldOfTheCurrentKindHoldingABrace)
{
    const struct
    {
        const char *name;
        std::function<void(MacroBuilderDraft &)> edit;
        const char *refusal;
    } cases[] = {
        {"label", [](auto &d) { d.inputLabel = "a{b"; }, "Remove { and } from Field Label / Variable Name."},
        {"default", [](auto &d) { d.inputDefaultValue = "}}"; }, "Remove { and } from Default Value (Optional)."},
        {"option",
            [](auto &d) {
                d.kind = MacroBuilderKind::SelectDropdown;
                d.selectOptions.append("x}");
            },
            "Remove { and } from Options."},
        {"dropdown label",
            [](auto &d) {
                d.kind = MacroBuilderKind::SelectDropdown;
                d.selectLabel = "{";
            },
            "Remove { and } from Dropdown Label / Variable Name."},
        {"checkbox",
            [](auto &d) {
                d.kind = MacroBuilderKind::OptionalSection;
                d.optionalLabel = "{x";
            },
            "Remove { and } from Checkbox Label."},
        {"format",
            [](auto &d) {
                d.kind = MacroBuilderKind::DateMath;
                d.dateFormatPreset = DateFormatPreset::Custom;
                d.dateCustomFormat = "{{";
            },
            "Remove { and } from Custom Format Pattern."},
        {"variable",
            [](auto &d) {
                d.kind = MacroBuilderKind::Conditional;
                d.conditionVariable = "}";
            },
            "Remove { and } from Variable / Field Name."},
        {"value",
            [](auto &d) {
                d.kind = MacroBuilderKind::Conditional;
                d.conditionValue = "{";
            },
            "Remove { and } from Comparison Value."},
        {"list",
            [](auto &d) {
                d.kind = MacroBuilderKind::Conditional;
                d.conditionOperator = ConditionalOperator::InList;
                d.conditionValue = "{";
            },
            "Remove { and } from Values (Comma-Separated)."},
        {"prompt",
            [](auto &d) {
                d.kind = MacroBuilderKind::AiPrompt;
                d.aiPrompt = "{x}";
            },
            "Remove { and } from Prompt Instruction."},
        {"model",
            [](auto &d) {
                d.kind = MacroBuilderKind::AiPrompt;
                d.aiModelOverride = "m}";
            },
            "Remove { and } from Ollama Model Override (Optional)."},
        {"abbreviation",
            [](auto &d) {
                d.kind = MacroBuilderKind::Utility;
                d.utilityKind = UtilityMacroKind::NestedSnippet;
                d.nestedSnippetAbbreviation = ";{";
            },
            "Remove { and } from Target Snippet Abbreviation."},
    };
    for (const auto &c : cases) {
        MacroBuilderDraft draft;
        c.edit(draft);
        EXPECT_EQ(draft.braceRefusal(), QString::fromUtf8(c.refusal)) << c.name;
    }
}

TEST(BraceRefusal, AcceptsBracesWhereTheTextLiesOutsideAMacroOrIsNotWritten)
{
    MacroBuilderDraft draft(MacroBuilderKind::OptionalSection, "{{body}}");
    draft.conditionElseText = "}{";
    draft.inputLabel = "{hidden kind}";
    EXPECT_EQ(draft.braceRefusal(), std::nullopt);
    draft.kind = MacroBuilderKind::Conditional;
    EXPECT_EQ(draft.braceRefusal(), std::nullopt);
    draft.conditionOperator = ConditionalOperator::IsTruthy;
    draft.conditionValue = "{";
    EXPECT_EQ(draft.braceRefusal(), std::nullopt);
    draft.kind = MacroBuilderKind::DateMath;
    draft.dateCustomFormat = "{";
    EXPECT_EQ(draft.braceRefusal(), std::nullopt); // the format is written only when custom
}

} // namespace
