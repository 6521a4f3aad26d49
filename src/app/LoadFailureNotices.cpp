#include "app/LoadFailureNotices.h"

#include "app/LifecycleLogging.h"

#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"

#include <QTimer>

LoadFailureNotices::LoadFailureNotices(
    SnippetStore &snippets, SnippetVersionStore &versions, SettingsStore &settings, Present present)
    : m_snippets(snippets)
    , m_present(std::move(present))
{
    const auto tellVersions = [this, &versions] {
        if (versions.unreadableFile())
            tell(*versions.unreadableFile());
    };
    const auto tellSettings = [this, &settings] {
        if (settings.unreadableFile())
            tell(*settings.unreadableFile());
    };
    connect(&snippets, &SnippetStore::hydrationFinished, this, &LoadFailureNotices::tellSnippetStore);
    connect(&versions, &SnippetVersionStore::hydrationFinished, this, tellVersions);
    connect(&settings, &SettingsStore::loadFinished, this, tellSettings);
    // Loads that ended before: told on the next turn, once the caller has
    // finished wiring.
    QTimer::singleShot(0, this, [this, tellVersions, tellSettings] {
        tellSnippetStore();
        tellVersions();
        tellSettings();
    });
}

void LoadFailureNotices::tellSnippetStore()
{
    for (const UnreadableFile &file : m_snippets.unreadableFiles())
        tell(file);
}

void LoadFailureNotices::tell(const UnreadableFile &file)
{
    if (m_told.contains(file.file))
        return;
    m_told.insert(file.file);
    // The snippet store itself logs nothing; this line names the file for all.
    // Entries go by count only: their names are the user's text.
    if (!file.unreadEntries.isEmpty()) {
        qCWarning(lcLifecycle).noquote() << fileNameOf(file.file) << "has" << file.unreadEntries.size()
                                         << "entries that could not be read; kept as written";
    } else {
        qCWarning(lcLifecycle).noquote() << fileNameOf(file.file) << "could not be read;"
                                         << (file.setAsidePath ? QStringLiteral("set aside as ") + *file.setAsidePath
                                                               : QStringLiteral("left in place, not overwritten"));
    }
    m_present(file);
}
