#pragma once

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>

// Reads of several selections begun together, each on a thread of its own:
// each asks its owner for the forms only once every read has its owner's
// list of forms, or has none to wait for. A program that owns both
// selections (a text editor) makes the forms of the first asked before it
// turns to the second's list, and on a busy machine lists that one past the
// limit that tells a stopped program; every list is cheap to give.
class X11SelectionListings final
{
public:
    explicit X11SelectionListings(qsizetype reads);

    // One more read has its list, or will have none (nobody owns its
    // selection, its owner did not answer, or it is our own).
    void listed();
    // Until every read has said so, or `until` has passed: a read waits for
    // the others no longer than an owner has to list its forms.
    void awaitTheOthers(std::chrono::steady_clock::time_point until);

private:
    std::mutex m_mutex;
    std::condition_variable m_allListed;
    qsizetype m_unlisted;
};
