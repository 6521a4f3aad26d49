#pragma once

#include "macros/FillInField.h"
#include "model/Snippet.h"
#include "model/SnippetSelection.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

// Fill-in values typed on the same line as the abbreviation: ";mail<Anna<10:30<"
// gives Anna and 10:30 to the first two fields of ";mail", so that no fill-in
// panel is needed. Lengths count characters (grapheme clusters). Stateless.
namespace InlineParameterParser {

struct ParsedInlineInvocation
{
    QString typedAbbreviation; // as typed, in the user's letter case
    QStringList arguments; // in typed order, escapes removed; may be empty texts
    bool hasExplicitClosingBracket = false;

    bool operator==(const ParsedInlineInvocation &) const = default;
};

struct MatchedInlineSnippet
{
    Snippet snippet;
    ParsedInlineInvocation invocation;
};

// Whether typed is the abbreviation followed by "<" and arguments separated
// by "<", optionally closed by a final "<" or ">"; a backslash makes the next
// character literal. No value for anything else, a line break included.
// Marker characters (U+E000 to U+E009) are removed from the arguments: typed
// text must never act as the structure of an evaluation.
std::optional<ParsedInlineInvocation> parseInvocation(QStringView typed, QStringView abbreviation, bool caseSensitive);

// The snippet the typed text addresses: among the enabled, not deleted,
// fixed-abbreviation snippets whose own content has a fill-in macro, the
// longest abbreviation that accepts the text (list order among equals).
// Letter case counts only for snippets whose case sensitivity is Sensitive.
std::optional<MatchedInlineSnippet> findMatch(QStringView typed, const SnippetSelection &snippets);
std::optional<MatchedInlineSnippet> findMatch(QStringView typed, const QList<Snippet> &snippets);

// Finds a snippet by abbreviation, for following {{snippet:...}} macros.
using SnippetLookup = std::function<std::optional<Snippet>(const QString &abbreviation)>;

// How many distinct values a content asks for: every unnamed fill-in macro
// counts, a name counts once across the whole count (names is shared and
// updated). Nested text snippets are followed through lookup (when given)
// down to depth 10, never into an abbreviation already on the path.
int countParameterSlots(
    QStringView content, const SnippetLookup &lookup, const QSet<QString> &visited, int depth, QSet<QString> &names);

// The fill-in values the arguments give, by value key: the i-th distinct
// value key takes the i-th argument. An empty argument leaves the field's
// default; a dropdown takes its option in the option's own spelling; a
// checkbox reads yes/no words and otherwise keeps its default.
QHash<QString, QString> bindArguments(const QList<FillInField> &fields, const QStringList &arguments);

} // namespace InlineParameterParser
