#pragma once

#include "model/Snippet.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// The lookup tables that the expansion pipeline keeps over the library, as
// the snippet store sees them. The store lives below the pipeline, so it
// reaches the tables only through this interface; the application wires the
// real cache in. Every call comes from the main thread; an implementation
// guards itself against its own background work.
class SnippetStoreIndex
{
public:
    virtual ~SnippetStoreIndex() = default;

    // The record the store holds now under an id, none for an id it lacks;
    // valid until the store next changes.
    using RecordLookup = std::function<const Snippet *(const QUuid &id)>;
    // Where the index reads the records it gives out: the store's own, so
    // that a large library is not held twice. Held weakly: the store keeps
    // the lookup for as long as it lives.
    virtual void readRecordsFrom(std::weak_ptr<const RecordLookup>) { }

    // Replaces the tables with ones built from the whole library before
    // returning; a rebuild scheduled earlier must not replace them later.
    virtual void rebuildNow(const QList<Snippet> &snippets) = 0;
    // The same in the background; returns at once.
    virtual void scheduleRebuild(const QList<Snippet> &snippets) = 0;
    // One changed snippet in one step: the record as it was filed leaves,
    // the record as now stored enters (either may be absent). Records that
    // may not expand are left out by the index itself.
    virtual void replace(const Snippet *filed, const Snippet *stored) = 0;
    // The filed snippets whose abbreviation equals the text when case is
    // ignored, in the index's order.
    virtual QList<Snippet> caseInsensitiveMatches(const QString &text) = 0;
};
