#pragma once

// Who a native item is: its item path, the 64-bit hashes derived from it,
// and the description by which a native type is named in messages. Hashes
// are computed at compile time, so tables of them are constants; nothing
// outside the process sees them.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

/// An item's path, such as `{"wendle", "log", "info"}`.
class ItemPath {
public:
    constexpr ItemPath() = default;
    constexpr ItemPath(std::initializer_list<std::string_view> components)
    {
        for (std::string_view c : components)
            m_components.emplace_back(c);
    }
    constexpr explicit ItemPath(std::vector<std::string> components)
        : m_components(std::move(components))
    {
    }

    constexpr std::vector<std::string> const& components() const { return m_components; }
    constexpr bool empty() const { return m_components.empty(); }
    /// `::wendle::log::info`.
    std::string full_name() const;
    /// `wendle::log::info`, as paths are written in scripts.
    std::string text() const;
    constexpr ItemPath join(std::string_view component) const
    {
        ItemPath p = *this;
        p.m_components.emplace_back(component);
        return p;
    }
    constexpr bool operator==(ItemPath const&) const = default;

private:
    std::vector<std::string> m_components;
};

/// A 64-bit identity of a type, a variant, a field or a protocol.
struct Hash {
    uint64_t value = 0;
    constexpr bool operator==(Hash const&) const = default;
};

/// What a hash names; each kind hashes under its own tag, so the same
/// spelling gives different hashes as a type, a variant and a field.
enum class HashDomain : uint8_t { Type = 1, Variant = 2, Field = 3, Protocol = 4 };

namespace detail {
    inline constexpr uint64_t FNV_OFFSET = 0xcbf29ce484222325ULL;

    constexpr void hash_byte(uint64_t& h, uint8_t b)
    {
        h ^= b;
        h *= 0x100000001b3ULL;
    }

    constexpr void hash_component(uint64_t& h, std::string_view c)
    {
        uint64_t n = c.size();
        for (int i = 0; i < 8; ++i, n >>= 8)
            hash_byte(h, static_cast<uint8_t>(n & 0xFF));
        for (char ch : c)
            hash_byte(h, static_cast<uint8_t>(ch));
    }

    /// The hash of `components` and then `last`, when given, under `domain`.
    constexpr Hash hash_components(
        HashDomain domain, std::initializer_list<std::string_view> components, std::string_view const* last = nullptr)
    {
        uint64_t h = FNV_OFFSET;
        hash_byte(h, static_cast<uint8_t>(domain));
        for (std::string_view c : components)
            hash_component(h, c);
        if (last)
            hash_component(h, *last);
        return Hash { h };
    }
} // namespace detail

/// FNV-1a 64 over the domain tag and then each component, each preceded by
/// its length (8 bytes, little end first), so `{"ab", "c"}` and `{"a", "bc"}`
/// differ.
constexpr Hash hash_of(HashDomain domain, ItemPath const& path)
{
    uint64_t h = detail::FNV_OFFSET;
    detail::hash_byte(h, static_cast<uint8_t>(domain));
    for (std::string const& c : path.components())
        detail::hash_component(h, c);
    return Hash { h };
}

consteval Hash type_hash(ItemPath const& path)
{
    return hash_of(HashDomain::Type, path);
}

/// The same hash from the components as written, `type_hash({"wendle",
/// "Note"})`: no string is made, so any compiler evaluates it at compile
/// time.
consteval Hash type_hash(std::initializer_list<std::string_view> path)
{
    return detail::hash_components(HashDomain::Type, path);
}

/// The hash of variant `name` of the type at `type`: the type's path
/// extended by the name, under the variant tag.
constexpr Hash variant_hash_of(ItemPath const& type, std::string_view name)
{
    return hash_of(HashDomain::Variant, type.join(name));
}

consteval Hash variant_hash(ItemPath const& type, std::string_view name)
{
    return variant_hash_of(type, name);
}

consteval Hash variant_hash(std::initializer_list<std::string_view> type, std::string_view name)
{
    return detail::hash_components(HashDomain::Variant, type, &name);
}

consteval Hash field_hash(std::string_view name)
{
    return detail::hash_components(HashDomain::Field, { name });
}

/// Where a full name is written.
class TextSink {
public:
    explicit TextSink(std::string& into)
        : m_into(into)
    {
    }
    bool write(std::string_view text)
    {
        m_into += text;
        return true;
    }

private:
    std::string& m_into;
};

/// A native type: its hash, its path and the writer of its full name, which
/// registration errors and run-time messages use. Objects made with a
/// description point to it, so it must outlive them (a constant does).
struct TypeDesc {
    Hash hash;
    ItemPath path;
    bool (*write_full_name)(TextSink&) = nullptr;

    /// The full name as the writer gives it, or the path's.
    std::string full_name() const;
};

} // namespace rune
