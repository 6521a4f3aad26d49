#include "ui/editor/model/MacroBuilderDraft.h"

#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>
#include <limits>

namespace {

// Monday 19 January 2026, 14:30 in Berlin (UTC+1).
DateEnvironment berlinAfternoon()
{
    return DateEnvironment::fixed(QDateTime(QDate(2026, 1, 19), QTime(13, 30), Qt::UTC), "en_US", "Europe/Berlin");
}

struct DescriptionCase
{
    const char *name;
    std::function<void(MacroBuilderDraft &)> edit;
    const char *text;
};

class Description : public ::testing::TestWithParam<DescriptionCase>
{ };

TEST_P(Description, SaysWhatTheMacroDoes)
{
    MacroBuilderDraft draft;
    GetParam().edit(draft);
    EXPECT_EQ(draft.summary(berlinAfternoon()), QString::fromUtf8(GetParam().text));
}

using D = MacroBuilderDraft &;

void dateMath(D d)
{
    d.kind = MacroBuilderKind::DateMath;
}

INSTANTIATE_TEST_SUITE_P(Kinds, Description,
    ::testing::Values(DescriptionCase {"Initial", [](D) {}, "Single-line text input labeled \"Text Field\""},
        DescriptionCase {"TextareaWithDefault",
            [](D d) {
                d.inputIsMultiline = true;
                d.inputLabel = " Customer Name ";
                d.inputDefaultValue = "Valued Customer";
            },
            "Multi-line text area labeled \"Customer Name\" (default: \"Valued Customer\")"},
        DescriptionCase {"DropdownInitial", [](D d) { d.kind = MacroBuilderKind::SelectDropdown; },
            "Dropdown \"Dropdown\" with 2 options (default: \"Option 1\")"},
        DescriptionCase {"DropdownSkipsBlank",
            [](D d) {
                d.kind = MacroBuilderKind::SelectDropdown;
                d.selectOptions = {"Low", "", "High"};
            },
            "Dropdown \"Dropdown\" with 2 options (default: \"Low\")"},
        DescriptionCase {"DropdownSingle",
            [](D d) {
                d.kind = MacroBuilderKind::SelectDropdown;
                d.selectOptions = {"Solo"};
            },
            "Dropdown \"Dropdown\" with 1 options (default: \"Solo\")"},
        DescriptionCase {"OptionalEmpty", [](D d) { d.kind = MacroBuilderKind::OptionalSection; },
            "Checkbox \"Optional section\" (unchecked by default): place text inside block"},
        DescriptionCase {"OptionalWrapping",
            [](D d) {
                d.kind = MacroBuilderKind::OptionalSection;
                d.optionalBody = "Thanks!";
                d.optionalDefaultEnabled = true;
            },
            "Checkbox \"Optional section\" (checked by default) wrapping 7 characters"},
        DescriptionCase {"OptionalCountsCharacters",
            [](D d) {
                d.kind = MacroBuilderKind::OptionalSection;
                d.optionalLabel = "Tip";
                d.optionalBody = "e\u0301 🇩🇪\n";
            },
            "Checkbox \"Tip\" (unchecked by default) wrapping 4 characters"},
        DescriptionCase {"OptionalSpaces",
            [](D d) {
                d.kind = MacroBuilderKind::OptionalSection;
                d.optionalBody = "   ";
            },
            "Checkbox \"Optional section\" (unchecked by default) wrapping 3 characters"},
        DescriptionCase {"ConditionInitial", [](D d) { d.kind = MacroBuilderKind::Conditional; },
            "When field==value is true, inserts the 'Then' text"},
        DescriptionCase {"ConditionElse",
            [](D d) {
                d.kind = MacroBuilderKind::Conditional;
                d.conditionElseText = " ";
            },
            "When field==value is true, inserts the 'Then' text; otherwise inserts the 'Else' text"},
        DescriptionCase {"AiInitial", [](D d) { d.kind = MacroBuilderKind::AiPrompt; },
            "[AI: Summarize $selected] (Use Preferences Default)"},
        DescriptionCase {"AiOllama",
            [](D d) {
                d.kind = MacroBuilderKind::AiPrompt;
                d.aiPrompt = "Fix: $clipboard";
                d.aiProviderOverride = AIProviderOverrideOption::Ollama;
                d.aiModelOverride = "unmentioned";
            },
            "[AI: Fix: $clipboard] (Local Ollama)"},
        DescriptionCase {"Random",
            [](D d) {
                d.kind = MacroBuilderKind::Utility;
                d.utilityKind = UtilityMacroKind::RandomNumber;
                d.randomMin = 100;
                d.randomMax = 1;
            },
            "Generates a random integer between 1 and 100"},
        DescriptionCase {"Keystroke",
            [](D d) {
                d.kind = MacroBuilderKind::Utility;
                d.utilityKind = UtilityMacroKind::Keystroke;
                d.keystrokeOption = KeystrokeOption::Delete;
            },
            "Simulates pressing the Delete / Backspace key"},
        DescriptionCase {"Nested",
            [](D d) {
                d.kind = MacroBuilderKind::Utility;
                d.utilityKind = UtilityMacroKind::NestedSnippet;
            },
            "Expands nested snippet \";abbrev\" inline"},
        DescriptionCase {"Cursor", [](D d) { d.kind = MacroBuilderKind::Utility; },
            "Places the caret at this exact position after expansion"},
        DescriptionCase {"Date", dateMath, "January 19, 2026"},
        DescriptionCase {"DateOffset",
            [](D d) {
                dateMath(d);
                d.dateUseOffset = true;
            },
            "January 26, 2026"},
        DescriptionCase {"DateInThePast",
            [](D d) {
                dateMath(d);
                d.dateUseOffset = true;
                d.dateOffsetDirection = DateOffsetDirection::Subtract;
                d.dateOffsetValue = 0;
                d.dateOffsetUnit = DateOffsetUnit::Months;
            },
            "December 19, 2025"},
        DescriptionCase {"TomorrowIgnoresOffset",
            [](D d) {
                dateMath(d);
                d.dateBase = DateMacroBase::Tomorrow;
                d.dateUseOffset = true;
            },
            "January 20, 2026"},
        DescriptionCase {"Yesterday",
            [](D d) {
                dateMath(d);
                d.dateBase = DateMacroBase::Yesterday;
                d.dateFormatPreset = DateFormatPreset::Iso;
            },
            "2026-01-18"},
        DescriptionCase {"TimeIso",
            [](D d) {
                dateMath(d);
                d.dateBase = DateMacroBase::Time;
                d.dateFormatPreset = DateFormatPreset::Iso;
            },
            "14:30:00+01:00"},
        DescriptionCase {"NowIso",
            [](D d) {
                dateMath(d);
                d.dateBase = DateMacroBase::Now;
                d.dateFormatPreset = DateFormatPreset::Iso;
            },
            "2026-01-19T14:30:00+01:00"},
        DescriptionCase {"TimeDefault",
            [](D d) {
                dateMath(d);
                d.dateBase = DateMacroBase::Time;
            },
            "2:30\u202FPM"},
        DescriptionCase {"NowDefault",
            [](D d) {
                dateMath(d);
                d.dateBase = DateMacroBase::Now;
            },
            "January 19, 2026 at 2:30\u202FPM"},
        DescriptionCase {"TodayShort",
            [](D d) {
                dateMath(d);
                d.dateBase = DateMacroBase::Today;
                d.dateFormatPreset = DateFormatPreset::Short;
            },
            "1/19/26"},
        DescriptionCase {"TimeMedium",
            [](D d) {
                dateMath(d);
                d.dateBase = DateMacroBase::Time;
                d.dateFormatPreset = DateFormatPreset::Medium;
            },
            "2:30:00\u202FPM"},
        DescriptionCase {"Strftime",
            [](D d) {
                dateMath(d);
                d.dateFormatPreset = DateFormatPreset::Custom;
                d.dateCustomFormat = " %Y-%m-%d ";
            },
            "2026-01-19"},
        DescriptionCase {"DatePattern",
            [](D d) {
                dateMath(d);
                d.dateFormatPreset = DateFormatPreset::Custom;
                d.dateCustomFormat = "yyyy-MM-dd";
            },
            "2026-01-19"},
        DescriptionCase {"CustomBlank",
            [](D d) {
                dateMath(d);
                d.dateFormatPreset = DateFormatPreset::Custom;
                d.dateCustomFormat = " ";
            },
            "January 19, 2026"},
        DescriptionCase {"HugeOffsetStaysUnshifted",
            [](D d) {
                dateMath(d);
                d.dateUseOffset = true;
                d.dateOffsetValue = std::numeric_limits<qint64>::min();
                d.dateOffsetUnit = DateOffsetUnit::Years;
            },
            "January 19, 2026"},
        DescriptionCase {"HugeOffsetInThePast",
            [](D d) {
                dateMath(d);
                d.dateUseOffset = true;
                d.dateOffsetValue = std::numeric_limits<qint64>::max();
                d.dateOffsetDirection = DateOffsetDirection::Subtract;
            },
            "January 19, 2026"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Description, ShowsAFreshUuidExample)
{
    MacroBuilderDraft draft;
    draft.kind = MacroBuilderKind::Utility;
    draft.utilityKind = UtilityMacroKind::Uuid;
    const QString text = draft.summary(berlinAfternoon());
    EXPECT_TRUE(
        QRegularExpression("^Generates a new random UUID \\(e\\.g\\. [0-9A-F]{8}\\.\\.\\.\\)$").match(text).hasMatch())
        << text.toStdString();
}

} // namespace
