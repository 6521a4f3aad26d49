#pragma once

#include "base/Json.h"
#include "model/SnippetEnums.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// A folder of snippets; groups nest through parentId. Nothing here keeps the
// parents free of cycles or dangling ids (the store does for new parents), so
// every walk up the chain must stop at either. Equal and hashed by id alone.
struct SnippetGroup
{
    QUuid id;
    QString name;
    std::optional<QUuid> parentId; // absent for a top-level group
    bool isEnabled = true;         // false disables every snippet below
    qint64 sortOrder = 0;          // ascending
    QDateTime createdAt;
    QDateTime modifiedAt;
    // For the snippets below that make no choice of their own.
    std::optional<CaseSensitivity> defaultCaseSensitivity;
    std::optional<TriggerMode> defaultTriggerMode;

    bool operator==(const SnippetGroup &other) const { return id == other.id; }
};

inline size_t qHash(const SnippetGroup &group, size_t seed = 0)
{
    return qHash(group.id, seed);
}

// Groups by id; where two share an id, the one earlier in the list wins.
QHash<QUuid, const SnippetGroup *> groupLookup(const QList<SnippetGroup> &groups);

// Strict: the six always-written keys are required; an unknown or differently
// cased default fails.
void to_json(Json &json, const SnippetGroup &group);
void from_json(const Json &json, SnippetGroup &group);
