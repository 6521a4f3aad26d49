#include "EvaluatorFixture.h"

namespace {

struct PositionCase
{
    const char *name;
    QString content;
    QString expanded;
    QList<qsizetype> cursorCandidates;
    QList<KeystrokeAction> keystrokes;
};

class Positions : public EvaluatorFixture, public ::testing::WithParamInterface<PositionCase>
{ };

// Positions count characters as the user sees them: an emoji sequence, a flag
// or a letter with a combining accent is one.
TEST_P(Positions, CountCharacters)
{
    const MacroEvaluationResult result = evaluate(GetParam().content);
    EXPECT_EQ(result.expandedContent, GetParam().expanded);
    EXPECT_EQ(result.cursorCandidates, GetParam().cursorCandidates);
    EXPECT_EQ(result.cursorPosition,
        GetParam().cursorCandidates.isEmpty() ? std::nullopt : std::optional(GetParam().cursorCandidates.first()));
    EXPECT_EQ(result.keystrokes, GetParam().keystrokes);
}

using Key = KeystrokeAction::SimulatedKey;
INSTANTIATE_TEST_SUITE_P(Assembly, Positions,
    ::testing::Values(PositionCase {"NoMacros", u"plain text"_qs, u"plain text"_qs, {}, {}},
        PositionCase {"CursorBetween", u"A{{cursor}}B"_qs, u"AB"_qs, {1}, {}},
        PositionCase {"TwoCursorsFirstWins", u"{{cursor}}ab{{cursor}}"_qs, u"ab"_qs, {0, 2}, {}},
        PositionCase {"FamilyEmojiIsOne", u"👩‍👩‍👧{{cursor}}x"_qs, u"👩‍👩‍👧x"_qs, {1}, {}},
        PositionCase {"CombiningAccentIsOne", u"e\u0301{{cursor}}"_qs, u"e\u0301"_qs, {1}, {}},
        PositionCase {"KeyBeforeText", u"{{key:tab}}x"_qs, u"x"_qs, {}, {{0, Key::Tab}}},
        PositionCase {"KeyAfterFlag", u"🇩🇪{{key:return}}{{cursor}}!"_qs, u"🇩🇪!"_qs, {1}, {{1, Key::Return}}},
        PositionCase {"KeyAfterReplacement", u"{{random:5-5}}{{key:space}}"_qs, u"5"_qs, {}, {{1, Key::Space}}},
        PositionCase {"CursorBetweenLiteralBraces", u"\\frac{{{cursor}}}{}"_qs, u"\\frac{}{}"_qs, {6}, {}},
        PositionCase {"OnlyRandomChoice", u"{{random:options=Hearts}}!"_qs, u"Hearts!"_qs, {}, {}},
        PositionCase {"UnknownKeyRecordsNothing", u"{{key:esc}}x"_qs, u"x"_qs, {}, {}},
        PositionCase {"MarkersInContentRemoved", u"a\uE000b\uE009c{{cursor}}"_qs, u"abc"_qs, {3}, {}},
        PositionCase {
            "UnrecognisedStaysLiteral", u"{{nope}} {{else}}{{cursor}}"_qs, u"{{nope}} {{else}}"_qs, {17}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

struct ConditionCase
{
    const char *name;
    QString content;
    std::optional<QHash<QString, QString>> values;
    QString expanded;
    QList<qsizetype> cursorCandidates;
};

class Conditions : public EvaluatorFixture, public ::testing::WithParamInterface<ConditionCase>
{ };

TEST_P(Conditions, KeepOneBranchAndMovePositions)
{
    EvaluationContext context = withStore();
    context.fillInValues = GetParam().values;
    context.capturedClipboard = u"yes"_qs;
    snippets.add(u";tier"_qs, u"{{if:plan == pro}}Pro{{cursor}}{{else}}Free{{/if}}"_qs);
    const MacroEvaluationResult result = evaluate(GetParam().content, context);
    EXPECT_EQ(result.expandedContent, GetParam().expanded);
    EXPECT_EQ(result.cursorCandidates, GetParam().cursorCandidates);
}

using Answers = QHash<QString, QString>;
INSTANTIATE_TEST_SUITE_P(Blocks, Conditions,
    ::testing::Values(
        ConditionCase {"AnswerChoosesTheBranch", u"{{if:plan == pro}}P{{cursor}}{{else}}F{{/if}}!{{cursor}}"_qs,
            Answers {{u"plan"_qs, u"pro"_qs}}, u"P!"_qs, {1, 2}},
        ConditionCase {"RemovedBranchDropsItsCursor", u"{{if:plan == pro}}P{{cursor}}{{else}}F{{/if}}!{{cursor}}"_qs,
            Answers {{u"plan"_qs, u"free"_qs}}, u"F!"_qs, {2}},
        ConditionCase {"FieldDefaultBeforeAnswers",
            u"{{select:name=plan:options=free,pro}}{{if:plan == free}}:F{{/if}}"_qs, std::nullopt, u"[plan]:F"_qs, {}},
        ConditionCase {"CapturedClipboard", u"{{if:clipboard == yes}}C{{elseif:clipboard == no}}N{{/if}}"_qs,
            std::nullopt, u"C"_qs, {}},
        ConditionCase {"IncompleteGroupStaysLiteral", u"{{if:x}}a"_qs, std::nullopt, u"{{if:x}}a"_qs, {}},
        // A nested snippet's block is decided with the outermost answers.
        ConditionCase {"NestedBlockUsesOutermostAnswers", u"[{{snippet:;tier}}]"_qs, Answers {{u"plan"_qs, u"pro"_qs}},
            u"[Pro]"_qs, {4}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EvaluatorFixture, DateMacrosUseTheInjectedClock)
{
    EXPECT_EQ(evaluate(u"{{date}}|{{date+1m:iso}}|{{tomorrow:iso}}|{{yesterday:%A}}|{{now:iso}}"_qs).expandedContent,
        u"January 31, 2026|2026-02-28|2026-02-01|Friday|2026-01-31T10:15:30+01:00"_qs);
}

TEST_F(EvaluatorFixture, StableValuesRepeatWithinOnePlan)
{
    const QString content = u"{{random}} {{random}} {{uuid}} {{uuid}} {{time}} {{clipboard}} {{js:s}}"_qs;
    clipboard = u"first"_qs;
    EvaluationContext context;
    const MacroEvaluationResult first = evaluate(content, context);

    clipboard = u"second"_qs;
    scripts.setHandler([](const ScriptServiceRequest &) { return ScriptServiceReply {u"changed"_qs}; });
    EXPECT_EQ(evaluate(content, context).expandedContent, first.expandedContent);

    const QStringList parts = first.expandedContent.split(u' ');
    EXPECT_NE(parts[0], parts[1]) << "each macro has its own plan key";
    EXPECT_NE(parts[2], parts[3]);
    EXPECT_EQ(parts[5], "first");
    EXPECT_EQ(parts[6], "s");

    const MacroEvaluationResult fresh = evaluate(content);
    EXPECT_NE(fresh.expandedContent, first.expandedContent);
    EXPECT_TRUE(fresh.expandedContent.endsWith(u"second changed"));
}

TEST_F(EvaluatorFixture, PlanKeysNameThePathIndexAndMacro)
{
    EvaluationContext context;
    evaluate(u"x{{date}}{{uuid}}"_qs, context);
    EXPECT_EQ(context.evaluationPlan->replacements.keys().size(), 2);
    EXPECT_TRUE(context.evaluationPlan->replacements.contains(u"macro0:{{date}}"_qs));
    EXPECT_TRUE(context.evaluationPlan->replacements.contains(u"macro1:{{uuid}}"_qs));
}

TEST_F(EvaluatorFixture, CancellationLeavesLaterMacrosLiteral)
{
    EvaluationCancellation cancellation;
    scripts.setHandler([cancellation](const ScriptServiceRequest &request) mutable {
        cancellation.cancel();
        return ScriptServiceReply {request.script};
    });
    const MacroEvaluationResult result = evaluate(u"{{js:a}} {{uuid}} {{date}}"_qs, {}, cancellation);
    EXPECT_EQ(result.expandedContent, u"a {{uuid}} {{date}}"_qs);
    EXPECT_EQ(result.parsedMacros.size(), 3);
}

TEST_F(EvaluatorFixture, ScriptErrorsShowInTheTextOnly)
{
    scripts.setHandler([](const ScriptServiceRequest &) { return ScriptServiceReply {{}, 0, u"boom"_qs}; });
    const MacroEvaluationResult result = evaluate(u"<{{js:throw 1}}>"_qs);
    EXPECT_EQ(result.expandedContent, u"<[JS Error: JavaScript error: boom]>"_qs);
    EXPECT_TRUE(result.macroErrors.isEmpty());
}

TEST_F(EvaluatorFixture, SelectionIsCapturedOrReadFromTheFocusedField)
{
    selection = u"live"_qs;
    EXPECT_EQ(evaluate(u"{{selected}}"_qs).expandedContent, "live");

    EvaluationContext captured;
    captured.capturedSelectedText = u"captured"_qs;
    EXPECT_EQ(evaluate(u"{{selection}}"_qs, captured).expandedContent, "captured");
    EXPECT_EQ(selectionReads, 1);

    selection.reset();
    EXPECT_EQ(evaluate(u"[{{selected-text}}]"_qs).expandedContent, "[]");
}

// Texts from outside could otherwise close a section early or hide text.
TEST_F(EvaluatorFixture, OutsideTextCannotAddStructure)
{
    EvaluationContext context;
    context.capturedClipboard = u"\uE002leak\uE000"_qs;
    context.fillInValues = QHash<QString, QString> {{u"S"_qs, u"false"_qs}, {u"Name"_qs, u"Bob\uE002"_qs}};
    EXPECT_EQ(
        evaluate(u"{{optional:S}}x{{clipboard}}{{input:Name}}y{{/optional}}z"_qs, context).expandedContent, u"z"_qs);

    scripts.setHandler([](const ScriptServiceRequest &) { return ScriptServiceReply {u"out\uE008ai0\uE009"_qs}; });
    EXPECT_EQ(evaluate(u"{{js:x}}"_qs).expandedContent, "outai0");
}

} // namespace
