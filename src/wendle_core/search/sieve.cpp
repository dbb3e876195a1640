/*
 * Turns each run of three adjacent bytes into a 24-bit hash and folds it onto the bits of a word
 * array, so asking about a text costs at most one bit test per window. Building and asking reduce
 * a hash by the same bit count, and a refusal can be relied on only while they agree. Sieves packs
 * copies of finished sieves end to end for passes over many notes.
 */
#include "wendle_core/search/sieve.hpp"

#include <array>
#include <bit>
#include <cassert>

namespace wendle_core::search {

namespace {

    constexpr std::array<uint8_t, 256> LOWER = [] {
        std::array<uint8_t, 256> table {};
        for (size_t byte = 0; byte < table.size(); ++byte)
            table[byte] = static_cast<uint8_t>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte);
        return table;
    }();

    /// Fibonacci hashing of a window: the 32-bit product with the golden
    /// ratio's multiplier, whose low byte mixes poorly and is dropped.
    constexpr uint32_t hash_of(uint32_t key)
    {
        // Stored sieves hold bits placed by this hash, so changing it calls for a new
        // SIEVES_VERSION.
        return static_cast<uint32_t>(key * 2654435761U) >> 8;
    }

    /// Calls `take` with the hash of every window of `text`.
    template<typename Take> void for_windows(std::string_view text, Take&& take)
    {
        if (text.size() < 3)
            return;
        auto const* bytes = reinterpret_cast<unsigned char const*>(text.data());
        uint32_t key = (uint32_t { LOWER[bytes[0]] } << 8) | LOWER[bytes[1]];
        for (size_t at = 2; at < text.size(); ++at) {
            // The mask drops the oldest byte: after "abc" (0x616263), a "d" gives 0x626364.
            key = ((key << 8) | LOWER[bytes[at]]) & 0xFF'FFFFU;
            take(hash_of(key));
        }
    }

} // namespace

Sieve::Sieve()
    : m_words(MIN_BITS / 64, 0)
{
}

Sieve::Sieve(std::vector<uint64_t> words)
    : m_words(std::move(words))
{
    // With no words the bit count would be 0, and the remainders taken by it undefined.
    assert(!m_words.empty() && m_words.size() <= MAX_WORDS && "a sieve holds 1 to 1024 words");
}

size_t Sieve::bits_for(size_t length)
{
    // Returning early also keeps the doubling below from overflowing. A length of 300 gives 600,
    // rounded up to 1024 bits.
    if (length >= MAX_BITS / 2)
        return MAX_BITS;
    return std::max(MIN_BITS, std::bit_ceil(2 * length));
}

Sieve Sieve::of(std::string_view text, std::string_view name)
{
    Sieve sieve(std::vector<uint64_t>(bits_for(text.size()) / 64, 0));
    // Text and name are added apart, so no window spans the two.
    sieve.add(text);
    sieve.add(name);
    return sieve;
}

std::vector<uint32_t> Sieve::hashes(std::string_view text)
{
    std::vector<uint32_t> out;
    out.reserve(text.size() >= 3 ? text.size() - 2 : 0);
    for_windows(text, [&](uint32_t hash) { out.push_back(hash); });
    return out;
}

void Sieve::add(std::string_view text)
{
    size_t const bits = bit_count();
    auto* words = m_words.data();
    if (std::has_single_bit(bits)) {
        // Every sieve built here has a power-of-two size, where the remainder
        // is a mask; the general form serves sieves read back from a file.
        size_t const mask = bits - 1;
        for_windows(text, [&](uint32_t hash) {
            size_t const bit = hash & mask;
            words[bit / 64] |= uint64_t { 1 } << (bit % 64);
        });
        return;
    }
    for_windows(text, [&](uint32_t hash) {
        size_t const bit = hash % bits;
        words[bit / 64] |= uint64_t { 1 } << (bit % 64);
    });
}

bool Sieve::admits(std::string_view text) const
{
    bool all = true;
    for_windows(text, [&](uint32_t hash) { all = all && test(hash % bit_count()); });
    return all;
}

bool Sieve::admits_hashes(std::span<uint32_t const> hashes) const
{
    size_t const bits = bit_count();
    // A power of two here is at least 64, so a mask of 0 is free to mean "use the remainder", as
    // for three words (192 bits).
    size_t const mask = std::has_single_bit(bits) ? bits - 1 : 0;
    for (auto hash : hashes) {
        if (!test(mask != 0 ? hash & mask : hash % bits))
            return false;
    }
    return true;
}

void Sieves::add(Sieve const& sieve)
{
    auto const words = sieve.words();
    auto const bits = static_cast<uint32_t>(sieve.bit_count());
    // The offset must be taken before the words are appended: after one four-word sieve, the next
    // starts at 4.
    m_places.push_back({ static_cast<uint32_t>(m_words.size()), bits, std::has_single_bit(bits) ? bits - 1 : 0 });
    m_words.insert(m_words.end(), words.begin(), words.end());
}

void Sieves::clear()
{
    m_words.clear();
    m_places.clear();
}

} // namespace wendle_core::search
