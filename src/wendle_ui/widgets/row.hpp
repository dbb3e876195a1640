#pragma once
// List rows: the one-line entries of pickers, menus, the palette and side
// lists. A caller fills a Row each frame and shows it; the row takes its own
// height, lights up on hover and selection, cuts texts that do not fit (the
// whole text shows after the pointer rests, see wendle_ui/morph.hpp) and says
// whether its trailing button was clicked.

#include <cstdint>
#include <optional>
#include <string_view>

#include "gui/ui.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::widgets {

/// The mark before a row's label.
struct Lead {
    enum class Kind : std::uint8_t { None, Icon, Dot, Ring, Blank };
    Kind kind = Kind::None;
    std::optional<icons::Icon> icon;
    /// The dot's colour.
    gui::Color32 color;

    static Lead none() { return {}; }
    static Lead of(icons::Icon icon) { return { Kind::Icon, icon, {} }; }
    static Lead dot(gui::Color32 color) { return { Kind::Dot, std::nullopt, color }; }
    static Lead ring() { return { Kind::Ring, std::nullopt, {} }; }
    /// Room for a mark without one, so labels line up with marked rows.
    static Lead blank() { return { Kind::Blank, std::nullopt, {} }; }
};

/// A short text at a row's right end, in its own colour or `text_faint`.
struct RowDetail {
    std::string_view text;
    std::optional<gui::Color32> color;
    /// A second text after it in a colour of its own ("Not created" then
    /// "Create"); empty for none.
    std::string_view then {};
    gui::Color32 then_color {};
};

/// Which fills hover and selection use.
enum class HoverLook : std::uint8_t {
    /// Hover: `hover`; selected: `hover` at 0.55.
    List,
    /// Hover: `active`; selected: `hover`.
    Menu,
    /// Neither.
    Flat,
};

/// What `Row::show_with_trailing` gives.
struct RowShown {
    gui::Response response;
    bool trailing_clicked = false;
};

struct Row {
    theme::Theme const& theme;
    fonts::FontSet const& fonts;
    std::string_view label;
    /// A second, smaller line; present (even empty) it makes the row 44 high, not 30.
    std::optional<std::string_view> subline;
    std::optional<RowDetail> detail;
    /// Shown instead of `detail` while the row is hovered.
    std::optional<RowDetail> hover_detail;
    Lead lead;
    std::optional<gui::Color32> icon_color;
    std::optional<gui::Color32> label_color;
    /// A small icon button at the right end.
    std::optional<icons::Icon> trailing;
    /// The trailing icon shows, in `accent`, while the row is not hovered.
    bool trailing_shown = false;
    std::string_view trailing_tip;
    bool selected = false;
    /// The label in weight 620.
    bool strong = false;
    /// A destructive entry: label and lead icon in `danger`.
    bool danger = false;
    /// Label and lead icon in `text_faint`.
    bool dim = false;
    /// Not described to assistive technology, never lit, no hand pointer.
    bool inert = false;
    HoverLook hover_look = HoverLook::List;

    Row(Kit const& kit, std::string_view label_text)
        : theme(kit.theme)
        , fonts(kit.fonts)
        , label(label_text)
    {
    }

    /// Takes the region's width at its cursor and draws the row there.
    RowShown show_with_trailing(gui::ui::Ui& ui) const;
    /// Draws the row into `rect`, which the caller allocated, under its `id`
    /// and hover state; gives whether the trailing button was clicked.
    bool paint(gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id, bool hovered) const;
};

/// Height of a row without and with a subline.
inline constexpr float ROW_HEIGHT = 30.0f;
inline constexpr float ROW_HEIGHT_TWO_LINES = 44.0f;

} // namespace wendle_ui::widgets
