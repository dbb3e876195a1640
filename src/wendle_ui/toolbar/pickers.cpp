// The grids the bar's picker tools open: text tiles (headings), colour tiles
// with a custom colour, and the table size swept out over 8 × 8 cells.

#include <algorithm>
#include <cmath>

#include "gui/interact.hpp"
#include "wendle_shared/color.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/toolbar/bar.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::toolbar {

namespace {

    using gui::Color32;
    using gui::Pos2;
    using gui::Rect;
    using Role = gui::accessibility::Role;

    // Neighbouring tiles start 34 points apart, the tile and its gap together.
    constexpr float TILE = 30.0f;
    constexpr float TILE_GAP = 4.0f;
    constexpr float CELL = 16.0f;
    // A cell and the 3 points after it; eight cells span 7 * 19 + 16 = 149 points.
    constexpr float CELL_PITCH = 19.0f;
    constexpr int CELLS = 8;
    /// The light theme's page would wash the named colours out.
    constexpr float LIGHT_DIM = 0.72f;

    // Cuts the fraction off instead of rounding: 255 becomes 183.6 and then 183.
    std::uint8_t dimmed(std::uint8_t channel)
    {
        return static_cast<std::uint8_t>(std::clamp(static_cast<float>(channel) * LIGHT_DIM, 0.0f, 255.0f));
    }

    // The no-colour sign: a ring crossed from lower left to upper right.
    void paint_none(gui::Painter& p, Pos2 c, Color32 ink)
    {
        gui::Stroke const stroke { 1.2f, ink };
        p.circle_stroke(c, 7.5f, stroke);
        p.line_segment({ c.x - 5.3f, c.y + 5.3f }, { c.x + 5.3f, c.y - 5.3f }, stroke);
    }

    // Undoes premultiplication for one channel: 64 at alpha 128 is 127.5, rounded to 128. Alpha 0
    // is returned early because it would divide by zero, and 255 because nothing changes. The
    // clamp catches a channel larger than its alpha, such as 100 at alpha 50, which would come to
    // 510.
    std::uint8_t straight(std::uint8_t channel, std::uint8_t alpha)
    {
        if (alpha == 0 || alpha == 255)
            return channel;
        long const v = std::lround(static_cast<double>(channel) * 255.0 / alpha);
        return static_cast<std::uint8_t>(std::clamp(v, 0L, 255L));
    }

    /// The grid's slots placed left to right, wrapping at the content width.
    struct Flow {
        // Top left corner of the first slot.
        Pos2 origin;
        // Must be at least 1, since both take and height divide by it.
        std::size_t columns;
        std::size_t next = 0;

        // Hands out the next slot and counts it. With 6 columns the eighth slot has index 7, so it
        // lands in column 1 of row 1, 34 points right of and below the origin.
        Rect take()
        {
            std::size_t const i = next++;
            auto const col = static_cast<float>(i % columns);
            auto const row = static_cast<float>(i / columns);
            return Rect::from_min_size(
                { origin.x + col * (TILE + TILE_GAP), origin.y + row * (TILE + TILE_GAP) }, { TILE, TILE });
        }
        // Covers the slots taken so far, so it is read after the last take. Eleven slots in 6
        // columns round up to 2 rows: 2 * 30 + 4 = 64 points.
        float height() const
        {
            if (next == 0)
                return 0.0f;
            auto const rows = static_cast<float>((next + columns - 1) / columns);
            return rows * TILE + (rows - 1.0f) * TILE_GAP;
        }
    };

} // namespace

std::optional<Color32> tile_color(theme::Theme const& theme, std::string_view text)
{
    // Names are tried first, and only they are dimmed; a hex colour shows as written in either
    // theme.
    if (std::optional<Color32> named = theme::named_color(text)) {
        if (theme.is_dark)
            return named;
        return Color32::from_rgba_premultiplied(dimmed(named->r), dimmed(named->g), dimmed(named->b), 255);
    }
    return theme::parse_color(text);
}

std::string custom_color_value(Color32 picked)
{
    std::uint8_t const a = picked.a;
    wendle_shared::color::Color c { straight(picked.r, a), straight(picked.g, a), straight(picked.b, a), a };
    return "text-color:" + wendle_shared::color::to_hex_alpha(c);
}

// Places the tiles by hand from the cursor and writes to result only on a pick, so a caller's
// earlier value survives a frame without one. A heading's "P" may carry an empty value, and a
// click on it then sets an empty string.
void tile_picker(gui::ui::Ui& ui, widgets::Kit const& kit, ToolItem const& tool, bool colors,
    std::optional<std::string>& result, gui::Id custom)
{
    theme::Theme const& theme = kit.theme;
    if (colors)
        kit.caption_inset(ui, "TEXT COLOR", 2.0f);
    float const width = ui.available_width();
    // The last tile in a row needs no gap after it, hence the added TILE_GAP, and the half point
    // absorbs rounding in the width. Six tiles need 200 points; at 199.6 the sum is 204.1 / 34,
    // which still gives 6. At least one column is kept for Flow's divisions.
    std::size_t const columns
        = std::max<std::size_t>(1, static_cast<std::size_t>(std::floor((width + TILE_GAP + 0.5f) / (TILE + TILE_GAP))));
    Flow flow { ui.cursor(), columns };
    gui::Painter p = ui.painter();
    gui::Id const tiles = gui::id::child(custom, "tile");
    for (std::size_t i = 0; i < tool.choices.size(); ++i) {
        ToolChoice const& choice = tool.choices[i];
        // The custom entry only carries the caret's colour for the swatch and the picker.
        if (colors && choice.value.empty())
            continue;
        // Taken only after the skip above, so a skipped entry leaves no hole in the grid.
        Rect const tile = flow.take();
        gui::Response r = ui.interact(tile, gui::id::child(tiles, i), gui::Sense::click_only());
        // NO_CHOICE equals no index, so then no tile is marked. The same holds when the selected
        // colour is the skipped custom entry.
        bool const selected = i == tool.selected;
        widgets::describe(r, Role::RadioButton, selected, choice.label);
        if (colors)
            widgets::Tip::tip(r, kit, choice.label == "none" ? std::string_view("No color") : choice.label);
        if (selected)
            p.rect_filled(tile, gui::CornerRadius::same(6), theme.accent_soft);
        else if (r.hovered)
            p.rect_filled(tile, gui::CornerRadius::same(6), theme.hover);
        Color32 const ink = selected ? theme.accent : r.hovered ? theme.text : theme.text_muted;
        if (!colors) {
            float const size = std::clamp(14.0f * choice.scale, 9.5f, 18.0f);
            GalleyRef label = styled_label(ui, kit.fonts, choice.label, size, 600.0f, 26.0f, ink, false);
            p.galley(tile.center() - label->size() / 2.0f, label, ink);
        } else if (std::optional<Color32> dot = tile_color(theme, choice.label)) {
            p.circle_filled(tile.center(), r.hovered ? 9.0f : 8.0f, *dot);
            if (selected)
                p.circle_stroke(tile.center(), 11.0f, { 1.5f, theme.heading });
        } else {
            paint_none(p, tile.center(), ink);
        }
        if (r.clicked())
            result = choice.value;
    }
    if (colors) {
        // The custom picker sits in the slot right after the last colour tile.
        Rect const cell = flow.take();
        std::optional<Color32> start;
        // The bounds test comes first because selected may be NO_CHOICE. Only a colour outside the
        // named ones has an empty value here; for the others the picker gets no starting colour.
        if (tool.selected < tool.choices.size() && tool.choices[tool.selected].value.empty())
            start = theme::parse_color(tool.choices[tool.selected].label);
        if (std::optional<Color32> chosen = kit.color_picker(ui, custom, start, cell.center()))
            result = custom_color_value(*chosen);
    }
    // The tiles bypassed the layout, so their space is claimed here in one piece, once the number
    // of rows is known.
    ui.allocate_space({ width, flow.height() });
}

// Rows and columns stay 0 unless the pointer is over the grid, which leaves each cell outlined and
// the caption at its prompt.
std::optional<std::string> table_picker(gui::ui::Ui& ui, widgets::Kit const& kit, float width)
{
    theme::Theme const& theme = kit.theme;
    Rect const grid = ui.allocate_space({ width, width });
    gui::Response r = ui.interact(grid, ui.make_id("table-size"), gui::Sense::click_only());
    widgets::describe(r, Role::Button, std::nullopt, "Table size");
    int rows = 0;
    int columns = 0;
    std::optional<Pos2> pos = ui.ctx().input().pointer.latest_pos;
    bool const sweeping = r.hovered && pos;
    if (sweeping) {
        // Turns an offset from the grid's edge into a count from 1 to 8. Offset 40 is 2.1 pitches,
        // so 3 cells; offset 17 lies in the first gap and still counts 1; offset 160 would be the
        // ninth cell and is held at 8.
        auto count = [](float offset) {
            return std::clamp(static_cast<int>(std::floor(offset / CELL_PITCH)), 0, CELLS - 1) + 1;
        };
        columns = count(pos->x - grid.min.x);
        rows = count(pos->y - grid.min.y);
    }
    gui::Painter p = ui.painter();
    for (int row = 0; row < CELLS; ++row) {
        for (int col = 0; col < CELLS; ++col) {
            Rect const cell = Rect::from_min_size({ grid.min.x + CELL_PITCH * static_cast<float>(col),
                                                      grid.min.y + CELL_PITCH * static_cast<float>(row) },
                { CELL, CELL });
            if (row < rows && col < columns)
                p.rect_filled(cell, gui::CornerRadius::same(3), theme.accent);
            else
                p.rect_stroke(cell, gui::CornerRadius::same(3), { 1.0f, theme.border }, gui::StrokeKind::Inside);
        }
    }
    Rect const caption = ui.allocate_space({ width, 18.0f });
    std::string const text
        = sweeping ? std::to_string(rows) + " x " + std::to_string(columns) : std::string("Sweep across");
    GalleyRef label = styled_label(ui, kit.fonts, text, 11.5f, 500.0f, width, theme.text_muted, false);
    p.galley(caption.center() - label->size() / 2.0f, label, theme.text_muted);
    // Sweeping is required as well as the click, since without it the size would read 0x0. Rows
    // come first: 3 down and 2 across give "table.new:3x2".
    if (sweeping && r.clicked())
        return "table.new:" + std::to_string(rows) + "x" + std::to_string(columns);
    return std::nullopt;
}

} // namespace wendle_ui::toolbar
