#include "providers/AIService.h"

#include <gtest/gtest.h>

namespace {

struct PromptCase
{
    const char *name;
    QString prompt;
    std::optional<QString> clipboard;
    std::optional<QString> selected;
    QMap<QString, QString> variables;
    QString expected;
};

class PromptVariableSubstitution : public ::testing::TestWithParam<PromptCase>
{ };

TEST_P(PromptVariableSubstitution, ReplacesMentions)
{
    const PromptCase &c = GetParam();
    EXPECT_EQ(AIService::substitutePromptVariables(c.prompt, c.clipboard, c.selected, c.variables), c.expected);
}

const QMap<QString, QString> priced {{u"price"_qs, u"9"_qs}};

INSTANTIATE_TEST_SUITE_P(Prompts, PromptVariableSubstitution,
    ::testing::Values(PromptCase {"NoDollarUnchanged", u"Hello {x}"_qs, {}, {}, {}, u"Hello {x}"_qs},
        PromptCase {"BothForms", u"${selection} and $selected"_qs, {}, u"abc"_qs, {}, u"abc and abc"_qs},
        PromptCase {"AbsentCapturesAreEmpty", u"${selection} and $selected"_qs, {}, {}, {}, u" and "_qs},
        PromptCase {"UnknownStays", u"${name} $name"_qs, {}, {}, {}, u"${name} $name"_qs},
        PromptCase {"HyphenOnlyBraced", u"${first-name}/$first-name"_qs, {}, {},
            {{u"first-name"_qs, u"Ada"_qs}, {u"first"_qs, u"A"_qs}}, u"Ada/A-name"_qs},
        PromptCase {"NotNames", u"$5 $ ${}"_qs, {}, {}, {}, u"$5 $ ${}"_qs},
        PromptCase {"DoubledDollar", u"$$clipboard"_qs, u"c"_qs, {}, {}, u"$c"_qs},
        PromptCase {
            "CapturedClipboardWins", u"${clipboard}"_qs, u"real"_qs, {}, {{u"clipboard"_qs, u"x"_qs}}, u"real"_qs},
        PromptCase {"ExactKeyBeforeBuiltIn", u"${Clipboard}/${clipboard}"_qs, u"real"_qs, {},
            {{u"Clipboard"_qs, u"x"_qs}}, u"x/real"_qs},
        PromptCase {"CaseInsensitiveFallback", u"$NAME"_qs, {}, {}, {{u"name"_qs, u"Ada"_qs}}, u"Ada"_qs},
        // Text that arrives as a value is never read as a mention, in
        // either form: outside text cannot pull in other values.
        PromptCase {"BracedValueNotRescanned", u"${clipboard}"_qs, u"cost $price"_qs, {}, priced, u"cost $price"_qs},
        PromptCase {"BareValueNotRescanned", u"$clipboard"_qs, u"cost ${price}"_qs, {}, priced, u"cost ${price}"_qs},
        PromptCase {
            "FillInValueNotRescanned", u"${a} $b"_qs, {}, {}, {{u"a"_qs, u"$b"_qs}, {u"b"_qs, u"B"_qs}}, u"$b B"_qs}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
