#include "macros/MacroEvaluationResult.h"
#include "macros/MacroParser.h"

#include "MacroTestPrinters.h"

#include <gtest/gtest.h>

namespace {

using Key = KeystrokeAction::SimulatedKey;

TEST(EvaluationContext, CopiesShareOnePlan)
{
    const EvaluationContext defaults;
    EXPECT_EQ(defaults.snippetStore, nullptr);
    EXPECT_EQ(defaults.nestingDepth, 0);
    EXPECT_FALSE(defaults.fillInValues);
    EXPECT_FALSE(defaults.capturedClipboard);
    EXPECT_FALSE(defaults.isPreviewOnly);
    ASSERT_TRUE(defaults.evaluationPlan);

    EvaluationContext nested = defaults;
    nested.nestingDepth += 1;
    nested.fillInPath.append(QStringLiteral("snippet1:;addr"));
    nested.evaluationPlan->aiResults.insert(QStringLiteral("key"), QStringLiteral("answer"));
    EXPECT_EQ(defaults.evaluationPlan->aiResults.value(QStringLiteral("key")), QStringLiteral("answer"));
    EXPECT_TRUE(defaults.fillInPath.isEmpty());

    // Two contexts made separately do not share a plan.
    EXPECT_NE(EvaluationContext().evaluationPlan, EvaluationContext().evaluationPlan);
}

TEST(KeystrokeAction, KeyNamesMatchExactly)
{
    const std::pair<const char *, std::optional<Key>> cases[] = {
        {"tab", Key::Tab},
        {"return", Key::Return},
        {"enter", Key::Enter},
        {"escape", Key::Escape},
        {"space", Key::Space},
        {"up", Key::Up},
        {"down", Key::Down},
        {"left", Key::Left},
        {"right", Key::Right},
        {"backspace", Key::Backspace},
        {"delete", Key::Delete},
        {"esc", std::nullopt},
        {"Tab", std::nullopt},
        {" tab", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[raw, key] : cases)
        EXPECT_EQ(fromRawValue<Key>(QString::fromUtf8(raw)), key) << raw;
    EXPECT_EQ(allCases<Key>().size(), 11);

    // The parser lower-cases key names, so {{key:Space}} finds the space key.
    const QList<ParsedMacro> macros = MacroParser::parse(QStringLiteral("{{key:Space}}"));
    ASSERT_EQ(macros.size(), 1);
    EXPECT_EQ(fromRawValue<Key>(std::get<Macro::Key>(macros[0].type).keyName), Key::Space);
}

struct FieldCase
{
    const char *macro;
    FillInField::FillInType type;
    const char *name;
    const char *defaultValue;
};

TEST(FillInField, IsMadeFromEachFillInMacro)
{
    const FieldCase cases[] = {
        {"{{input}}", FillInField::SingleLine {}, "Input", ""},
        {"{{input:name=Customer:default=Ada:width=20}}", FillInField::SingleLine {20}, "Customer", "Ada"},
        {"{{textarea}}", FillInField::MultiLine {}, "Text", ""},
        {"{{textarea:name=Notes:rows=3:cols=40}}", FillInField::MultiLine {3, 40}, "Notes", ""},
        {"{{select:A,B}}", FillInField::Dropdown {{"A", "B"}}, "Select", "A"},
        {"{{select:name=Size:options=S,M:default=M}}", FillInField::Dropdown {{"S", "M"}}, "Size", "M"},
        {"{{select:name=Empty}}", FillInField::Dropdown {}, "Empty", ""},
        {"{{optional:default=yes}}", FillInField::Checkbox {}, "Optional section", "true"},
        {"{{optional:Signature}}", FillInField::Checkbox {}, "Signature", "false"},
    };
    for (const FieldCase &c : cases) {
        const QList<ParsedMacro> macros = MacroParser::parse(QString::fromUtf8(c.macro));
        ASSERT_EQ(macros.size(), 1) << c.macro;
        const std::optional<FillInField> field = FillInField::forMacro(macros[0].type, QStringLiteral("key"));
        ASSERT_TRUE(field) << c.macro;
        EXPECT_EQ(field->type, c.type) << c.macro;
        EXPECT_EQ(field->name, QString::fromUtf8(c.name)) << c.macro;
        EXPECT_EQ(field->valueKey, QStringLiteral("key")) << c.macro;
        EXPECT_EQ(field->defaultValue, QString::fromUtf8(c.defaultValue)) << c.macro;
        EXPECT_EQ(field->value, field->defaultValue) << c.macro;
        EXPECT_FALSE(field->id.isNull()) << c.macro;
    }
    EXPECT_FALSE(FillInField::forMacro(Macro::Cursor {}, QStringLiteral("key")));
}

TEST(FillInField, EveryFieldHasItsOwnId)
{
    const MacroType input = Macro::Input {QStringLiteral("Name"), std::nullopt, std::nullopt};
    const std::optional<FillInField> first = FillInField::forMacro(input, QStringLiteral("Name"));
    const std::optional<FillInField> second = FillInField::forMacro(input, QStringLiteral("Name"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->id, second->id);
    EXPECT_EQ(first->valueKey, second->valueKey);
}

TEST(FillInField, ChecksCheckboxDefaults)
{
    for (const char *on : {"true", "yes", "YES", "Yes", "1"})
        EXPECT_TRUE(FillInField::checkboxDefaultIsOn(QString::fromUtf8(on))) << on;
    for (const char *off : {"false", "TRUE", "no", "0", "", " yes", "y"})
        EXPECT_FALSE(FillInField::checkboxDefaultIsOn(QString::fromUtf8(off))) << off;
}

} // namespace
