#pragma once

#include <QMap>
#include <QString>

#include <optional>

// The mentions of values in an AI prompt: ${name} (ASCII letters, digits,
// underscores and hyphens) and $name (a letter or underscore, then letters,
// digits and underscores). "clipboard", "selected" and "selection" name the
// captured texts (empty when absent) and override variables of the same
// exact spelling; any other name is looked up among the variables, exactly
// first, then ignoring letter case. Unknown mentions stay as written.
namespace PromptVariables {

// Replaces every mention in one pass over the prompt: text inserted for one
// mention is never read as a mention itself, so a clipboard holding "$price"
// stays "$price". Never fails; safe on any thread.
QString substitute(const QString &prompt, const std::optional<QString> &clipboard,
    const std::optional<QString> &selectedText, const QMap<QString, QString> &variables = {});

} // namespace PromptVariables
