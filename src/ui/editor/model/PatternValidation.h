#pragma once

#include <QString>

#include <optional>

// What the editor tells the user about a regular-expression trigger.
struct PatternValidation
{
    bool isValid = false;
    int groupCount = 0;
    // Why the pattern does not compile, as a sentence that names where.
    std::optional<QString> error;

    friend bool operator==(const PatternValidation &, const PatternValidation &) = default;
};

// Compiles the pattern exactly as typed (ICU syntax, no flags). Cheap enough
// to run on every keystroke, so the result is there before the next paint.
PatternValidation validatePattern(const QString &pattern);
