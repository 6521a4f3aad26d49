#pragma once

#include "model/Snippet.h"
#include "model/SnippetGroup.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

class SnippetStoreFiles;

enum class ExportFormat { Json, Csv, TextExpander };

namespace ExportFormats {
QList<ExportFormat> all();
QString rawValue(ExportFormat format); // "JSON", "CSV", "TextExpander"
std::optional<ExportFormat> fromRawValue(QStringView raw);
QString fileExtension(ExportFormat format);
} // namespace ExportFormats

struct ExportError
{
    enum class Kind { EncodingFailed, WriteFailed };
    Kind kind;
    QString description() const;
};

// The root record of the JSON export; reading it back needs all four keys.
struct VerbatixExport
{
    int version = 1;
    QDateTime exportDate;
    QList<SnippetGroup> groups;
    QList<Snippet> snippets;
};
void to_json(Json &json, const VerbatixExport &document);
void from_json(const Json &json, VerbatixExport &document);

struct ExportOutput
{
    QByteArray bytes;
    QStringList warnings; // what the format could not carry
};

using ExportOutcome = std::variant<ExportOutput, ExportError>;

// Writes the library as one export file. Pure functions of the snippets and
// groups given (the active snippets and all groups, in library order), plus
// the image sidecar files for the JSON export.
namespace ExportService {

using ImageReader = std::function<std::optional<QByteArray>(const QUuid &snippetId)>;

ExportOutcome exportJSON(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups,
    const ImageReader &readImage, const QDateTime &now);
ExportOutcome exportCSV(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups);
ExportOutcome exportTextExpander(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups);

// "Verbatix Export 2026-12-10.textexpander"
QString defaultFileName(ExportFormat format, const QDate &today);

} // namespace ExportService
