#pragma once
// Link completion: the notes a query after "[[" offers, best first, the
// text each one writes between the brackets, and the menu that lists them.
// The link text is a note's bare name while that alone finds it, else its
// path in the vault without the extension, so a written link never points
// at a different note than the one picked.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/color.hpp"
#include "gui/id.hpp"
#include "gui/math.hpp"
#include "wendle_editor/slash_menu.hpp"

namespace wendle_core::vault {
struct Node;
class NoteIndex;
} // namespace wendle_core::vault

namespace wendle_editor::link_menu {

/// One offered note.
struct Candidate {
    std::string path;
    /// The front-matter title, else the name the vault tree shows.
    std::string title;
    /// Relative to the vault, without a trailing "/"; empty at the root.
    std::string folder;
    /// What goes between the brackets.
    std::string link;
    std::optional<gui::Color32> color;
    bool operator==(Candidate const&) const = default;
};

inline constexpr float ROW = 30.0f;
inline constexpr float WIDTH = 360.0f;
inline constexpr std::size_t ROWS_SHOWN = 8;
inline constexpr std::size_t MOST = 50;
inline constexpr std::size_t LONGEST_QUERY = 100;
inline constexpr char const* EMPTY_TEXT = "No notes yet";

/// What matching reads of every note of a vault, lower-cased once: kept
/// while the tree and the index stay as they were, it spares a frame the
/// case mapping of every name, title and path.
struct NoteTexts {
    NoteTexts(std::vector<wendle_core::vault::Node> const& tree, wendle_core::vault::NoteIndex const& index,
        std::optional<std::filesystem::path> const& root);

    /// Every note, by title bytes, ties in the tree's order.
    std::vector<Candidate> candidates;
    /// Lower-cased, back to back for each note: its shown name, its title
    /// and its path in the vault without extension. One run of text keeps
    /// the walk over ten thousand notes in the cache.
    std::string lowered;
    struct Span {
        std::size_t at = 0;
        std::size_t name = 0;
        std::size_t title = 0;
        std::size_t rel = 0;
    };
    std::vector<Span> spans;
    /// For each note a bit per kind of byte its texts hold, to pass over
    /// notes that lack a letter of the query without reading them.
    std::vector<std::uint64_t> masks;
};

/// The notes of `tree` that `query` finds, at most 50, best first: a name or
/// title starting with it, a word of either starting with it, a path or title
/// holding it, then its letters in order in the title or name; ties by
/// title bytes, then the tree's order.
std::vector<Candidate> matching(std::string_view query, std::vector<wendle_core::vault::Node> const& tree,
    wendle_core::vault::NoteIndex const& index, std::optional<std::filesystem::path> const& root);
std::vector<Candidate> matching(std::string_view query, NoteTexts const& texts);

/// The name a new note would get from `query`: none when it is blank or is
/// a candidate's title or link in other ASCII letter case.
std::optional<std::string> new_note(std::string_view query, std::span<Candidate const> candidates);

/// Whether the non-blank characters of `query` occur in `text` in order.
bool in_order(std::string_view text, std::string_view query);

/// The path relative to `root` (when under it), cut before the extension.
std::string vault_stem(std::filesystem::path const& path, std::optional<std::filesystem::path> const& root);

/// The link text for the note at `path`: its stem when no other note of
/// `tree` has that name in any letter case, else `vault_stem`.
std::string link_target(std::filesystem::path const& path, std::vector<wendle_core::vault::Node> const& tree,
    std::optional<std::filesystem::path> const& root);

/// The label of the new-note row.
std::string new_note_label(std::string_view name);

/// Paints the row offering a new note called `name`.
void new_row(gui::ui::Ui& ui, gui::Rect rect, gui::Id id, bool hovered, std::string_view name, bool selected,
    wendle_ui::widgets::Kit const& kit);

/// Draws the menu: a row per candidate, then the new-note row when there is
/// a name for it. Outcomes are as the slash menu's.
slash::MenuOutcome show(gui::ui::Ui& ui, gui::Id area, gui::Rect caret, std::span<Candidate const> candidates,
    std::optional<std::string> const& new_name, slash::MenuState& state, wendle_ui::theme::Theme const& theme,
    wendle_ui::widgets::Kit const& kit);

} // namespace wendle_editor::link_menu
