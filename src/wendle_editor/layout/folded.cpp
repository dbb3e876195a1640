// Folded front matter shows as one summary row: each property's key and a
// short form of its value, tags as chips, cut with an ellipsis at the width.

#include <cmath>

#include "gui/context.hpp"
#include "gui/fonts.hpp"
#include "wendle_core/markdown/properties.hpp"
#include "wendle_editor/layout/layouter.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_editor::layout {

namespace props = wendle_core::markdown::properties;

namespace {
    constexpr float ROW = 16.0f * 1.15f;
    constexpr float SIZE = 13.0f;
    constexpr float KEY_GAP = 18.0f;
    constexpr float VALUE_GAP = 6.0f;
    constexpr float CHIP_GAP = 5.0f;
    constexpr float CHIP_GROWTH = 2.0f;
    constexpr char const* NOTHING = "\u2014";
} // namespace

// Lays the properties out as runs of a single job, so the limit of one row at the note's width
// cuts the summary as a whole. `chars` is the length of the folded source and sizes the caret map.
LineLayout Layouter::folded(std::span<props::Property const> properties, std::size_t chars) const
{
    gui::FontId const font { SIZE * scale, {} };
    auto const in = [&](gui::Color32 color) {
        gui::TextFormat f;
        f.font_id = font;
        f.color = color;
        return f;
    };
    gui::LayoutJob job;
    job.wrap.max_width = width;
    job.wrap.max_rows = 1;
    job.first_row_min_height = ROW * scale;
    if (properties.empty())
        job.append("Empty properties", 0.0f, in(theme.text_faint));
    for (std::size_t i = 0; i < properties.size(); ++i) {
        props::Property const& p = properties[i];
        // Spacing travels as leading space on the runs: none before the first key, KEY_GAP before
        // later keys, VALUE_GAP between a key and its value.
        job.append(p.key, i == 0 ? 0.0f : KEY_GAP * scale, in(theme.text_faint));
        float const lead = VALUE_GAP * scale;
        if (auto const* text = std::get_if<props::Text>(&p.value)) {
            if (text->empty()) {
                job.append(NOTHING, lead, in(theme.text_faint));
            } else if (wendle_shared::ascii::equals_ignoring_case(p.key, "color")) {
                // A colour property shows its value in the colour it names; a value that gives no
                // colour falls back to the muted text colour.
                gui::Color32 const color = wendle_ui::theme::note_color(*text).value_or(theme.text_muted);
                job.append(*text, lead, in(color));
            } else {
                job.append(*text, lead, in(theme.text_muted));
            }
        } else if (auto const* list = std::get_if<props::List>(&p.value)) {
            if (list->empty()) {
                job.append(NOTHING, lead, in(theme.text_faint));
            } else if (wendle_shared::ascii::equals_ignoring_case(p.key, "tags")) {
                gui::TextFormat chip = in(theme.tag);
                chip.background = theme.tag_bg;
                chip.background_expansion = CHIP_GROWTH;
                // Tags a and b become "#a" and "#b" as separate runs, so that each has a chip of
                // its own; the first keeps the usual gap after the key.
                for (std::size_t j = 0; j < list->size(); ++j)
                    job.append("#" + (*list)[j], j == 0 ? lead : CHIP_GAP * scale, chip);
            } else {
                std::string joined;
                for (std::string const& item : *list) {
                    if (!joined.empty())
                        joined += ", ";
                    joined += item;
                }
                job.append(joined, lead, in(theme.text_muted));
            }
        } else {
            // A value that is neither text nor a list shows as an ellipsis, so its key does not
            // stand there without a value.
            job.append("\u2026", lead, in(theme.text_faint));
        }
    }
    // Counted here because the job is moved into the layout below. It covers the full summary,
    // with whatever the width cuts off.
    std::size_t const shown = wendle_shared::utf8::count_chars(job.text);
    float const m = ctx.fonts().row_height(font);

    LineLayout out;
    out.text = ctx.layout_job(std::move(job));
    // Every position of the folded source and of the summary stands for the
    // whole block: a click anywhere on the row lands at its start.
    out.col_map = ColMap { std::vector<std::uint32_t>(chars + 1, 0), std::vector<std::uint32_t>(shown + 1, 0) };
    out.top = top_inset;
    // ROW is 18.4, so at scale 1 a font row of 15 would move down by 1.7, rounded to 2. A font
    // taller than the row is not moved up.
    out.shift_y = std::round(std::max((ROW * scale - m) / 2.0f, 0.0f));
    out.text_height = out.text->size().y;
    out.row_height = ROW * scale;
    return out;
}

} // namespace wendle_editor::layout
