#pragma once
// The side panel at the window's right edge: its header with the switcher
// and close button over an outline body, and, in the picker scene, the
// picker open below the switcher with the built-in panels, two panels from
// plugins, shortcut texts and a pinned entry.

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_ui/side_panel.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/row.hpp"

namespace panels_scene {

using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using wendle_ui::icons::Icon;
using wendle_ui::widgets::Kit;

inline constexpr Vec2 SIZE { 900.0f, 560.0f };
/// The panel's rectangle.
inline constexpr Rect PANEL { { 560.0f, 0.0f }, { 900.0f, 560.0f } };
/// On the switcher, so its hover fill and tooltip show.
inline constexpr Pos2 ON_SWITCHER { 600.0f, 22.0f };
/// Over a row of the open picker.
inline constexpr Pos2 ON_PICKER_ROW { 700.0f, 300.0f };

class Sample final : public wendle_ui::side_panel::Panel { };

inline wendle_ui::side_panel::PanelRegistry registry()
{
    wendle_ui::side_panel::PanelRegistry panels;
    panels.register_panel("demo.info", "Note info", "demo", Icon::Info, std::make_shared<Sample>());
    panels.register_panel("demo.goals", "Writing goals", "demo", Icon::Bulb, std::make_shared<Sample>());
    return panels;
}

inline void text_at(
    gui::Ui& ui, Kit const& kit, Pos2 at, std::string_view text, float size, float weight, gui::Color32 color)
{
    ui.painter().galley(at, wendle_ui::styled_label(ui, kit.fonts, text, size, weight, INFINITY, color, false), color);
}

/// The window with the panel showing the outline; with `picker` the picker is
/// open from its switcher.
inline void window(gui::Ui& ui, Kit const& kit, wendle_ui::side_panel::PanelRegistry const& panels, bool picker)
{
    auto const& t = kit.theme;
    gui::Painter p = ui.painter();
    Rect screen = ui.max_rect();
    p.rect_filled(screen, {}, t.bg);
    text_at(ui, kit, { 48, 48 }, "Weekly review", 24, 700, t.heading);
    auto body = wendle_ui::paragraph(ui,
        "The panel at the right shows this note's outline. Its header switches to another panel or closes it; "
        "its left edge drags to make it wider.",
        14, 440, t.text);
    p.galley({ 48, 92 }, body, t.text);

    namespace sp = wendle_ui::side_panel;
    sp::PanelEntry const& outline = *panels.get("outline");
    sp::Framed framed = sp::frame(ui, PANEL, outline, picker, kit);
    float width = PANEL.width();
    sp::resize_handle(ui, PANEL, width, t);

    struct Heading {
        char const* text;
        int level;
    };
    Heading const headings[] = { { "Weekly review", 1 }, { "What went well", 2 }, { "Garden plan", 3 },
        { "Reading", 3 }, { "What to change", 2 }, { "Next week", 2 } };
    float y = framed.body.min.y + 6.0f;
    for (Heading const& h : headings) {
        wendle_ui::widgets::Row row(kit, h.text);
        row.lead = h.level == 1 ? wendle_ui::widgets::Lead::of(Icon::Heading) : wendle_ui::widgets::Lead::blank();
        row.strong = h.level == 1;
        row.selected = std::string_view(h.text) == "Garden plan";
        float indent = 14.0f * static_cast<float>(h.level - 1);
        gui::Ui line = ui.child(Rect { { framed.body.min.x + 8.0f + indent, y },
            { framed.body.max.x - 8.0f, y + wendle_ui::widgets::ROW_HEIGHT } });
        row.show_with_trailing(line);
        y += wendle_ui::widgets::ROW_HEIGHT;
    }

    if (!picker)
        return;
    std::vector<std::optional<std::string>> shortcuts(panels.entries().size());
    shortcuts[0] = "Ctrl+Alt+P";
    shortcuts[2] = "Ctrl+Shift+O";
    shortcuts[4] = "Ctrl+Alt+N";
    shortcuts[5] = "Ctrl+Alt+I";
    std::vector<std::string> const pinned { "outline", "demo.info" };
    sp::picker(ui.ctx(), framed.switcher, panels.entries(), shortcuts, pinned, "outline", kit);
}

} // namespace panels_scene
