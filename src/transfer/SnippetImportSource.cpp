#include "transfer/SnippetImportSource.h"

#include "transfer/ATextImporter.h"
#include "transfer/AlfredImporter.h"
#include "transfer/EspansoImporter.h"
#include "transfer/RaycastImporter.h"
#include "transfer/TextExpanderImporter.h"
#include "transfer/TypeIt4MeImporter.h"
#include "transfer/VerbatixJsonImporter.h"

namespace SnippetImportSources {

QList<SnippetImportSource> all()
{
    return {SnippetImportSource::TextExpander, SnippetImportSource::TypeIt4Me, SnippetImportSource::Raycast,
        SnippetImportSource::Espanso, SnippetImportSource::Alfred, SnippetImportSource::AText,
        SnippetImportSource::VerbatixJSON};
}

QString displayName(SnippetImportSource source)
{
    switch (source) {
    case SnippetImportSource::TextExpander:
        return QStringLiteral("TextExpander");
    case SnippetImportSource::TypeIt4Me:
        return QStringLiteral("TypeIt4Me");
    case SnippetImportSource::Raycast:
        return QStringLiteral("Raycast");
    case SnippetImportSource::Espanso:
        return QStringLiteral("Espanso");
    case SnippetImportSource::Alfred:
        return QStringLiteral("Alfred");
    case SnippetImportSource::AText:
        return QStringLiteral("aText");
    case SnippetImportSource::VerbatixJSON:
        return QStringLiteral("Verbatix JSON");
    }
    return {};
}

std::optional<SnippetImportSource> fromDisplayName(QStringView name)
{
    for (const auto source : all()) {
        if (displayName(source) == name)
            return source;
    }
    return std::nullopt;
}

QStringList fileNameFilters(SnippetImportSource source)
{
    switch (source) {
    case SnippetImportSource::TextExpander:
        return {QStringLiteral("*.plist"), QStringLiteral("*.csv"), QStringLiteral("*.xml"),
            QStringLiteral("*.textexpander"), QStringLiteral("*.textexpandersettings")};
    case SnippetImportSource::TypeIt4Me:
        return {QStringLiteral("*.txt"), QStringLiteral("*.typeit4me")};
    case SnippetImportSource::Raycast:
        return {QStringLiteral("*.json"), QStringLiteral("*.txt")};
    case SnippetImportSource::Espanso:
        return {QStringLiteral("*.yaml"), QStringLiteral("*.yml"), QStringLiteral("*.txt")};
    case SnippetImportSource::Alfred:
        return {
            QStringLiteral("*.json"), QStringLiteral("*.zip"), QStringLiteral("*.alfredsnippets"), QStringLiteral("*")};
    case SnippetImportSource::AText:
        return {QStringLiteral("*.csv"), QStringLiteral("*.json"), QStringLiteral("*.txt")};
    case SnippetImportSource::VerbatixJSON:
        return {QStringLiteral("*.json")};
    }
    return {};
}

ImportMaterialization::TriggerModeRule triggerModeRule(SnippetImportSource source)
{
    if (source == SnippetImportSource::TypeIt4Me || source == SnippetImportSource::VerbatixJSON)
        return [](const ImportedSnippet &) { return std::optional<TriggerMode>(); };
    return [](const ImportedSnippet &snippet) { return ImportModel::triggerMode(snippet); };
}

} // namespace SnippetImportSources

Importers defaultImporters()
{
    return [](SnippetImportSource source) -> ImporterFunction {
        switch (source) {
        case SnippetImportSource::TextExpander:
            return TextExpanderImporter::importSnippets;
        case SnippetImportSource::TypeIt4Me:
            return TypeIt4MeImporter::importSnippets;
        case SnippetImportSource::Raycast:
            return RaycastImporter::importSnippets;
        case SnippetImportSource::Espanso:
            return EspansoImporter::importSnippets;
        case SnippetImportSource::Alfred:
            return AlfredImporter::importSnippets;
        case SnippetImportSource::AText:
            return ATextImporter::importSnippets;
        case SnippetImportSource::VerbatixJSON:
            return VerbatixJsonImporter::importSnippets;
        }
        return {};
    };
}
