#pragma once

#include "providers/JavaScriptError.h"

#include <QString>

#include <optional>

// The outcome of one script run.
struct JavaScriptResult
{
    // The script's value as text; empty when the run failed.
    QString output;
    // Seconds from handing the script over to the result, as the client
    // measured them; exactly the time limit for a run that timed out.
    double executionTime = 0;
    // Absent on success.
    std::optional<JavaScriptError> error;

    bool succeeded() const { return !error.has_value(); }
    bool operator==(const JavaScriptResult &other) const = default;
};
