#include "EvaluatorFixture.h"

#include "testsupport/HostileContents.h"

namespace {

// Whatever a content of up to 64 KB holds, its evaluation ends with a result
// of bounded size; refused nesting says why in the text. How long it takes is
// measured by the benchmark, never here.
class HostileContentTest : public EvaluatorFixture, public ::testing::WithParamInterface<HostileContents::Case>
{ };

TEST_P(HostileContentTest, EvaluatesToABoundedResult)
{
    HostileContents::addHostileSnippets(snippets);
    ASSERT_LE(GetParam().content.toUtf8().size(), HostileContents::maxContentBytes);

    const MacroEvaluationResult result = evaluate(GetParam().content, withStore());

    EXPECT_LE(result.expandedContent.size(), 4 * MacroEvaluationPlan::nestedOutputLimit);
}

INSTANTIATE_TEST_SUITE_P(, HostileContentTest, ::testing::ValuesIn(HostileContents::cases()),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EvaluatorFixture, RefusedNestingSaysWhy)
{
    HostileContents::addHostileSnippets(snippets);
    const struct
    {
        QString content;
        QString says;
    } cases[] = {
        {u"{{snippet:;d0}}"_qs, u"[Max nesting depth reached]"_qs},
        {u"{{snippet:;self}}"_qs, u"again [Circular snippet reference: ;self]"_qs},
        {u"{{snippet:;wide}}"_qs.repeated(40), u"[Nested snippets too large]"_qs},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(evaluate(c.content, withStore()).expandedContent.contains(c.says)) << c.says.toStdString();
}

} // namespace
