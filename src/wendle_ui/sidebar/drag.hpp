#pragma once
// What the sidebar puts in the toolkit's drag slot, and how the slot is read.
// A note editor or a board that the pointer is released over takes the link
// with `take_link`, which ends the drag for the sidebar too.

#include <filesystem>
#include <optional>
#include <string>

#include "wendle_ui/sections.hpp"

namespace gui::context {
class Context;
} // namespace gui::context

namespace wendle_ui::sidebar {

/// A vault file dragged from the sidebar, as the markdown that stands for it.
struct LinkDrag {
    /// "[[...]]" for a link, "![[...]]" for an embed.
    std::string text;
    std::filesystem::path path;
    /// `text` is an embed, which goes on a line of its own.
    bool embed = false;

    /// The link of `path`: relative to `root` when it lies under it, with "/"
    /// between parts; a note loses its extension, a picture, drawing or board
    /// is embedded, anything else is linked by its whole name.
    static LinkDrag for_path(std::filesystem::path const& path, std::optional<std::filesystem::path> const& root);

    bool operator==(LinkDrag const&) const = default;
};

/// A folder of the tree being dragged.
struct FolderDrag {
    std::filesystem::path path;
    bool operator==(FolderDrag const&) const = default;
};

/// An item of a sidebar section; it carries a link when its target is a path.
struct ItemDrag {
    std::string section;
    std::string item;
    std::optional<LinkDrag> link;
    bool operator==(ItemDrag const&) const = default;
};

/// What is carried, as sections see it; the slot keeps it.
std::optional<sections::Dragged> carried(gui::context::Context& ctx);

/// The tree entry being dragged: a link's or a folder's path. An item drag
/// gives none even with a link, so section items never move files.
std::optional<std::filesystem::path> dragged(gui::context::Context& ctx);

/// The link a sidebar drag carries, left in the slot: for showing where a
/// drop would land.
std::optional<LinkDrag> carried_link(gui::context::Context& ctx);

/// Takes the dragged link out of the slot: a link drag, or an item drag that
/// carries one. Anything else stays where it is and gives none.
std::optional<LinkDrag> take_link(gui::context::Context& ctx);

} // namespace wendle_ui::sidebar
