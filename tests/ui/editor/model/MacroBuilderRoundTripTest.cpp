// The builder's text must read back through the macro parser as exactly the
// macro the form describes: every worked example and seeded random drafts of
// every kind, with texts full of the characters the parser treats specially.
#include "ui/editor/model/MacroBuilderDraft.h"

#include "MacroBuilderExamples.h"
#include "base/UnicodeText.h"
#include "macros/ConditionalBlockProcessor.h"
#include "macros/MacroParser.h"
#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {

QString trimmed(const QString &text)
{
    return UnicodeText::trimmedWhitespace(text);
}

std::optional<QString> given(const QString &text)
{
    const QString value = trimmed(text);
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

std::optional<qint64> positive(const std::optional<qint64> &size)
{
    return size && *size >= 1 ? size : std::nullopt;
}

std::optional<QString> dateFormat(const MacroBuilderDraft &d)
{
    switch (d.dateFormatPreset) {
    case DateFormatPreset::DefaultFormat:
        return std::nullopt;
    case DateFormatPreset::Custom:
        return given(d.dateCustomFormat);
    default:
        return rawValue(d.dateFormatPreset);
    }
}

MacroType dateMacro(const MacroBuilderDraft &d)
{
    const std::optional<QString> format = dateFormat(d);
    switch (d.dateBase) {
    case DateMacroBase::Date: {
        if (!d.dateUseOffset)
            return Macro::Date {format, std::nullopt};
        const qint64 magnitude = d.dateOffsetValue == std::numeric_limits<qint64>::min()
            ? std::numeric_limits<qint64>::max()
            : std::max<qint64>(1, qAbs(d.dateOffsetValue));
        const qint64 value = d.dateOffsetDirection == DateOffsetDirection::Subtract ? -magnitude : magnitude;
        return Macro::Date {format, DateOffset {value, d.dateOffsetUnit}};
    }
    case DateMacroBase::Time:
        return Macro::Time {format};
    case DateMacroBase::Now:
        return Macro::Now {format};
    case DateMacroBase::Today:
        return Macro::Today {format};
    case DateMacroBase::Tomorrow:
        return Macro::Tomorrow {format};
    case DateMacroBase::Yesterday:
        return Macro::Yesterday {format};
    }
    return Macro::Date {};
}

MacroType utilityMacro(const MacroBuilderDraft &d)
{
    switch (d.utilityKind) {
    case UtilityMacroKind::Cursor:
        return Macro::Cursor {};
    case UtilityMacroKind::Clipboard:
        return Macro::Clipboard {};
    case UtilityMacroKind::SelectedText:
        return Macro::SelectedText {};
    case UtilityMacroKind::Keystroke:
        return Macro::Key {rawValue(d.keystrokeOption)};
    case UtilityMacroKind::NestedSnippet:
        return Macro::Snippet {given(d.nestedSnippetAbbreviation).value_or(";abbrev")};
    case UtilityMacroKind::RandomNumber:
        return Macro::Random {std::min(d.randomMin, d.randomMax), std::max(d.randomMin, d.randomMax)};
    case UtilityMacroKind::Uuid:
        return Macro::Uuid {};
    }
    return Macro::Uuid {};
}

// What the draft says, read from its fields without the generator. A
// condition is checked by evaluating it (see expectConditionHolds); block
// bodies hold no macros here.
QList<MacroType> expectedMacros(const MacroBuilderDraft &d)
{
    switch (d.kind) {
    case MacroBuilderKind::TextInput:
        if (d.inputIsMultiline)
            return {Macro::Textarea {
                given(d.inputLabel), given(d.inputDefaultValue), positive(d.textareaRows), positive(d.textareaCols)}};
        return {Macro::Input {given(d.inputLabel), given(d.inputDefaultValue), positive(d.inputWidth)}};
    case MacroBuilderKind::SelectDropdown:
        return {Macro::Select {given(d.selectLabel), d.effectiveOptions(), given(d.selectDefaultOption)}};
    case MacroBuilderKind::OptionalSection:
        return {Macro::Optional {given(d.optionalLabel), d.optionalDefaultEnabled}, Macro::OptionalEnd {}};
    case MacroBuilderKind::DateMath:
        return {dateMacro(d)};
    case MacroBuilderKind::Conditional: {
        QList<MacroType> macros {Macro::ConditionalIf {}};
        if (d.conditionIncludeElse || !d.conditionElseText.isEmpty())
            macros.append(Macro::ConditionalElse {});
        macros.append(Macro::ConditionalEnd {});
        return macros;
    }
    case MacroBuilderKind::AiPrompt: {
        const std::optional<QString> provider = given(providerParameter(d.aiProviderOverride));
        const std::optional<QString> model = given(d.aiModelOverride);
        return {Macro::Ai {given(d.aiPrompt).value_or("Summarize $selected"), provider, model}};
    }
    case MacroBuilderKind::Utility:
        return {utilityMacro(d)};
    }
    return {};
}

bool comparesEquality(ConditionalOperator op)
{
    return op == ConditionalOperator::Equals || op == ConditionalOperator::NotEquals
        || op == ConditionalOperator::CaseInsensitiveEquals || op == ConditionalOperator::Contains;
}

// True when the variable holds the compared value, false when it holds
// something else; the reverse for "!=".
void expectConditionHolds(const MacroBuilderDraft &d, const QString &condition)
{
    const QString variable = given(d.conditionVariable).value_or("field");
    QString compared = given(d.conditionValue).value_or("value");
    if (compared.size() >= 2 && (compared.front() == u'"' || compared.front() == u'\'')
        && compared.back() == compared.front())
        compared = compared.mid(1, compared.size() - 2); // the user quoted it
    const bool negated = d.conditionOperator == ConditionalOperator::NotEquals;
    using ConditionalBlockProcessor::evaluateCondition;
    EXPECT_EQ(evaluateCondition(condition, {{variable, compared}}), !negated) << condition.toStdString();
    EXPECT_EQ(evaluateCondition(condition, {{variable, QStringLiteral("\u2603\u2603")}}), negated)
        << condition.toStdString();
}

void expectRoundTrip(const MacroBuilderDraft &draft)
{
    const QString text = draft.generatedMacro();
    QList<MacroType> parsed;
    for (const ParsedMacro &macro : MacroParser::parse(text))
        parsed.append(macro.type);
    const QList<MacroType> expected = expectedMacros(draft);
    ASSERT_EQ(parsed.size(), expected.size()) << text.toStdString();
    if (draft.kind != MacroBuilderKind::Conditional) {
        for (qsizetype i = 0; i < parsed.size(); ++i)
            EXPECT_TRUE(parsed[i] == expected[i]) << "macro " << i << " of " << text.toStdString();
        return;
    }
    for (qsizetype i = 1; i < parsed.size(); ++i)
        EXPECT_EQ(parsed[i].index(), expected[i].index()) << text.toStdString();
    const auto *opening = std::get_if<Macro::ConditionalIf>(&parsed.front());
    ASSERT_NE(opening, nullptr) << text.toStdString();
    if (comparesEquality(draft.conditionOperator))
        expectConditionHolds(draft, opening->condition);
}

class ExampleRoundTrip : public ::testing::TestWithParam<MacroExample>
{ };

TEST_P(ExampleRoundTrip, ParsesBackToTheDraft)
{
    expectRoundTrip(draftOf(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ExampleRoundTrip, ::testing::ValuesIn(macroExamples()), [](const auto &info) { return info.param.name; });

// Texts built from the pieces the parser and the condition language give a
// meaning to, with spaces around them.
class RandomTexts
{
public:
    explicit RandomTexts(unsigned seed)
        : m_engine(seed)
    { }

    int number(int below) { return std::uniform_int_distribution<int>(0, below - 1)(m_engine); }
    bool coin() { return number(2) == 1; }

    QString text(int maxPieces = 5)
    {
        static const QStringList pieces {
            ":",
            "=",
            ",",
            "\\",
            "\"",
            "'",
            " ",
            "😀",
            "e\u0301",
            " and ",
            " in ",
            "Name",
            "x",
            "::",
            "\\:",
            "\\,",
            "=~",
            "!",
            "(a)",
            "\u00A0",
            "\t",
            " OR ",
            "ß",
            "a\\nb",
            "🇩🇪",
            ":\u0301",
            "\\\u0301",
            "prompt=",
            "model=",
            "default=",
            " contains ",
            "|",
            "~",
            "<",
        };
        QString result;
        const int count = number(maxPieces + 1);
        for (int i = 0; i < count; ++i)
            result += pieces[number(int(pieces.size()))];
        if (coin())
            result = QStringLiteral("  ") + result + QStringLiteral(" \n");
        return result;
    }

    std::optional<qint64> size()
    {
        switch (number(4)) {
        case 0:
            return std::nullopt;
        case 1:
            return qint64(number(3)) - 1;
        default:
            return qint64(number(500));
        }
    }

    qint64 integer()
    {
        static const qint64 special[] = {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), 0, -1};
        if (number(5) == 0)
            return special[number(4)];
        return std::uniform_int_distribution<qint64>(-100000, 100000)(m_engine);
    }

    template <RawEnum E> E pick()
    {
        const QList<E> cases = allCases<E>();
        return cases[number(int(cases.size()))];
    }

private:
    std::mt19937 m_engine;
};

QString conditionValue(RandomTexts &random)
{
    // A value the user quoted is compared without its quotes; such drafts
    // are covered by the examples.
    for (;;) {
        QString value = random.text(4);
        const QString inner = trimmed(value);
        if (inner.size() >= 2 && (inner.front() == u'"' || inner.front() == u'\'') && inner.back() == inner.front())
            continue;
        return value;
    }
}

MacroBuilderDraft randomDraft(RandomTexts &random, MacroBuilderKind kind)
{
    MacroBuilderDraft d(kind, random.coin() ? random.text() : QString());
    d.inputLabel = random.text();
    d.inputDefaultValue = random.text();
    d.inputIsMultiline = random.coin();
    d.inputWidth = random.size();
    d.textareaRows = random.size();
    d.textareaCols = random.size();
    d.selectLabel = random.text();
    d.selectOptions.clear();
    for (int i = random.number(4); i > 0; --i)
        d.selectOptions.append(random.text(3));
    if (random.coin() && !d.selectOptions.isEmpty())
        d.toggleDefaultOption(d.selectOptions.back());
    d.optionalLabel = random.text();
    d.optionalDefaultEnabled = random.coin();
    d.dateBase = random.pick<DateMacroBase>();
    d.dateUseOffset = random.coin();
    d.dateOffsetDirection = random.pick<DateOffsetDirection>();
    d.dateOffsetValue = random.integer();
    d.dateOffsetUnit = random.pick<DateOffsetUnit>();
    d.dateFormatPreset = random.pick<DateFormatPreset>();
    d.dateCustomFormat = random.coin() ? random.text() : QStringLiteral("%Y-%m-%d %H:%M");
    static const QStringList variables {"Priority", "Ünïcode", "e\u0301tat", "mood😀", "x_1", ""};
    d.conditionVariable = variables[random.number(int(variables.size()))];
    static const ConditionalOperator comparisons[] = {ConditionalOperator::Equals, ConditionalOperator::NotEquals,
        ConditionalOperator::CaseInsensitiveEquals, ConditionalOperator::Contains};
    d.conditionOperator = comparisons[random.number(4)];
    d.conditionValue = conditionValue(random);
    d.conditionIncludeElse = random.coin();
    d.conditionElseText = random.coin() ? random.text() : QString();
    d.aiPrompt = random.text();
    d.aiProviderOverride = random.pick<AIProviderOverrideOption>();
    d.aiModelOverride = random.coin() ? random.text() : QString();
    d.utilityKind = random.pick<UtilityMacroKind>();
    d.keystrokeOption = random.pick<KeystrokeOption>();
    d.nestedSnippetAbbreviation = random.text();
    d.randomMin = random.integer();
    d.randomMax = random.integer();
    return d;
}

TEST(RandomRoundTrip, EveryKindParsesBackToItsDraft)
{
    RandomTexts random(20260119);
    for (const MacroBuilderKind kind : allCases<MacroBuilderKind>()) {
        for (int i = 0; i < 400; ++i) {
            const MacroBuilderDraft draft = randomDraft(random, kind);
            SCOPED_TRACE(draft.generatedMacro().toStdString());
            ASSERT_EQ(draft.braceRefusal(), std::nullopt);
            expectRoundTrip(draft);
            if (HasFatalFailure() || HasNonfatalFailure())
                return;
        }
    }
}

TEST(RandomRoundTrip, DraftsWithBracesAreRefusedInstead)
{
    RandomTexts random(7);
    int refused = 0;
    for (const MacroBuilderKind kind : allCases<MacroBuilderKind>()) {
        for (int i = 0; i < 50; ++i) {
            MacroBuilderDraft draft = randomDraft(random, kind);
            const QString brace = random.coin() ? QStringLiteral("}}") : QStringLiteral("{");
            draft.inputLabel += brace;
            draft.selectOptions.append(brace);
            draft.optionalLabel.prepend(brace);
            draft.dateFormatPreset = DateFormatPreset::Custom;
            draft.dateCustomFormat += brace;
            draft.conditionVariable += brace;
            draft.aiPrompt += brace;
            draft.utilityKind = UtilityMacroKind::NestedSnippet;
            draft.nestedSnippetAbbreviation += brace;
            EXPECT_NE(draft.braceRefusal(), std::nullopt) << draft.generatedMacro().toStdString();
            refused += draft.braceRefusal().has_value();
        }
    }
    EXPECT_EQ(refused, 7 * 50);
}

} // namespace
