#include "ui/editor/model/MacroBuilderDraft.h"

#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

template <BuilderEnum E> void expectCases(const QStringList &raw, const QStringList &names)
{
    const QList<E> cases = allCases<E>();
    ASSERT_EQ(cases.size(), raw.size());
    ASSERT_EQ(cases.size(), names.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(rawValue(cases[i]), raw[i]);
        EXPECT_EQ(displayName(cases[i]), names[i]);
        EXPECT_EQ(fromRawValue<E>(raw[i]), cases[i]);
    }
}

TEST(MacroBuilderEnums, HaveTheirRawValuesAndNamesInPickerOrder)
{
    expectCases<DateMacroBase>({"date", "time", "now", "today", "tomorrow", "yesterday"},
        {"Date (Supports +/- Offset)", "Current Time", "Current Date & Time", "Today", "Tomorrow", "Yesterday"});
    expectCases<DateOffsetDirection>({"+", "-"}, {"In the future (+)", "In the past (-)"});
    expectCases<DateOffsetUnit>({"d", "w", "m", "y", "H", "M"},
        {"Days (d)", "Weeks (w)", "Months (m)", "Years (y)", "Hours (H)", "Minutes (M)"});
    expectCases<DateFormatPreset>({"defaultFormat", "short", "medium", "long", "iso", "custom"},
        {"Default", "Short (Localized)", "Medium (Localized)", "Long (Localized)", "ISO 8601 (YYYY-MM-DD)",
            "Custom Format..."});
    expectCases<ConditionalOperator>(
        {"==", "!=", "~=", "CONTAINS", "=~", "IN", ">", ">=", "<", "<=", "truthy", "falsy"},
        {"Equals (==)", "Does Not Equal (!=)", "Equals Ignore Case (~=)", "Contains (CONTAINS)", "Matches Regex (=~)",
            "Is One Of (IN)", "Greater Than (>)", "At Least (>=)", "Less Than (<)", "At Most (<=)",
            "Is Checked / Non-Empty", "Is Unchecked / Empty (!)"});
    expectCases<AIProviderOverrideOption>(
        {"", "ollama"}, {"Use Preferences Default", "Local Ollama"});
    expectCases<UtilityMacroKind>(
        {"cursor", "clipboard", "selectedText", "keystroke", "nestedSnippet", "randomNumber", "uuid"},
        {"Place Cursor Here ({{cursor}})", "Clipboard Content ({{clipboard}})", "Selected Text ({{selected}})",
            "Simulate Keystroke ({{key:...}})", "Nested Snippet ({{snippet:...}})", "Random Number ({{random:...}})",
            "Unique ID ({{uuid}})"});
    expectCases<KeystrokeOption>({"tab", "return", "escape", "space", "delete", "up", "down", "left", "right"},
        {"Tab", "Return / Enter", "Escape", "Space", "Delete / Backspace", "Up Arrow", "Down Arrow", "Left Arrow",
            "Right Arrow"});
    EXPECT_EQ(fromRawValue<ConditionalOperator>(u"contains"), std::nullopt);
    EXPECT_EQ(providerParameter(AIProviderOverrideOption::DefaultProvider), "");
    EXPECT_EQ(providerParameter(AIProviderOverrideOption::Ollama), "ollama");
}

TEST(MacroBuilderEnums, KindsHaveTitlesSymbolsAndSubtitles)
{
    const QList<MacroBuilderKind> kinds = allCases<MacroBuilderKind>();
    const QStringList raw {
        "textInput", "selectDropdown", "optionalSection", "dateMath", "conditional", "aiPrompt", "utility"};
    const QStringList titles {"Text Input", "Select Dropdown", "Optional Section", "Date & Time",
        "Conditional (If/Else)", "AI Prompt", "Utilities & Keys"};
    const QStringList symbols {"character.cursor.ibeam", "list.bullet.rectangle", "checkmark.square",
        "calendar.badge.clock", "arrow.triangle.branch", "sparkles", "wrench.and.screwdriver"};
    ASSERT_EQ(kinds.size(), 7);
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(rawValue(kinds[i]), raw[i]);
        EXPECT_EQ(title(kinds[i]), titles[i]);
        EXPECT_EQ(symbolName(kinds[i]), symbols[i]);
    }
    EXPECT_EQ(subtitle(MacroBuilderKind::Conditional), "Branch output based on a fill-in variable's value");
    EXPECT_EQ(
        subtitle(MacroBuilderKind::Utility), "Insert clipboard, selection, cursor, keystrokes, or nested snippets");
}

TEST(MacroBuilderDraft, StartsWithTheSelectionAsBothBlockBodies)
{
    const MacroBuilderDraft empty(MacroBuilderKind::TextInput, QString());
    EXPECT_EQ(empty, MacroBuilderDraft());
    EXPECT_EQ(empty.selectOptions, QStringList({"Option 1", "Option 2"}));
    EXPECT_EQ(empty.dateOffsetValue, 7);
    EXPECT_EQ(empty.dateCustomFormat, "MMMM d, yyyy");
    EXPECT_EQ(empty.randomMin, 1);
    EXPECT_EQ(empty.randomMax, 100);

    const MacroBuilderDraft selected(MacroBuilderKind::TextInput, "Dear team");
    EXPECT_EQ(selected.optionalBody, "Dear team");
    EXPECT_EQ(selected.conditionThenText, "Dear team");
    EXPECT_NE(selected, empty);
}

TEST(MacroBuilderDraft, SwitchingKindsKeepsEveryField)
{
    MacroBuilderDraft draft;
    draft.kind = MacroBuilderKind::SelectDropdown;
    draft.addOption("Urgent");
    draft.kind = MacroBuilderKind::Utility;
    draft.kind = MacroBuilderKind::SelectDropdown;
    EXPECT_EQ(draft.selectOptions, QStringList({"Option 1", "Option 2", "Urgent"}));
}

TEST(MacroBuilderDraft, AddsTrimmedOptionsAndIgnoresBlankOnes)
{
    MacroBuilderDraft draft;
    draft.addOption("  High \n");
    draft.addOption("   ");
    draft.addOption("Option 1");
    EXPECT_EQ(draft.selectOptions, QStringList({"Option 1", "Option 2", "High", "Option 1"}));
}

TEST(MacroBuilderDraft, TheDefaultFollowsItsOptionWhenEdited)
{
    MacroBuilderDraft draft;
    draft.selectOptions = {"Low", "High"};
    draft.selectDefaultOption = "High";
    draft.updateOption(1, " Urgent ");
    EXPECT_EQ(draft.selectOptions, QStringList({"Low", " Urgent "}));
    EXPECT_EQ(draft.selectDefaultOption, "Urgent");
    draft.updateOption(0, "Medium");
    EXPECT_EQ(draft.selectDefaultOption, "Urgent");
    const MacroBuilderDraft before = draft;
    draft.updateOption(2, "x");
    draft.updateOption(-1, "x");
    EXPECT_EQ(draft, before);
    draft.updateOption(1, "  ");
    EXPECT_EQ(draft.selectDefaultOption, "");

    MacroBuilderDraft noDefault;
    noDefault.updateOption(0, "Changed");
    EXPECT_EQ(noDefault.selectDefaultOption, "");
}

TEST(MacroBuilderDraft, TogglesAndRemovesTheDefaultByTrimmedText)
{
    MacroBuilderDraft draft;
    draft.selectOptions = {"Same", " Same ", "Other", "  "};
    draft.toggleDefaultOption(draft.selectOptions[1]);
    EXPECT_TRUE(draft.isDefaultOption(draft.selectOptions[0]));
    EXPECT_TRUE(draft.isDefaultOption(draft.selectOptions[1]));
    draft.toggleDefaultOption("Other");
    EXPECT_EQ(draft.selectDefaultOption, "Other");
    draft.toggleDefaultOption("Other");
    EXPECT_EQ(draft.selectDefaultOption, "");
    draft.toggleDefaultOption("  ");
    EXPECT_FALSE(draft.isDefaultOption("  "));

    draft.toggleDefaultOption("Same");
    draft.removeOption(2); // not the default
    EXPECT_EQ(draft.selectDefaultOption, "Same");
    draft.removeOption(7);
    EXPECT_EQ(draft.selectOptions.size(), 3);
    draft.removeOption(0); // the default, although its twin remains
    EXPECT_EQ(draft.selectDefaultOption, "");
    EXPECT_EQ(draft.selectOptions, QStringList({" Same ", "  "}));
}

TEST(MacroBuilderDraft, AppendsPromptVariables)
{
    const struct
    {
        const char *prompt;
        const char *token;
        const char *result;
    } cases[] = {
        {"", "selected", "$selected"},
        {"Summarize", "selected", "Summarize $selected"},
        {"Summarize ", "$selected", "Summarize $selected"},
        {"  \n", "$selected", "$selected"},
        {"Hi\n", "$clipboard", "Hi\n $clipboard"},
        {"$selected", "$selected", "$selected $selected"},
    };
    for (const auto &c : cases) {
        MacroBuilderDraft draft;
        draft.aiPrompt = QString::fromUtf8(c.prompt);
        draft.appendPromptVariable(QString::fromUtf8(c.token));
        EXPECT_EQ(draft.aiPrompt, QString::fromUtf8(c.result)) << c.prompt;
    }
}

} // namespace
