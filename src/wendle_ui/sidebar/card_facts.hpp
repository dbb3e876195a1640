#pragma once
// Reading what a hover card shows about an entry, and the words it shows it
// in. Facts are read on the UI thread while the card draws, so the folder
// walk stops after a fixed number of entries.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "wendle_core/vault/tree.hpp"
#include "wendle_ui/sidebar/card_data.hpp"

namespace wendle_core::vault {
class NoteIndex;
} // namespace wendle_core::vault

namespace wendle_ui::sidebar {

/// How many entries below a folder its card looks at, folders and files alike.
inline constexpr std::size_t WALK_LIMIT = 2000;
/// How many recently edited notes and most used tags a folder card keeps.
inline constexpr std::size_t RECENT_KEPT = 3;
inline constexpr std::size_t TAGS_KEPT = 6;
/// How many characters of a folder note's opening paragraph a card shows.
inline constexpr std::size_t ABOUT_LIMIT = 180;
/// Words read in a minute, for the reading time.
inline constexpr std::size_t WORDS_PER_MINUTE = 230;

/// The facts of `entry`, read through the vault's storage at `now` (the
/// input clock). Whatever can't be read is left out: a file whose metadata
/// fails has no `facts`, a picture whose header fails no `dimensions`.
CardData read_card(wendle_fs::Fs const& fs, wendle_core::vault::Node const& entry,
    wendle_core::vault::NoteIndex const* index, double now);

namespace folder_summary {

    /// Tag counts while walking, before the most used are picked.
    using TagCounts = std::unordered_map<std::string, std::size_t>;

    /// Adds `nodes` and everything below them to `summary`, depth first, until
    /// `visited` (entries looked at so far) reaches WALK_LIMIT. `recent` is
    /// left unsorted and tags are counted into `tags`.
    void walk(std::span<wendle_core::vault::Node const> nodes, wendle_fs::Fs const& fs,
        wendle_core::vault::NoteIndex const* index, FolderSummary& summary, TagCounts& tags, std::size_t& visited);

} // namespace folder_summary

/// The opening paragraph of a note's text: after any front matter, the first
/// run of lines that are neither blank nor headings, joined with spaces and
/// cut to ABOUT_LIMIT characters with "…". None when there is none, or when
/// the front matter never closes.
std::optional<std::string> about(std::string_view text);

/// A size as cards show it: "1023 B", "1.5 KB", "2.0 MB"; nothing larger than MB.
std::string size_text(std::uint64_t bytes);

/// How long `words` take to read: "<1 min" below a minute's words, else
/// whole minutes rounded up.
std::string reading_time(std::size_t words);

/// `one` when `count` is 1, else `many`.
constexpr std::string_view counted(std::uint64_t count, std::string_view one, std::string_view many)
{
    return count == 1 ? one : many;
}

} // namespace wendle_ui::sidebar
