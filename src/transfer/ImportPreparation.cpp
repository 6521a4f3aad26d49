#include "transfer/ImportPreparation.h"

#include "base/UnicodeText.h"

namespace ImportPreparation {
namespace {

// Abbreviations clash when they agree after trimming, full lower-casing and
// canonical normalisation.
QString clashKey(const QString &abbreviation)
{
    return UnicodeText::canonicalKey(UnicodeText::toLower(UnicodeText::trimmedWhitespace(abbreviation)));
}

// Progress is told at most this often, in snippets: telling it costs a lock.
constexpr int progressStep = 512;

} // namespace

void prepare(QPromise<PreparedImport> &promise, const ImportResult &result,
    const ImportMaterialization::TriggerModeRule &triggerMode, const QDateTime &now, const LibrarySnapshot &library)
{
    auto [groups, snippets] = ImportMaterialization::materialize(result, triggerMode, now);
    const qsizetype steps = library.snippets.size() + snippets.size();
    const int maximum = int(std::min<qsizetype>(steps, INT_MAX));
    promise.setProgressRange(0, maximum);
    qsizetype done = 0;
    // False once cancelled.
    const auto advance = [&] {
        if (++done % progressStep != 0)
            return true;
        promise.setProgressValue(int(std::min<qsizetype>(done, INT_MAX)));
        return !promise.isCanceled();
    };

    PreparedImport prepared;
    // Groups merge into library groups of the same (canonical) name.
    QHash<QString, QUuid> libraryGroupByName;
    for (const auto &group : library.groups) {
        const QString key = UnicodeText::canonicalKey(group.name);
        if (!libraryGroupByName.contains(key))
            libraryGroupByName.insert(key, group.id);
    }
    for (auto &group : groups) {
        if (group.parentId)
            prepared.materialisedParents.insert(group.id, *group.parentId);
        const auto merged = libraryGroupByName.constFind(UnicodeText::canonicalKey(group.name));
        if (merged != libraryGroupByName.constEnd())
            prepared.mergedInto.insert(group.id, *merged);
        else
            prepared.groups.append(std::move(group));
    }

    // The first snippet of each key: a library position, or an added one's
    // counted down from -1, so that no record is copied for the look-up.
    QHash<QString, qsizetype> firstByKey;
    firstByKey.reserve(steps);
    for (qsizetype position = 0; position < library.snippets.size(); ++position) {
        if (!advance())
            return;
        const Snippet &existing = library.snippets[position];
        if (existing.isDeleted())
            continue;
        QString key = clashKey(existing.abbreviation);
        if (!firstByKey.contains(key))
            firstByKey.insert(std::move(key), position);
    }
    // Kept snippets move down in place over those set aside, so that no
    // second list of all of them is ever made.
    qsizetype kept = 0;
    for (qsizetype position = 0; position < snippets.size(); ++position) {
        if (!advance())
            return;
        Snippet &snippet = snippets[position];
        if (snippet.groupId) {
            if (const auto merged = prepared.mergedInto.constFind(*snippet.groupId);
                merged != prepared.mergedInto.constEnd())
                snippet.groupId = *merged;
        }
        if (UnicodeText::trimmedWhitespace(snippet.abbreviation).isEmpty()
            || UnicodeText::containsControl(snippet.abbreviation))
            continue;
        QString key = clashKey(snippet.abbreviation);
        if (const auto first = firstByKey.constFind(key); first != firstByKey.constEnd()) {
            const Snippet &existing = *first >= 0 ? library.snippets[*first] : snippets[-1 - *first];
            prepared.conflicts.append(
                DuplicateConflict {QUuid::createUuid(), std::move(snippet), existing, DuplicateResolution::Pending});
            continue;
        }
        firstByKey.insert(std::move(key), -1 - kept);
        if (snippet.groupId)
            prepared.groupsInUse.insert(*snippet.groupId);
        if (kept != position)
            snippets[kept] = std::move(snippet);
        ++kept;
    }
    snippets.truncate(kept);
    prepared.snippets = std::move(snippets);
    promise.setProgressValue(maximum);
    promise.addResult(std::move(prepared));
}

} // namespace ImportPreparation
