#pragma once

#include "storage/UnreadableFile.h"

#include <QObject>
#include <QSet>

#include <functional>

class SettingsStore;
class SnippetStore;
class SnippetVersionStore;

// Tells the user, once per run and file, about each library file that the
// stores could not read at start and where it was set aside: as each store's
// load ends, or at once for a load that ended before this was made. Main
// thread.
class LoadFailureNotices final : public QObject
{
public:
    using Present = std::function<void(const UnreadableFile &)>;

    LoadFailureNotices(SnippetStore &snippets, SnippetVersionStore &versions, SettingsStore &settings, Present present);

private:
    void tell(const UnreadableFile &file);
    void tellSnippetStore();

    SnippetStore &m_snippets;
    Present m_present;
    QSet<LibraryFile> m_told;
};
