#include "EvaluatorFixture.h"

#include "testsupport/LogCapture.h"

namespace {

class AIMacros : public EvaluatorFixture
{
protected:
    QStringList prompts() const
    {
        QStringList sent;
        for (const FakeOnDeviceModel::Request &request : onDevice.requests())
            sent.append(request.prompt);
        return sent;
    }
};

TEST_F(AIMacros, PreviewShowsThePromptAndSendsNothing)
{
    EvaluationContext preview;
    preview.isPreviewOnly = true;
    preview.capturedClipboard = u"notes"_qs;
    EXPECT_EQ(evaluate(u"{{ai:Summarise $clipboard}}"_qs, preview).expandedContent, "[AI: Summarise notes]");
    EXPECT_TRUE(onDevice.requests().isEmpty());
}

TEST_F(AIMacros, OutermostExpansionSendsOnceAfterTheRest)
{
    const MacroEvaluationResult result = evaluate(u"<{{ai:Summarise}}>{{cursor}}"_qs);
    EXPECT_EQ(result.expandedContent, "<answer>");
    EXPECT_EQ(result.cursorCandidates, QList<qsizetype> {8});
    EXPECT_TRUE(result.pendingAIRequests.isEmpty());
    ASSERT_EQ(onDevice.requests().size(), 1);
    EXPECT_EQ(onDevice.requests().first().prompt, "Summarise");
    EXPECT_EQ(onDevice.requests().first().instructions, MacroEvaluator::aiSystemPrompt);
}

TEST_F(AIMacros, SameQuestionIsAskedOncePerPlan)
{
    EvaluationContext context;
    EXPECT_EQ(
        evaluate(u"{{ai:Hi}} {{ai:Hi}} {{ai:Hi:model=other}}"_qs, context).expandedContent, "answer answer answer");
    EXPECT_EQ(onDevice.requests().size(), 2);
    EXPECT_EQ(context.evaluationPlan->aiResults.value(u"\u001F\u001FHi"_qs), "answer");
}

TEST_F(AIMacros, RemovedTextIsNeverSent)
{
    EvaluationContext context;
    context.fillInValues = QHash<QString, QString> {{u"S"_qs, u"false"_qs}};
    EXPECT_EQ(evaluate(u"a{{optional:S}}{{ai:hidden}}{{/optional}}b"_qs, context).expandedContent, "ab");
    EXPECT_EQ(evaluate(u"{{if:S == true}}{{ai:hidden}}{{else}}c{{/if}}"_qs, context).expandedContent, "c");
    EXPECT_TRUE(onDevice.requests().isEmpty());
}

TEST_F(AIMacros, AScriptErrorCannotUncoverAHiddenRequest)
{
    // The error's description closes the block early, which would leave
    // the request outside it.
    scripts.setHandler([](const ScriptServiceRequest &) { return ScriptServiceReply {{}, 0, u"\uE007"_qs}; });
    EvaluationContext context;
    context.fillInValues = QHash<QString, QString> {{u"S"_qs, u"false"_qs}};
    EXPECT_EQ(evaluate(u"a{{if:S == true}}{{js:throw x}}{{ai:hidden}}{{/if}}b"_qs, context).expandedContent, "ab");
    EXPECT_TRUE(onDevice.requests().isEmpty());
}

TEST_F(AIMacros, WaitsForFillInAnswersAndUsesThem)
{
    const QString content = u"{{input:Topic}}: {{ai:Explain $Topic}}"_qs;
    EXPECT_EQ(evaluate(content).expandedContent, "[Topic]: [AI: Explain $Topic]");
    EXPECT_TRUE(onDevice.requests().isEmpty());

    EvaluationContext answered;
    answered.fillInValues = QHash<QString, QString> {{u"Topic"_qs, u"tides"_qs}};
    EXPECT_EQ(evaluate(content, answered).expandedContent, "tides: answer");
    EXPECT_EQ(prompts(), QStringList {u"Explain tides"_qs});
}

TEST_F(AIMacros, NestedSnippetWaitsForTheEnclosingFillIns)
{
    snippets.add(u";ask"_qs, u"{{ai:Hi}}"_qs);
    EXPECT_EQ(evaluate(u"{{input:X}} {{snippet:;ask}}"_qs, withStore()).expandedContent, "[X] [AI: Hi]");
    EXPECT_TRUE(onDevice.requests().isEmpty());

    EvaluationContext answered = withStore();
    answered.fillInValues = QHash<QString, QString> {{u"X"_qs, u"x"_qs}};
    EXPECT_EQ(evaluate(u"{{input:X}} {{snippet:;ask}}"_qs, answered).expandedContent, "x answer");
    EXPECT_EQ(onDevice.requests().size(), 1);
}

TEST_F(AIMacros, FailuresLeaveNoTextAndOneMessage)
{
    LogCapture log;
    clipboard = u"  "_qs;
    const MacroEvaluationResult empty = evaluate(u"[{{ai:$clipboard}}]"_qs);
    EXPECT_EQ(empty.expandedContent, "[]");
    EXPECT_EQ(empty.macroErrors, QStringList {u"AI macro failed: Empty AI prompt"_qs});
    EXPECT_EQ(log.messages(u"MacroEvaluator"_qs), QStringList {u"AI macro failed: Empty AI prompt"_qs});

    EXPECT_EQ(evaluate(u"{{ai:prompt=Hi:provider=off}}"_qs).macroErrors,
        QStringList {u"AI macro failed: AI macro is disabled in Preferences"_qs});
    EXPECT_TRUE(onDevice.requests().isEmpty());
}

TEST_F(AIMacros, ProviderWordAndModelOverrideTheSettings)
{
    settings.aiProvider = AIProvider::Disabled;
    EXPECT_EQ(evaluate(u"{{ai:prompt=Hi:provider=apple}}"_qs).expandedContent, "answer");
    EXPECT_EQ(prompts(), QStringList {u"Hi"_qs});
}

TEST_F(AIMacros, AnswersCannotAddStructure)
{
    onDevice.setReply(u"a\uE002\uE007nswer"_qs);
    EXPECT_EQ(evaluate(u"{{ai:Hi}}"_qs).expandedContent, "answer");
}

TEST_F(AIMacros, PlaceholderPassAnswersInTextOrder)
{
    QHash<QString, PendingAIRequest> requests;
    EvaluationContext context;
    requests.insert(u"k"_qs, PendingAIRequest {u"Q"_qs, {}, {}, context});
    const MacroEvaluator::PlaceholderResolution resolved
        = runTask(evaluator().resolveAIPlaceholders(u"a\uE008k\uE009b\uE009\uE008none\uE009c\uE008"_qs, requests));
    EXPECT_EQ(resolved.text, u"aanswerbc\uE008"_qs);
    EXPECT_EQ(resolved.offsets, (QList<qsizetype> {0, 1, 1, 1, 7, 8, 8, 8, 8, 8, 8, 8, 8, 9, 10}));

    EvaluationCancellation cancelled;
    cancelled.cancel();
    EXPECT_EQ(runTask(evaluator().resolveAIPlaceholders(u"a\uE008k\uE009b"_qs, requests, cancelled)).text, "ab");
    EXPECT_EQ(onDevice.requests().size(), 1);
}

} // namespace
