#pragma once

#include "platform/Pasteboard.h"
#include "platform/fake/FakeEventLog.h"

#include <QList>
#include <QPromise>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

// Two in-memory selections. Writes and restores go into the event log with
// what they offer (text/plain as its text, other formats by name but the
// paste marks), marked "primary" for the primary selection: write "He" ·
// restore primary "old".
// The test plays the other programs.
class FakePasteboard final : public Pasteboard
{
public:
    explicit FakePasteboard(FakeEventLog &log);

    std::optional<PasteboardContent> read(Selection selection, const FormChoice &choose) override;
    PendingContent readInBackground(Selection selection, FormChoice choose) override;
    std::optional<PendingContent> beginSnapshot(Selection selection) override;
    bool write(Selection selection, const PasteboardContent &content) override;
    bool restore(Selection selection, const PasteboardContent &snapshot) override;
    bool holdsOurRestore(Selection selection) override;
    bool changedSinceOurWrite(Selection selection) override;
    Fetches fetches(Selection selection) const override;
    void countFetchesBy(Selection selection, quint64 window) override;
    quint64 changeCount() const override { return m_changeCount; }
    void watchChanges(std::function<void()> onChange) override { m_onChange = std::move(onChange); }

    // Another program copies.
    void copyByAnotherProgram(Selection selection, const PasteboardContent &content);
    // The application the paste key went to reads our offer, at once or in
    // two steps: a read that began and is not answered yet is being served.
    // Its reads count once the paste key has gone out (countFetchesBy).
    void fetch(Selection selection);
    void beginFetch(Selection selection);
    void answerFetch(Selection selection);
    // Another program (a clipboard manager) reads our offer: it counts only
    // where anybody's reads count.
    void fetchByAnotherProgram(Selection selection);
    PasteboardContent content(Selection selection) const { return m_selections[index(selection)].content; }
    // The bytes of one format the selection holds; empty when it holds none.
    QByteArray data(Selection selection, const QString &format) const;

    // Whether the application reads the offer once as soon as the paste key
    // reaches it, as a quick target does, and then asks for nothing more.
    bool fetchesAtOnce = true;
    // Whether a clipboard manager reads every offer as it is made.
    bool managerFetchesEachOffer = false;
    // The owner of the selection does not answer: read() cannot read it
    // within its bound.
    bool ownerAnswers = true;
    // The owner takes its time: reads off the main thread wait until
    // sendHeldReads() delivers what the selection holds then, snapshots of
    // another program's content what it held when they began.
    bool ownerIsSlow = false;
    void sendHeldReads();
    // Makes writes fail, as when the display refuses the selection.
    bool refusesWrites = false;

private:
    struct State
    {
        PasteboardContent content;
        bool changed = false;
        bool restored = false;
        // Counted from any thread: the test's application may read while
        // an insertion waits.
        std::atomic<quint64> begun = 0;
        std::atomic<quint64> answered = 0;
        // Written by the insertion's thread, read by the test's.
        std::atomic<bool> counting = false;
        std::atomic<quint64> countedWindow = 0;
    };
    static int index(Selection selection) { return selection == Selection::clipboard ? 0 : 1; }
    bool offer(Selection selection, const PasteboardContent &content, const QString &entry);

    void noteChange(Selection selection);

    PendingContent holdRead(Selection selection, FormChoice choose, std::optional<PasteboardContent> asked);

    struct HeldRead
    {
        Selection selection;
        FormChoice choose;
        std::shared_ptr<QPromise<std::optional<PasteboardContent>>> reply;
        // What the owner was asked for before it lost the selection.
        std::optional<PasteboardContent> asked;
    };
    // Snapshots begin on the insertion's thread.
    std::mutex m_heldReadsLock;
    QList<HeldRead> m_heldReads;

    FakeEventLog &m_log;
    State m_selections[2];
    quint64 m_changeCount = 0;
    std::function<void()> m_onChange;
};
