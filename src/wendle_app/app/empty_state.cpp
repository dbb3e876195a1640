// The empty window: the mark and the greeting, and the four rows under them.

#include "wendle_app/app/empty_state.hpp"

#include <algorithm>
#include <cmath>

#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_ui/hello.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/keycaps.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_app::app::empty_state {

using gui::Rect;

Rect mark_box(Rect const& area)
{
    // An area 600 wide gives a mark 252 wide, while one of 1000 would give 420 and is held at 380.
    // Below 220 the lower bound wins, so the mark is then wider than its area.
    float const width = std::clamp(area.width() * 0.42f, 220.0f, 380.0f);
    return Rect::from_center_size({ area.center().x, area.center().y - 64.0f }, { width, width * 0.42f });
}

float progress(std::size_t index, double t)
{
    // Doubling the elapsed seconds makes each fade last half a second. Row 0 runs from 4.45 to
    // 4.95 and row 3 from 4.66 to 5.16, so the last one settles before `MOVING_UNTIL`.
    double const g = 2.0 * (t - 4.45 - 0.07 * static_cast<double>(index));
    return static_cast<float>(std::clamp(g, 0.0, 1.0));
}

float appearance(float progress)
{
    float const rest = 1.0f - progress;
    // Fast at first, then slowing into place: a progress of 0.5 already gives 0.875.
    return 1.0f - rest * rest * rest;
}

Rows rows_at(Rect const& area, double t)
{
    Rows out;
    Rect const mark = mark_box(area);
    float const cx = area.center().x;
    for (std::size_t i = 0; i < ROWS.size(); ++i) {
        float const g = progress(i, t);
        // A later row never starts before an earlier one, so the first row at zero ends the list
        // and the filled entries stay a gapless prefix. Entries from `count` on keep their
        // defaults and mustn't be drawn.
        if (!(g > 0.0f))
            break;
        float const f = appearance(g);
        // The slide shrinks as the row appears: at 0.875 shown, it sits 1.25 below its resting
        // place.
        float const top = mark.max.y + 34.0f + ROW_STEP * static_cast<float>(i) + (1.0f - f) * SLIDE;
        out.rows[i] = { Rect::from_min_size({ cx - ROW_WIDTH / 2.0f, top }, { ROW_WIDTH, ROW_HEIGHT }), f };
        out.count = i + 1;
    }
    return out;
}

} // namespace wendle_app::app::empty_state

namespace wendle_app::app {

namespace {

    using gui::Color32;
    using gui::Rect;

    std::uint8_t channel(float value)
    {
        // Rounded and clamped before the narrowing cast, which would otherwise wrap a value such
        // as 256 to 0.
        return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
    }

    // Per channel, (1 − h) × from + h × to.
    Color32 blend(Color32 from, Color32 to, float h)
    {
        auto mix = [h](std::uint8_t a, std::uint8_t b) { return channel((1.0f - h) * a + h * b); };
        return Color32::from_rgba_premultiplied(
            mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a));
    }

    // The colour is premultiplied, so red, green and blue must shrink along with alpha; scaling
    // alpha alone would leave them too bright for it.
    Color32 times(Color32 c, float h)
    {
        return Color32::from_rgba_premultiplied(channel(c.r * h), channel(c.g * h), channel(c.b * h), channel(c.a * h));
    }

} // namespace

/// Draws the empty window into `area`, `t` seconds after it became
/// empty: the mark and the greeting, then the rows; gives the command of
/// the row clicked this frame. Asks for repaints while it still moves.
std::optional<wendle_ui::keymap::Command> WendleApp::paint_empty_state(gui::ui::Ui& ui, Rect const& area, double t)
{
    using namespace empty_state;
    // Mark and rows are both laid out from this visible part. `rows_at` works out the mark's box
    // again, so it must get the same rectangle as the mark's painting.
    Rect const rect = area.intersect(ui.clip_rect());
    wendle_ui::widgets::Kit const kit { m_theme, m_fonts };
    gui::Painter painter = ui.painter();
    wendle_ui::hello::paint(ui, painter, m_fonts, m_theme, mark_box(rect), m_settings.greeting, t);
    if (t < MOVING_UNTIL)
        ui.ctx().request_repaint();

    // Filled in only when unset, and before the loop, where the shortcut slots use it.
    if (!m_chrome.write)
        m_chrome.write = &wendle_ui::keymap::display;
    std::optional<wendle_ui::keymap::Command> clicked;
    Rows const placed = rows_at(rect, t);
    for (std::size_t i = 0; i < placed.count; ++i) {
        Row const& row = ROWS[i];
        Shown const& at = placed.rows[i];
        gui::ui::Ui area_ui = ui.child(at.rect);
        area_ui.multiply_opacity(at.shown);
        // Made from the row's index, not its position, so hover and click state follow the row
        // while it slides.
        gui::Id const id = gui::id::child(gui::id::make("empty-state-row"), static_cast<std::uint64_t>(i));
        gui::Response const response = area_ui.interact(at.rect, id, gui::Sense::click_only());
        std::string_view const label = wendle_ui::keymap::label(row.command);
        wendle_ui::widgets::describe(response, gui::accessibility::Role::Button, std::nullopt, label);
        if (response.hovered)
            ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
        // One eased value drives the background, icon and text together, so they change in step.
        float const h = gui::animate_bool(ui.ctx(), gui::id::child(id, "hover"), response.hovered, 0.12f);

        gui::Painter p = area_ui.painter();
        if (h > 0.0f)
            p.rect_filled(at.rect, gui::CornerRadius::same(9.0f), times(m_theme.hover, h));
        Rect const icon = Rect::from_center_size({ at.rect.min.x + 18.0f, at.rect.center().y }, { 16.0f, 16.0f });
        m_theme.icon_pack.paint_up_to(p, row.icon, icon, blend(m_theme.text_faint, m_theme.accent, h));
        Color32 const text_colour = blend(m_theme.text_muted, m_theme.heading, h);
        wendle_ui::GalleyRef const text
            = wendle_ui::styled_label(area_ui, m_fonts, label, 13.5f, 480.0f, 150.0f, text_colour, false);
        p.galley({ at.rect.min.x + 36.0f, at.rect.center().y - text->size().y / 2.0f }, text, text_colour);

        Keys& keys = m_empty_keys[i];
        if (keys.slot.fixed(
                m_settings.keymap.get(m_registries.commands, wendle_ui::keymap::id(row.command)), m_chrome.write)) {
            // Emptied before the text is checked, so a command without a shortcut keeps no old
            // caps.
            keys.caps.clear();
            if (keys.slot.text) {
                for (std::string_view cap : wendle_ui::widgets::shortcut_keys(*keys.slot.text))
                    keys.caps.emplace_back(wendle_ui::widgets::key_glyph(cap));
            }
        }
        // From the right edge leftwards, the last key rightmost.
        float x = at.rect.max.x - 10.0f;
        for (auto cap = keys.caps.rbegin(); cap != keys.caps.rend(); ++cap)
            x = kit.key_hint(area_ui, *cap, x, at.rect.center().y) - 4.0f;
        // The eased value counts here, not the raw progress: a row passes 0.5 about a tenth of a
        // second after it starts.
        if (response.clicked() && at.shown > CLICKABLE)
            clicked = row.command;
    }
    return clicked;
}

} // namespace wendle_app::app
