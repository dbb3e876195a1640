#pragma once

// A set of note ids in one flat array, for the notes filed under a tag. A
// tag can hold every note of a vault, and a start files each note under
// each of its tags: in a set of linked nodes that is an allocation per note
// and tag, and growing the table hashes every id again at each step.

#include "wendle_core/vault/meta.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

namespace wendle_core::vault {

class IdSet {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = NoteId;
        using difference_type = std::ptrdiff_t;
        using pointer = NoteId const*;
        using reference = NoteId const&;

        const_iterator() = default;
        reference operator*() const { return *m_at; }
        const_iterator& operator++()
        {
            ++m_at;
            skip_free();
            return *this;
        }
        const_iterator operator++(int)
        {
            auto before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const_iterator const&, const_iterator const&) = default;

    private:
        friend class IdSet;
        const_iterator(NoteId const* at, NoteId const* end)
            : m_at(at)
            , m_end(end)
        {
            skip_free();
        }
        void skip_free()
        {
            while (m_at != m_end && *m_at == FREE)
                ++m_at;
        }
        NoteId const* m_at = nullptr;
        NoteId const* m_end = nullptr;
    };

    /// True when the id was not in the set.
    bool insert(NoteId id)
    {
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            rebuild(m_slots.empty() ? 8 : m_slots.size() * 2);
        for (size_t at = home(id);; at = next(at)) {
            if (m_slots[at] == id)
                return false;
            if (m_slots[at] == FREE) {
                m_slots[at] = id;
                ++m_count;
                return true;
            }
        }
    }

    /// True when the id was in the set.
    bool erase(NoteId id)
    {
        if (m_count == 0)
            return false;
        size_t hole = home(id);
        while (m_slots[hole] != id) {
            if (m_slots[hole] == FREE)
                return false;
            hole = next(hole);
        }
        // The ids after the hole that could sit in it move back, so a lookup
        // never stops at a free slot before reaching its id.
        for (size_t at = next(hole); m_slots[at] != FREE; at = next(at)) {
            size_t const wanted = home(m_slots[at]);
            if (((at - wanted) & mask()) >= ((at - hole) & mask())) {
                m_slots[hole] = m_slots[at];
                hole = at;
            }
        }
        m_slots[hole] = FREE;
        --m_count;
        return true;
    }

    bool contains(NoteId id) const
    {
        if (m_count == 0)
            return false;
        for (size_t at = home(id);; at = next(at)) {
            if (m_slots[at] == id)
                return true;
            if (m_slots[at] == FREE)
                return false;
        }
    }

    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }

    const_iterator begin() const { return { m_slots.data(), m_slots.data() + m_slots.size() }; }
    const_iterator end() const { return { m_slots.data() + m_slots.size(), m_slots.data() + m_slots.size() }; }

private:
    /// No note is ever given this id: ids count up from 0.
    static constexpr NoteId FREE = std::numeric_limits<NoteId>::max();

    size_t mask() const { return m_slots.size() - 1; }
    size_t next(size_t at) const { return (at + 1) & mask(); }
    /// Ids count up and a tag's notes are mostly filed in that order, so
    /// neighbouring ids keep to neighbouring slots (one cache line holds
    /// eight). The bits above the table's size are folded in, so ids a
    /// power of two apart do not all land on the same few slots.
    size_t home(NoteId id) const { return static_cast<size_t>(id ^ (id >> m_bits)) & mask(); }

    void rebuild(size_t slots)
    {
        std::vector<NoteId> old(slots, FREE);
        old.swap(m_slots);
        m_bits = static_cast<unsigned>(std::countr_zero(slots));
        for (NoteId id : old) {
            if (id == FREE)
                continue;
            size_t at = home(id);
            while (m_slots[at] != FREE)
                at = next(at);
            m_slots[at] = id;
        }
    }

    std::vector<NoteId> m_slots;
    size_t m_count = 0;
    /// log2 of the number of slots.
    unsigned m_bits = 0;
};

} // namespace wendle_core::vault
