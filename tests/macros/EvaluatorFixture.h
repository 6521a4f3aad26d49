#pragma once

#include "MacroTestPrinters.h"

#include "testsupport/FakeMacroEnvironment.h"
#include "testsupport/RunTask.h"

#include <gtest/gtest.h>

#include <memory>

// An evaluator over the fake environment.
class EvaluatorFixture : public ::testing::Test, protected FakeMacroEnvironment
{
protected:
    MacroEvaluator &evaluator()
    {
        if (!m_evaluator)
            m_evaluator = std::make_unique<MacroEvaluator>(services());
        return *m_evaluator;
    }

    MacroEvaluationResult evaluate(
        const QString &content, std::optional<EvaluationContext> context = {}, EvaluationCancellation cancellation = {})
    {
        return runTask(evaluator().evaluate(content, std::move(context), cancellation));
    }

    EvaluationContext withStore()
    {
        EvaluationContext context;
        context.snippetStore = &snippets;
        return context;
    }

private:
    std::unique_ptr<MacroEvaluator> m_evaluator;
};
