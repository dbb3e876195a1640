#pragma once
// Context menus: one generic menu for files, text, boards and the entries
// plugins add, drawn every frame from a list of entries while it is open.
// The caller keeps where and when the menu opened, calls `show` each frame,
// and closes the menu once `show` gives an action or says it was dismissed.
// Only the top-level menu opens submenus, one at a time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_ui/widgets/choice.hpp"
#include "wendle_ui/widgets/fn_ref.hpp"
#include "wendle_ui/widgets/hover_card.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/popover.hpp"
#include "wendle_ui/widgets/row.hpp"

namespace wendle_ui::menu {

/// The mark before a row's label: an icon, a colour dot or a ring.
using Mark = widgets::Lead;

/// One pick button of a choices row.
template<typename A> struct Choice {
    std::string label;
    A action;
    /// What the button shows: a colour dot, no colour, or a line sample
    /// (drawn wider).
    widgets::ChoiceMark look;
    bool selected = false;
};

enum class Kind : std::uint8_t { Item, Submenu, Choices, Caption, Rule };

/// One entry of a menu; which fields count depends on `kind`.
template<typename A> struct Entry {
    Kind kind = Kind::Rule;
    /// An item's or submenu's label, a choices row's or a caption's text.
    std::string label;
    /// Item: a short text at the row's right end (a shortcut or a hint).
    std::optional<std::string> trailing;
    /// Item: what picking it gives.
    std::optional<A> action;
    /// Item and submenu.
    std::optional<Mark> icon;
    /// Item: its icon's colour as a plugin names it ("#rrggbb", a theme key
    /// or the plugin's own colour), in place of the row's.
    std::optional<std::string> icon_color;
    /// Item: a card shown beside the row while the pointer rests on it.
    std::optional<widgets::CardContent> card;
    /// Item: drawn in the danger colour.
    bool danger = false;
    /// Item: drawn as selected, in the accent colour.
    bool checked = false;
    /// Item: a heavier label.
    bool strong = false;
    /// Caption: underlined with a wavy line in the danger colour.
    bool marked = false;
    /// Submenu: its entries (a submenu among them is not drawn).
    std::vector<Entry> entries;
    /// Choices row: its pick buttons.
    std::vector<Choice<A>> choices;

    static Entry item(std::string label, A action)
    {
        Entry e;
        e.kind = Kind::Item;
        e.label = std::move(label);
        e.action.emplace(std::move(action));
        return e;
    }
    static Entry submenu(std::string label, std::vector<Entry> entries, std::optional<Mark> icon = std::nullopt)
    {
        Entry e;
        e.kind = Kind::Submenu;
        e.label = std::move(label);
        e.entries = std::move(entries);
        e.icon = std::move(icon);
        return e;
    }
    static Entry choice_row(std::string caption, std::vector<Choice<A>> choices)
    {
        Entry e;
        e.kind = Kind::Choices;
        e.label = std::move(caption);
        e.choices = std::move(choices);
        return e;
    }
    static Entry caption(std::string text, bool marked = false)
    {
        Entry e;
        e.kind = Kind::Caption;
        e.label = std::move(text);
        e.marked = marked;
        return e;
    }
    static Entry rule() { return Entry {}; }

    // Builders for items: `Entry::item("Delete", act).with_icon(...).dangerous()`.
    Entry with_trailing(std::string text) &&
    {
        trailing = std::move(text);
        return std::move(*this);
    }
    Entry with_icon(Mark mark) &&
    {
        icon = std::move(mark);
        return std::move(*this);
    }
    Entry dangerous() &&
    {
        danger = true;
        return std::move(*this);
    }
    Entry checked_if(bool on) &&
    {
        checked = on;
        return std::move(*this);
    }
    Entry stronger() &&
    {
        strong = true;
        return std::move(*this);
    }
};

/// How big a menu is, margins included.
struct Size {
    float width = 200.0f;
    float height = 10.0f;
    /// Some item or submenu has an icon: every row keeps an icon column.
    bool icons = false;
    /// The caption column of choices rows.
    float caption_width = 0.0f;
    bool operator==(Size const&) const = default;
};

/// The width of `text` at `points` and `weight`, as a row lays it out.
using Measure = widgets::FnRef<float(std::string_view text, float points, float weight)>;

/// Where and when the menu opened, kept by the caller while it is open.
struct Opened {
    gui::Pos2 anchor;
    /// The input time of the press that opened it, in seconds.
    double moment = 0.0;
};

/// What a frame of an open menu ended in.
template<typename A> struct Outcome {
    /// Picked: the menu is done and the caller runs this.
    std::optional<A> action;
    /// Escape, or a press outside the menu after it opened: done, no action.
    bool dismissed = false;
    bool open() const { return !action && !dismissed; }
};

/// Which submenu is open and where its row is.
struct OpenSub {
    std::size_t index = 0;
    gui::Rect row;
    bool operator==(OpenSub const&) const = default;
};

namespace detail {

    /// Sums up entries one by one into a `Size`.
    class Sizer {
    public:
        explicit Sizer(Measure measure)
            : m_measure(measure)
        {
        }
        void item(std::string_view label, std::optional<std::string> const& trailing, bool icon, float weight);
        void submenu(std::string_view label, bool icon);
        /// A choices row of `narrow` buttons and `wide` line samples.
        void choices(std::string_view caption, std::size_t narrow, std::size_t wide);
        void caption(std::string_view text);
        void rule();
        Size finish() const;

    private:
        Measure m_measure;
        float m_height = 10.0f;
        float m_label = 0.0f;
        float m_trailing = 0.0f;
        float m_caption = 0.0f;
        float m_strip = 0.0f;
        bool m_icons = false;
        bool m_submenu = false;
    };

    /// The weight an item's label is drawn at.
    float label_weight(bool strong, bool checked);

    struct ItemLook {
        std::string_view label;
        std::optional<std::string> const& trailing;
        std::optional<Mark> const& icon;
        bool danger;
        bool checked;
        bool strong;
        std::optional<std::string> const& icon_color;
        std::optional<widgets::CardContent> const& card;
    };
    /// Draws an item; true when picked. Pointing at it closes `sub` when given.
    bool item_row(
        gui::ui::Ui& ui, widgets::Kit const& kit, ItemLook const& look, bool icons, std::optional<OpenSub>* sub);
    /// Draws a submenu row at `index`; hovering or clicking it opens it in `sub`.
    void submenu_row(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view label, std::optional<Mark> const& icon,
        bool icons, std::size_t index, std::optional<OpenSub>& sub);
    /// Draws a choices row; gives the choice picked.
    std::optional<std::size_t> choices_row(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view caption,
        std::span<widgets::MarkedChoice const> marks, bool icons, float caption_width, std::optional<OpenSub>* sub);
    void caption_row(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view text, bool marked, bool icons);
    void rule_row(gui::ui::Ui& ui, widgets::Kit const& kit);

    /// A region of `ctx` that draws nothing, for measuring texts.
    gui::ui::Ui measuring_region(gui::Context& ctx);
    /// The kit's measure of a row's texts, in `ctx`.
    float measure(gui::Context& ctx, widgets::Kit const& kit, std::string_view text, float points, float weight);

    /// The parts of `show` that do not depend on the action type.
    class Frame {
    public:
        Frame(gui::Context& ctx, widgets::Kit const& kit, Opened const& opened);
        /// Places the menu and shows `rows` in its popover.
        void menu(Size const& size, widgets::FnRef<void(gui::ui::Ui&, std::optional<OpenSub>&)> rows);
        /// The open submenu's index, if any is open.
        std::optional<std::size_t> open_index() const;
        /// Drops the open submenu (its entry is gone).
        void close_sub() { m_sub.reset(); }
        /// Places the open submenu by its row and shows `rows` in its popover.
        void submenu(Size const& size, widgets::FnRef<void(gui::ui::Ui&)> rows);
        /// Stores the submenu state; whether the menu was dismissed this frame.
        bool finish();

    private:
        gui::Context& m_ctx;
        widgets::Kit const& m_kit;
        Opened m_opened;
        gui::Rect m_usable;
        std::optional<OpenSub> m_sub;
        bool m_outside_menu = false;
        bool m_outside_sub = true;
        bool m_escaped = false;
    };

} // namespace detail

/// The size of a menu of `entries`, texts measured by `measure`: 10 points of
/// margin plus 30 per item and submenu, 34 per choices row, 26 per caption and
/// 9 per rule; between 200 and 420 wide (wider only for choices that need it).
template<typename A> Size size(std::span<Entry<A> const> entries, Measure measure)
{
    detail::Sizer sizer(measure);
    for (Entry<A> const& e : entries) {
        switch (e.kind) {
        case Kind::Item:
            sizer.item(e.label, e.trailing, e.icon.has_value(), detail::label_weight(e.strong, e.checked));
            break;
        case Kind::Submenu:
            sizer.submenu(e.label, e.icon.has_value());
            break;
        case Kind::Choices: {
            std::size_t wide = 0;
            for (Choice<A> const& c : e.choices)
                wide += c.look.kind == 2 ? 1 : 0;
            sizer.choices(e.label, e.choices.size() - wide, wide);
            break;
        }
        case Kind::Caption:
            sizer.caption(e.label);
            break;
        case Kind::Rule:
            sizer.rule();
            break;
        }
    }
    return sizer.finish();
}

template<typename A> Size size(std::vector<Entry<A>> const& entries, Measure measure)
{
    return size(std::span<Entry<A> const>(entries), measure);
}

/// Draws `entries` one under another in the menu's content region `ui`.
/// `icons` and `caption_width` come from the menu's size; a picked entry's
/// action is copied into `picked`. `sub` is the top-level menu's open
/// submenu, or null inside a submenu (whose submenu entries are not drawn).
template<typename A>
void rows(gui::ui::Ui& ui, widgets::Kit const& kit, std::span<Entry<A> const> entries, bool icons, float caption_width,
    std::optional<A>& picked, std::optional<OpenSub>* sub)
{
    std::vector<widgets::MarkedChoice> marks;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry<A> const& e = entries[i];
        switch (e.kind) {
        case Kind::Item:
            if (detail::item_row(ui, kit,
                    { e.label, e.trailing, e.icon, e.danger, e.checked, e.strong, e.icon_color, e.card }, icons, sub)
                && e.action)
                picked = *e.action;
            break;
        case Kind::Submenu:
            if (sub)
                detail::submenu_row(ui, kit, e.label, e.icon, icons, i, *sub);
            break;
        case Kind::Choices: {
            marks.clear();
            for (Choice<A> const& c : e.choices)
                marks.push_back({ c.look, c.label, c.selected });
            if (auto at = detail::choices_row(ui, kit, e.label, marks, icons, caption_width, sub))
                picked = e.choices[*at].action;
            break;
        }
        case Kind::Caption:
            detail::caption_row(ui, kit, e.label, e.marked, icons);
            break;
        case Kind::Rule:
            detail::rule_row(ui, kit);
            break;
        }
    }
}

/// Shows the open menu for this frame at `opened.anchor` (2 points right of
/// and below it, or to its left and higher where the window's edge is near),
/// with the open submenu beside its row. Gives the picked action, or
/// dismissed on Escape or on a press outside both menus later than
/// `opened.moment`, or still open. Its state is kept under the opening
/// moment, so every opening starts with no submenu open.
template<typename A>
Outcome<A> show(gui::Context& ctx, Opened const& opened, std::span<Entry<A> const> entries, widgets::Kit const& kit)
{
    gui::ui::Ui const measuring = detail::measuring_region(ctx);
    auto measure = [&](std::string_view text, float points, float weight) {
        return kit.text_width(measuring, text, points, weight);
    };
    Size const top = size(entries, measure);
    detail::Frame frame(ctx, kit, opened);
    Outcome<A> out;
    frame.menu(top, [&](gui::ui::Ui& ui, std::optional<OpenSub>& sub) {
        rows(ui, kit, entries, top.icons, top.caption_width, out.action, &sub);
    });
    if (std::optional<std::size_t> at = frame.open_index()) {
        if (*at < entries.size() && entries[*at].kind == Kind::Submenu) {
            std::span<Entry<A> const> inner(entries[*at].entries);
            Size const sub_size = size(inner, measure);
            frame.submenu(sub_size, [&](gui::ui::Ui& ui) {
                rows(ui, kit, inner, sub_size.icons, sub_size.caption_width, out.action, nullptr);
            });
        } else {
            frame.close_sub();
        }
    }
    bool const dismissed = frame.finish();
    if (!out.action)
        out.dismissed = dismissed;
    return out;
}

template<typename A>
Outcome<A> show(gui::Context& ctx, Opened const& opened, std::vector<Entry<A>> const& entries, widgets::Kit const& kit)
{
    return show(ctx, opened, std::span<Entry<A> const>(entries), kit);
}

/// Where a menu of `size` opens at `anchor` inside `usable`.
gui::Pos2 place(gui::Rect const& usable, gui::Pos2 anchor, gui::Vec2 size);
/// Where a submenu of `size` opens beside its `row` inside `usable`.
gui::Pos2 place_submenu(gui::Rect const& usable, gui::Rect const& row, gui::Vec2 size);

/// The open-submenu state of the menu opened at `moment`.
std::optional<OpenSub> open_sub(gui::Context& ctx, double moment);

} // namespace wendle_ui::menu
