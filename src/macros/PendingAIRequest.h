#pragma once

#include "macros/EvaluationContext.h"

#include <QString>

#include <optional>

// An {{ai:...}} macro queued until the outermost evaluation has resolved
// sections and conditions; its placeholder key maps to it.
struct PendingAIRequest
{
    QString prompt; // as parsed, before prompt variables are substituted
    std::optional<QString> provider;
    std::optional<QString> model;
    // The queuing evaluation's context: its captured texts, answers and plan
    // serve the request.
    EvaluationContext context;
};
