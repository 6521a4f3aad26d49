#pragma once

#include "LoadedGeneratedLibrary.h"

#include "base/UserDefaults.h"

#include <QTemporaryDir>

#include <optional>

// A loaded library store over in-memory files holding `library`, with the
// data folder and the user defaults in a temporary folder of its own, so a
// benchmark touches nothing of the user's.
class IsolatedStoreRig
{
public:
    explicit IsolatedStoreRig(const QList<Snippet> &library)
    {
        qputenv("VERBATIX_DATA_DIR", m_folder.path().toUtf8());
        UserDefaults::setSharedFilePath(m_folder.path() + QStringLiteral("/defaults.conf"));
        UserDefaults::shared().setValue(QStringLiteral("dateTimeGroupCreated"), true);
        m_library.emplace(library, QList<SnippetGroup> {});
        waitUntil([this] { return m_library->versions->isHydrated(); }, std::chrono::minutes(2));
    }

    SnippetStore &store() { return *m_library->store; }

private:
    QTemporaryDir m_folder;
    // Made once the folder is in place.
    std::optional<LoadedGeneratedLibrary> m_library;
};
