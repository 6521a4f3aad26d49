#include "EvaluatorFixture.h"

namespace {

class NestedSnippets : public EvaluatorFixture
{ };

struct NestingCase
{
    const char *name;
    QString content;
    QString expanded;
};

class NestingRules : public EvaluatorFixture, public ::testing::WithParamInterface<NestingCase>
{
protected:
    void SetUp() override
    {
        snippets.add(u";sig"_qs, u"Ada{{cursor}} ({{snippet:;co}})"_qs);
        snippets.add(u";co"_qs, u"ACME"_qs);
        snippets.add(u";md"_qs, u"**bold**"_qs, ContentType::Markdown);
        snippets.add(u";rtf"_qs, u"{\\rtf1}"_qs, ContentType::RichText);
        snippets.add(u";js"_qs, u"1"_qs, ContentType::JavaScript);
        snippets.add(u";img"_qs, {}, ContentType::Image);
        snippets.add(u";a"_qs, u"A[{{snippet:;b}}]"_qs);
        snippets.add(u";b"_qs, u"B[{{snippet:;a}}]"_qs);
        snippets.add(u";caf\u00e9"_qs, u"C[{{snippet:;d}}]"_qs);
        snippets.add(u";d"_qs, u"D[{{snippet:;cafe\u0301}}]"_qs);
        // ;l0 includes ;l1, which includes ;l2, ... up to ;l11.
        for (int level = 0; level < 12; ++level)
            snippets.add(u";l"_qs + QString::number(level),
                QString::number(level) + u"{{snippet:;l"_qs + QString::number(level + 1) + u"}}"_qs);
    }
};

TEST_P(NestingRules, ExpandOrRefuseWithTheirTexts)
{
    EXPECT_EQ(evaluate(GetParam().content, withStore()).expandedContent, GetParam().expanded);
}

INSTANTIATE_TEST_SUITE_P(Rules, NestingRules,
    ::testing::Values(NestingCase {"Nested", u"-- {{snippet:;sig}}"_qs, u"-- Ada (ACME)"_qs},
        NestingCase {"MarkdownAsRawText", u"{{snippet:;md}}"_qs, u"**bold**"_qs},
        NestingCase {"CaseMatters", u"{{snippet:;SIG}}"_qs, u"[Unknown snippet: ;SIG]"_qs},
        NestingCase {"RichText", u"{{snippet:;rtf}}"_qs, u"[Cannot nest richText snippet]"_qs},
        NestingCase {"Script", u"{{snippet:;js}}"_qs, u"[Cannot nest javaScript snippet]"_qs},
        NestingCase {"Image", u"{{snippet:;img}}"_qs, u"[Cannot nest image snippet]"_qs},
        NestingCase {"Cycle", u"A[{{snippet:;b}}]"_qs, u"A[B[A[[Circular snippet reference: ;b]]]]"_qs},
        NestingCase {
            "CycleSpelledTwoWays", u"{{snippet:;caf\u00e9}}"_qs, u"C[D[[Circular snippet reference: ;cafe\u0301]]]"_qs},
        // Ten levels below the content are expanded; the eleventh is refused.
        NestingCase {"TenLevelsDeep", u"{{snippet:;l0}}"_qs, u"0123456789[Max nesting depth reached]"_qs}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NestedSnippets, WithoutAStoreNothingIsFound)
{
    snippets.add(u";co"_qs, u"ACME"_qs);
    EXPECT_EQ(evaluate(u"{{snippet:;co}}"_qs).expandedContent, "[Unknown snippet: ;co]");
}

TEST_F(NestedSnippets, VisitedAbbreviationsOfTheContextCount)
{
    snippets.add(u";co"_qs, u"ACME"_qs);
    EvaluationContext context = withStore();
    context.visitedAbbreviations.insert(u";co"_qs);
    EXPECT_EQ(evaluate(u"{{snippet:;co}}"_qs, context).expandedContent, "[Circular snippet reference: ;co]");
}

TEST_F(NestedSnippets, CursorAndKeysMoveIntoTheEnclosingText)
{
    snippets.add(u";in"_qs, u"é{{key:tab}}x{{cursor}}"_qs);
    const MacroEvaluationResult result = evaluate(u"👍🏽ab{{snippet:;in}}{{cursor}}"_qs, withStore());
    EXPECT_EQ(result.expandedContent, u"👍🏽abéx"_qs);
    EXPECT_EQ(result.cursorCandidates, (QList<qsizetype> {5, 5}));
    EXPECT_EQ(result.keystrokes, (QList<KeystrokeAction> {{4, KeystrokeAction::SimulatedKey::Tab}}));
}

TEST_F(NestedSnippets, FieldsCarryTheNestingPath)
{
    snippets.add(u";addr"_qs, u"{{select:options=A,B}} {{input:City}}"_qs);
    const MacroEvaluationResult result = evaluate(u"{{input}} {{snippet:;addr}}"_qs, withStore());
    EXPECT_EQ(result.expandedContent, "[Input] [Select] [City]");
    ASSERT_EQ(result.fillInFields.size(), 3);
    EXPECT_EQ(result.fillInFields[0].valueKey, "__verbatix_unnamed__/input0");
    EXPECT_EQ(result.fillInFields[1].valueKey, "__verbatix_unnamed__/snippet1:;addr/select0");
    EXPECT_EQ(result.fillInFields[2].valueKey, "City");
}

TEST_F(NestedSnippets, NestedEvaluationLeavesStructureToTheOutermost)
{
    snippets.add(u";opt"_qs, u"{{optional:S}}x{{/optional}}{{ai:Hi}}"_qs);
    EvaluationContext nested = withStore();
    nested.nestingDepth = 1;
    nested.fillInValues = QHash<QString, QString> {{u"S"_qs, u"true"_qs}};
    const MacroEvaluationResult inner = evaluate(u"{{snippet:;opt}}"_qs, nested);
    EXPECT_EQ(inner.expandedContent, u"\uE000S\uE001x\uE002\uE008snippet0:;opt/ai2\uE009"_qs);
    EXPECT_EQ(inner.pendingAIRequests.keys(), QStringList {u"snippet0:;opt/ai2"_qs});
    EXPECT_TRUE(onDevice.requests().isEmpty());

    EvaluationContext outermost = withStore();
    outermost.fillInValues = nested.fillInValues;
    const MacroEvaluationResult outer = evaluate(u"{{snippet:;opt}}"_qs, outermost);
    EXPECT_EQ(outer.expandedContent, "xanswer");
    EXPECT_TRUE(outer.pendingAIRequests.isEmpty());
}

TEST_F(NestedSnippets, StableValuesInsideAreKeyedByTheirPath)
{
    snippets.add(u";id"_qs, u"{{uuid}}"_qs);
    EvaluationContext context = withStore();
    const QString first = evaluate(u"{{snippet:;id}} {{snippet:;id}}"_qs, context).expandedContent;
    const QStringList ids = first.split(u' ');
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_TRUE(context.evaluationPlan->replacements.contains(u"snippet0:;id/macro0:{{uuid}}"_qs));
    EXPECT_EQ(evaluate(u"{{snippet:;id}} {{snippet:;id}}"_qs, context).expandedContent, first);
}

} // namespace
