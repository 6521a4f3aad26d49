#pragma once

#include <QVarLengthArray>

#include <algorithm>
#include <list>
#include <utility>

// Entries, one per owner's key, whose handlers may end their own entry or
// another, or add one, while they are being called. An entry ended during a
// call is not called after, and is kept, intact, until the outermost call
// returns: its handler may be the one running. One added during a call is
// called from the next call on. A call does not copy the entries: each key
// typed is handed over this way, and a copy per key showed in its cost.
// Used on one thread.
template <typename Key, typename Entry> class HandlerList
{
public:
    // Entries are called in the order they were added; one added again under
    // its key replaces the old one in its place.
    void add(Key key, Entry entry)
    {
        const auto found = findLive(key);
        m_live.insert(found, Held {key, std::move(entry)});
        if (found != m_live.end())
            endAt(found);
    }

    // The key's entry, or null when it has none.
    Entry *find(Key key)
    {
        const auto found = findLive(key);
        return found == m_live.end() ? nullptr : &found->entry;
    }

    void end(Key key)
    {
        const auto found = findLive(key);
        if (found != m_live.end())
            endAt(found);
    }

    bool empty() const { return m_live.empty(); }

    // Calls `call` with each entry that `pick` chooses as the call begins,
    // but not with one ended meanwhile.
    template <typename Pick, typename Call> void callEach(Pick pick, Call call)
    {
        ++m_calls;
        // On the stack: there are a handful.
        QVarLengthArray<const Held *, 8> chosen;
        for (const Held &held : m_live) {
            if (pick(std::as_const(held.entry)))
                chosen.push_back(&held);
        }
        for (const Held *held : chosen) {
            if (!held->ended)
                call(held->entry);
        }
        if (--m_calls == 0)
            m_ended.clear();
    }

    template <typename Call> void callEach(Call call)
    {
        callEach([](const Entry &) { return true; }, std::move(call));
    }

private:
    struct Held
    {
        Key key;
        Entry entry;
        bool ended = false;
    };
    using Iterator = typename std::list<Held>::iterator;

    Iterator findLive(Key key)
    {
        return std::find_if(m_live.begin(), m_live.end(), [&key](const Held &held) { return held.key == key; });
    }

    void endAt(Iterator found)
    {
        found->ended = true;
        // Lists: an entry ended during a call moves to `m_ended` where it is.
        if (m_calls > 0)
            m_ended.splice(m_ended.end(), m_live, found);
        else
            m_live.erase(found);
    }

    std::list<Held> m_live;
    std::list<Held> m_ended;
    int m_calls = 0;
};
