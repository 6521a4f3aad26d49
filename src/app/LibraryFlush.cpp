#include "app/LibraryFlush.h"

namespace {

template <typename T, typename Save>
void write(const std::optional<T> &snapshot, const Save &save, LibraryFlush::Step step,
    const LibraryFlush::FailureHandler &failed)
{
    if (!snapshot)
        return;
    if (const std::optional<QString> error = save(*snapshot))
        failed(step, *error);
}

} // namespace

void LibraryFlush::run(const FailureHandler &failed) const
{
    cancelPendingSaves();
    finishQueuedSaves();
    const std::optional<QList<Snippet>> snippets = snippetsSnapshot();
    const std::optional<QList<SnippetGroup>> groups = groupsSnapshot();
    const std::optional<AppSettings> settings = settingsSnapshot();
    const std::optional<QList<SnippetVersion>> versions = snippetVersionsSnapshot();
    write(snippets, saveSnippets, Step::Snippets, failed);
    write(groups, saveGroups, Step::Groups, failed);
    write(settings, saveSettings, Step::Settings, failed);
    write(versions, saveSnippetVersions, Step::SnippetVersions, failed);
    flushOtherStores();
}
