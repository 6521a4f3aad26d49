#pragma once

#include "base/UserDefaults.h"
#include "expansion/SnippetCache.h"
#include "storage/PersistenceService.h"
#include "storage/SnippetImageStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetStoreDiskFiles.h"
#include "storage/SnippetVersionStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

// The library store over real files in a temporary data folder, with the
// real lookup cache. Files may be written before `start()` loads them.
class DiskStoreRig
{
public:
    DiskStoreRig()
    {
        qputenv("VERBATIX_DATA_DIR", m_folder.path().toUtf8());
        UserDefaults::setSharedFilePath(m_folder.path() + QStringLiteral("/defaults.conf"));
    }

    void start()
    {
        m_versions = std::make_unique<SnippetVersionStore>(m_files);
        m_store = std::make_unique<SnippetStore>(
            SnippetStore::Collaborators {.files = m_files, .index = *m_cache, .versions = *m_versions});
        while (!m_store->isHydrated() || m_store->isLoading() || !m_versions->isHydrated())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    PersistenceService &persistence() { return m_persistence; }
    SnippetImageStore &images() { return m_images; }
    SnippetStore &store() { return *m_store; }
    SnippetVersionStore &versions() { return *m_versions; }

private:
    QTemporaryDir m_folder;
    SnippetImageStore m_images;
    PersistenceService m_persistence {m_images};
    SnippetStoreDiskFiles m_files {m_persistence, m_images};
    std::shared_ptr<SnippetCache> m_cache = std::make_shared<SnippetCache>();
    std::unique_ptr<SnippetVersionStore> m_versions;
    std::unique_ptr<SnippetStore> m_store;
};
