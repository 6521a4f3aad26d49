#pragma once

#include "model/RawEnum.h"

#include <QDateTime>
#include <QString>

// The format an imported snippet came from, one per importer.
enum class ImportSourceType {
    TextExpanderCSV,
    TextExpanderPlist,
    TextExpanderSettings,
    TypeIt4MeCSV,
    TypeIt4MePlist,
    TypeIt4MeText,
    RaycastJSON,
    EspansoYAML,
    AlfredSnippets,
    ATextCSV,
    ATextJSON,
};

template<>
struct RawEnumCases<ImportSourceType>
{
    static constexpr std::array cases{
        RawCase{ImportSourceType::TextExpanderCSV, "textExpanderCSV"},
        RawCase{ImportSourceType::TextExpanderPlist, "textExpanderPlist"},
        RawCase{ImportSourceType::TextExpanderSettings, "textExpanderSettings"},
        RawCase{ImportSourceType::TypeIt4MeCSV, "typeIt4MeCSV"},
        RawCase{ImportSourceType::TypeIt4MePlist, "typeIt4MePlist"},
        RawCase{ImportSourceType::TypeIt4MeText, "typeIt4MeText"},
        RawCase{ImportSourceType::RaycastJSON, "raycastJSON"},
        RawCase{ImportSourceType::EspansoYAML, "espansoYAML"},
        RawCase{ImportSourceType::AlfredSnippets, "alfredSnippets"},
        RawCase{ImportSourceType::ATextCSV, "aTextCSV"},
        RawCase{ImportSourceType::ATextJSON, "aTextJSON"},
    };
};

// Provenance of an imported snippet; equality compares all fields.
struct ImportSource
{
    ImportSourceType type = ImportSourceType::TextExpanderCSV;
    QString fileName;
    QDateTime importedAt;

    bool operator==(const ImportSource &) const = default;
};

// Strict: all three keys are required; "type" must be an exact raw text.
void to_json(Json &json, const ImportSource &source);
void from_json(const Json &json, ImportSource &source);
