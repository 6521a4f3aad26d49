#pragma once

#include <QtGlobal>

// Bounds on what an import reads, so that a hostile or broken file costs a
// clear error instead of the machine's memory.
namespace ImportLimits {

inline constexpr qint64 maxFileBytes = 64LL * 1024 * 1024;
inline constexpr qint64 maxArchiveBytes = 128LL * 1024 * 1024;
// Containers inside containers (property lists, YAML).
inline constexpr int maxNesting = 64;
// Values a document may expand to, counting every use of a shared value.
inline constexpr qint64 maxNodes = 1'000'000;
// Characters of snippet content one file may create, counting every use of
// a shared text: a few hundred megabytes of memory at most, far above any
// real library.
inline constexpr qint64 maxContentCharacters = 50'000'000;
// Variables (global, per match and form fields) one Espanso file may define.
inline constexpr qint64 maxVariables = 100'000;

} // namespace ImportLimits
