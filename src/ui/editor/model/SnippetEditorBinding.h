#pragma once

#include "model/Snippet.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

class SnippetStore;

// The editor's two-way binding to one snippet of the library, owned by the
// editor's host. Reading gives the latest state: a write not yet stored,
// else the library's copy, else the snippet as it was when the binding was
// made. A write is stored on the next turn of the event loop with a fresh
// modification date, so a burst of writes in one turn is one update.
//
// A version of the previous state is saved only for a write that follows
// five seconds without writes: a version per keystroke would push the whole
// history out after fifty of them. Destroying the binding stores a pending
// write at once, so leaving the editor never drops the last edit.
//
// The store must outlive the binding. Main thread only.
class SnippetEditorBinding final : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    struct Timing
    {
        std::chrono::milliseconds versionQuietPeriod {5000};
        Clock clock = [] { return std::chrono::steady_clock::now(); };
    };

    SnippetEditorBinding(SnippetStore &store, Snippet captured, Timing timing, QObject *parent = nullptr);
    SnippetEditorBinding(SnippetStore &store, Snippet captured, QObject *parent = nullptr);
    ~SnippetEditorBinding() override;

    QUuid id() const { return m_captured.id; }
    Snippet snippet() const;
    SnippetStore &store() const { return m_store; }

    void write(const Snippet &snippet);
    // Stores a pending write now.
    void flush();

signals:
    // What snippet() returns may have changed: a write, or a change of the
    // library.
    void changed();

private:
    SnippetStore &m_store;
    Snippet m_captured;
    Timing m_timing;
    std::optional<Snippet> m_pending;
    bool m_pendingSavesVersion = false;
    std::optional<std::chrono::steady_clock::time_point> m_lastWrite;
};
