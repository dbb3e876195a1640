#pragma once

// A small bit set of hashed three-byte windows of a note's text and name,
// with which a search throws out most notes before it reads any text. A
// window sets one bit; a text is admitted when every window of it finds its
// bit set, so a note the sieve refuses holds the text nowhere.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace wendle_core::search {

class Sieve {
public:
    static constexpr size_t MIN_BITS = 256;
    static constexpr size_t MAX_BITS = 65536;
    /// The most words a sieve read back from the index may have.
    static constexpr size_t MAX_WORDS = MAX_BITS / 64;

    /// An empty sieve of MIN_BITS bits.
    Sieve();
    /// A sieve over the given words (1 to MAX_WORDS of them, any count: sieves
    /// read back are not trusted to be a power of two).
    explicit Sieve(std::vector<uint64_t> words);

    /// The bits a text of `length` bytes gets: the smallest power of two not
    /// below twice the length, kept between MIN_BITS and MAX_BITS.
    static size_t bits_for(size_t length);
    /// The sieve of a note: sized by the text, holding the windows of the text
    /// and of the name (already lower case).
    static Sieve of(std::string_view text, std::string_view name);

    /// The hash of each three-byte window of `text`, ASCII capitals lowered;
    /// empty for texts shorter than three bytes.
    static std::vector<uint32_t> hashes(std::string_view text);

    /// Sets the bit of every window of `text`.
    void add(std::string_view text);
    /// True when `text` (lower case in ASCII) may occur in what the sieve was
    /// built from: always for texts shorter than three bytes.
    bool admits(std::string_view text) const;
    /// As admits, for the window hashes of a text.
    bool admits_hashes(std::span<uint32_t const> hashes) const;

    size_t bit_count() const { return m_words.size() * 64; }
    bool test(size_t bit) const { return (m_words[bit / 64] >> (bit % 64)) & 1U; }
    std::span<uint64_t const> words() const { return m_words; }

    friend bool operator==(Sieve const&, Sieve const&) = default;

private:
    std::vector<uint64_t> m_words;
};

/// Many sieves in one run of words, each known by its place: a pass over all
/// of them reads memory in order rather than a block of its own per sieve,
/// and a sieve of a power-of-two size finds its bits with a mask.
class Sieves {
public:
    /// Appends a copy of `sieve`; its place is the count before.
    void add(Sieve const& sieve);
    /// Forgets every sieve, keeping the room they took.
    void clear();
    size_t size() const { return m_places.size(); }
    /// As Sieve::admits_hashes for the sieve at `place`.
    bool admits_hashes(size_t place, std::span<uint32_t const> hashes) const
    {
        Place const at = m_places[place];
        uint64_t const* const words = m_words.data() + at.first;
        if (at.mask != 0) {
            for (auto hash : hashes) {
                uint32_t const bit = hash & at.mask;
                if (((words[bit / 64] >> (bit % 64)) & 1U) == 0)
                    return false;
            }
            return true;
        }
        for (auto hash : hashes) {
            uint32_t const bit = hash % at.bits;
            if (((words[bit / 64] >> (bit % 64)) & 1U) == 0)
                return false;
        }
        return true;
    }

private:
    struct Place {
        /// The sieve's first word in m_words.
        uint32_t first;
        uint32_t bits;
        /// bits - 1 for a power of two (at least 63), else 0.
        uint32_t mask;
    };
    std::vector<uint64_t> m_words;
    std::vector<Place> m_places;
};

} // namespace wendle_core::search
