// Journal lines as rows: a level mark, the time, an optional pill and the
// message on one row; expanded, the whole message, the fields and the source.

#include "wendle_ui/widgets/log_row.hpp"

#include <algorithm>
#include <limits>

#include "gui/interact.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::widgets {

namespace {

    using gui::Color32;
    using gui::Pos2;
    using gui::Rect;
    using gui::Vec2;

    // Draws one journal line as a clickable row and reports the row's response together with a
    // press of its copy button. The level first picks the colours and the mark, then all text is
    // laid out, because the row's height depends on it. Only then is the row allocated and painted
    // from back to front, with the button last. The caller holds the expanded state and does the
    // copying itself.
    struct LevelLook {
        Color32 mark;
        bool bar;
        bool alert;
        Color32 message;
    };

    // Level 2 and any value above 4 take the default look, so an unknown level still draws.
    LevelLook look_of(theme::Theme const& t, std::uint8_t level)
    {
        switch (level) {
        case 0:
            return { t.danger, true, true, t.text };
        case 1:
            return { t.warning, true, true, t.text };
        case 3:
            return { t.text_faint, false, false, t.text_muted };
        case 4:
            return { t.warning, true, false, t.text };
        default:
            return { t.text_faint, false, false, t.text };
        }
    }

} // namespace

std::pair<gui::Response, bool> Kit::log_row(gui::ui::Ui& ui, LogLine const& line, bool expanded) const
{
    theme::Theme const& t = theme;
    LevelLook look = look_of(t, line.level);
    float width = ui.available_width();

    GalleyRef time
        = laid_out(ui, line.time, std::tuple { std::string_view("log-time"), t.text_faint }, [&](gui::fonts::Fonts& f) {
              gui::LayoutJob job;
              gui::TextFormat format;
              format.font_id = gui::FontId { 12.0f, gui::FontFamily::monospace() };
              format.color = t.text_faint;
              job.append(line.time, 0.0f, format);
              job.halign = gui::galley::Align::Left;
              return f.layout(std::move(job));
          });
    float time_width = time->size().x;
    // The 48 is the 34 before the time plus a gap of 14. With a time 60 wide the message starts at
    // 108; a pill 40 wide takes 108 to 148 and moves the message to 160.
    float text_x = time_width + 48.0f + (line.pill ? line.pill_width + 12.0f : 0.0f);
    // Keeps 12 free at the right edge, and never goes below 40, so a very narrow region still gets
    // a positive wrap width.
    float text_width = std::max(width - text_x - 12.0f, 40.0f);

    Span message { line.message, look.message, 420.0f };
    GalleyRef body = spans(ui, { message }, 13.0f, text_width, expanded ? UINT32_MAX : 1);

    // Holds the fields in their order and then the source; stays empty while collapsed, so the
    // drawing loop below then does nothing.
    std::vector<GalleyRef> extra;
    float extra_height = 0.0f;
    if (expanded) {
        for (auto const& [name, value] : line.fields) {
            extra.push_back(spans(ui,
                { Span { name, t.text_muted, 560.0f }, Span { "   ", look.message, 420.0f },
                    Span { value, look.message, 420.0f } },
                12.5f, text_width));
        }
        extra.push_back(spans(ui, { Span { line.source, t.text_faint, 420.0f } }, 12.0f, text_width));
        for (GalleyRef const& g : extra)
            extra_height += g->size().y + 4.0f;
        // The gap between the message and the first extra line. These sums must match the steps of
        // y below: a message 16 high with two extras of 15 gives 30 + 38 + 6 = 74, and the last
        // extra ends at 63.
        extra_height += 6.0f;
    }

    auto [row, response] = ui.allocate_exact_size(
        { width, std::max(body->size().y + 14.0f, 30.0f) + extra_height }, gui::Sense::click_only());
    // The button sits on the row and covers it from the toolkit's point of
    // view: the pointer on the button still counts as on the row.
    std::optional<Pos2> pointer = ui.ctx().input().pointer.latest_pos;
    bool on_row = response.hovered || (pointer && response.interact_rect.contains(*pointer));
    gui::Painter painter = ui.painter();
    // Expanded wins over hover, so an open row keeps one background while the pointer crosses it.
    if (expanded)
        painter.rect_filled(row, gui::CornerRadius::same(6.0f), t.raised);
    else if (on_row)
        painter.rect_filled(row, gui::CornerRadius::same(6.0f), t.chrome);
    if (look.bar)
        painter.rect_filled(Rect({ row.min.x, row.min.y + 5.0f }, { row.min.x + 3.0f, row.max.y - 5.0f }),
            gui::CornerRadius::same(2.0f), look.mark);

    // Measured from the top and not from the row's centre, so mark, time, pill and button stay
    // beside the first message line when the row grows.
    float mid = row.min.y + 16.0f;
    if (look.alert)
        paint_icon(t, painter, icons::Icon::Alert, Rect::from_center_size({ row.min.x + 18.0f, mid }, { 14.0f, 14.0f }),
            look.mark);
    else
        painter.circle_filled({ row.min.x + 18.0f, mid }, 3.0f, look.mark);
    painter.galley({ row.min.x + 34.0f, mid - time->size().y / 2.0f }, time, t.text_faint);
    if (line.pill)
        pill(ui, *line.pill, std::nullopt, row.min.x + time_width + 48.0f, mid, Tone::Plain);

    painter.galley({ row.min.x + text_x, row.min.y + 7.0f }, body, look.message);
    float y = row.min.y + 7.0f + body->size().y + 6.0f;
    for (GalleyRef const& g : extra) {
        painter.galley({ row.min.x + text_x, y }, g, look.message);
        y += g->size().y + 4.0f;
    }

    bool copy = false;
    if (expanded || on_row) {
        // Under the row's own id: two equal lines logged in one second would
        // otherwise share a button, and a click would reach the wrong one.
        gui::Id copy_id = gui::id::child(response.id, "log-copy");
        gui::Response button = icon_button(
            ui, t, Rect::from_center_size({ row.max.x - 21.0f, mid }, { 24.0f, 24.0f }), copy_id, icons::Icon::Copy);
        Tip::tip(button, *this, "Copy this line");
        copy = button.clicked();
    }
    return { response, copy };
}

} // namespace wendle_ui::widgets
