#include "transfer/ExportService.h"

namespace ExportFormats {

QList<ExportFormat> all()
{
    return {ExportFormat::Json, ExportFormat::Csv, ExportFormat::TextExpander};
}

QString rawValue(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Json:
        return QStringLiteral("JSON");
    case ExportFormat::Csv:
        return QStringLiteral("CSV");
    case ExportFormat::TextExpander:
        return QStringLiteral("TextExpander");
    }
    return {};
}

std::optional<ExportFormat> fromRawValue(QStringView raw)
{
    for (const auto format : all()) {
        if (rawValue(format) == raw)
            return format;
    }
    return std::nullopt;
}

QString fileExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Json:
        return QStringLiteral("json");
    case ExportFormat::Csv:
        return QStringLiteral("csv");
    case ExportFormat::TextExpander:
        return QStringLiteral("textexpander");
    }
    return {};
}

} // namespace ExportFormats

QString ExportError::description() const
{
    return kind == Kind::EncodingFailed ? QStringLiteral("Failed to encode the export data.")
                                        : QStringLiteral("Failed to write the export file.");
}

void to_json(Json &json, const VerbatixExport &document)
{
    json = Json {{"version", document.version}, {"exportDate", document.exportDate}, {"groups", document.groups},
        {"snippets", document.snippets}};
}

void from_json(const Json &json, VerbatixExport &document)
{
    for (const char *key : {"version", "exportDate", "groups", "snippets"}) {
        if (!json.contains(key))
            throw JsonDecodeError(std::string("missing key \"") + key + '"');
    }
    document.version = json.at("version").get<int>();
    document.exportDate = json.at("exportDate").get<QDateTime>();
    document.groups = json.at("groups").get<QList<SnippetGroup>>();
    document.snippets = json.at("snippets").get<QList<Snippet>>();
}
