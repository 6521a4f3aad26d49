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

#include <exception>
#include <memory>
#include <new>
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
// The same for an imported snippet, except that a regular expression whose
// match ends in white space or a delimiter gets immediate mode, the only one
// in which it can fire.
std::optional<TriggerMode> triggerMode(const ImportedSnippet &snippet);

// The source's file name as the import records it, and the provenance.
ImportSource sourceOf(ImportSourceType type, const QString &fileName);

// The refusal when the result holds more snippet content than one import may
// create; none when it fits.
std::optional<ImportError> sizeRefusal(const ImportResult &result);

// Runs `read`, turning what it throws into the outcome: whatever a file
// does, even running out of memory, ends as an error the sheet can show.
template <typename Read> ImportOutcome capture(Read read)
{
    try {
        ImportOutcome outcome = read();
        if (const auto *result = std::get_if<ImportResult>(&outcome)) {
            if (auto refusal = sizeRefusal(*result))
                return *refusal;
        }
        return outcome;
    } catch (const ImportError &error) {
        return error;
    } catch (const std::bad_alloc &) {
        return ImportError::outOfMemory();
    } catch (const std::exception &error) {
        return ImportError::parseError(QString::fromUtf8(error.what()));
    }
}

} // namespace ImportModel
