#pragma once
// Who may sign a plugin's packages: the signer log a plugin carries in its
// signers.toml, a chain of signed changes that each name the hash of the one
// before, so that nobody can drop, reorder or rewrite earlier ones; the keys
// an installed plugin is pinned to, and the point its log had reached then.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace wendle_plugin::package {
class Key;
}

namespace wendle_plugin::signers {

/// The log's file name, in its messages too.
inline constexpr std::string_view FILE_NAME = "signers.toml";

/// A point in a plugin's signer log.
struct Mark {
    /// How many changes the log held.
    std::uint64_t changes = 0;
    /// Names the log's last change.
    std::string head;

    bool operator==(Mark const&) const = default;
};

/// The signers a plugin is pinned to. A plain value, copied whole.
struct Trust {
    std::vector<std::string> keys;
    std::optional<Mark> log;

    bool operator==(Trust const&) const = default;
};

enum class Kind { Add, Remove };

/// One change of the log, its fields in the order they are written.
struct Change {
    std::uint64_t seq = 0;
    Kind change = Kind::Add;
    /// The key added or removed.
    std::string key;
    /// The signer who made the change.
    std::string by;
    /// `hash` of the change before; empty for the first.
    std::string prev;
    /// `by`'s signature over `text`.
    std::string sig;

    /// What the hash and the signature cover. The plugin's id is part of it,
    /// so a change made for one plugin never verifies for another.
    std::string text(std::string_view id) const;
    /// The SHA-256 of `text`, 64 lowercase hex digits.
    std::string hash(std::string_view id) const;

    bool operator==(Change const&) const = default;
};

/// An ordered set of key texts: replay appends added keys at its end.
using Signers = std::vector<std::string>;

/// The set after the changes, from `start`: only a change by a key in the
/// set at that moment counts; an add appends once, a remove takes the key out.
Signers replay(std::span<Change const> changes, Signers start);

struct Log {
    std::vector<Change> change;

    /// The folder's signers.toml; none when there is none.
    static tl::expected<std::optional<Log>, std::string> read(std::filesystem::path const& folder);
    /// The log of a signers.toml's text, not yet verified: callers `check` it.
    static tl::expected<Log, std::string> parse(std::string_view text);
    /// The file's text: a comment saying what it is, then one [[change]] per change.
    std::string to_text() const;

    /// The first fault of the chain: numbering, links, keys, signatures and
    /// the founding change. An empty log passes.
    tl::expected<void, std::string> check(std::string_view id) const;
    /// The signers now, replayed from the founder's key; a log that hasn't
    /// passed `check` gives a set nobody vouched for.
    Signers signers() const;
    /// The signers an update carrying this log establishes over what the
    /// installed version trusted: only the changes after its mark are
    /// replayed, from its keys.
    tl::expected<Signers, std::string> signers_after(std::string_view id, Trust const& installed) const;
    /// A `Mark` of the whole log; none for an empty one.
    std::optional<Mark> mark(std::string_view id) const;

    /// Adds or removes a key as the signing key's owner, founding the log
    /// first when it is empty; refuses what would break it.
    tl::expected<void, std::string> append(
        std::string_view id, Kind kind, std::string_view key, package::Key const& signing);
    /// Appends a signed change without testing anything; the new count.
    std::size_t push(std::string_view id, Kind kind, std::string_view key, package::Key const& signing);

    bool operator==(Log const&) const = default;
};

} // namespace wendle_plugin::signers
