#pragma once

#include "base/BlockList.h"
#include "model/Snippet.h"
#include "model/SnippetGroup.h"
#include "transfer/ImportMaterialization.h"

#include <QHash>
#include <QList>
#include <QPromise>
#include <QSet>
#include <QUuid>

enum class DuplicateResolution { Pending, Skip, Replace };

// An imported snippet whose abbreviation the library (or an earlier snippet
// of the same import) already uses.
struct DuplicateConflict
{
    QUuid id = QUuid::createUuid();
    Snippet importedSnippet;
    Snippet existingSnippet;
    DuplicateResolution resolution = DuplicateResolution::Pending;
};

// An import result turned into what the library gets, before the clashes
// are decided.
struct PreparedImport
{
    // New groups; those merged into a library group of the same name are
    // left out and mapped in `mergedInto`.
    QList<SnippetGroup> groups;
    BlockList<Snippet> snippets; // without a clash
    // The groups those snippets are in, after the merge: the commit adds
    // the new groups among them, and a large import's snippets are too many
    // to look through on the main thread.
    QSet<QUuid> groupsInUse;
    QList<DuplicateConflict> conflicts;
    // Parents as materialised, and where merged groups went, for linking
    // the groups that are added.
    QHash<QUuid, QUuid> materialisedParents;
    QHash<QUuid, QUuid> mergedInto;
};

// The library as it stood when the import began: its records are shared,
// not copied, so the preparation reads them on another thread.
struct LibrarySnapshot
{
    QList<SnippetGroup> groups;
    QList<Snippet> snippets;
};

// Materialises the result, merges its groups into library groups of the
// same canonical name and sets aside every snippet whose abbreviation clashes
// with a live library snippet or an earlier one of the import. Runs on any
// thread; the promise carries the progress (one step per snippet looked at)
// and ends early, with no result, once it is cancelled.
namespace ImportPreparation {

void prepare(QPromise<PreparedImport> &promise, const ImportResult &result,
    const ImportMaterialization::TriggerModeRule &triggerMode, const QDateTime &now, const LibrarySnapshot &library);

} // namespace ImportPreparation
