#pragma once
// Links dragged out of the sidebar. The sidebar puts one of these payloads in
// the toolkit's drag slot; a note editor or a board that the pointer is
// released over takes the link with `take_link`, which ends the drag for the
// sidebar too.

#include <filesystem>
#include <optional>
#include <string>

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
    bool operator==(LinkDrag const&) const = default;
};

/// An item of a sidebar section; it carries a link when its target is a path.
struct ItemDrag {
    std::string section;
    std::string item;
    std::optional<LinkDrag> link;
    bool operator==(ItemDrag const&) const = default;
};

/// The link a sidebar drag carries, left in the slot: for showing where a
/// drop would land.
std::optional<LinkDrag> carried_link(gui::context::Context& ctx);

/// Takes the dragged link out of the slot: a link drag, or an item drag that
/// carries one. Anything else stays where it is and gives none.
std::optional<LinkDrag> take_link(gui::context::Context& ctx);

} // namespace wendle_ui::sidebar
