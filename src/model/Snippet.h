#pragma once

#include "base/Json.h"
#include "model/AppIdentifier.h"
#include "model/ImportSource.h"
#include "model/SnippetEnums.h"
#include "model/SnippetHotkey.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

struct SnippetGroup;

// Trigger mode and case sensitivity after the snippet, its groups and the
// settings have had their say; both always set.
struct EffectiveTriggerSettings
{
    TriggerMode triggerMode;
    CaseSensitivity caseSensitivity;

    bool operator==(const EffectiveTriggerSettings &) const = default;
};

// One entry of the user's library. A plain value passed around by copy;
// equal and hashed by id alone, whatever its other fields.
struct Snippet
{
    QUuid id;
    // What the user types; a regular expression when matchType is Regex.
    // Kept exactly as given, never trimmed.
    QString abbreviation;
    QString label; // empty means none
    QString content;
    ContentType contentType = ContentType::PlainText;
    std::optional<QByteArray> richTextData; // RTF
    std::optional<QUuid> groupId; // absent: ungrouped
    QStringList tags;
    bool isEnabled = true;
    CaseSensitivity caseSensitivity = CaseSensitivity::Auto;
    std::optional<TriggerMode> triggerMode; // absent: the groups or the settings decide
    std::optional<SnippetHotkey> hotkey;
    QDateTime createdAt;
    QDateTime modifiedAt;
    qint64 useCount = 0;
    std::optional<QDateTime> lastUsedAt;
    std::optional<ImportSource> importSource;
    std::optional<QString> originalId; // an outside identifier, written back as given
    AbbreviationMatchType matchType = AbbreviationMatchType::Exact;
    AppFilterMode appFilterMode = AppFilterMode::All;
    QList<AppIdentifier> filteredApps;
    // Carried inside the record by backups; the running library keeps the
    // bytes in a sidecar file instead.
    std::optional<QByteArray> imageData;
    std::optional<QString> imageFileName;
    std::optional<QString> codeLanguage;
    std::optional<QDateTime> deletedAt; // set while in Recently Deleted

    bool isDeleted() const { return deletedAt.has_value(); }

    // Something is left after trimming White_Space, and no scalar anywhere in
    // the untrimmed text is a control character (category Cc).
    static bool isValidAbbreviation(QStringView text);

    // The trimmed label, else the trimmed abbreviation, else the first
    // non-blank line of the content, else "Untitled Snippet".
    QString displayTitle() const;

    // Enabled, not deleted, a valid abbreviation, and no disabled group on
    // the way up from its group. A missing group or a cycle of parents ends
    // the walk; of two groups sharing an id the first counts.
    bool isActive(const QList<SnippetGroup> &groups) const;
    // The same over a lookup built once with groupLookup(), for callers that
    // ask about many snippets.
    bool isActive(const QHash<QUuid, const SnippetGroup *> &groupsById) const;
    // The two halves of isActive, for callers that settle each group once:
    // the snippet's own part, and its groups' part.
    bool isActiveInItself() const;
    static bool isGroupChainEnabled(
        const std::optional<QUuid> &groupId, const QHash<QUuid, const SnippetGroup *> &groupsById);

    // Each value is settled by the nearest level that sets it: the snippet
    // (whose own Auto counts as unset), its group and the group's ancestors,
    // then the given settings defaults.
    EffectiveTriggerSettings effectiveTriggerSettings(const QList<SnippetGroup> &groups, TriggerMode defaultTriggerMode,
        CaseSensitivity defaultCaseSensitivity) const;
    EffectiveTriggerSettings effectiveTriggerSettings(const QHash<QUuid, const SnippetGroup *> &groupsById,
        TriggerMode defaultTriggerMode, CaseSensitivity defaultCaseSensitivity) const;

    bool operator==(const Snippet &other) const { return id == other.id; }
};

// Every member moves as its bytes do: a growing library is reallocated
// instead of moved snippet by snippet, which for a large one holds the main
// thread for a long turn.
Q_DECLARE_TYPEINFO(Snippet, Q_RELOCATABLE_TYPE);

inline size_t qHash(const Snippet &snippet, size_t seed = 0)
{
    return qHash(snippet.id, seed);
}

// Writes the 14 always-present keys and each optional only when present.
void to_json(Json &json, const Snippet &snippet);

// Lenient for presentation and bookkeeping keys (they fall back to their
// defaults), strict for references and payloads. Throws JsonDecodeError for
// a missing id, an invalid abbreviation or a malformed strict value. A hotkey
// without Command, Control or Option is dropped with one "SnippetDecode" log
// line. `now` fills createdAt and modifiedAt when they are missing.
Snippet snippetFromJson(const Json &json, const QDateTime &now);
void from_json(const Json &json, Snippet &snippet);
