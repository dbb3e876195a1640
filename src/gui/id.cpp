#include "gui/id.hpp"

#include <cassert>

namespace gui::id {

namespace {

    constexpr std::uint64_t FNV_OFFSET = 0xcbf29ce484222325ull;
    constexpr std::uint64_t FNV_PRIME = 0x100000001b3ull;

    // A final mix so that near names (and small numbers) spread over all bits.
    std::uint64_t mix(std::uint64_t x)
    {
        x ^= x >> 30;
        x *= 0xbf58476d1ce4e5b9ull;
        x ^= x >> 27;
        x *= 0x94d049bb133111ebull;
        x ^= x >> 31;
        return x;
    }

    std::uint64_t fnv(std::uint64_t h, std::string_view bytes)
    {
        for (unsigned char c : bytes) {
            h ^= c;
            h *= FNV_PRIME;
        }
        return h;
    }

    Id non_null(std::uint64_t h)
    {
        // Id 0 means "no id"; the few layer ids below 16 are taken by fixed layers.
        return Id { h < 16 ? h + 16 : h };
    }

} // namespace

Id make(std::string_view name)
{
    return non_null(mix(fnv(FNV_OFFSET, name)));
}

Id child(Id parent, std::string_view salt)
{
    std::uint64_t h = fnv(FNV_OFFSET ^ mix(parent.value), salt);
    return non_null(mix(h ^ 0x5a17u));
}

Id child(Id parent, std::uint64_t salt)
{
    return non_null(mix(mix(parent.value) ^ (salt * 0x9e3779b97f4a7c15ull) ^ 0x1d5u));
}

void IdStack::pop()
{
    assert(!m_stack.empty() && "pop without push");
    if (!m_stack.empty())
        m_stack.pop_back();
}

Id IdStack::root()
{
    static const Id root_id = make("");
    return root_id;
}

} // namespace gui::id
