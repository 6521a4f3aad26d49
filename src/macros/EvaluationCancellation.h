#pragma once

#include <memory>

// Lets the caller of an evaluation stop it early: copies share one flag, so
// the caller keeps one and hands another to the evaluation, which checks it
// before each macro and each AI request. Main thread only.
class EvaluationCancellation final
{
public:
    void cancel() { *m_cancelled = true; }
    bool isCancelled() const { return *m_cancelled; }

private:
    std::shared_ptr<bool> m_cancelled = std::make_shared<bool>(false);
};
