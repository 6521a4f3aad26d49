#pragma once

#include "platform/Pasteboard.h"

#include <QList>

#include <chrono>

// Tells when the application sent a paste key has finished taking the
// pasted content, from the requests it makes for it (the pasteboard counts
// only that application's, from the paste key on). An
// application may ask for one form and then another (a browser asks for
// the HTML up to some 70 ms after the plain text), so a first request is not
// the end: the paste is done once the content was asked for, no request is
// being served and none has come for `quiet`. The insertion waits by this
// rule, and the restore of a paste still being taken when the insertion
// ends goes by it too.
class PasteFetchWatch
{
public:
    // About three times the longest gap seen between a browser's requests
    // for two forms, so that a target slowed by a busy machine still gets
    // its later forms.
    static constexpr std::chrono::milliseconds quiet {200};

    // An application that read its last paste more than once (a browser
    // reads the text twice, and may pause for longer than `quiet` in
    // between) is waited for as many reads, for this long at most.
    static constexpr std::chrono::milliseconds expectedReadsWithin {1000};

    // Times are on any one clock the caller keeps to. Requests counted
    // before `now` count as made at `now`.
    PasteFetchWatch(const Pasteboard &pasteboard, QList<Pasteboard::Selection> selections,
        std::chrono::milliseconds now, quint64 expectedReads = 1);

    // Takes a look at the requests: whether the paste is done at `now`.
    bool isDone(std::chrono::milliseconds now);
    bool wasFetched() const { return m_seen.answered > 0; }
    bool isServing() const { return m_seen.begun != m_seen.answered; }
    quint64 answered() const { return m_seen.answered; }
    std::chrono::milliseconds lastRequestAt() const { return m_lastRequestAt; }

private:
    // Summed over the selections: a terminal takes only one of them.
    Pasteboard::Fetches fetchesNow() const;

    const Pasteboard &m_pasteboard;
    QList<Pasteboard::Selection> m_selections;
    Pasteboard::Fetches m_seen;
    std::chrono::milliseconds m_lastRequestAt;
    std::chrono::milliseconds m_startedAt;
    quint64 m_expectedReads;
};
