#pragma once
// The sidebar's state across frames. The application object owns one and
// touches it only on the UI thread; the sidebar's frame reads and changes it,
// and everything else the user asks for travels as actions (action.hpp).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "wendle_core/vault/meta.hpp"
#include "wendle_ui/sections.hpp"
#include "wendle_ui/sidebar/card_data.hpp"
#include "wendle_ui/sidebar/tag_words.hpp"

namespace wendle_core::vault {
struct Node;
} // namespace wendle_core::vault

namespace wendle_ui::sidebar {

inline constexpr float DEFAULT_WIDTH = 260.0f;
inline constexpr float MIN_WIDTH = 180.0f;
inline constexpr float MAX_WIDTH = 480.0f;

using PathSet = wendle_core::vault::PathSet;

/// The row being renamed and what has been typed so far.
struct Rename {
    std::filesystem::path path;
    std::string text;
    /// False until the field has taken the keyboard focus once.
    bool focus_given = false;
    bool operator==(Rename const&) const = default;
};

/// The tree's drop record of the frame while something is dragged over it,
/// rebuilt before the tree draws and filled in by its rows.
struct Moving {
    /// The dragged entry; empty when the drag comes from outside.
    std::filesystem::path path;
    bool outside = false;
    /// The folder under the pointer, as a row reports it.
    std::optional<std::filesystem::path> into;
    /// The entry the dragged one would be placed beside.
    std::optional<std::filesystem::path> next_to;
    float line_y = 0.0f;
    bool after = false;
    /// The folder named by `into` was walked with its open children.
    bool lit = false;
    float top = 0.0f;
    float bottom = 0.0f;
    bool operator==(Moving const&) const = default;
};

/// Where a drag over the section being drawn would land.
struct SectionTarget {
    /// None: the section as a whole.
    std::optional<std::string> item;
    /// 0 before, 1 after, 2 into.
    std::uint8_t position = 0;
    bool lit = false;
    float top = 0.0f;
    float bottom = 0.0f;
    bool line = false;
    float x = 0.0f;
    float y = 0.0f;
    bool openable = false;
    bool operator==(SectionTarget const&) const = default;
};

/// The tag list's size when it was last laid out.
struct TagsSize {
    float height = 0.0f;
    float width = 0.0f;
    std::uint64_t count = 0;
    bool operator==(TagsSize const&) const = default;
};

/// How tall each open folder's rows below it were when last laid out, so a
/// frame steps over a subtree out of sight in one go instead of walking its
/// rows. Good while `key` holds: the tree's generation and which folders are
/// open and which entries hidden.
struct TreeHeights {
    std::uint64_t key = 0;
    std::unordered_map<wendle_core::vault::Node const*, float> below;
};

/// How tall each run of a section's items (a section's top level, or a
/// folder item's children) was with its open descendants when last walked
/// whole, so a frame steps over what lies below the view in one go. Runs are
/// known by where their items are stored and how many there are, and are
/// forgotten after a frame without them, so storage handed to new items
/// never finds an old height; all are good while `key` holds: which folder
/// items are open.
struct ItemHeights {
    struct Run {
        std::size_t size = 0;
        float height = 0.0f;
        /// The frame it was last looked at in.
        std::uint64_t seen = 0;
    };
    std::uint64_t key = 0;
    std::uint64_t frame = 0;
    std::unordered_map<sections::Item const*, Run> runs;
};

struct Sidebar {
    std::optional<TagsSize> tags_size;
    /// The facts of the entry whose hover card showed last.
    std::optional<CardData> card;
    TagWords tag_words;
    /// Where files dropped in from outside the application would go.
    std::optional<std::filesystem::path> drop_folder;
    /// A path the tree scrolls into view once, then clears.
    std::optional<std::filesystem::path> reveal;
    /// While set, the tree's keys go to the rename field.
    std::optional<Rename> rename;
    /// The row keyboard commands act on; anchors Shift-picking.
    std::optional<std::filesystem::path> focused;
    std::optional<Moving> moving;
    /// The closed folder a drag rests on, and since when (input clock).
    std::optional<std::pair<std::filesystem::path, double>> spring;
    std::optional<std::pair<std::string, double>> item_spring;
    std::optional<sections::Dragged> dragged;
    std::optional<SectionTarget> section_target;
    PathSet open_folders;
    TreeHeights tree_heights;
    ItemHeights item_heights;
    /// Kept in the session; ordered so it is written the same way each time.
    std::set<std::string> closed_sections;
    std::unordered_set<std::string> open_items;
    std::unordered_set<std::string> open_groups;
    /// Ordered component by component, so several-row operations see a
    /// stable order.
    std::set<std::filesystem::path> picked;
    /// In points, kept within MIN_WIDTH .. MAX_WIDTH by the handle.
    float width = DEFAULT_WIDTH;
    bool shown = true;
    /// The vault switcher's popover is open.
    bool vault_open = false;
    bool over_section = false;

    /// Shows the sidebar and makes `path` visible in the tree: its ancestors
    /// inside `vault` (the vault folder itself excluded) are opened, and the
    /// tree scrolls to it the next time it draws. A path outside the vault
    /// opens nothing but is still the reveal target.
    void show_path(std::filesystem::path const& path, std::optional<std::filesystem::path> const& vault);
    /// What `show_path` does but showing the sidebar: opening a note keeps
    /// a sidebar the user hid hidden, with its tree ready at the note.
    void follow_path(std::filesystem::path const& path, std::optional<std::filesystem::path> const& vault);
};

} // namespace wendle_ui::sidebar
