#pragma once

#include <QtGlobal>

// How many times the typing benchmarks run each cell or row:
// VERBATIX_MATRIX_RUNS where set to a positive count, else the benchmark's own.
inline int matrixRunsOr(int fallback)
{
    bool ok = false;
    const int runs = qEnvironmentVariableIntValue("VERBATIX_MATRIX_RUNS", &ok);
    return ok && runs > 0 ? runs : fallback;
}
