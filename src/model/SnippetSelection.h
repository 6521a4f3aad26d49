#pragma once

#include "model/Snippet.h"

#include <QList>

#include <algorithm>
#include <numeric>
#include <utility>

// Some snippets of one state of the library, picked by their positions in
// it, without copies of the records: the library list is shared with its
// owner (Qt's copy-on-write), so the picked records stay as they were when
// picked, whatever the owner changes afterwards.
class SnippetSelection
{
public:
    SnippetSelection() = default;
    SnippetSelection(QList<Snippet> library, QList<qsizetype> positions)
        : m_library(std::move(library))
        , m_positions(std::move(positions))
    { }
    // All of the list, in its order.
    explicit SnippetSelection(QList<Snippet> library)
        : m_library(std::move(library))
    {
        m_positions.resize(m_library.size());
        std::iota(m_positions.begin(), m_positions.end(), qsizetype(0));
    }

    qsizetype size() const { return m_positions.size(); }
    bool isEmpty() const { return m_positions.isEmpty(); }
    const Snippet &operator[](qsizetype index) const { return m_library[m_positions[index]]; }

    // Positions in the library, in selection order; reordering them
    // reorders the selection.
    QList<qsizetype> &positions() { return m_positions; }

    template <typename Predicate> void removeIf(Predicate predicate)
    {
        m_positions.removeIf([&](qsizetype position) { return predicate(std::as_const(m_library)[position]); });
    }

    // Copies of the picked records, in selection order.
    QList<Snippet> toList() const
    {
        QList<Snippet> snippets;
        snippets.reserve(m_positions.size());
        for (const qsizetype position : m_positions)
            snippets.append(m_library[position]);
        return snippets;
    }

    // The same snippets (snippets are equal by id) in the same order.
    bool operator==(const SnippetSelection &other) const
    {
        return std::equal(m_positions.cbegin(), m_positions.cend(), other.m_positions.cbegin(),
            other.m_positions.cend(),
            [&](qsizetype mine, qsizetype theirs) { return m_library[mine].id == other.m_library[theirs].id; });
    }

private:
    QList<Snippet> m_library;
    QList<qsizetype> m_positions;
};
