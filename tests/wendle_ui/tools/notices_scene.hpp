#pragma once
// Notices for the kit gallery: three toasts stacked at the bottom right (an
// untimed error, a success with "Undo" under the pointer, and an info with a
// title still fading in) beside the notifications panel muted with a repeat
// and unseen entries; and, one per scene (the panel's ids are the window's
// own), its two empty states.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_ui/notices.hpp"
#include "wendle_ui/notices_panel.hpp"
#include "wendle_ui/side_panel.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace notices_scene {

using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using wendle_ui::notices::Kind;
using wendle_ui::notices::Notice;
using wendle_ui::widgets::Kit;

inline constexpr Vec2 SIZE { 1280.0f, 720.0f };
inline constexpr Rect PANEL { { 0.0f, 0.0f }, { 340.0f, 720.0f } };
inline constexpr Vec2 EMPTY_SIZE { 720.0f, 480.0f };
inline constexpr Rect EMPTY_PANEL { { 380.0f, 0.0f }, { 720.0f, 480.0f } };
/// The newest toast's bottom-right corner.
inline constexpr Pos2 CORNER { 1256.0f, 696.0f };
/// The clock stops here: the newest toast, posted at 101.0, is half-way in.
inline constexpr double STILL = 101.09;

/// On the middle toast, so its close button shows.
inline Pos2 on_toast()
{
    return { CORNER.x - 120.0f, CORNER.y - 150.0f };
}

/// The clock of frame `frame`: a tenth of a second a frame up to 101.0, then still.
inline double clock(int frame)
{
    return frame <= 10 ? 100.0 + 0.1 * frame : STILL;
}

inline Notice make(Kind kind, std::string text, std::optional<std::string> title, bool timed)
{
    Notice n { std::move(text), {}, std::move(title), std::nullopt, kind };
    if (timed)
        n.life = std::chrono::seconds(5);
    return n;
}

struct State {
    std::unique_ptr<wendle_ui::notices::Notices> notices;
    wendle_ui::side_panel::PanelRegistry panels;
};

inline std::vector<wendle_ui::notices::Kept> panel_entries(double now)
{
    using wendle_ui::notices::Kept;
    std::vector<Kept> kept;
    kept.push_back(Kept {
        make(Kind::Warning, "Couldn\u2019t reach the sync server; trying again in a minute.", std::nullopt, true), 1,
        now - 7300.0, 1, true });
    kept.push_back(Kept {
        make(Kind::Info, "Pulling the latest changes from the server.", "Syncing", true), 2, now - 300.0, 3, true });
    kept.push_back(Kept { make(Kind::Success, "Exported \u201cWeekly review\u201d as a PDF.", std::nullopt, true)
                              .open("Open", "/tmp/Weekly review.pdf")
                              .reveal("Show in folder", "/tmp/Weekly review.pdf"),
        5, now - 70.0, 1, false });
    kept.push_back(
        Kept { make(Kind::Error, "Couldn\u2019t save \u201cUntitled.md\u201d: permission denied.", "Not saved", false),
            7, now - 4.0, 1, false });
    return kept;
}

inline void page(gui::Ui& ui, Kit const& kit, float left)
{
    auto const& t = kit.theme;
    gui::Painter p = ui.painter();
    Rect screen = ui.max_rect();
    p.rect_filled(screen, {}, t.bg);
    p.galley({ left, 48 }, wendle_ui::styled_label(ui, kit.fonts, "Weekly review", 24, 700, INFINITY, t.heading, false),
        t.heading);
    for (int i = 0; i < 10; ++i)
        p.galley({ left, 100.0f + 26.0f * static_cast<float>(i) },
            wendle_ui::styled_label(
                ui, kit.fonts, "A line of the note behind the toasts, for contrast.", 14, 400, INFINITY, t.text, false),
            t.text);
}

inline void panel(gui::Ui& ui, Kit const& kit, State const& s, Rect const& rect,
    std::vector<wendle_ui::notices::Kept> const& kept, bool quiet, double now)
{
    namespace sp = wendle_ui::side_panel;
    sp::Framed framed = sp::frame(ui, rect, *s.panels.get("notices"), false, kit);
    (void)wendle_ui::notices_panel::show(ui, framed.body, kit, kept, quiet, now);
}

/// Frame `frame` of the scene; the toasts are posted in frames 1 and 10.
inline void notices(gui::Ui& ui, Kit const& kit, State& s, int frame)
{
    gui::Context& ctx = ui.ctx();
    if (!s.notices)
        s.notices = std::make_unique<wendle_ui::notices::Notices>(ctx);
    auto poster = s.notices->notifier();
    bool const first_pass = ctx.current_pass_index() == 0;
    if (first_pass && frame == 1) {
        poster.notify(
            make(Kind::Error, "Couldn\u2019t save \u201cUntitled.md\u201d: permission denied.", "Not saved", false));
        poster.notify(make(Kind::Success, "Moved \u201cOld ideas\u201d to the trash.", std::nullopt, true)
                          .restore("Undo", { "Old ideas.md" }));
    }
    if (first_pass && frame == 10)
        poster.notify(make(Kind::Info, "Pulling the latest changes from the server.", "Syncing", true));

    double const now = ctx.input().time;
    page(ui, kit, 400.0f);
    panel(ui, kit, s, PANEL, panel_entries(now), true, now);
    ui.painter().vline(PANEL.max.x - 0.5f, PANEL.min.y, PANEL.max.y, gui::Stroke { 1.0f, kit.theme.border });
    (void)s.notices->show(ctx, kit, CORNER.x, CORNER.y);
}

/// The panel with nothing kept, muted or not.
inline void empty(gui::Ui& ui, Kit const& kit, State const& s, bool quiet)
{
    page(ui, kit, 40.0f);
    panel(ui, kit, s, EMPTY_PANEL, {}, quiet, ui.ctx().input().time);
}

} // namespace notices_scene
