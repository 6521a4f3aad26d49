#pragma once

#include "ui/editor/model/MacroBuilderDraft.h"

#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

// Drafts with the exact macro text each must give: the builder's worked
// examples, and the cases around them that once went wrong. Shared by the
// generation table and the parser round trip.
struct MacroExample
{
    std::string name;
    std::function<void(MacroBuilderDraft &)> edit;
    QString text;
};

inline void PrintTo(const MacroExample &example, std::ostream *out)
{
    *out << example.name;
}

inline MacroBuilderDraft draftOf(const MacroExample &example)
{
    MacroBuilderDraft draft;
    example.edit(draft);
    return draft;
}

inline std::vector<MacroExample> macroExamples()
{
    using D = MacroBuilderDraft &;
    const auto input = [](const char *label, const char *defaultValue = "") {
        return [=](D d) {
            d.inputLabel = QString::fromUtf8(label);
            d.inputDefaultValue = QString::fromUtf8(defaultValue);
        };
    };
    const auto select = [](QStringList options, QString label = {}, QString defaultOption = {}) {
        return [=](D d) {
            d.kind = MacroBuilderKind::SelectDropdown;
            d.selectOptions = options;
            d.selectLabel = label;
            d.selectDefaultOption = defaultOption;
        };
    };
    const auto date = [](std::function<void(D)> more) {
        return [=](D d) {
            d.kind = MacroBuilderKind::DateMath;
            more(d);
        };
    };
    const auto condition = [](const char *variable, ConditionalOperator op, const char *value) {
        return [=](D d) {
            d.kind = MacroBuilderKind::Conditional;
            d.conditionVariable = QString::fromUtf8(variable);
            d.conditionOperator = op;
            d.conditionValue = QString::fromUtf8(value);
        };
    };
    const auto ai = [](const char *prompt, AIProviderOverrideOption provider, const char *model) {
        return [=](D d) {
            d.kind = MacroBuilderKind::AiPrompt;
            d.aiPrompt = QString::fromUtf8(prompt);
            d.aiProviderOverride = provider;
            d.aiModelOverride = QString::fromUtf8(model);
        };
    };
    const auto utility = [](
                             UtilityMacroKind kind, std::function<void(D)> more = [](D) {}) {
        return [=](D d) {
            d.kind = MacroBuilderKind::Utility;
            d.utilityKind = kind;
            more(d);
        };
    };
    using O = ConditionalOperator;
    using P = AIProviderOverrideOption;
    constexpr qint64 smallest = std::numeric_limits<qint64>::min();

    return {
        {"Initial", [](D) {}, "{{input}}"},
        {"Label", input("Customer Name"), "{{input:Customer Name}}"},
        {"LabelAndDefault", input("Customer Name", "Valued Customer"), "{{input:Customer Name:Valued Customer}}"},
        {"DefaultWithColon", input("Customer Name", "9:30"), "{{input:Customer Name:9:30}}"},
        {"LabelWithColon", input("Start: time"), "{{input:name=Start\\: time}}"},
        {"LabelWithEquals", input("a=b"), "{{input:name=a=b}}"},
        {"TrimmedValues", input("  Name \n", " x\t"), "{{input:Name:x}}"},
        {"Width",
            [=](D d) {
                input("Customer Name")(d);
                d.inputWidth = 30;
            },
            "{{input:name=Customer Name:width=30}}"},
        {"WidthZero",
            [=](D d) {
                input("Customer Name")(d);
                d.inputWidth = 0;
            },
            "{{input:Customer Name}}"},
        {"OnlyDefault", input("", "x"), "{{input:default=x}}"},
        {"DefaultWithBackslashAndColonNamed", input("a:b", "c\\d:e"), "{{input:name=a\\:b:default=c\\\\d\\:e}}"},
        {"Textarea",
            [=](D d) {
                input("Notes")(d);
                d.inputIsMultiline = true;
            },
            "{{textarea:Notes}}"},
        {"TextareaWithDefault",
            [=](D d) {
                input("Notes", "None")(d);
                d.inputIsMultiline = true;
            },
            "{{textarea:name=Notes:default=None}}"},
        {"TextareaSizes",
            [=](D d) {
                input("Notes")(d);
                d.inputIsMultiline = true;
                d.textareaRows = 5;
                d.textareaCols = 40;
            },
            "{{textarea:name=Notes:rows=5:cols=40}}"},
        {"TextareaIgnoresWidth",
            [=](D d) {
                input("Notes")(d);
                d.inputIsMultiline = true;
                d.inputWidth = 30;
            },
            "{{textarea:Notes}}"},
        {"TextareaLabelWithColon",
            [=](D d) {
                input("Notes: long")(d);
                d.inputIsMultiline = true;
            },
            "{{textarea:Notes: long}}"},
        {"SelectInitial", [](D d) { d.kind = MacroBuilderKind::SelectDropdown; }, "{{select:Option 1,Option 2}}"},
        {"SelectBlankOptions", select({"", "  "}), "{{select:Option 1,Option 2}}"},
        {"SelectNamed", select({"Low", "High, urgent"}, "Priority", "Low"),
            "{{select:name=Priority:options=Low,High\\, urgent:default=Low}}"},
        {"SelectOptionWithEquals", select({"a=b", "c"}), "{{select:options=a=b,c}}"},
        {"SelectDefaultOnly", select({"Low", "High"}, {}, "High"), "{{select:options=Low,High:default=High}}"},
        {"SelectEscapes", select({" a:b ", "c\\d", "", "e,f"}), "{{select:a\\:b,c\\\\d,e\\,f}}"},
        {"Optional",
            [](D d) {
                d.kind = MacroBuilderKind::OptionalSection;
                d.optionalLabel = "Include Follow-up";
                d.optionalBody = "Thanks!";
            },
            "{{optional:Include Follow-up}}Thanks!{{/optional}}"},
        {"OptionalChecked",
            [](D d) {
                d.kind = MacroBuilderKind::OptionalSection;
                d.optionalLabel = "Include Follow-up";
                d.optionalBody = "Thanks!";
                d.optionalDefaultEnabled = true;
            },
            "{{optional:name=Include Follow-up:default=yes}}Thanks!{{/optional}}"},
        {"OptionalEmpty", [](D d) { d.kind = MacroBuilderKind::OptionalSection; }, "{{optional}}{{/optional}}"},
        {"OptionalCheckedUnnamed",
            [](D d) {
                d.kind = MacroBuilderKind::OptionalSection;
                d.optionalDefaultEnabled = true;
                d.optionalBody = " two\nlines ";
            },
            "{{optional:default=yes}} two\nlines {{/optional}}"},
        {"OptionalLabelWithEquals",
            [](D d) {
                d.kind = MacroBuilderKind::OptionalSection;
                d.optionalLabel = "x=y";
            },
            "{{optional:name=x=y}}{{/optional}}"},
        {"Date", date([](D) {}), "{{date}}"},
        {"DateOffset", date([](D d) { d.dateUseOffset = true; }), "{{date+7d}}"},
        {"DateSubtractWeeksIso", date([](D d) {
             d.dateUseOffset = true;
             d.dateOffsetDirection = DateOffsetDirection::Subtract;
             d.dateOffsetValue = 2;
             d.dateOffsetUnit = DateOffsetUnit::Weeks;
             d.dateFormatPreset = DateFormatPreset::Iso;
         }),
            "{{date-2w:iso}}"},
        {"DateAmountZero", date([](D d) {
             d.dateUseOffset = true;
             d.dateOffsetValue = 0;
         }),
            "{{date+1d}}"},
        {"DateAmountNegative", date([](D d) {
             d.dateUseOffset = true;
             d.dateOffsetValue = -1;
         }),
            "{{date+1d}}"},
        {"DateMinutes", date([](D d) {
             d.dateUseOffset = true;
             d.dateOffsetUnit = DateOffsetUnit::Minutes;
         }),
            "{{date+7M}}"},
        {"DateMonths", date([](D d) {
             d.dateUseOffset = true;
             d.dateOffsetUnit = DateOffsetUnit::Months;
         }),
            "{{date+7m}}"},
        {"DateSmallestAmount", date([=](D d) {
             d.dateUseOffset = true;
             d.dateOffsetValue = smallest;
         }),
            "{{date+9223372036854775807d}}"},
        {"DateSmallestAmountInThePast", date([=](D d) {
             d.dateUseOffset = true;
             d.dateOffsetValue = smallest;
             d.dateOffsetDirection = DateOffsetDirection::Subtract;
         }),
            "{{date-9223372036854775807d}}"},
        {"TomorrowIgnoresOffset", date([](D d) {
             d.dateBase = DateMacroBase::Tomorrow;
             d.dateUseOffset = true;
         }),
            "{{tomorrow}}"},
        {"TimeShort", date([](D d) {
             d.dateBase = DateMacroBase::Time;
             d.dateFormatPreset = DateFormatPreset::Short;
         }),
            "{{time:short}}"},
        {"CustomFormat", date([](D d) {
             d.dateFormatPreset = DateFormatPreset::Custom;
             d.dateCustomFormat = "%Y-%m-%d";
         }),
            "{{date:%Y-%m-%d}}"},
        {"CustomFormatWithColonsAfterOffset", date([](D d) {
             d.dateUseOffset = true;
             d.dateFormatPreset = DateFormatPreset::Custom;
             d.dateCustomFormat = " HH:mm ";
         }),
            "{{date+7d:HH:mm}}"},
        {"CustomFormatBlank", date([](D d) {
             d.dateFormatPreset = DateFormatPreset::Custom;
             d.dateCustomFormat = "  ";
         }),
            "{{date}}"},
        {"NowLong", date([](D d) {
             d.dateBase = DateMacroBase::Now;
             d.dateFormatPreset = DateFormatPreset::Long;
         }),
            "{{now:long}}"},
        {"ConditionInitial", [](D d) { d.kind = MacroBuilderKind::Conditional; }, "{{if:field==value}}{{/if}}"},
        {"ConditionThen",
            [=](D d) {
                condition("Priority", O::Equals, "High")(d);
                d.conditionThenText = "Call now";
            },
            "{{if:Priority==High}}Call now{{/if}}"},
        {"ConditionElse",
            [=](D d) {
                condition("Priority", O::Equals, "High")(d);
                d.conditionThenText = "Call now";
                d.conditionIncludeElse = true;
                d.conditionElseText = "Later";
            },
            "{{if:Priority==High}}Call now{{else}}Later{{/if}}"},
        {"ConditionElseTextWithoutToggle",
            [=](D d) {
                condition("Priority", O::Equals, "High")(d);
                d.conditionThenText = "Call now";
                d.conditionElseText = "Later";
            },
            "{{if:Priority==High}}Call now{{else}}Later{{/if}}"},
        {"ConditionQuotesWords", condition("Genre", O::Equals, "rock and roll"),
            "{{if:Genre==\"rock and roll\"}}{{/if}}"},
        {"ContainsQuotesSpaces", condition("Priority", O::Contains, "Very high"),
            "{{if:Priority CONTAINS \"Very high\"}}{{/if}}"},
        {"EqualsKeepsSpaces", condition("Priority", O::Equals, "Very high"), "{{if:Priority==Very high}}{{/if}}"},
        {"EscapesQuote", condition("V", O::Equals, "a\"b"), "{{if:V==\"a\\\"b\"}}{{/if}}"},
        {"EscapesBackslashWhenQuoting", condition("V", O::Equals, "a\\(b"), "{{if:V==\"a\\\\(b\"}}{{/if}}"},
        {"UserQuoted", condition("V", O::Equals, "'x'"), "{{if:V=='x'}}{{/if}}"},
        {"LoneQuoteIsQuoted", condition("V", O::Equals, "\""), "{{if:V==\"\\\"\"}}{{/if}}"},
        {"InList", condition("Role", O::InList, "Admin, Editor"), "{{if:Role IN (Admin, Editor)}}{{/if}}"},
        {"InListBracketed", condition("Role", O::InList, "[Admin, Editor]"), "{{if:Role IN [Admin, Editor]}}{{/if}}"},
        {"InListEmpty", condition("Role", O::InList, ""), "{{if:Role IN (a, b)}}{{/if}}"},
        {"Truthy", condition("IncludeNotes", O::IsTruthy, "ignored"), "{{if:IncludeNotes}}{{/if}}"},
        {"Falsy", condition("IncludeNotes", O::IsFalsy, "ignored"), "{{if:!IncludeNotes}}{{/if}}"},
        {"AtLeast", condition("Score", O::GreaterThanOrEqual, "10"), "{{if:Score>=10}}{{/if}}"},
        {"CaseInsensitiveEquals", condition("Tier", O::CaseInsensitiveEquals, "gold"), "{{if:Tier~=gold}}{{/if}}"},
        {"AiInitial", [](D d) { d.kind = MacroBuilderKind::AiPrompt; }, "{{ai:Summarize $selected}}"},
        {"AiShort", ai("Translate: $selected", P::DefaultProvider, ""), "{{ai:Translate: $selected}}"},
        {"AiOllamaModel", ai("Translate: $selected", P::Ollama, "llama3.2"),
            "{{ai:prompt=Translate\\: $selected:provider=ollama:model=llama3.2}}"},
        {"AiReservedKey", ai("model=tiny please", P::DefaultProvider, ""), "{{ai:prompt=model=tiny please}}"},
        {"AiReservedKeyAfterColon", ai("Tone: Model = formal", P::DefaultProvider, ""),
            "{{ai:prompt=Tone\\: Model = formal}}"},
        {"AiModelKeptWithDefaultProvider", ai("Translate: $selected", P::DefaultProvider, "llama3.2"),
            "{{ai:prompt=Translate\\: $selected:model=llama3.2}}"},
        {"AiBackslash", ai("a\\nb", P::DefaultProvider, ""), "{{ai:prompt=a\\\\nb}}"},
        {"RandomOrdered",
            utility(UtilityMacroKind::RandomNumber,
                [](D d) {
                    d.randomMin = 100;
                    d.randomMax = 1;
                }),
            "{{random:1-100}}"},
        {"RandomNegative",
            utility(UtilityMacroKind::RandomNumber,
                [](D d) {
                    d.randomMin = -5;
                    d.randomMax = 10;
                }),
            "{{random:-5-10}}"},
        {"RandomExtremes",
            utility(UtilityMacroKind::RandomNumber,
                [=](D d) {
                    d.randomMin = std::numeric_limits<qint64>::max();
                    d.randomMax = smallest;
                }),
            "{{random:-9223372036854775808-9223372036854775807}}"},
        {"NestedBlank", utility(UtilityMacroKind::NestedSnippet), "{{snippet:;abbrev}}"},
        {"NestedTrimmed", utility(UtilityMacroKind::NestedSnippet, [](D d) { d.nestedSnippetAbbreviation = " ;sig "; }),
            "{{snippet:;sig}}"},
        {"KeyReturn", utility(UtilityMacroKind::Keystroke, [](D d) { d.keystrokeOption = KeystrokeOption::ReturnKey; }),
            "{{key:return}}"},
        {"Cursor", utility(UtilityMacroKind::Cursor), "{{cursor}}"},
        {"Clipboard", utility(UtilityMacroKind::Clipboard), "{{clipboard}}"},
        {"Selected", utility(UtilityMacroKind::SelectedText), "{{selected}}"},
        {"Uuid", utility(UtilityMacroKind::Uuid), "{{uuid}}"},
    };
}
