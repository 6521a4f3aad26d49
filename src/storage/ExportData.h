#pragma once

#include "base/Json.h"
#include "model/AppSettings.h"
#include "model/Snippet.h"
#include "model/SnippetGroup.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The library backup ("Verbatix Backup.json"): every snippet with its image
// bytes inline, every group and the settings. The version history is not
// part of it.
struct ExportData
{
    static constexpr auto currentVersion = "1.0";

    QList<Snippet> snippets;
    QList<SnippetGroup> groups;
    AppSettings settings;
    QDateTime exportedAt;
    // Written as "1.0"; not checked when reading.
    QString version;
};

void to_json(Json &json, const ExportData &data);
// Every key is required, and a record inside that fails its own reader fails
// the whole backup.
void from_json(const Json &json, ExportData &data);
