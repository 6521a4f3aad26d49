#pragma once

#include "base/FreedMemory.h"

#include <QList>

#include <initializer_list>
#include <iterator>
#include <utility>

// A list of records kept in blocks, all full but the last: a consumer that
// takes them a block at a time from the front frees each block as it goes,
// where one array as long would stay whole until the last record is taken.
// By default a block takes FreedMemory::largeBlockBytes or a little more, so
// that the allocator maps it apart and gives it back to the system when it
// is freed. Copies share their blocks until either side changes one.
template <typename T, qsizetype BlockLength = qsizetype(FreedMemory::largeBlockBytes / sizeof(T)) + 1> class BlockList
{
    static_assert(BlockLength > 0);

public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = qsizetype;
        using pointer = const T *;
        using reference = const T &;

        const_iterator() = default;
        const_iterator(const BlockList *list, qsizetype index)
            : m_list(list)
            , m_index(index)
        { }
        const T &operator*() const { return (*m_list)[m_index]; }
        const T *operator->() const { return &(*m_list)[m_index]; }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const const_iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const const_iterator &) const = default;

    private:
        const BlockList *m_list = nullptr;
        qsizetype m_index = 0;
    };

    static constexpr qsizetype blockLength = BlockLength;

    BlockList() = default;
    BlockList(std::initializer_list<T> records)
    {
        for (const T &record : records)
            append(record);
    }

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    const T &operator[](qsizetype index) const { return m_blocks[index / BlockLength][index % BlockLength]; }
    T &operator[](qsizetype index) { return m_blocks[index / BlockLength][index % BlockLength]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_size); }

    void append(T record)
    {
        if (m_blocks.isEmpty() || m_blocks.constLast().size() == BlockLength)
            m_blocks.emplaceBack();
        m_blocks.last().append(std::move(record));
        ++m_size;
    }

    // Drops the records from `length` on; the blocks left empty go at once.
    void truncate(qsizetype length)
    {
        if (length >= m_size)
            return;
        const qsizetype blocks = (length + BlockLength - 1) / BlockLength;
        m_blocks.resize(blocks);
        if (blocks > 0)
            m_blocks.last().resize(length - (blocks - 1) * BlockLength);
        m_size = length;
    }

    // The first block, taken out of the list: the caller holds the only
    // reference to it unless a copy of the list shares it.
    QList<T> takeFirstBlock()
    {
        if (m_blocks.isEmpty())
            return {};
        QList<T> block = m_blocks.takeFirst();
        m_size -= block.size();
        return block;
    }

private:
    QList<QList<T>> m_blocks;
    qsizetype m_size = 0;
};
