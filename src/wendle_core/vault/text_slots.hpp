#pragma once

// A hash index over texts kept elsewhere (in a list the owner holds), for the
// link resolver's lookups. A lookup that misses is the common case there (a
// link is tried by path before it is found by name), and in a table of
// linked nodes each miss costs a few trips to memory. Here the slots are one
// flat array of 8 bytes each, so a miss mostly reads one cache line, and the
// text itself is only compared when a slot's hash tag matches.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace wendle_core::vault {

class TextSlots {
public:
    /// Enters `place` (the text's index in the owner's list) under the text
    /// `text_at(place)` unless the index already holds an equal text: the
    /// first place entered for a text is kept. True when entered.
    template<typename TextAt> bool insert(uint32_t place, TextAt const& text_at)
    {
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            rebuild(m_slots.empty() ? 16 : m_slots.size() * 2, text_at);
        std::string_view const text = text_at(place);
        size_t const hash = hash_of(text);
        for (size_t at = hash & mask();; at = (at + 1) & mask()) {
            Slot& slot = m_slots[at];
            if (slot.place_plus_one == 0) {
                slot = Slot { tag_of(hash), place + 1 };
                ++m_count;
                return true;
            }
            if (slot.tag == tag_of(hash) && text_at(slot.place_plus_one - 1) == text)
                return false;
        }
    }

    /// The place entered under a text equal to `text`.
    template<typename TextAt> std::optional<uint32_t> find(std::string_view text, TextAt const& text_at) const
    {
        if (m_count == 0)
            return std::nullopt;
        size_t const hash = hash_of(text);
        for (size_t at = hash & mask();; at = (at + 1) & mask()) {
            Slot const& slot = m_slots[at];
            if (slot.place_plus_one == 0)
                return std::nullopt;
            if (slot.tag == tag_of(hash) && text_at(slot.place_plus_one - 1) == text)
                return slot.place_plus_one - 1;
        }
    }

    size_t size() const { return m_count; }

    /// Makes room for `count` texts at once, so filling an empty index never
    /// grows it step by step (each step hashes every text again). Does
    /// nothing once texts are entered.
    void reserve(size_t count)
    {
        if (m_count != 0)
            return;
        size_t slots = 16;
        while (count * 4 > slots * 3)
            slots *= 2;
        if (slots > m_slots.size())
            m_slots.assign(slots, Slot {});
    }

private:
    struct Slot {
        uint32_t tag = 0;
        /// 0: an empty slot.
        uint32_t place_plus_one = 0;
    };

    static size_t hash_of(std::string_view text) { return std::hash<std::string_view> {}(text); }
    static uint32_t tag_of(size_t hash) { return static_cast<uint32_t>(hash >> 32) ^ static_cast<uint32_t>(hash); }
    size_t mask() const { return m_slots.size() - 1; }

    template<typename TextAt> void rebuild(size_t slots, TextAt const& text_at)
    {
        std::vector<Slot> old(slots);
        old.swap(m_slots);
        for (Slot const& slot : old) {
            if (slot.place_plus_one == 0)
                continue;
            size_t const hash = hash_of(text_at(slot.place_plus_one - 1));
            size_t at = hash & mask();
            while (m_slots[at].place_plus_one != 0)
                at = (at + 1) & mask();
            m_slots[at] = slot;
        }
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
};

} // namespace wendle_core::vault
