#pragma once

#include "storage/SnippetStoreIndex.h"

// A lookup index that keeps nothing, for stores whose lookups a test or
// benchmark does not ask.
class NoSnippetIndex final : public SnippetStoreIndex
{
public:
    void rebuildNow(const QList<Snippet> &) override { }
    void scheduleRebuild(const QList<Snippet> &) override { }
    void replace(const Snippet *, const Snippet *) override { }
    QList<Snippet> caseInsensitiveMatches(const QString &) override { return {}; }
};
