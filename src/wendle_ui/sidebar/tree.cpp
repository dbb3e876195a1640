#include "wendle_ui/sidebar/tree.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "gui/interact.hpp"
#include "gui/text_edit.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/names.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_plugin/kinds.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/sidebar/drop.hpp"
#include "wendle_ui/sidebar/entry_card.hpp"
#include "wendle_ui/sidebar/row.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/field.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::sidebar {

namespace fs = std::filesystem;
using wendle_core::vault::Node;

namespace {

    using wendle_core::vault::same_path;

    bool is_hidden(SidebarContext const& context, fs::path const& path)
    {
        return context.hidden && !context.hidden->empty() && context.hidden->contains(path);
    }

    gui::Id reveal_id()
    {
        return gui::id::make("sidebar-reveal");
    }

    gui::Id held_id()
    {
        return gui::id::make("sidebar-held-heading");
    }

    // The facts of the row's note: its own for a note, its folder note's for a folder.
    wendle_core::vault::NoteMeta const* facts_of(SidebarContext const& context, Node const& node, Node const* note)
    {
        if (!context.index)
            return nullptr;
        if (note)
            return context.index->meta(note->path);
        if (!node.is_folder() && wendle_core::vault::is_note(node.path))
            return context.index->meta(node.path);
        return nullptr;
    }

    std::string file_name_of(Node const& node)
    {
        std::string name = node.path.filename().string();
        return wendle_shared::utf8::is_valid(name) ? name : node.name;
    }

    icons::Icon icon_of(
        SidebarContext const& context, Node const& node, bool open, wendle_core::vault::NoteMeta const* facts)
    {
        if (facts && facts->icon) {
            if (auto named = icons::Icon::by_name(*facts->icon))
                return *named;
        }
        icons::IconPack const& pack = context.theme.icon_pack;
        if (node.is_folder())
            return pack.folder(node.name, open);
        return pack.file(file_name_of(node));
    }

    std::optional<gui::Color32> colour_of(
        SidebarContext const& context, Node const& node, wendle_core::vault::NoteMeta const* facts)
    {
        if (facts && facts->color) {
            if (auto named = theme::named_color(*facts->color))
                return named;
            if (auto value = theme::parse_color(*facts->color))
                return value;
        }
        if (node.is_folder())
            return std::nullopt;
        std::string const name = file_name_of(node);
        if (auto look = context.theme.icon_pack.files_look(wendle_plugin::kinds::extension(name)))
            return look->color;
        return std::nullopt;
    }

    // The rename field in place of the name.
    void rename_field(
        gui::ui::Ui& ui, RowShown const& drawn, Sidebar& sidebar, SidebarContext const& context, Actions& actions)
    {
        Rename& rename = *sidebar.rename;
        gui::Id const id = gui::id::child(gui::id::make("rename"), rename.path.native());
        gui::Rect const rect = gui::Rect::from_min_max({ drawn.x0 + 31.0f, drawn.background.min.y + 3.0f },
            { drawn.background.max.x - 4.0f, drawn.background.max.y - 3.0f });
        gui::ui::Ui inner = ui.child(rect);
        widgets::Kit const kit { context.theme, context.fonts };
        widgets::Field field(kit, id, rename.text);
        field.height = rect.height();
        gui::Context& ctx = ui.ctx();
        // Tab finishes the rename as Enter does. Left to the field, it would
        // move the keyboard on to the note in this very frame, which would
        // type the Tab into it. The field still takes what was typed before
        // it in the same frame.
        bool const tabbed = rename.focus_given && gui::has_focus(ctx, id)
            && (gui::consume_key(ctx, {}, gui::Key::Tab) || gui::consume_key(ctx, { .shift = true }, gui::Key::Tab));
        gui::Response const r = field.show(inner);
        if (tabbed)
            gui::surrender_focus(ctx, id);
        if (!rename.focus_given) {
            rename.focus_given = true;
            gui::request_focus(ctx, id);
            gui::text_edit::State state = gui::text_edit::State::load(ctx, id).value_or(gui::text_edit::State {});
            std::size_t const chars = static_cast<std::size_t>(std::ranges::count_if(
                rename.text, [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
            state.selection = { 0, chars };
            state.store(ctx, id);
            return;
        }
        if (ctx.input().key_pressed(gui::Key::Escape)) {
            sidebar.rename.reset();
            return;
        }
        if (r.lost_focus || !gui::has_focus(ctx, id)) {
            Rename done = std::move(*sidebar.rename);
            sidebar.rename.reset();
            actions.push_back(action::Rename { std::move(done.path), std::move(done.text) });
        }
    }

    void pick_range(Sidebar& sidebar, SidebarContext const& context, fs::path const& clicked)
    {
        std::vector<fs::path> const rows = shown(context.roots, nullptr, sidebar, context);
        auto at = [&](fs::path const& p) {
            return std::ranges::find_if(rows, [&](fs::path const& r) { return same_path(r, p); });
        };
        auto from = at(*sidebar.focused);
        auto to = at(clicked);
        sidebar.picked.clear();
        if (from == rows.end() || to == rows.end()) {
            sidebar.picked.insert(*sidebar.focused);
            sidebar.picked.insert(clicked);
            return;
        }
        if (from > to)
            std::swap(from, to);
        sidebar.picked.insert(from, to + 1);
    }

    struct Hit {
        Node const& node;
        Node const* note;
        RowShown const& drawn;
        bool renaming;
    };

    void clicks(gui::ui::Ui& ui, Hit const& hit, Sidebar& sidebar, SidebarContext const& context, Actions& actions)
    {
        gui::Response const& r = hit.drawn.response;
        gui::Context& ctx = ui.ctx();
        Node const& node = hit.node;
        std::optional<gui::Pos2> const pointer
            = r.interact_pointer_pos ? r.interact_pointer_pos : ctx.input().pointer.latest_pos;
        bool const in_chevron = node.is_folder() && pointer && pointer->x < hit.drawn.x0 + INDENT;
        // Asked of every row every frame: points at the path, never copies it.
        fs::path const* target = nullptr;
        if (!node.is_folder() && wendle_core::vault::is_note(node.path))
            target = &node.path;
        else if (node.is_folder() && !in_chevron && hit.note)
            target = &hit.note->path;

        if (r.double_clicked() && !hit.renaming && !in_chevron) {
            if (target)
                actions.push_back(action::Open { *target, true });
            actions.push_back(action::StartRename { node.path });
        }
        if ((r.clicked() || r.fake_click) && !hit.renaming) {
            gui::Modifiers const& m = ctx.input().modifiers;
            bool const command = m.command || m.ctrl || m.mac_cmd;
            if (m.shift && sidebar.focused) {
                pick_range(sidebar, context, node.path);
            } else if (command) {
                if (sidebar.picked.empty() && sidebar.focused) {
                    sidebar.picked.insert(*sidebar.focused);
                    sidebar.focused.reset();
                }
                if (!sidebar.picked.erase(node.path))
                    sidebar.picked.insert(node.path);
                sidebar.focused = node.path;
            } else {
                sidebar.focused = node.path;
                sidebar.picked.clear();
                if (node.is_folder()) {
                    if (target) {
                        sidebar.open_folders.insert(node.path);
                        actions.push_back(action::Open { *target, false });
                    } else if (!sidebar.open_folders.erase(node.path)) {
                        sidebar.open_folders.insert(node.path);
                    }
                } else if (target) {
                    // Enter on the row opens the note as Enter in the tree
                    // does, to write in: the note takes the keyboard. A
                    // click opens it for a look and the tree keeps the keys.
                    actions.push_back(action::Open { *target, r.fake_click });
                } else if (!r.double_clicked()) {
                    actions.push_back(action::OpenFile { node.path });
                }
            }
            gui::request_focus(ctx, keys_id());
        }
        if (r.secondary_clicked()) {
            gui::Pos2 const at = pointer.value_or(r.rect.center());
            gui::request_focus(ctx, keys_id());
            if (sidebar.picked.contains(node.path)) {
                actions.push_back(action::MoveMenu { tops(sidebar, context), at });
            } else {
                sidebar.focused = node.path;
                sidebar.picked.clear();
                actions.push_back(action::EntryMenu { node.path, at, node.is_folder() });
            }
        }
    }

    void star(gui::ui::Ui& ui, RowShown const& drawn, Node const& node, Star shown_star, SidebarContext const& context,
        Actions& actions)
    {
        if (shown_star == Star::None)
            return;
        bool const on = shown_star == Star::On;
        widgets::Kit const kit { context.theme, context.fonts };
        gui::Rect const box = gui::Rect::from_center_size(
            { drawn.background.max.x - 14.0f, drawn.background.center().y }, { 22.0f, 22.0f });
        gui::Id const id = gui::id::child(gui::id::make("fav"), node.path.native());
        gui::Response const r = kit.star_toggle(ui, box, id, on);
        widgets::Tip::tip(r, kit, on ? "Remove from favourites" : "Add to favourites");
        if (r.clicked())
            actions.push_back(action::SetFavourite { node.path, !on });
    }

    // While something is dragged over the tree: which folder the pointer is
    // in, and where between rows the dragged entry would go.
    void drop_bookkeeping(gui::ui::Ui& ui, RowShown const& drawn, Node const& node, Sidebar& sidebar)
    {
        if (!sidebar.moving)
            return;
        std::optional<gui::Pos2> const pointer = ui.ctx().input().pointer.latest_pos;
        gui::Rect const rect = drawn.response.rect;
        if (!pointer || !rect.contains(*pointer))
            return;
        Moving& moving = *sidebar.moving;
        // Entries carry full paths, so a top-level file's parent is the vault folder.
        moving.into = node.is_folder() ? node.path : node.path.parent_path();
        float const y = pointer->y;
        if (y < rect.min.y + 6.0f) {
            moving.next_to = node.path;
            moving.line_y = rect.min.y;
            moving.after = false;
        } else if (y > rect.max.y - 6.0f) {
            moving.next_to = node.path;
            moving.line_y = rect.max.y;
            moving.after = true;
        } else {
            moving.next_to.reset();
        }
    }

    bool reveal_target(Sidebar const& sidebar, Node const& node, Node const* note)
    {
        if (!sidebar.reveal)
            return false;
        if (same_path(*sidebar.reveal, node.path))
            return true;
        // The folder's note is one of its children, so revealing it reveals
        // the folder's row; no parent path is made, as this runs for every
        // folder row in every frame.
        return note && same_path(*sidebar.reveal, note->path);
    }

    /// Spreads a hash over all 64 bits, so sums of them tell sets apart.
    std::uint64_t tree_mixed(std::uint64_t value)
    {
        value ^= value >> 30;
        value *= 0xbf58476d1ce4e5b9ULL;
        value ^= value >> 27;
        value *= 0x94d049bb133111ebULL;
        return value ^ (value >> 31);
    }

    /// A fingerprint of a set of paths that ignores the order it is walked in.
    /// Two spellings of one path count as different sets: that only costs the
    /// kept heights, never a wrong row.
    std::uint64_t fingerprint(wendle_core::vault::PathSet const& paths)
    {
        std::uint64_t sum = paths.size();
        for (fs::path const& path : paths)
            sum += tree_mixed(std::hash<std::string_view> {}(path.native()));
        return sum;
    }

    /// What the kept heights hold for: 0 when they can't be kept at all.
    std::uint64_t heights_key(Sidebar const& sidebar, SidebarContext const& context)
    {
        if (context.tree_generation == 0)
            return 0;
        std::uint64_t key = tree_mixed(context.tree_generation);
        key = tree_mixed(key ^ reinterpret_cast<std::uintptr_t>(context.roots.data())) + context.roots.size();
        key = tree_mixed(key ^ fingerprint(sidebar.open_folders));
        key = tree_mixed(key ^ (context.hidden ? fingerprint(*context.hidden) : 0) ^ (context.show_hidden ? 1 : 0));
        return key == 0 ? 1 : key;
    }

    /// True when the folder is open. Only open folders have kept heights, and
    /// those hold only while the open folders stay the same: a kept height
    /// answers without hashing the folder's path.
    bool is_open(Sidebar const& sidebar, Node const& folder)
    {
        TreeHeights const& heights = sidebar.tree_heights;
        if (heights.key != 0 && heights.below.contains(&folder))
            return true;
        return sidebar.open_folders.contains(folder.path);
    }

    /// True when the rows below `folder` hold one that must draw even out of
    /// sight, or take part in a drag over the tree.
    bool holds_drawn_row(Sidebar const& sidebar, Node const& folder)
    {
        using wendle_core::vault::starts_with;
        return sidebar.moving || (sidebar.rename && starts_with(sidebar.rename->path, folder.path))
            || (sidebar.reveal && starts_with(*sidebar.reveal, folder.path));
    }

    /// The rows below an open folder: stepped over in one go when the kept
    /// height shows them all out of sight, else drawn and their height kept.
    /// `note`: the folder's note when already looked for.
    void rows_below(gui::ui::Ui& ui, Node const& folder, std::optional<Node const*> note, std::uint32_t depth,
        bool dimmed, Sidebar& sidebar, SidebarContext const& context, Actions& actions)
    {
        TreeHeights& heights = sidebar.tree_heights;
        float const top = ui.cursor().y;
        if (heights.key != 0 && !holds_drawn_row(sidebar, folder)) {
            if (auto kept = heights.below.find(&folder); kept != heights.below.end()) {
                gui::Rect const clip = ui.clip_rect();
                bool const none_seen = !ui.is_visible() || ui.ctx().will_discard();
                if (none_seen || top + kept->second <= clip.min.y || top >= clip.max.y) {
                    ui.add_space(kept->second);
                    return;
                }
            }
        }
        Node const* const skip = note ? *note : folder_note(folder);
        tree(ui, *folder.children, depth + 1, skip ? &skip->path : nullptr, dimmed, sidebar, context, actions);
        if (heights.key != 0)
            heights.below.insert_or_assign(&folder, ui.cursor().y - top);
    }

} // namespace

gui::Id keys_id()
{
    return gui::id::make("sidebar-tree-keys");
}

gui::Id row_id(fs::path const& path)
{
    return gui::id::child(gui::id::make("tree-row"), path.native());
}

gui::Id card_id(fs::path const& path)
{
    return gui::id::child(gui::id::make("tree-card"), path.native());
}

Node const* folder_note(Node const& folder)
{
    if (!folder.children)
        return nullptr;
    for (Node const& child : *folder.children) {
        // The shown name of a note is its stem: most children fail this
        // cheap test before the path is looked at.
        if (child.is_folder() || !wendle_core::vault::equal_ascii_caseless(child.name, folder.name))
            continue;
        if (wendle_core::vault::is_note(child.path) && wendle_core::vault::is_folder_note_of(child.path, folder.name))
            return &child;
    }
    return nullptr;
}

void tree(gui::ui::Ui& ui, std::span<Node const> nodes, std::uint32_t depth, fs::path const* skip, bool dimmed,
    Sidebar& sidebar, SidebarContext const& context, Actions& actions)
{
    // What a row out of sight costs is kept to a few comparisons: its room is
    // added to the cursor and nothing else is done for it; whole open
    // subtrees out of sight are stepped over by rows_below.
    gui::Rect const clip = ui.clip_rect();
    bool const none_seen = !ui.is_visible() || ui.ctx().will_discard();
    if (depth == 0) {
        // Open subtrees out of sight are stepped over by their kept heights
        // while nothing they depend on changed.
        std::uint64_t const key = heights_key(sidebar, context);
        if (key != sidebar.tree_heights.key) {
            sidebar.tree_heights.below.clear();
            sidebar.tree_heights.key = key;
        }
    }
    for (Node const& node : nodes) {
        // The skip path is a child's own path in this same tree: the same text.
        if (skip && node.path.native() == skip->native())
            continue;
        bool const hidden = is_hidden(context, node.path);
        if (hidden && !context.show_hidden)
            continue;
        bool const row_dimmed = hidden || dimmed;
        bool const folder = node.is_folder();
        bool const open = folder && is_open(sidebar, node);
        bool const renaming = sidebar.rename && same_path(sidebar.rename->path, node.path);
        Node const* note = folder && sidebar.reveal ? folder_note(node) : nullptr;
        bool const revealing = reveal_target(sidebar, node, note);
        float const top = ui.cursor().y;

        bool const unseen = none_seen || top + ROW_HEIGHT <= clip.min.y || top >= clip.max.y;
        if (!renaming && !revealing && unseen) {
            ui.add_space(ROW_HEIGHT);
            if (open)
                rows_below(ui, node, sidebar.reveal ? std::optional(note) : std::nullopt, depth, row_dimmed, sidebar,
                    context, actions);
            if (sidebar.moving && sidebar.moving->into && !sidebar.moving->lit
                && same_path(*sidebar.moving->into, node.path)) {
                sidebar.moving->lit = true;
                sidebar.moving->top = top;
                sidebar.moving->bottom = ui.cursor().y;
            }
            continue;
        }
        gui::Rect const rect = gui::Rect::from_min_size(ui.cursor(), { ui.available_width(), ROW_HEIGHT });
        if (folder && !note)
            note = folder_note(node);

        bool const selected = context.active
            && (same_path(*context.active, node.path) || (note && same_path(*context.active, note->path)));
        wendle_core::vault::NoteMeta const* facts = facts_of(context, node, note);
        std::string_view const name = facts && facts->title && !facts->title->empty() ? *facts->title : node.name;
        bool const favourite = context.favourite_paths && context.favourite_paths->contains(node.path);
        // While something is carried the rows show where it goes, not their stars.
        bool const pointed = !sidebar.dragged && pointer_on_row(ui, rect);

        TreeRow shown_row;
        shown_row.colour = colour_of(context, node, facts);
        shown_row.icon = icon_of(context, node, open, facts);
        shown_row.depth = depth;
        if (!renaming)
            shown_row.name = name;
        shown_row.selected = selected;
        shown_row.marked = !selected
            && ((sidebar.focused && same_path(*sidebar.focused, node.path)) || sidebar.picked.contains(node.path));
        shown_row.dimmed = row_dimmed;
        shown_row.hidden_mark = hidden;
        shown_row.folder = folder;
        shown_row.chevron = !folder ? Chevron::None : open ? Chevron::Open : Chevron::Closed;
        shown_row.star = renaming ? Star::None : favourite ? Star::On : pointed ? Star::Off : Star::None;

        RowShown const drawn = row(ui, row_id(node.path), shown_row, context.theme, context.fonts);

        star(ui, drawn, node, shown_row.star, context, actions);
        if (revealing) {
            gui::memory_of(ui.ctx()).insert_temp(reveal_id(),
                gui::Rect::from_min_max({ drawn.background.min.x - 8.0f, drawn.background.min.y },
                    { drawn.background.max.x + 8.0f, drawn.background.max.y }));
            sidebar.reveal.reset();
        }
        if (renaming)
            rename_field(ui, drawn, sidebar, context, actions);
        else
            drag_row(ui, drawn.response, node, shown_row.icon, name, context);
        drop_bookkeeping(ui, drawn, node, sidebar);
        clicks(ui, Hit { node, note, drawn, renaming }, sidebar, context, actions);
        if (!renaming)
            entry_card(ui, node, card_id(node.path), drawn.response.rect,
                drawn.response.contains_pointer && !sidebar.moving, sidebar, context, actions);

        if (open && node.children)
            rows_below(ui, node, note, depth, row_dimmed, sidebar, context, actions);
        if (sidebar.moving && sidebar.moving->into && !sidebar.moving->lit
            && same_path(*sidebar.moving->into, node.path)) {
            sidebar.moving->lit = true;
            sidebar.moving->top = top;
            sidebar.moving->bottom = ui.cursor().y;
        }
    }
}

namespace {

    void walk_shown(std::span<Node const> nodes, fs::path const* skip, Sidebar const& sidebar,
        SidebarContext const& context, std::vector<fs::path>& out)
    {
        for (Node const& node : nodes) {
            if (skip && same_path(node.path, *skip))
                continue;
            if (is_hidden(context, node.path) && !context.show_hidden)
                continue;
            out.push_back(node.path);
            if (node.is_folder() && sidebar.open_folders.contains(node.path)) {
                Node const* note = folder_note(node);
                walk_shown(*node.children, note ? &note->path : nullptr, sidebar, context, out);
            }
        }
    }

} // namespace

std::vector<fs::path> shown(
    std::span<Node const> nodes, fs::path const* skip, Sidebar const& sidebar, SidebarContext const& context)
{
    std::vector<fs::path> out;
    walk_shown(nodes, skip, sidebar, context, out);
    return out;
}

std::vector<fs::path> tops(Sidebar const& sidebar, SidebarContext const& context)
{
    std::vector<fs::path> out;
    for (fs::path const& path : sidebar.picked) {
        bool const inside = std::ranges::any_of(sidebar.picked, [&](fs::path const& other) {
            return !same_path(other, path) && wendle_core::vault::starts_with(path, other);
        });
        if (!inside)
            out.push_back(path);
    }
    if (out.size() < 2)
        return out;
    std::vector<fs::path> const rows = shown(context.roots, nullptr, sidebar, context);
    auto position = [&](fs::path const& p) {
        auto found = std::ranges::find_if(rows, [&](fs::path const& r) { return same_path(r, p); });
        return static_cast<std::size_t>(found - rows.begin());
    };
    std::ranges::stable_sort(out, {}, position);
    return out;
}

void hold_heading(gui::Context& ctx, std::string_view id)
{
    gui::memory_of(ctx).insert_temp(held_id(), std::string(id));
}

void release_heading(gui::Context& ctx)
{
    gui::memory_of(ctx).remove<std::string>(held_id());
}

std::optional<std::string> held_heading(gui::Context& ctx)
{
    return gui::memory_of(ctx).get_copy<std::string>(held_id());
}

std::optional<gui::Rect> take_reveal(gui::Context& ctx)
{
    auto rect = gui::memory_of(ctx).get_copy<gui::Rect>(reveal_id());
    if (rect)
        gui::memory_of(ctx).remove<gui::Rect>(reveal_id());
    return rect;
}

} // namespace wendle_ui::sidebar
