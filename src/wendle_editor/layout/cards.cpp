// Blocks a line carries as cards: a math block's picture and the card of an
// embed line. Embed cards carry their target's title and icon; the embedded
// document's own lines come with the embed cache's parsed documents.

#include <algorithm>
#include <string>

#include "gui/context.hpp"
#include "wendle_core/markdown/embeds.hpp"
#include "wendle_editor/layout/layouter.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/math.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_editor::layout {

namespace {
    constexpr float MATH_SIZE = 16.0f * 1.15f;
    constexpr float TITLE_SIZE = 13.0f;
    constexpr float TITLE_ROOM = 80.0f;
    constexpr float MISSING_HEIGHT = 82.0f;
    constexpr char const* SUBPATH_MARK = "  \u203A  ";
} // namespace

ImageBlock Layouter::math_picture(
    std::shared_ptr<std::string const> const& source, wendle_ui::math::Metrics const& extent, float offset_y) const
{
    float const s = MATH_SIZE * scale;
    float const r = s / 16.0f;
    ImageBlock out;
    if (diagrams && source) {
        std::string const text = macros && !macros->empty() ? wendle_ui::math::source(*macros, *source) : *source;
        auto const state
            = diagrams->get_in("math", text, s / 16.0f, std::nullopt, wendle_ui::diagrams::DiagramColors::of(theme));
        if (auto const* ready = std::get_if<wendle_ui::diagrams::diagram_state::Ready>(&state))
            out.texture = ready->texture;
    }
    gui::Vec2 const full { s * extent.width + 2.0f * r, s * (extent.height + extent.depth) + 2.0f * r };
    float const k = full.x > 0.0f ? std::min(width / full.x, 1.0f) : 1.0f;
    out.size = full * k;
    out.offset_y = offset_y;
    out.shift_x = std::max((width - out.size.x) / 2.0f, 0.0f);
    out.formula = true;
    return out;
}

EmbedBlock Layouter::embed(wendle_core::markdown::EmbedRef const& ref, float offset_y, float indent) const
{
    std::string title = ref.target;
    if (ref.section) {
        title += SUBPATH_MARK;
        title += *ref.section;
    }
    float const card_width = width - indent;
    gui::LayoutJob job = gui::LayoutJob::simple(std::move(title), gui::FontId { TITLE_SIZE * scale, {} },
        theme.text_muted, std::max(card_width - TITLE_ROOM, 0.0f));
    job.wrap.max_rows = 1;
    EmbedBlock out;
    out.target = ref.target;
    out.icon = "file";
    out.title = ctx.layout_job(std::move(job));
    out.width = card_width;
    out.height = MISSING_HEIGHT;
    out.offset_y = offset_y;
    out.missing = true;
    return out;
}

} // namespace wendle_editor::layout
