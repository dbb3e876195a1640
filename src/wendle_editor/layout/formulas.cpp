// Inline formulas: the room a formula's placeholder keeps in the text, and
// its picture placed over the placeholder once the text is laid out.
//
// The toolkit puts every run of a row on one baseline, the tallest run's, so
// a picture is placed by its own baseline (its top plus the margin plus the
// height above the baseline) on the row's.

#include <algorithm>
#include <cmath>

#include "gui/context.hpp"
#include "gui/fonts.hpp"
#include "wendle_editor/layout/line_parts.hpp"
#include "wendle_ui/diagrams.hpp"

namespace wendle_editor::layout::parts {

namespace dia = wendle_ui::diagrams;

namespace {
    constexpr float FORMULA_SCALE = 1.15f;
} // namespace

Reserve reserve(
    Layouter const& lay, gui::TextFormat base, wendle_ui::math::Metrics const& extent, float size, float nominal)
{
    float const s = size * FORMULA_SCALE;
    float const r = s / 16.0f;
    Reserve out;
    out.format = std::move(base);
    out.format.color = gui::Color32::TRANSPARENT;
    out.line_height = out.format.line_height.value_or(nominal);

    // The digit's advance, the font's ascent and its own row height: a
    // zero laid out alone, without the line's height forced on it.
    gui::TextFormat bare = out.format;
    bare.line_height.reset();
    gui::LayoutJob job;
    job.append("0", 0.0f, bare);
    std::shared_ptr<gui::Galley const> const zero = lay.ctx.layout_job(std::move(job));
    float z = 0.0f;
    float a = 0.0f;
    float const g = lay.ctx.fonts().row_height(bare.font_id);
    if (!zero->rows.empty()) {
        gui::galley::Row const& row = zero->rows.front();
        z = row.caret_x.size() >= 2 ? row.caret_x[1] - row.caret_x[0] : row.advance_width;
        a = row.baseline - row.rect.min.y;
    }
    float const up = extent.height * s + r - (a + std::max(0.0f, nominal - g));
    float const down = extent.depth * s + r - (nominal - a);
    float const o = std::max({ up, down, 0.0f });
    if (o > 0.0f) {
        out.line_height = nominal + 2.0f * o;
        out.format.line_height = out.line_height;
        out.tall = true;
    }
    out.after = std::max(0.0f, extent.width * s + 2.0f * r - z);
    return out;
}

void place_formulas(
    Layouter const& lay, LineLayout& out, std::span<Room const> rooms, std::span<MathError const> errors)
{
    gui::Galley const& text = *out.text;
    std::optional<dia::DiagramColors> colors;
    for (Room const& room : rooms) {
        gui::galley::Row const* found = nullptr;
        for (gui::galley::Row const& row : text.rows) {
            if (row.char_begin <= room.shown && room.shown < row.char_end) {
                found = &row;
                break;
            }
        }
        // The text was cut before the placeholder: no room, no picture.
        if (!found)
            continue;
        float const s = room.size;
        float const r = s / 16.0f;
        float const x = found->caret_x[room.shown - found->char_begin];
        float const top = found->baseline - room.extent.height * s - r;
        Formula formula;
        formula.rect = gui::Rect::from_min_max({ x, top },
            { x + room.extent.width * s + 2.0f * r, top + (room.extent.height + room.extent.depth) * s + 2.0f * r });
        if (lay.diagrams) {
            if (!colors)
                colors = dia::DiagramColors::of(lay.theme);
            auto const state
                = lay.diagrams->get_in(room.display ? "math" : "math-inline", room.source, s / 16.0f, 0.0f, *colors);
            if (auto const* ready = std::get_if<dia::diagram_state::Ready>(&state))
                formula.texture = ready->texture;
        }
        out.formulas.push_back(std::move(formula));
    }
    for (MathError const& error : errors) {
        gui::Rect const a = text.pos_from_cursor(error.start);
        gui::Rect const b = text.pos_from_cursor(error.end);
        gui::Rect rect = a;
        if (std::abs(a.center().y - b.center().y) < 1.0f)
            rect = a.union_with(b);
        else
            rect.max.x = std::max(rect.max.x, text.rect.max.x);
        out.formulas.push_back(Formula { std::nullopt, rect, error.message });
    }
}

} // namespace wendle_editor::layout::parts
