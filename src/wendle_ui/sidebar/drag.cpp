/*
 * Turns a dragged vault file into its markdown link and reads the toolkit's drag slot by payload
 * type. The readers differ in what they accept: `carried` knows items, links and folders,
 * `dragged` passes over items, and the link readers pass over folders. Only `take_link` empties
 * the slot; the others can be called on every frame of a drag.
 */
#include "wendle_ui/sidebar/drag.hpp"

#include <typeindex>

#include "gui/interact.hpp"
#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_ui/sidebar/entry_card.hpp"

namespace wendle_ui::sidebar {

namespace {

    // The slot is asked for exactly the type it is then cast to, so the two must stay the same
    // `T`. Callers take null to mean that something else, or nothing, is carried.
    template<typename T> std::shared_ptr<T const> in_slot(gui::context::Context& ctx)
    {
        return std::static_pointer_cast<T const>(gui::state(ctx).payload(typeid(T)));
    }

    std::optional<LinkDrag> link_in_slot(gui::context::Context& ctx)
    {
        if (auto const link = in_slot<LinkDrag>(ctx))
            return *link;
        if (auto const item = in_slot<ItemDrag>(ctx))
            return item->link;
        return std::nullopt;
    }

} // namespace

LinkDrag LinkDrag::for_path(std::filesystem::path const& path, std::optional<std::filesystem::path> const& root)
{
    std::string relative = card_path_text(path, root);
    LinkDrag link { {}, path, false };
    if (wendle_core::vault::is_note(path)) {
        // The dot of an extension: the last one, wherever it is.
        if (std::size_t const dot = relative.rfind('.'); dot != std::string::npos)
            relative.resize(dot);
        // Only the last extension is gone by now: a note at "plans/v1.2.md" is linked as
        // "[[plans/v1.2]]".
        link.text = "[[" + relative + "]]";
    } else if (wendle_core::markdown::is_image_path(relative) || wendle_core::markdown::is_drawing_path(relative)
        || wendle_core::markdown::is_board_path(relative)) {
        link.text = "![[" + relative + "]]";
        link.embed = true;
    } else {
        link.text = "[[" + relative + "]]";
    }
    return link;
}

std::optional<sections::Dragged> carried(gui::context::Context& ctx)
{
    // An item stays an item even when it carries a link, so sections learn its section and id and
    // not just a path.
    if (auto const item = in_slot<ItemDrag>(ctx))
        return sections::Dragged::item(item->section, item->item);
    if (auto const link = in_slot<LinkDrag>(ctx))
        return sections::Dragged::path(link->path, false);
    if (auto const folder = in_slot<FolderDrag>(ctx))
        return sections::Dragged::path(folder->path, true);
    return std::nullopt;
}

std::optional<std::filesystem::path> dragged(gui::context::Context& ctx)
{
    if (auto const link = in_slot<LinkDrag>(ctx))
        return link->path;
    if (auto const folder = in_slot<FolderDrag>(ctx))
        return folder->path;
    return std::nullopt;
}

std::optional<LinkDrag> carried_link(gui::context::Context& ctx)
{
    return link_in_slot(ctx);
}

std::optional<LinkDrag> take_link(gui::context::Context& ctx)
{
    // A copy, which stays valid once the slot has let go of the payload.
    std::optional<LinkDrag> link = link_in_slot(ctx);
    if (link)
        gui::state(ctx).take_payload();
    return link;
}

} // namespace wendle_ui::sidebar
