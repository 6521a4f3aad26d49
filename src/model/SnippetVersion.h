#pragma once

#include "base/Json.h"
#include "model/Snippet.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// An earlier state of one snippet. Fields past savedAt are optional so that
// records written before they existed still read; schemaVersion tells how
// much of the snippet a record holds and therefore how much applying it
// restores. Equal and hashed by id alone.
struct SnippetVersion
{
    // Versions made now record everything and carry this level.
    static constexpr qint64 CurrentSchemaVersion = 3;

    QUuid id;
    QUuid snippetId;
    QString abbreviation;
    QString label;
    QString content;
    ContentType contentType = ContentType::PlainText;
    std::optional<QByteArray> richTextData;
    std::optional<QByteArray> imageData;
    QDateTime savedAt;
    std::optional<QString> changeDescription;
    std::optional<AbbreviationMatchType> matchType;
    std::optional<CaseSensitivity> caseSensitivity;
    std::optional<TriggerMode> triggerMode;
    std::optional<SnippetHotkey> hotkey;
    std::optional<QStringList> tags;
    std::optional<AppFilterMode> appFilterMode;
    std::optional<QList<AppIdentifier>> filteredApps;
    std::optional<QString> imageFileName;
    std::optional<bool> isEnabled;
    std::optional<QUuid> groupId;
    std::optional<QString> codeLanguage;
    std::optional<qint64> schemaVersion;

    // A snapshot of everything a version records, with a new id and savedAt = now.
    static SnippetVersion make(const Snippet &snippet, const std::optional<QString> &changeDescription,
                               const QDateTime &now = QDateTime::currentDateTimeUtc());

    // Restores the snapshot onto `snippet`: the text fields always, the image
    // from level 3, every recorded field from level 2 (absent optionals
    // clear), and below that only what the record holds. Sets modifiedAt to
    // now; identity, dates, counts and provenance are never touched.
    void apply(Snippet &snippet, const QDateTime &now = QDateTime::currentDateTimeUtc()) const;

    // "No changes", or "Changed: " with the differing names among
    // abbreviation, label, content and content type.
    QString changeSummary(const Snippet &snippet) const;

    bool operator==(const SnippetVersion &other) const { return id == other.id; }
};

inline size_t qHash(const SnippetVersion &version, size_t seed = 0)
{
    return qHash(version.id, seed);
}

// Strict: id, snippetId, abbreviation, label, content, contentType and
// savedAt are required; every enumeration reads by its exact raw text.
void to_json(Json &json, const SnippetVersion &version);
void from_json(const Json &json, SnippetVersion &version);
