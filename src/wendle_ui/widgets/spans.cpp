// Styled runs: one text format per span, laid out together.

#include <algorithm>

#include "wendle_shared/utf8.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::widgets {

gui::TextFormat Kit::format(fonts::FontSet const& fonts, Span const& span, float size)
{
    gui::TextFormat format;
    // The family's wish to slant a missing italic is ignored on purpose: a
    // sheared upright face reads worse in running text than no italic.
    gui::FontFamily family = span.code ? gui::FontFamily::monospace() : fonts.family(span.italic, span.weight).family;
    format.font_id = gui::FontId { size, std::move(family) };
    format.weight = span.weight;
    if (fonts.has_size_axis)
        format.optical_size = size;
    format.color = span.color;
    format.background = span.background;
    format.background_expansion = 1.0f;
    if (span.strike && !wendle_shared::utf8::trim(span.text).empty())
        format.strikethrough = gui::Stroke { 1.0f, theme::scaled(span.color, 0.8f) };
    return format;
}

GalleyRef Kit::spans(
    gui::ui::Ui const& ui, std::vector<Span> const& spans, float size, float width, std::uint32_t rows) const
{
    gui::LayoutJob job;
    job.halign = gui::galley::Align::Left;
    for (Span const& span : spans)
        job.append(span.text, 0.0f, format(fonts, span, size));
    job.wrap.max_width = std::max(width, 1.0f);
    job.wrap.max_rows = rows;
    job.wrap.break_anywhere = rows == 1;
    job.wrap.overflow_character = U'\u2026';
    return ui.ctx().layout_job(std::move(job));
}

} // namespace wendle_ui::widgets
