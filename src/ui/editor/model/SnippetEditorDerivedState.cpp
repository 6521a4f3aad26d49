#include "ui/editor/model/SnippetEditorDerivedState.h"

#include "storage/SettingsStore.h"
#include "storage/SnippetImageStore.h"
#include "ui/editor/model/BackgroundWork.h"
#include "ui/editor/model/PatternValidation.h"
#include "ui/editor/model/SnippetEditorBinding.h"
#include "ui/editor/model/SnippetEditorState.h"

#include <QFile>

#include <mutex>

SnippetEditorDerivedState::SnippetEditorDerivedState(SnippetEditorBinding &binding, QObject *parent)
    : SnippetEditorDerivedState(binding, Workers {}, parent)
{ }

SnippetEditorDerivedState::SnippetEditorDerivedState(SnippetEditorBinding &binding, Workers workers, QObject *parent)
    : QObject(parent)
    , m_binding(binding)
    , m_workers(std::move(workers))
{
    connect(&m_binding, &SnippetEditorBinding::changed, this, &SnippetEditorDerivedState::reload);
    // Other snippets' abbreviations change the conflict too.
    connect(
        &m_binding.store(), &SnippetStore::snippetsChanged, this, &SnippetEditorDerivedState::updateConflictWarning);
    connect(&m_binding, &SnippetEditorBinding::changed, this, &SnippetEditorDerivedState::updatePrefixWarning);
    connect(&m_binding.store(), &SnippetStore::groupsChanged, this, &SnippetEditorDerivedState::updatePrefixWarning);
    reload();
    updatePrefixWarning();
    loadImage();
}

void SnippetEditorDerivedState::setSidecarImageData(const std::optional<QByteArray> &data)
{
    if (data == m_sidecarImageData)
        return;
    m_sidecarImageData = data;
    emit sidecarImageDataChanged();
}

std::optional<QByteArray> SnippetEditorDerivedState::displayedImageData() const
{
    const Snippet snippet = m_binding.snippet();
    return snippet.imageData ? snippet.imageData : m_sidecarImageData;
}

int SnippetEditorDerivedState::countPatternGroups(const QString &pattern)
{
    return validatePattern(pattern).groupCount;
}

std::optional<QByteArray> SnippetEditorDerivedState::readImageFile(const QUuid &snippetId)
{
    SnippetImageStore &images = SnippetImageStore::shared();
    const std::lock_guard lock(images.accessLock());
    QFile file(SnippetImageStore::filePath(snippetId));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

void SnippetEditorDerivedState::reload()
{
    const Snippet snippet = m_binding.snippet();
    reloadAbbreviation(snippet);
    if (m_contentKey != snippet.content) {
        m_contentKey = snippet.content;
        const bool hasMacros = snippet.content.contains(QStringLiteral("{{"));
        if (hasMacros != m_hasMacros) {
            m_hasMacros = hasMacros;
            emit hasMacrosChanged();
        }
    }
}

void SnippetEditorDerivedState::reloadAbbreviation(const Snippet &snippet)
{
    const bool isRegex = snippet.matchType == AbbreviationMatchType::Regex;
    const QString key = (isRegex ? QStringLiteral("regex:") : QStringLiteral("exact:")) + snippet.abbreviation;
    if (key == m_abbreviationKey)
        return;
    m_abbreviationKey = key;
    const quint64 generation = ++m_countGeneration;
    if (isRegex) {
        runInBackground(
            this, [count = m_workers.countCaptureGroups, pattern = snippet.abbreviation] { return count(pattern); },
            [this, generation](int count) {
                if (generation != m_countGeneration || count == m_captureGroupCount)
                    return;
                m_captureGroupCount = count;
                emit captureGroupCountChanged();
            });
    } else if (m_captureGroupCount != 0) {
        m_captureGroupCount = 0;
        emit captureGroupCountChanged();
    }
    updateConflictWarning();
}

void SnippetEditorDerivedState::updateConflictWarning()
{
    const Snippet snippet = m_binding.snippet();
    std::optional<SnippetConflictCheckResult> warning;
    if (snippet.matchType != AbbreviationMatchType::Regex && !snippet.abbreviation.isEmpty()) {
        SnippetConflictCheckResult result
            = m_binding.store().checkAbbreviationConflict(snippet.abbreviation, snippet.id);
        if (result.kind != SnippetConflictCheckResult::Kind::NoConflict)
            warning = std::move(result);
    }
    if (!warning && !m_conflictWarning)
        return;
    m_conflictWarning = std::move(warning);
    emit conflictWarningChanged();
}

void SnippetEditorDerivedState::followSettings(SettingsStore &settings)
{
    m_settings = &settings;
    connect(&settings, &SettingsStore::settingsChanged, this, &SnippetEditorDerivedState::updatePrefixWarning);
    updatePrefixWarning();
}

// Follows every change of the snippet or the library (the binding announces
// both): another snippet's trigger or abbreviation can hide this one.
void SnippetEditorDerivedState::updatePrefixWarning()
{
    const AppSettings defaults = m_settings ? m_settings->settings() : AppSettings();
    SnippetPrefixCheckResult warning = m_binding.store().checkImmediatePrefixes(
        m_binding.snippet(), defaults.defaultTriggerMode, defaults.defaultCaseSensitivity);
    if (warning == m_prefixWarning)
        return;
    m_prefixWarning = std::move(warning);
    emit prefixWarningChanged();
}

void SnippetEditorDerivedState::loadImage()
{
    const Snippet snippet = m_binding.snippet();
    if (SnippetEditorState::needsImageLoad(snippet)) {
        runInBackground(
            this, [read = m_workers.readImage, id = snippet.id] { return read(id); },
            [this](std::optional<QByteArray> bytes) {
                const Snippet now = m_binding.snippet();
                setSidecarImageData(now.imageData ? now.imageData : bytes);
            });
    } else if (snippet.imageData) {
        setSidecarImageData(snippet.imageData);
    }
}
