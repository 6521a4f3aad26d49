#include "ui/editor/model/SnippetEditorBinding.h"

#include "storage/SnippetStore.h"

#include <QTimer>

SnippetEditorBinding::SnippetEditorBinding(SnippetStore &store, Snippet captured, Timing timing, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_captured(std::move(captured))
    , m_timing(std::move(timing))
{
    connect(&m_store, &SnippetStore::snippetsChanged, this, [this] {
        if (!m_pending)
            emit changed();
    });
}

SnippetEditorBinding::SnippetEditorBinding(SnippetStore &store, Snippet captured, QObject *parent)
    : SnippetEditorBinding(store, std::move(captured), Timing {}, parent)
{ }

SnippetEditorBinding::~SnippetEditorBinding()
{
    flush();
}

Snippet SnippetEditorBinding::snippet() const
{
    if (m_pending)
        return *m_pending;
    return m_store.snippet(m_captured.id).value_or(m_captured);
}

void SnippetEditorBinding::write(const Snippet &snippet)
{
    const auto now = m_timing.clock();
    if (!m_lastWrite || now - *m_lastWrite >= m_timing.versionQuietPeriod)
        m_pendingSavesVersion = true;
    m_lastWrite = now;
    const bool scheduled = m_pending.has_value();
    m_pending = snippet;
    m_pending->id = m_captured.id;
    if (!scheduled)
        QTimer::singleShot(0, this, &SnippetEditorBinding::flush);
    emit changed();
}

void SnippetEditorBinding::flush()
{
    if (!m_pending)
        return;
    Snippet pending = std::move(*m_pending);
    m_pending.reset();
    const bool saveVersion = std::exchange(m_pendingSavesVersion, false);
    // The store answers with snippetsChanged, which tells the editor again.
    m_store.updateSnippet(std::move(pending), saveVersion, false);
}
