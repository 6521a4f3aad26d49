#pragma once

#include "model/Snippet.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The rules every reader of {{snippet:...}} shares, the evaluator and the
// fill-in preview alike, so that both show the same refusals and find the
// same values under the same keys.
namespace NestedSnippets {

// Ten levels of snippets nested below the one being expanded.
inline constexpr int deepestNestingDepth = 9;

// Whether the abbreviation names one of the enclosing snippets. Compared
// as the lookup compares, so that a cycle spelled once precomposed and once
// decomposed is still one cycle; case matters.
bool isCircular(const QSet<QString> &visited, const QString &abbreviation);
QString circularReferenceText(const QString &abbreviation);

// The text that stands in for a nested snippet at this depth (the count of
// enclosing nested snippets) when it cannot be included: unknown, of a
// content type that cannot be nested, or too deep. None when it can.
std::optional<QString> refusal(const std::optional<Snippet> &snippet, const QString &abbreviation, int depth);

// The path component of the snippet included by the macro at this index.
QString pathComponent(qsizetype macroIndex, const QString &abbreviation);

// The key of a macro's rendered text in the evaluation plan:
// "snippet1:;addr/macro3:{{uuid}}".
QString planKey(const QStringList &path, qsizetype macroIndex, const QString &originalText);

} // namespace NestedSnippets
