#pragma once

#include "transfer/ImportModel.h"

#include <QString>

// Reads a TextExpander library: a settings folder of group property lists,
// one property list (XML or binary), or CSV. Stateless.
namespace TextExpanderImporter {

ImportOutcome importSnippets(const QString &path);

// The groups, ungrouped snippets and messages of a parsed property list.
// Throws ImportError (invalid format) when the root is no library.
ImportResult parsePropertyList(const PropertyList &root);

} // namespace TextExpanderImporter
