#pragma once

#include "storage/SnippetStoreFiles.h"

#include <QHash>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

// The snippet and version stores' files in memory, for the stores' unit
// tests: scripted loads that can be held back until the test releases them,
// and a record of every save. Safe to call from the stores' background work.
class FakeSnippetStoreFiles final : public SnippetStoreFiles
{
public:
    struct LibrarySave
    {
        QList<Snippet> snippets;
        QList<SnippetGroup> groups;
    };

    // What the next loads give.
    LoadedLibrary library = LoadedLibrary {{}, QList<SnippetGroup> {}, {}, false};
    LoadedVersions versionsFile;
    bool failImageWrites = false;
    // What every library save answers.
    std::optional<SnippetStoreError> librarySaveError;
    // How long each image deletion takes, for tests of work left running.
    std::chrono::milliseconds imageDeletionTime {0};

    // Loads wait until releaseLoads(); call before the store is created.
    void holdLoads() { m_gate = m_release.get_future().share(); }
    void releaseLoads() { m_release.set_value(); }

    LoadedLibrary loadLibrary() override
    {
        waitAtGate();
        return library;
    }
    std::optional<SnippetStoreError> saveLibrary(
        const QList<Snippet> &snippets, const QList<SnippetGroup> &groups) override
    {
        const std::lock_guard guard(m_mutex);
        m_librarySaves.append({snippets, groups});
        return librarySaveError;
    }
    LoadedVersions loadVersions() override
    {
        waitAtGate();
        return versionsFile;
    }
    std::optional<SnippetStoreError> saveVersions(const QList<SnippetVersion> &versions) override
    {
        const std::lock_guard guard(m_mutex);
        m_versionSaves.append(versions);
        return std::nullopt;
    }
    std::optional<SnippetStoreError> writeImage(Snippet &snippet) override
    {
        if (!snippet.imageData)
            return std::nullopt;
        if (failImageWrites)
            return SnippetStoreError::files(QStringLiteral("The disk is full."));
        const std::lock_guard guard(m_mutex);
        m_images.insert(snippet.id, *snippet.imageData);
        snippet.imageData.reset();
        return std::nullopt;
    }
    std::optional<QByteArray> readImage(const QUuid &snippetId) override
    {
        const std::lock_guard guard(m_mutex);
        if (!m_images.contains(snippetId))
            return std::nullopt;
        return m_images.value(snippetId);
    }
    void deleteImage(const QUuid &snippetId) override
    {
        std::this_thread::sleep_for(imageDeletionTime);
        const std::lock_guard guard(m_mutex);
        m_images.remove(snippetId);
    }

    std::optional<QString> imageFileName(const QUuid &snippetId) override
    {
        const std::lock_guard guard(m_mutex);
        if (!m_images.contains(snippetId))
            return std::nullopt;
        return snippetId.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".bin");
    }

    QList<LibrarySave> librarySaves() const
    {
        const std::lock_guard guard(m_mutex);
        return m_librarySaves;
    }
    QList<QList<SnippetVersion>> versionSaves() const
    {
        const std::lock_guard guard(m_mutex);
        return m_versionSaves;
    }
    QHash<QUuid, QByteArray> images() const
    {
        const std::lock_guard guard(m_mutex);
        return m_images;
    }
    void putImage(const QUuid &snippetId, const QByteArray &bytes)
    {
        const std::lock_guard guard(m_mutex);
        m_images.insert(snippetId, bytes);
    }

private:
    void waitAtGate()
    {
        if (m_gate.valid())
            m_gate.wait();
    }

    mutable std::mutex m_mutex;
    std::promise<void> m_release;
    std::shared_future<void> m_gate;
    QList<LibrarySave> m_librarySaves;
    QList<QList<SnippetVersion>> m_versionSaves;
    QHash<QUuid, QByteArray> m_images;
};
