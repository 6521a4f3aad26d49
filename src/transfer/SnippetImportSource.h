#pragma once

#include "transfer/ImportMaterialization.h"
#include "transfer/ImportModel.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The applications the import reads from, and our own JSON export; the
// display name doubles as the raw value.
enum class SnippetImportSource { TextExpander, TypeIt4Me, Raycast, Espanso, Alfred, AText, VerbatixJSON };

namespace SnippetImportSources {

QList<SnippetImportSource> all();
QString displayName(SnippetImportSource source);
std::optional<SnippetImportSource> fromDisplayName(QStringView name);
// The file-name patterns the sheet's file chooser offers.
QStringList fileNameFilters(SnippetImportSource source);
// TypeIt4Me abbreviations keep the group's trigger mode; the others are
// immediate when written between colons. (Our own records bring their own.)
ImportMaterialization::TriggerModeRule triggerModeRule(SnippetImportSource source);

} // namespace SnippetImportSources

// One reader per source; tests put in their own.
using ImporterFunction = std::function<ImportOutcome(const QString &path)>;
using Importers = std::function<ImporterFunction(SnippetImportSource)>;
Importers defaultImporters();
