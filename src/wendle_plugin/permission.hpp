#pragma once
// Everything a plugin may do beyond drawing its own looks is one of these,
// granted by the user. Their declared order is their order everywhere: sets
// iterate in it and lists are sorted by it.

#include <array>
#include <bit>
#include <compare>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <ostream>
#include <string_view>

#include <fmt/format.h>

namespace wendle_plugin::permission {

class Permission {
public:
    enum Value : std::uint8_t {
        NotesRead,
        NotesWrite,
        FilesRead,
        FilesWrite,
        Editor,
        Keys,
        KeysWhich,
        Commands,
        Templates,
        Ui,
        ClipboardRead,
        ClipboardWrite,
        Notify,
        LinksOpen,
        Accounts,
        PluginsShare,
        PluginsHear,
        Markdown,
        Net,
        Ipc,
        Sound,
        FilesPick,
        FilesSave,
        KeysTake,
    };
    static constexpr std::size_t COUNT = 24;

    constexpr Permission(Value value)
        : m_value(value)
    {
    }
    constexpr Value value() const { return m_value; }
    constexpr auto operator<=>(Permission const&) const = default;

    static std::array<Permission, COUNT> const ALL;

    /// The permission whose dotted name is exactly `name`, byte for byte
    /// (case counts, nothing trimmed); none for any other text.
    static std::optional<Permission> from_name(std::string_view name);

    /// The dotted name manifests, grants and messages use: "notes.read".
    std::string_view name() const;
    /// What the plugin can do, as one sentence without a final full stop.
    std::string_view description() const;
    /// Whether it lets the plugin read what is the user's: notes, files,
    /// keys, the clipboard, text in blocks.
    bool reads() const;

    friend std::ostream& operator<<(std::ostream& out, Permission permission) { return out << permission.name(); }

private:
    Value m_value;
};

inline constexpr std::array<Permission, Permission::COUNT> Permission::ALL { Permission::NotesRead,
    Permission::NotesWrite, Permission::FilesRead, Permission::FilesWrite, Permission::Editor, Permission::Keys,
    Permission::KeysWhich, Permission::Commands, Permission::Templates, Permission::Ui, Permission::ClipboardRead,
    Permission::ClipboardWrite, Permission::Notify, Permission::LinksOpen, Permission::Accounts,
    Permission::PluginsShare, Permission::PluginsHear, Permission::Markdown, Permission::Net, Permission::Ipc,
    Permission::Sound, Permission::FilesPick, Permission::FilesSave, Permission::KeysTake };

/// A set of permissions, iterating in the permissions' own order. A plain
/// value, cheap to copy to other threads.
class Set {
public:
    constexpr Set() = default;
    constexpr Set(std::initializer_list<Permission> permissions)
    {
        for (Permission permission : permissions)
            insert(permission);
    }

    constexpr void insert(Permission permission) { m_bits |= bit(permission); }
    constexpr void erase(Permission permission) { m_bits &= ~bit(permission); }
    constexpr bool contains(Permission permission) const { return (m_bits & bit(permission)) != 0; }
    constexpr bool empty() const { return m_bits == 0; }
    constexpr std::size_t size() const { return static_cast<std::size_t>(std::popcount(m_bits)); }
    /// Whether every permission of `other` is in this set too.
    constexpr bool includes(Set other) const { return (other.m_bits & ~m_bits) == 0; }

    constexpr Set operator&(Set other) const { return from_bits(m_bits & other.m_bits); }
    constexpr Set operator|(Set other) const { return from_bits(m_bits | other.m_bits); }
    /// The permissions of this set that `other` lacks.
    constexpr Set operator-(Set other) const { return from_bits(m_bits & ~other.m_bits); }
    constexpr bool operator==(Set const&) const = default;

    class Iterator {
    public:
        using value_type = Permission;
        using difference_type = std::ptrdiff_t;

        constexpr Iterator() = default;
        constexpr Permission operator*() const
        {
            return Permission(static_cast<Permission::Value>(std::countr_zero(m_rest)));
        }
        constexpr Iterator& operator++()
        {
            m_rest &= m_rest - 1;
            return *this;
        }
        constexpr Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        constexpr bool operator==(Iterator const&) const = default;

    private:
        friend class Set;
        constexpr explicit Iterator(std::uint32_t rest)
            : m_rest(rest)
        {
        }
        std::uint32_t m_rest = 0;
    };

    constexpr Iterator begin() const { return Iterator(m_bits); }
    constexpr Iterator end() const { return Iterator(0); }

private:
    static constexpr std::uint32_t bit(Permission permission) { return std::uint32_t(1) << permission.value(); }
    static constexpr Set from_bits(std::uint32_t bits)
    {
        Set set;
        set.m_bits = bits;
        return set;
    }

    std::uint32_t m_bits = 0;
};

static_assert(std::forward_iterator<Set::Iterator>);

} // namespace wendle_plugin::permission

template<> struct fmt::formatter<wendle_plugin::permission::Permission> : fmt::formatter<std::string_view> {
    auto format(wendle_plugin::permission::Permission permission, fmt::format_context& context) const
    {
        return fmt::formatter<std::string_view>::format(permission.name(), context);
    }
};
