#include "EvaluatorFixture.h"

namespace {

using Values = QHash<QString, QString>;

EvaluationContext answered(Values values)
{
    EvaluationContext context;
    context.fillInValues = std::move(values);
    return context;
}

QStringList valueKeys(const QList<FillInField> &fields)
{
    QStringList keys;
    for (const FillInField &field : fields)
        keys.append(field.valueKey);
    return keys;
}

struct FillInCase
{
    const char *name;
    QString content;
    std::optional<Values> values;
    QString expanded;
    QStringList fieldKeys;
};

class FillIns : public EvaluatorFixture, public ::testing::WithParamInterface<FillInCase>
{ };

TEST_P(FillIns, AskOrTakeTheAnswer)
{
    EvaluationContext context;
    context.fillInValues = GetParam().values;
    const MacroEvaluationResult result = evaluate(GetParam().content, context);
    EXPECT_EQ(result.expandedContent, GetParam().expanded);
    EXPECT_EQ(valueKeys(result.fillInFields), GetParam().fieldKeys);
}

INSTANTIATE_TEST_SUITE_P(Fields, FillIns,
    ::testing::Values(
        FillInCase {"NamedWithoutAnswer", u"Hi {{input:Customer}}"_qs, {}, u"Hi [Customer]"_qs, {u"Customer"_qs}},
        FillInCase {
            "NamedAnswered", u"Hi {{input:Customer}}"_qs, Values {{u"Customer"_qs, u"Ada"_qs}}, u"Hi Ada"_qs, {}},
        FillInCase {
            "SameNameSharesTheAnswer", u"{{input:N}} {{input:N}}"_qs, Values {{u"N"_qs, u"x"_qs}}, u"x x"_qs, {}},
        FillInCase {"SameNameTwoFields", u"{{input:N}} {{input:N}}"_qs, {}, u"[N] [N]"_qs, {u"N"_qs, u"N"_qs}},
        FillInCase {"AnswersLackingTheKey", u"{{input:N}}"_qs, Values {{u"M"_qs, u"x"_qs}}, u"[N]"_qs, {u"N"_qs}},
        FillInCase {"UnnamedKeysByKindAndIndex", u"{{date:iso}}{{input}}{{textarea}}{{select:options=A,B}}"_qs, {},
            u"2026-01-31[Input][Text][Select]"_qs,
            {u"__verbatix_unnamed__/input1"_qs, u"__verbatix_unnamed__/textarea2"_qs,
                u"__verbatix_unnamed__/select3"_qs}},
        FillInCase {"UnnamedAnswered", u"{{input}}/{{textarea}}"_qs,
            Values {{u"__verbatix_unnamed__/input0"_qs, u"a"_qs}, {u"__verbatix_unnamed__/textarea1"_qs, u"b"_qs}},
            u"a/b"_qs, {}},
        // Sections stay marked until the answers are known.
        FillInCase {"OptionalAlwaysAsked", u"{{optional:S}}x{{/optional}}"_qs, Values {{u"S"_qs, u"true"_qs}}, u"x"_qs,
            {u"S"_qs}},
        FillInCase {
            "OptionalOff", u"a{{optional:S}}x{{/optional}}b"_qs, Values {{u"S"_qs, u"false"_qs}}, u"ab"_qs, {u"S"_qs}},
        FillInCase {"OptionalOnlyTrueIsOn", u"a{{optional:S}}x{{/optional}}b"_qs, Values {{u"S"_qs, u"yes"_qs}},
            u"ab"_qs, {u"S"_qs}},
        FillInCase {"OptionalWithoutAnswersStaysMarked", u"a{{optional:S}}x{{/optional}}"_qs, {},
            u"a\uE000S\uE001x\uE002"_qs, {u"S"_qs}},
        // With no field to answer, nothing resolves a stray end later.
        FillInCase {"StraySectionEndWithoutFieldsIsDropped", u"x{{/optional}}y"_qs, {}, u"xy"_qs, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EvaluatorFixture, CollectedFieldsCarryKindLabelAndDefault)
{
    const MacroEvaluationResult result = evaluate(
        u"{{input:Name:default=Ada:width=20}}{{select:options=A,B}}{{optional:default=yes}}{{/optional}}"_qs);
    ASSERT_EQ(result.fillInFields.size(), 3);
    EXPECT_EQ(result.fillInFields[0].type, FillInField::FillInType(FillInField::SingleLine {20}));
    EXPECT_EQ(result.fillInFields[0].value, "Ada");
    EXPECT_EQ(result.fillInFields[1].defaultValue, "A");
    EXPECT_EQ(result.fillInFields[2].name, "Optional section");
    EXPECT_EQ(result.fillInFields[2].defaultValue, "true");
    EXPECT_NE(result.fillInFields[0].id, result.fillInFields[1].id);
}

TEST_F(EvaluatorFixture, PreviewShowsSectionsByTheirDefaults)
{
    EvaluationContext preview;
    preview.isPreviewOnly = true;
    EXPECT_EQ(evaluate(u"{{optional:On:default=Yes}}1{{/optional}}{{optional:Off}}2{{/optional}}3"_qs, preview)
                  .expandedContent,
        "13");
}

TEST_F(EvaluatorFixture, PositionsMoveWithRemovedSections)
{
    const MacroEvaluationResult result = evaluate(
        u"ab{{optional:S}}{{cursor}}xyz{{/optional}}c{{cursor}}{{key:tab}}"_qs, answered({{u"S"_qs, u"false"_qs}}));
    EXPECT_EQ(result.expandedContent, "abc");
    EXPECT_EQ(result.cursorCandidates, QList<qsizetype> {3});
    EXPECT_EQ(result.keystrokes, (QList<KeystrokeAction> {{3, KeystrokeAction::SimulatedKey::Tab}}));
}

} // namespace
