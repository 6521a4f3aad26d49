#pragma once

#include "macros/ParsedMacro.h"
#include "macros/ResolvedText.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

// Decides {{if:...}} / {{elseif:...}} / {{else}} / {{/if}} blocks. Evaluation
// writes them into its output as markers (U+E003 condition U+E004 for an if,
// U+E005 condition U+E004 for an else-if, U+E006 else, U+E007 end), because
// the values the conditions test are often known only after the fill-in step.
// This pass keeps the first branch whose condition holds (or the else branch)
// and drops every marker, condition and other branch.
namespace ConditionalBlockProcessor {

using Variables = QHash<QString, QString>;

// The five condition markers, U+E003 to U+E007.
bool isMarker(QChar character);
bool containsMarker(QStringView text);

// The macros without the conditional ones that do not form complete groups:
// an {{elseif}}, {{else}} or {{/if}} outside any group, and every group that
// is never closed, with its {{elseif}} and {{else}} members. Returns the list
// as given when nothing is removed.
QList<ParsedMacro> balancedConditionalMacros(const QList<ParsedMacro> &macros);

// Resolves the blocks of a marked text. Never fails: stray markers are
// dropped, an unclosed block runs to the end of the text, an if whose
// condition is never closed is dropped and an unclosed else-if counts as
// false. Branches that are not chosen are dropped whole, without evaluating
// the conditions inside them.
ResolvedText resolve(QStringView text, const Variables &variables);

// The condition language: || and && (also OR, AND), ! and not, parentheses,
// "in (list)", "contains", and the comparisons == = != ~= ~~ =~ > >= < <=.
// A bare word on the left is a variable, on the right a literal ($ makes it a
// variable). Never fails; whatever fits no rule is a variable name.
bool evaluateCondition(QStringView condition, const Variables &variables);

} // namespace ConditionalBlockProcessor
