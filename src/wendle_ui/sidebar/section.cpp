/*
 * Draws the folding section headers and the item rows beneath them, and turns input on them into
 * queued actions or changes to Sidebar. items first brings the stored row heights up to date, then
 * Walk goes down the item tree, drawing rows in view and stepping over the rest. While something
 * is dragged, the row under the pointer records in section_target where it would land, and span
 * later stretches a drop into an item over its children. Folding is applied to Sidebar at once,
 * but the rows already decided for this frame stay as they are.
 */
#include "wendle_ui/sidebar/section.hpp"

#include <algorithm>
#include <string>

#include "gui/interact.hpp"
#include "wendle_core/vault/meta.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/sidebar/drag.hpp"
#include "wendle_ui/sidebar/drop.hpp"
#include "wendle_ui/sidebar/entry_card.hpp"
#include "wendle_ui/sidebar/row.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::sidebar {

namespace {

    using gui::Pos2;
    using gui::Rect;
    using sections::Item;
    using sections::Section;

    // How a header's built-in button looks. The part also goes into the button's id, so it must
    // differ from the others in the same header.
    struct BuiltIn {
        char const* part;
        icons::Icon icon;
        char const* tip;
    };

    BuiltIn built_in(HeaderBuiltIn b)
    {
        switch (b) {
        case HeaderBuiltIn::NewNote:
            return { "new-note", icons::Icon::NewNote, "New note" };
        case HeaderBuiltIn::NewFolder:
            return { "new-folder", icons::Icon::NewFolder, "New folder" };
        case HeaderBuiltIn::NewCanvas:
            return { "new-canvas", icons::Icon::Canvas, "New canvas" };
        case HeaderBuiltIn::Collapse:
            return { "collapse", icons::Icon::Minus, "Close every folder" };
        }
        // Reached only by a value outside the enumeration.
        return { "", icons::Icon::Plus, "" };
    }

    /// The pointer lies over `rect` where this region shows, with nothing of
    /// another layer above it. Unlike the row's own hover this holds while
    /// the pointer is over one of the buttons drawn on the row.
    bool pointer_over(gui::ui::Ui& ui, Rect const& rect)
    {
        std::optional<Pos2> const pointer = ui.ctx().input().pointer.latest_pos;
        if (!pointer || !rect.contains(*pointer) || !ui.clip_rect().contains(*pointer))
            return false;
        std::optional<gui::LayerId> const top = gui::state(ui.ctx()).layer_at(*pointer);
        return !top || *top == ui.layer_id();
    }

    // Where a menu opens: at the pointer, or at the fallback while there is no pointer position.
    Pos2 pointer_or(gui::ui::Ui& ui, Pos2 fallback)
    {
        return ui.ctx().input().pointer.latest_pos.value_or(fallback);
    }

    // Hands out places for a header's buttons from right to left, in the order next is called. It
    // borrows what it is given and serves a single pass over one header.
    class HeaderButtons {
    public:
        HeaderButtons(gui::ui::Ui& ui, Rect const& row, std::string_view section, SidebarContext const& context)
            : m_ui(ui)
            , m_row(row)
            , m_section(section)
            , m_context(context)
        {
        }

        gui::Response next(std::string_view part, icons::Icon icon, std::string_view tip)
        {
            // In a row ending at 300 the buttons are centred at 282, 256 and 230. Each is 24 wide,
            // which leaves 2 points between them.
            float const x = m_row.max.x - 18.0f - 26.0f * static_cast<float>(m_count++);
            Rect const box = Rect::from_center_size({ x, m_row.center().y }, { 24.0f, 24.0f });
            // Built from names and not from the place in the row, so a button keeps its id when
            // others appear beside it.
            gui::Id const id = gui::id::child(gui::id::child(gui::id::make("section-action"), m_section), part);
            gui::Response r = icon_button(m_ui, m_context.theme, box, id, icon);
            return widgets::Tip::tip(r, widgets::Kit { m_context.theme, m_context.fonts }, tip);
        }

    private:
        gui::ui::Ui& m_ui;
        Rect m_row;
        std::string_view m_section;
        SidebarContext const& m_context;
        std::size_t m_count = 0;
    };

    // The built-in buttons take the places at the right and the plugins' buttons follow to their
    // left.
    void header_buttons(gui::ui::Ui& ui, Rect const& row, std::string_view section,
        std::span<HeaderBuiltIn const> buttons, Sidebar& sidebar, SidebarContext const& context, Actions& actions)
    {
        gui::Context& ctx = ui.ctx();
        HeaderButtons place(ui, row, section, context);
        for (HeaderBuiltIn const b : buttons) {
            BuiltIn const shown = built_in(b);
            gui::Response const r = place.next(shown.part, shown.icon, shown.tip);
            // The heading is held before the menu is asked for, so it stays lit with its buttons
            // once the pointer moves off to the menu. The plugins' buttons and the header itself
            // do the same.
            if (r.secondary_clicked() && b == HeaderBuiltIn::NewNote) {
                hold_heading(ctx, section);
                actions.push_back(action::NewMenu { pointer_or(ui, r.rect.left_bottom()) });
            }
            if (!r.clicked())
                continue;
            switch (b) {
            case HeaderBuiltIn::NewNote:
                actions.push_back(action::NewNote {});
                break;
            case HeaderBuiltIn::NewFolder:
                actions.push_back(action::NewFolder {});
                break;
            case HeaderBuiltIn::NewCanvas:
                actions.push_back(action::NewBoard {});
                break;
            case HeaderBuiltIn::Collapse:
                // Closes the folders of the tree. Open folder items in the sections are kept in
                // open_items and are not touched.
                sidebar.open_folders.clear();
                actions.push_back(action::SaveSession {});
                break;
            }
        }
        for (HeaderAction const& a : context.header_actions) {
            // The list covers the plugins' buttons for each section. Those of other sections are
            // passed over before next is called, so they leave no gap.
            if (a.section != section)
                continue;
            gui::Response const r = place.next(a.id, a.icon, a.tip);
            if (r.clicked())
                actions.push_back(action::HeaderButton { { a.plugin, a.place, a.id } });
            if (r.secondary_clicked()) {
                hold_heading(ctx, section);
                actions.push_back(
                    action::HeaderMenu { { a.plugin, a.place, a.id }, pointer_or(ui, r.rect.left_bottom()) });
            }
        }
    }

    using wendle_core::vault::same_path;

    /// The vault entry an item stands for when its target is a path.
    std::filesystem::path const* target_path(Item const& item)
    {
        // Points into the item, so it is valid only as long as the item is. Other kinds of target
        // give null.
        return item.open.kind == sections::Open::Kind::Note ? &item.open.note : nullptr;
    }

    // The item's own setting decides either way. Without one, an item can be dragged when its
    // section accepts items.
    bool may_drag(Section const& section, Item const& item)
    {
        if (item.drag)
            return *item.drag;
        return std::ranges::any_of(
            section.accept, [](sections::Accept const& a) { return a.kind == sections::Accept::Kind::Items; });
    }

    /// One walk over a section's item tree, with a key buffer reused for
    /// every folder item.
    struct Walk {
        Section const& section;
        Sidebar& sidebar;
        SidebarContext const& context;
        Actions& actions;
        // Holds the key of the last folder item passed to open, and row relies on that when a
        // click folds or unfolds the item. Nothing may call open for another item between the two.
        std::string key;

        // An item that is not a folder is never open and leaves the key as it was.
        bool open(Item const& item)
        {
            if (!item.is_folder())
                return false;
            key.assign(section.id).append("/").append(item.id);
            return sidebar.open_items.contains(key);
        }

        bool is_dragged(Item const& item) const
        {
            if (!sidebar.dragged)
                return false;
            // Null when what is dragged is not a section item. Both ids are compared, as the same
            // item id may appear in two sections.
            sections::Dragged::Item const* carried = sidebar.dragged->as_item();
            return carried && carried->section == section.id && carried->item == item.id;
        }

        /// After an item's rows: a drop into it lights all of them.
        void span(Item const& item, float top, float bottom)
        {
            // Called once the item's open children are laid out. A folder at y 100 with three
            // plain children showing is lit from 100 to 212, four rows of 28. The lit flag keeps
            // the first match from being overwritten.
            std::optional<SectionTarget>& target = sidebar.section_target;
            if (target && !target->lit && target->position == static_cast<std::uint8_t>(Place::Into) && target->item
                && *target->item == item.id) {
                target->lit = true;
                target->top = top;
                target->bottom = bottom;
            }
        }

        void aim(Item const& item, bool open, RowShown const& drawn, Pos2 pointer);
        void star(gui::ui::Ui& ui, Item const& item, RowShown const& drawn, bool on);
        void row(gui::ui::Ui& ui, Item const& item, std::uint32_t depth, bool open, bool inside_dragged);
        void level(gui::ui::Ui& ui, std::span<Item const> items, std::uint32_t depth, bool inside_dragged);
    };

    // Where something carried over this row would land: into the item, or
    // before or after it in the section.
    void Walk::aim(Item const& item, bool open, RowShown const& drawn, Pos2 pointer)
    {
        // Requires a drag in progress; row checks for one before it calls this.
        sections::Dragged const& carried = *sidebar.dragged;
        Rect const& rect = drawn.response.rect;
        // How far down the row the pointer is, from 0 at the top to 1 at the bottom.
        float const f = (pointer.y - rect.min.y) / rect.height();
        bool const folder = item.is_folder();
        // The item's own list is final, even when it is empty. A folder without one takes what its
        // section takes, and a plain item without one takes nothing.
        bool item_takes = false;
        if (item.accept)
            item_takes = std::ranges::any_of(
                *item.accept, [&](sections::Accept const& a) { return a.takes(carried, section.id); });
        else if (folder)
            item_takes = section.takes(carried);
        bool const section_takes = section.takes(carried);

        SectionTarget target;
        target.item = item.id;
        target.openable = folder && !open;
        target.x = drawn.x0;
        // The middle half of a row drops into the item and the outer quarters go before or after
        // it. For an open folder the bottom quarter counts as into as well, since a line there
        // would sit between the folder and its first child. In a row from 100 to 128, a pointer at
        // 124 gives 0.86: after a closed folder, but into an open one.
        if (item_takes && f >= 0.25f && ((folder && open) || f < 0.75f)) {
            target.position = static_cast<std::uint8_t>(Place::Into);
        } else if (section_takes) {
            // Also reached when the item itself takes nothing; the row is then split in half.
            bool const before = f < 0.5f;
            target.position = static_cast<std::uint8_t>(before ? Place::Before : Place::After);
            target.line = true;
            target.y = before ? rect.min.y - 0.5f : rect.max.y + 0.5f;
        } else if (item_takes) {
            // The section refuses what is carried, so the outer quarters lead into the item too.
            target.position = static_cast<std::uint8_t>(Place::Into);
        } else {
            // Nobody takes it here, and the recorded target is left alone.
            return;
        }
        sidebar.section_target = std::move(target);
    }

    // Needs an item with a path, which row makes sure of. The star is drawn in the room the row
    // kept free at its right.
    void Walk::star(gui::ui::Ui& ui, Item const& item, RowShown const& drawn, bool on)
    {
        widgets::Kit const kit { context.theme, context.fonts };
        Rect const box
            = Rect::from_center_size({ drawn.background.max.x - 14.0f, drawn.background.center().y }, { 22.0f, 22.0f });
        gui::Response const r = kit.star_toggle(ui, box, gui::id::child(gui::id::make("fav-item"), item.id), on);
        widgets::Tip::tip(r, kit, on ? "Remove from favourites" : "Add to favourites");
        // Only asks for the opposite state. The star drawn in this frame still shows the old one.
        if (r.clicked())
            actions.push_back(action::SetFavourite { *item.path, !on });
    }

    void Walk::row(gui::ui::Ui& ui, Item const& item, std::uint32_t depth, bool open, bool inside_dragged)
    {
        gui::Context& ctx = ui.ctx();
        std::optional<Pos2> const pointer = ctx.input().pointer.latest_pos;
        Rect const rect = Rect::from_min_size(ui.cursor(), { ui.available_width(), ROW_HEIGHT });
        // Worked out from the rectangle alone, before the row is drawn, and used below to find the
        // row a drag is over.
        bool const pointed = pointer && rect.contains(*pointer) && ui.clip_rect().contains(*pointer);
        std::filesystem::path const* target = target_path(item);
        bool const favourite = item.path && section.id == "favourites";
        bool const starred = favourite && context.favourite_paths && context.favourite_paths->contains(*item.path);

        TreeRow shown;
        shown.icon = item.icon;
        shown.depth = depth;
        shown.name = item.name;
        if (item.detail)
            shown.detail = *item.detail;
        // Only an item that opens a note can be the active one.
        shown.selected = target && context.active && same_path(*target, *context.active);
        shown.folder = item.is_folder();
        shown.chevron = !item.is_folder() ? Chevron::None : open ? Chevron::Open : Chevron::Closed;
        // Settled before the row is drawn, because the row leaves room for a star only when told
        // of one. A filled star always shows; an empty one shows under the pointer and not during
        // a drag.
        shown.star = !favourite                            ? Star::None
            : starred                                      ? Star::On
            : !sidebar.dragged && pointer_on_row(ui, rect) ? Star::Off
                                                           : Star::None;
        // The section is part of the id, so an item listed in two sections gets two separate rows.
        gui::Id const id = gui::id::child(gui::id::child(gui::id::make("section-item"), section.id), item.id);
        RowShown const drawn = sidebar::row(ui, id, shown, context.theme, context.fonts);
        gui::Response const& r = drawn.response;

        if (shown.star != Star::None)
            star(ui, item, drawn, starred);
        // A favourite gone from the tree keeps its star but has no card.
        if (favourite) {
            if (wendle_core::vault::Node const* entry = wendle_core::vault::node_at(context.roots, *item.path)) {
                gui::Id const card = gui::id::child(gui::id::child(gui::id::make("item-card"), section.id), item.id);
                entry_card(ui, *entry, card, r.rect, r.contains_pointer && !sidebar.dragged, sidebar, context, actions);
            }
        }
        if (r.clicked()) {
            // erase reports whether the key was there: an open folder is closed, and a closed one
            // is added. The change alters the sum made by open_key, so the next call of items
            // throws the stored heights away.
            if (item.is_folder() && !sidebar.open_items.erase(key))
                sidebar.open_items.insert(key);
            // Sent for folder items as well, after they are folded or unfolded.
            actions.push_back(action::ItemClicked { item.open, section.id, item.id });
        }
        if (r.secondary_clicked())
            actions.push_back(
                action::ItemMenu { item.open, section.id, item.id, item.menu, pointer_or(ui, rect.center()) });
        if (may_drag(section, item)) {
            // The payload is set once, when the drag starts, and carries a link only if the item
            // stands for a note. The ghost below is called for on each frame the row is drawn.
            if (r.drag_started()) {
                std::optional<LinkDrag> link;
                if (target)
                    link = LinkDrag::for_path(*target, context.vault);
                gui::set_drag_payload(r, ItemDrag { section.id, item.id, std::move(link) });
            }
            drag_ghost(ui, r, item.icon, item.name, context);
        }
        if (sidebar.dragged && pointed) {
            // Set even over the dragged item's own rows, where no target is recorded: an item
            // cannot land on itself or among its own children.
            sidebar.over_section = true;
            if (!inside_dragged && !is_dragged(item))
                aim(item, open, drawn, *pointer);
        }
    }

    // Draws one run of sibling items and calls itself for the children of open ones. A run's
    // height includes the rows of its open descendants.
    void Walk::level(gui::ui::Ui& ui, std::span<Item const> items, std::uint32_t depth, bool inside_dragged)
    {
        Rect const clip = ui.clip_rect();
        // When nothing will be shown, or this pass is to be discarded, rows just take up their
        // height.
        bool const none_seen = !ui.is_visible() || ui.ctx().will_discard();
        float const start = ui.cursor().y;
        // Once the rows reach below the view, what is left only moves the
        // cursor: by the room the whole run took last time, without a look
        // at each of its items.
        ItemHeights& heights = sidebar.item_heights;
        // Runs are found by the address of their first item. The size is compared too, since an
        // address alone does not tell that the run is the same one.
        auto kept = heights.runs.find(items.data());
        bool const known = kept != heights.runs.end() && kept->second.size == items.size();
        // Marks the run as in use, or items would drop it at the next frame. The early return
        // below does not store it again.
        if (known)
            kept->second.seen = heights.frame;
        for (Item const& item : items) {
            float const top = ui.cursor().y;
            // A run that starts at 0 and took 2800 points, left at 700, moves the cursor by the
            // remaining 2100. The end position is the same as after a full walk.
            if (known && top >= clip.max.y) {
                ui.add_space(start + kept->second.height - top);
                return;
            }
            bool const open = this->open(item);
            // A row out of view takes the exact height of a drawn one, so scrolling does not shift
            // the others. It has no input, star or drop target while it is skipped.
            if (none_seen || top + ROW_HEIGHT <= clip.min.y || top >= clip.max.y)
                ui.add_space(ROW_HEIGHT);
            else
                row(ui, item, depth, open, inside_dragged);
            // Done even when the row itself was skipped, as its children may reach into view. Once
            // inside the dragged item, everything deeper counts as inside it too.
            if (open)
                level(ui, *item.children, depth + 1, inside_dragged || is_dragged(item));
            span(item, top, ui.cursor().y);
        }
        // Reached only by a walk to the end, so the height is a measured one. A child run that was
        // cut short has still moved the cursor by its full height.
        heights.runs.insert_or_assign(
            items.data(), ItemHeights::Run { items.size(), ui.cursor().y - start, heights.frame });
    }

    /// Spreads a hash over all 64 bits, so sums of them tell sets apart.
    std::uint64_t mixed(std::uint64_t value)
    {
        // Each step can be undone, so two different inputs never give the same output. The
        // products wrap round at 64 bits, which is intended for unsigned values.
        value ^= value >> 30;
        value *= 0xbf58476d1ce4e5b9ULL;
        value ^= value >> 27;
        value *= 0x94d049bb133111ebULL;
        return value ^ (value >> 31);
    }

    /// Which folder items are open, whatever order the set is walked in.
    std::uint64_t open_key(std::unordered_set<std::string> const& open)
    {
        // Addition does not depend on order, which matters because an unordered set may list equal
        // contents differently. The sum may wrap round without harm.
        std::uint64_t sum = open.size();
        for (std::string const& key : open)
            sum += mixed(std::hash<std::string_view> {}(key));
        return sum;
    }

} // namespace

// Gives the form under which open_items keeps folder items: section "a" and item "b" give "a/b".
// Walk::open builds the same text in its own buffer, and the two have to agree.
std::string item_key(std::string_view section, std::string_view item)
{
    std::string key;
    key.reserve(section.size() + 1 + item.size());
    key.append(section).append("/").append(item);
    return key;
}

// Draws one header, handles its clicks and returns whether the section was open when the call
// began. A click therefore shows its effect on the next frame, when the caller asks again.
bool section_header(gui::ui::Ui& ui, std::string_view id, std::string_view title, std::optional<std::string_view> count,
    std::span<HeaderBuiltIn const> buttons, Sidebar& sidebar, SidebarContext const& context, Actions& actions)
{
    gui::Context& ctx = ui.ctx();
    theme::Theme const& t = context.theme;
    std::string const key(id);
    // Closed sections are the ones recorded, so a section not seen before starts open.
    bool const open = !sidebar.closed_sections.contains(key);
    Rect const rect = Rect::from_min_size(ui.cursor(), { ui.available_width(), SECTION_HEADER_HEIGHT });
    gui::Response const r = ui.interact(rect, gui::id::child(gui::id::make("section"), id), gui::Sense::click_only());
    ui.advance_cursor_after_rect(rect);
    gui::describe(r, gui::accessibility::Role::Button, std::nullopt, title);

    // A held heading looks hovered and keeps its buttons while its menu is up.
    std::optional<std::string> const held = held_heading(ctx);
    // The heading's own hover is lost while the pointer is on one of its buttons. Without the
    // second test the buttons would vanish as soon as they were reached.
    bool const over = r.hovered || pointer_over(ui, rect);
    bool const lit = over || (held && *held == id);
    gui::Color32 const ink = lit ? t.text_muted : t.text_faint;
    gui::Painter p = ui.painter();
    float const cy = rect.center().y;
    widgets::paint_icon(t, p, open ? icons::Icon::ChevronDown : icons::Icon::ChevronRight,
        Rect::from_center_size({ rect.min.x + 16.0f, cy }, { 10.0f, 10.0f }), ink);
    GalleyRef const heading = styled_label(
        ui, context.fonts, wendle_shared::unicode::to_upper(title), 11.0f, 600.0f, rect.width() - 70.0f, ink, false);
    p.galley({ rect.min.x + 26.0f, cy - heading->size().y / 2.0f }, heading, ink);
    if (count) {
        GalleyRef const number = styled_label(ui, context.fonts, *count, 10.5f, 500.0f, 60.0f, t.text_faint, false);
        // The count starts 6 points after the title, whose measured width places it.
        p.galley({ rect.min.x + 32.0f + heading->size().x, cy - number->size().y / 2.0f }, number, t.text_faint);
    }

    if (r.secondary_clicked()) {
        hold_heading(ctx, id);
        actions.push_back(action::SectionMenu { key, pointer_or(ui, rect.left_bottom()) });
    }
    if (over)
        ctx.set_cursor_icon(gui::CursorIcon::PointingHand);
    // The buttons exist only while the header is lit. At other times they take no input either.
    if (lit)
        header_buttons(ui, rect, id, buttons, sidebar, context, actions);
    if (r.clicked()) {
        // Removes the id if it was there and adds it otherwise, then asks for the session to be
        // saved so the folding is kept.
        if (!sidebar.closed_sections.erase(key))
            sidebar.closed_sections.insert(key);
        actions.push_back(action::SaveSession {});
    }
    return open;
}

void items(gui::ui::Ui& ui, sections::Section const& section, std::span<sections::Item const> items,
    std::uint32_t depth, bool inside_dragged, Sidebar& sidebar, SidebarContext const& context, Actions& actions)
{
    ItemHeights& heights = sidebar.item_heights;
    std::uint64_t const key = open_key(sidebar.open_items);
    // Opening or closing any folder item changes the height of the runs around it, so the stored
    // heights are all dropped and measured again.
    if (key != heights.key) {
        heights.runs.clear();
        heights.key = key;
    }
    std::uint64_t const frame = ui.ctx().frame_nr();
    if (frame != heights.frame) {
        // The first call in a new frame drops the runs that were not met in the last frame drawn.
        // heights.frame must still hold that older number here: going from frame 7 to 8, runs seen
        // in 7 stay and those from 6 go. Later calls in the same frame, for other sections, skip
        // this and so keep what the earlier ones marked.
        std::erase_if(heights.runs, [&](auto const& run) { return run.second.seen != heights.frame; });
        heights.frame = frame;
    }
    Walk walk { section, sidebar, context, actions, {} };
    walk.level(ui, items, depth, inside_dragged);
}

} // namespace wendle_ui::sidebar
