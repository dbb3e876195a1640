/*
 * Lays out every picker of the kit at fixed offsets from the top-left corner of the given `ui`.
 * The chosen entries are constants in the code, so the scene keeps no selection of its own; what
 * is open, typed or being picked lives in the context's memory under widget ids. `open_all` writes
 * that state and `pickers` draws the widgets that look it up, so the two must use the same names.
 * `open_all` has to run before the first frame, or that frame shows the pickers closed.
 */
#pragma once
// The kit's pickers in one screen: an open dropdown with icons, details,
// second lines and groups; an open search picker and one that found
// nothing; segmented controls; choice rows with every mark and line sample;
// chip flows; an open colour picker and the unset swatch. The open states
// are written into the context's memory before drawing, the way a click
// would leave them.

#include <array>
#include <string>
#include <vector>

#include "gui/interact.hpp"
#include "gui/ui.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace pickers_scene {

using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using wendle_ui::icons::Icon;
using wendle_ui::widgets::Chip;
using wendle_ui::widgets::Choice;
using wendle_ui::widgets::ChoiceMark;
using wendle_ui::widgets::Kit;
using wendle_ui::widgets::LineDash;
using wendle_ui::widgets::LinePath;
using wendle_ui::widgets::MarkedChoice;

inline constexpr Vec2 SIZE { 1100.0f, 880.0f };
/// Where the gallery puts the pointer: over a row of the open dropdown.
inline constexpr Pos2 HOVERED { 120.0f, 196.0f };

// The same name gives the same id on every call, which lets `open_all` address a widget that has
// not been drawn yet. The prefix keeps short names such as "chips" apart from ids made elsewhere.
inline gui::Id id_of(std::string const& name)
{
    return gui::id::make("pickers-scene/" + name);
}

// INFINITY as the width limit keeps the caption on one line.
inline void caption(gui::Ui& ui, Kit const& kit, Pos2 at, std::string_view text)
{
    auto g = wendle_ui::styled_label(ui, kit.fonts, text, 11.5f, 600.0f, INFINITY, kit.theme.text_faint, false);
    ui.painter().galley(at, g, kit.theme.text_faint);
}

/// The font names of the search pickers: enough to scroll.
inline std::vector<std::string> const& font_names()
{
    // Built on the first call and kept until the program ends, so the returned reference, and any
    // view into the names, stays valid between frames.
    static std::vector<std::string> const names = [] {
        // The order matters to `pickers`: index 4, Noto Sans, is the chosen font of the open
        // search, and the first four names are the whole list of the search that finds nothing.
        std::vector<std::string> out { "Inter", "DejaVu Sans", "DejaVu Serif", "JetBrains Mono", "Noto Sans",
            "Noto Serif", "Noto Sans Mono", "Noto Sans CJK", "Un Été à Paris", "Source Sans", "Fira Sans",
            "IBM Plex Sans", "IBM Plex Serif", "Atkinson Hyperlegible", "Literata", "Merriweather", "Lora",
            "Crimson Pro", "EB Garamond", "Work Sans" };
        return out;
    }();
    return names;
}

/// Opens the scene's popovers: call once before the first frame.
inline void open_all(gui::Context& ctx)
{
    auto& memory = gui::memory_of(ctx);
    // The "open" flag sits under a child of the widget's own id. A name changed here but not in
    // `pickers` leaves that popover closed without any error.
    for (char const* name : { "select-open", "search-open", "search-none" })
        memory.insert_temp<bool>(gui::id::child(id_of(name), "open"), true);
    // Eight of the twenty names contain "Sans". The spaces and capitals stay in the stored query,
    // so the result also shows how the picker treats them.
    memory.insert_temp<std::string>(gui::id::child(id_of("search-open"), "query"), "  SANS ");
    // None of the four fonts given to this picker contains the word, which leaves its list without
    // a match.
    memory.insert_temp<std::string>(gui::id::child(id_of("search-none"), "query"), "Zapfino");
    // The colour picker's state is an Hsv under "picking", not a bool under "open", so it can't
    // join the loop above.
    memory.insert_temp<wendle_ui::widgets::Hsv>(
        gui::id::child(id_of("color-open"), "picking"), wendle_ui::widgets::Hsv { 0.58f, 0.62f, 0.86f });
}

inline void pickers(gui::Ui& ui, Kit const& kit)
{
    auto const& t = kit.theme;
    gui::Painter p = ui.painter();
    p.rect_filled(ui.max_rect(), {}, t.bg);
    Pos2 o = ui.max_rect().min;
    // Turns scene offsets into screen rectangles: `at(24, 36, 200, 30)` runs from `o + (24, 36)`
    // to `o + (224, 66)`, so the scene moves with its `ui`.
    auto at = [&](float x, float y, float w, float h) { return Rect::from_min_size(o + Vec2(x, y), { w, h }); };

    // Dropdowns.
    caption(ui, kit, o + Vec2(24, 16), "DROPDOWN");
    std::array<std::string_view, 3> const plain { "System", "Light", "Dark" };
    kit.select(ui, at(24, 36, 200, 30), id_of("select-closed"), plain, 2);
    // `new_group` on Date and on Tags splits the seven entries into runs of four, two and one.
    // Designated initialisers must follow the order in which Choice declares its members.
    std::array<Choice, 7> const kinds {
        Choice { .icon = Icon::Text, .label = "Text", .detail = "Automatic" },
        Choice { .icon = Icon::List, .label = "List" },
        Choice { .icon = Icon::Number, .label = "Number" },
        Choice { .icon = Icon::Check, .label = "Checkbox", .subline = "Ticked or not" },
        Choice { .icon = Icon::Calendar, .label = "Date", .new_group = true },
        Choice { .label = "Date and time", .subline = "Stored with the time zone" },
        Choice { .icon = Icon::Tag, .label = "Tags", .detail = "3 in use", .new_group = true },
    };
    // The button ends at y 110, so with the `ui` at the origin HOVERED, at (120, 196), falls below
    // it in the list that `open_all` opened. Moving this dropdown means moving HOVERED too.
    kit.select_with(ui, at(24, 80, 200, 30), id_of("select-open"), kinds, 3);

    std::vector<Choice> fonts;
    for (auto const& name : font_names())
        fonts.push_back(Choice { .label = name });
    caption(ui, kit, o + Vec2(330, 16), "SEARCH");
    kit.select_search(ui, at(330, 36, 240, 30), id_of("search-open"), fonts, 4, "Search fonts");
    // The span only views `fonts`, so the vector must live through the call and must not grow
    // after the span is taken.
    kit.select_search(ui, at(640, 36, 200, 30), id_of("search-none"), std::span<Choice const>(fonts).subspan(0, 4), 0,
        "Search fonts");

    // Colours.
    caption(ui, kit, o + Vec2(640, 330), "COLOR");
    kit.color_picker(ui, id_of("color-unset"), std::nullopt, o + Vec2(652, 362));
    kit.color_picker(ui, id_of("color-value"), t.callout_success, o + Vec2(684, 362));
    // Premultiplied channels are already scaled by alpha and may not exceed it: 60 at alpha 128
    // stands for about 120 in the plain colour (60 × 255 / 128).
    kit.color_picker(
        ui, id_of("color-translucent"), gui::Color32::from_rgba_premultiplied(60, 20, 10, 128), o + Vec2(716, 362));
    kit.color_picker(ui, id_of("color-open"), t.accent, o + Vec2(748, 362));

    // Segmented controls.
    caption(ui, kit, o + Vec2(24, 500), "SEGMENTED");
    std::array<std::string_view, 3> const modes { "Reading", "Editing", "Source" };
    kit.segmented(ui, at(24, 520, 300, 32), id_of("segments"), modes, 1);
    std::array<Choice, 2> const looks { Choice { .icon = Icon::Sun, .label = "Light" },
        Choice { .icon = Icon::Moon, .label = "Dark" } };
    kit.segmented_with(ui, at(24, 562, 300, 32), id_of("segments-icons"), looks, 0);

    // Choice rows.
    caption(ui, kit, o + Vec2(24, 612), "CHOICE ROWS");
    std::array<MarkedChoice, 5> const colors {
        MarkedChoice { ChoiceMark::no_color(), "No color", false },
        MarkedChoice { ChoiceMark::color(t.callout_danger), "Red", true },
        MarkedChoice { ChoiceMark::color(t.callout_warning), "Orange", false },
        MarkedChoice { ChoiceMark::color(t.callout_success), "Green", false },
        MarkedChoice { ChoiceMark::color(t.callout_info), "Blue", false },
    };
    // The two flags are the line's start and end marks, as "Both ends" (true, true) and "Start"
    // (true, false) show. One entry in this array and one in `colors` ends in true: Curved and
    // Red.
    std::array<MarkedChoice, 6> const lines {
        MarkedChoice { ChoiceMark::line(false, true, LinePath::Curved, LineDash::Solid), "Curved", true },
        MarkedChoice { ChoiceMark::line(false, true, LinePath::Straight, LineDash::Solid), "Straight", false },
        MarkedChoice { ChoiceMark::line(false, true, LinePath::Elbow, LineDash::Solid), "Elbow", false },
        MarkedChoice { ChoiceMark::line(true, true, LinePath::Straight, LineDash::Dashed), "Both ends", false },
        MarkedChoice { ChoiceMark::line(false, false, LinePath::Curved, LineDash::Dotted), "Dotted", false },
        MarkedChoice { ChoiceMark::line(true, false, LinePath::Elbow, LineDash::Dashed), "Start", false },
    };
    // Both rows of choices flow down inside this child, and the zero spacing lets them follow each
    // other without a gap.
    gui::Ui rows = ui.child(at(24, 630, 520, 110));
    rows.set_item_spacing({ 0, 0 });
    kit.choices(rows, "Color", 0, 60, colors);
    kit.choices(rows, "Line", 0, 60, lines);

    // Chips.
    caption(ui, kit, o + Vec2(640, 650), "CHIPS");
    std::array<Chip, 7> const chips {
        Chip { .label = "project", .count = "12" },
        Chip { .icon = Icon::Tag, .label = "reading-list", .count = "3" },
        Chip { .label = "quiet", .quiet = true },
        Chip { .label = "removable", .removable = true },
        Chip { .label = "quiet removable", .quiet = true, .removable = true },
        Chip { .label = "a rather long tag that wraps onto its own line" },
        Chip { .label = "last" },
    };
    // The width of 360 is what makes the chips wrap; the long tag is there to force a break.
    gui::Ui flow = ui.child(at(640, 670, 360, 200));
    kit.chips(flow, id_of("chips"), chips, 0);
}

} // namespace pickers_scene
