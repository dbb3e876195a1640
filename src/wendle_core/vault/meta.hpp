#pragma once

// The facts the note index keeps about one note, read from its text.

#include "wendle_fs/atomic.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace wendle_core::vault {

/// An interned note path; kept across moves, never handed out twice by one
/// index.
using NoteId = uint64_t;

/// Front-matter blocks longer than this are not copied into the index.
inline constexpr size_t FRONT_MATTER_LIMIT = 4096;

/// What the index knows of one note.
struct NoteMeta {
    /// The file's stamp when the facts were read; none when stamping failed
    /// or the facts were made in memory.
    std::optional<wendle_fs::atomic::Stamp> stamp;
    /// As supplied, in that order, not normalised.
    std::vector<std::string> tags;
    /// Link targets as written, sorted byte-wise without repeats.
    std::vector<std::string> links;
    std::optional<std::string> color;
    std::optional<std::string> icon;
    std::optional<std::string> title;
    /// The front-matter block as written, kept when 1 to 4096 bytes long.
    std::optional<std::string> front_matter;
    /// The text holds a waypoint block.
    bool waypoint = false;
    /// Tags or front-matter fields were replaced in memory since the facts
    /// were last read from text.
    bool edited = false;

    /// Reads the facts of a note's text; `tags` and `links` (targets as
    /// written), when given, replace those written in it, which are then not
    /// read. No stamp, not edited.
    static NoteMeta from_text_with(std::string_view text, std::optional<std::vector<std::string>> tags,
        std::optional<std::vector<std::string>> links = std::nullopt);

    friend bool operator==(NoteMeta const&, NoteMeta const&) = default;
};

/// Hashes paths so that paths equal component by component hash alike (a
/// run of separators counts as one), and lets maps keyed by shared paths be
/// asked with a plain path.
///
/// Deliberately not noexcept: the standard library's hash tables keep each
/// element's hash code only for hashers that may throw, and without kept
/// codes every lookup hashes the whole path of each element it walks past
/// again, which made a lookup in a 10,000-note index several times dearer.
struct PathHash {
    using is_transparent = void;
    size_t operator()(std::filesystem::path const& path) const;
    size_t operator()(std::shared_ptr<std::filesystem::path const> const& path) const { return (*this)(*path); }
};

struct PathEqual {
    using is_transparent = void;
    static std::filesystem::path const& view(std::filesystem::path const& path) { return path; }
    static std::filesystem::path const& view(std::shared_ptr<std::filesystem::path const> const& path) { return *path; }
    template<typename A, typename B> bool operator()(A const& a, B const& b) const noexcept
    {
        auto const& first = view(a);
        auto const& second = view(b);
        if (first.native() == second.native())
            return true;
        // Texts without doubled or trailing separators name the same
        // components only when they are equal byte for byte; the part by
        // part comparison is for the rest.
        if (is_plain(first.native()) && is_plain(second.native()))
            return false;
        return first == second;
    }
    static bool is_plain(std::string_view text) noexcept
    {
        return !text.ends_with('/') && text.find("//") == std::string_view::npos;
    }
};

/// A set of note paths.
/// Whether two paths name one vault entry, by `PathEqual`'s rule.
inline bool same_path(std::filesystem::path const& a, std::filesystem::path const& b)
{
    return PathEqual {}(a, b);
}

using PathSet = std::unordered_set<std::filesystem::path, PathHash, PathEqual>;
/// Each note's path with its stamp: the snapshot a rescan compares against.
using Stamps = std::unordered_map<std::filesystem::path, std::optional<wendle_fs::atomic::Stamp>, PathHash, PathEqual>;

} // namespace wendle_core::vault
