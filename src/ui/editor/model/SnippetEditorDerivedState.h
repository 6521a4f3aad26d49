#pragma once

#include "storage/SnippetStore.h"

#include <QByteArray>
#include <QObject>

#include <optional>

class SettingsStore;
class SnippetEditorBinding;

// The values the editor derives from the edited snippet and its sections
// share: the capture groups of a pattern, the abbreviation's conflict, whether
// the content holds macros, and the image bytes read from the library's image
// file. Each is recomputed only when what it depends on changes.
//
// The conflict and the macro flag follow each keystroke synchronously. The
// pattern's groups are counted in the background; a count overtaken by a
// newer pattern is dropped, so a slow early count never replaces the count of
// the pattern on screen.
class SnippetEditorDerivedState final : public QObject
{
    Q_OBJECT

public:
    // The work done away from the main thread; both are called there.
    struct Workers
    {
        // A library image file; none when it is missing or unreadable.
        std::function<std::optional<QByteArray>(const QUuid &snippetId)> readImage = &readImageFile;
        // 0 for a pattern that does not compile.
        std::function<int(const QString &pattern)> countCaptureGroups = &countPatternGroups;
    };

    explicit SnippetEditorDerivedState(SnippetEditorBinding &binding, QObject *parent = nullptr);
    SnippetEditorDerivedState(SnippetEditorBinding &binding, Workers workers, QObject *parent = nullptr);

    int captureGroupCount() const { return m_captureGroupCount; }
    // None while there is no conflict, and always for a pattern.
    const std::optional<SnippetConflictCheckResult> &conflictWarning() const { return m_conflictWarning; }
    // Immediate abbreviations that hide longer ones, this one's included.
    const SnippetPrefixCheckResult &prefixWarning() const { return m_prefixWarning; }
    // The trigger defaults of the settings decide which abbreviations are
    // immediate; without them the settings' initial defaults do.
    void followSettings(SettingsStore &settings);
    bool hasMacros() const { return m_hasMacros; }
    const std::optional<QByteArray> &sidecarImageData() const { return m_sidecarImageData; }
    void setSidecarImageData(const std::optional<QByteArray> &data);
    // The snippet's own bytes win over the library's file.
    std::optional<QByteArray> displayedImageData() const;

    static int countPatternGroups(const QString &pattern);
    // The library's image file of a snippet, read under the image store's lock.
    static std::optional<QByteArray> readImageFile(const QUuid &snippetId);

signals:
    void captureGroupCountChanged();
    void conflictWarningChanged();
    void prefixWarningChanged();
    void hasMacrosChanged();
    void sidecarImageDataChanged();

private:
    void reload();
    void reloadAbbreviation(const Snippet &snippet);
    void updateConflictWarning();
    void updatePrefixWarning();
    void loadImage();

    SnippetEditorBinding &m_binding;
    Workers m_workers;
    std::optional<QString> m_abbreviationKey;
    std::optional<QString> m_contentKey;
    quint64 m_countGeneration = 0;
    int m_captureGroupCount = 0;
    std::optional<SnippetConflictCheckResult> m_conflictWarning;
    SettingsStore *m_settings = nullptr;
    SnippetPrefixCheckResult m_prefixWarning;
    bool m_hasMacros = false;
    std::optional<QByteArray> m_sidecarImageData;
};
