#pragma once

#include "model/ImportSource.h"
#include "model/Snippet.h"
#include "model/SnippetEnums.h"
#include "model/SnippetGroup.h"
#include "transfer/ImportError.h"
#include "transfer/PropertyList.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>
#include <variant>

// What an importer read from another text expander's file, before anything
// reaches the library. Values only; nothing of it is stored.
struct ImportedSnippet
{
    QUuid id = QUuid::createUuid(); // preview identity only
    QString abbreviation;
    QString content; // already in the macro language
    std::optional<QString> label;
    std::optional<QString> groupName; // as the source names it; informational
    bool isEnabled = true;
    AbbreviationMatchType matchType = AbbreviationMatchType::Exact;
    // Our own export's record: the library takes all of it but its identity
    // and its group. Held by pointer: a whole record in every imported
    // snippet would make large peer imports copy and allocate far more.
    std::shared_ptr<const Snippet> record = nullptr;
};

struct ImportedGroup
{
    QUuid id = QUuid::createUuid();
    QString name;
    QList<ImportedSnippet> snippets; // its own, not those of its sub-groups
    std::optional<QString> parentName;
    // Our own export's record: its settings come along, and its parent is
    // found by the records' ids, so that groups sharing a name stay apart.
    std::optional<SnippetGroup> record = std::nullopt;
};

struct ImportResult
{
    QList<ImportedGroup> groups;
    QList<ImportedSnippet> ungroupedSnippets;
    QStringList errors;
    QStringList warnings;
    std::optional<ImportSource> importSource;

    qsizetype totalSnippetCount() const;
};

// An importer's answer: the result, or why the file as a whole was refused.
using ImportOutcome = std::variant<ImportResult, ImportError>;

namespace ImportModel {

// The value of the first key, in order, that holds a string (a Boolean).
std::optional<QString> firstString(const QStringList &keys, const PropertyList::Dictionary &dictionary);
std::optional<bool> firstBool(const QStringList &keys, const PropertyList::Dictionary &dictionary);

QString placeholderWarning(const QString &item, const QString &name, const QString &placeholder);

// Immediate for an abbreviation of at least three characters (grapheme
// clusters) that begins and ends with ":"; else none (the group decides).
std::optional<TriggerMode> triggerMode(QStringView abbreviation);

// The source's file name as the import records it, and the provenance.
ImportSource sourceOf(ImportSourceType type, const QString &fileName);

// Runs `read`, turning what it throws into the outcome.
template <typename Read> ImportOutcome capture(Read read)
{
    try {
        return read();
    } catch (const ImportError &error) {
        return error;
    }
}

} // namespace ImportModel
