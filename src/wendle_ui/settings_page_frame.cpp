// The settings card's body: the list column with the page list and its foot,
// the open page's heading (with a back arrow on a sub-page), close and zoom
// buttons, the page's body in its own scrolling column, and the grips.

#include <string>

#include "wendle_perf/record.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/settings_page.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::settings_page {

using gui::Rect;

namespace {

    // An offset from the card's left edge, not a window position: the pane, its divider and the
    // list's clip are all placed from it.
    constexpr float LIST_RIGHT = 196.0f;
    constexpr float FOOT_ROW = 34.0f;

    void paint_pane(gui::ui::Ui& ui, widgets::Kit const& kit, Rect const& card)
    {
        theme::Theme const& theme = kit.theme;
        gui::Painter p = ui.painter();
        Rect pane { { card.min.x + 1.0f, card.min.y + 1.0f }, { card.min.x + LIST_RIGHT, card.max.y - 1.0f } };
        p.rect_filled(pane, gui::CornerRadius { 13.0f, 0.0f, 13.0f, 0.0f }, theme.chrome);
        p.vline(card.min.x + LIST_RIGHT, card.min.y + 1.0f, card.max.y - 1.0f, { 1.0f, theme.border });
        GalleyRef title = styled_label(ui, kit.fonts, "Settings", 12.0f, 600.0f, LIST_RIGHT, theme.text_faint, false);
        p.galley({ card.min.x + 22.0f, card.min.y + 22.0f }, title, theme.text_faint);
    }

    // The page list scrolls above the foot; gives the row clicked in either.
    std::optional<std::size_t> page_list(
        gui::ui::Ui& ui, widgets::Kit const& kit, SettingsPage const& screen, Rect const& card)
    {
        // The foot is gathered before the list is laid out, because its height decides how far
        // down the list column may reach.
        std::vector<std::size_t> const foot = screen.placed(Place::Foot);
        std::vector<std::size_t> const listed = screen.placed(Place::List);
        std::vector<std::size_t> const builtin = screen.listed(listed, false);
        std::vector<std::size_t> const others = screen.listed(listed, true);
        // Two foot pages give 34 * 2 + 9 = 77 points, so the list column ends 12 + 77 = 89 points
        // above the card's bottom. Without foot pages the height is 0, which also skips the foot
        // and its rule below.
        float const foot_height = foot.empty() ? 0.0f : FOOT_ROW * static_cast<float>(foot.size()) + 9.0f;
        float const x0 = card.min.x;
        float const bottom = card.max.y - 12.0f - foot_height;

        std::optional<std::size_t> picked;
        Rect const column { { x0 + 10.0f, card.min.y + 46.0f }, { x0 + 186.0f, bottom } };
        // The clip is wider than the 176-point column, reaching almost to the card's edge and the
        // divider, so what a row draws past the column's sides is not cut there.
        kit.scroll_column(
            ui, column, Rect({ x0 + 1.0f, column.min.y }, { x0 + LIST_RIGHT - 1.0f, bottom }),
            gui::id::make("settings-nav"),
            [&](gui::ui::Ui& nav) {
                nav.add_space(4.0f);
                // A click is kept in `picked` rather than returned at once, so the groups after it
                // are still drawn in this pass.
                if (auto i = navigation_rows(nav, kit, screen, builtin))
                    picked = i;
                if (!others.empty()) {
                    nav.add_space(4.0f);
                    kit.rule(nav, 6.0f);
                    kit.caption_inset(nav, "PLUGINS", 12.0f);
                    if (auto i = navigation_rows(nav, kit, screen, others))
                        picked = i;
                }
                nav.add_space(4.0f);
            },
            4.0f);
        if (foot_height > 0.0f) {
            Rect area { { x0 + 1.0f, card.max.y - 14.0f - foot_height }, { x0 + 186.0f, card.max.y - 14.0f } };
            kit.inside(ui, area, [&](gui::ui::Ui& list) {
                list.set_item_spacing({ 0.0f, 4.0f });
                kit.rule(list, 6.0f);
                if (auto i = navigation_rows(list, kit, screen, foot))
                    picked = i;
            });
        }
        return picked;
    }

    // The id is given apart from the tip, so the zoom button keeps one identity while its tip
    // changes between "Maximize" and "Restore".
    gui::Response titled_button(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Pos2 centre, std::string_view id,
        icons::Icon icon, std::string_view tip)
    {
        Rect rect = Rect::from_center_size(centre, { 24.0f, 24.0f });
        gui::Response r = icon_button(ui, kit.theme, rect, gui::id::make(id), icon);
        return widgets::Tip::tip(r, kit, tip);
    }

    void heading(gui::ui::Ui& ui, widgets::Kit const& kit, Page& page, Rect const& area)
    {
        std::optional<std::string> sub = page.subpage();
        if (!sub) {
            kit.heading(ui, page.title(), area.min, area.width());
            return;
        }
        // The arrow ends 19 points into the area (-5 + 24) and the sub-page's heading starts at
        // 28, which leaves 9 points between them.
        Rect back = Rect::from_min_size({ area.min.x - 5.0f, area.min.y - 1.0f }, { 24.0f, 24.0f });
        gui::Response r = icon_button(ui, kit.theme, back, gui::id::make("settings-back"), icons::Icon::ArrowLeft);
        widgets::Tip::tip(r, kit, "Back to " + std::string(page.title()));
        kit.heading(ui, *sub, { area.min.x + 28.0f, area.min.y }, area.width() - 28.0f);
        if (r.clicked())
            page.back();
    }

} // namespace

void frame(gui::ui::Ui& ui, SettingsPage& screen, settings::Settings& settings, SettingsEnv const& env,
    Fit const& fitted, Rect const& card, std::vector<Action>& actions)
{
    widgets::Kit const kit { env.theme, env.fonts };
    paint_pane(ui, kit, card);
    // Applied before `screen.open` is read below, so a change of the open page already shows in
    // this pass.
    if (std::optional<std::size_t> picked = page_list(ui, kit, screen, card))
        screen.pick(*picked);

    if (titled_button(
            ui, kit, { card.max.x - 26.0f, card.min.y + 26.0f }, "settings-close", icons::Icon::Close, "Close")
            .clicked())
        actions.push_back(action::Close {});
    icons::Icon zoom_icon = fitted.zoomed ? icons::Icon::Restore : icons::Icon::Maximize;
    if (titled_button(ui, kit, { card.max.x - 56.0f, card.min.y + 26.0f }, "settings-zoom", zoom_icon,
            fitted.zoomed ? "Restore" : "Maximize")
            .clicked()) {
        toggle_zoom(ui.ctx(), settings, fitted.zoomed, card.size());
        actions.push_back(action::Changed {});
    }

    Rect area { { card.min.x + 232.0f, card.min.y + 24.0f }, { card.max.x - 36.0f, card.max.y - 16.0f } };
    // An index at or past the end draws no heading and no body, which also covers an empty page
    // list.
    if (screen.open < screen.pages.size()) {
        std::size_t const index = screen.open;
        Page& page = *screen.pages[index];
        heading(ui, kit, page, area);
        // The column runs 18 points past the area for the scroll bar. In a card 800 points wide
        // the area is 532 and the column 550; the 18 taken off again in the body line its widgets
        // up with the heading.
        Rect column { { area.min.x, area.min.y + 48.0f }, { area.max.x + 18.0f, area.max.y } };
        Rect clip { { area.min.x - 8.0f, column.min.y }, { area.max.x + 26.0f, column.max.y } };
        PageContext context { std::nullopt, settings, env, actions, kit };
        // The scroll id carries the page's index, so pages do not share one scroll position.
        kit.scroll_column(
            ui, column, clip, gui::id::child(gui::id::make("settings-body"), index),
            [&](gui::ui::Ui& body) {
                // The column's right 18 points stay free for its scroll bar.
                body.set_width(body.max_rect().width() - 18.0f);
                // Held in a named variable so that it lives until the lambda ends: a discarded
                // result would be destroyed before `page.show` runs.
                auto timed = wendle_perf::span("settings page");
                page.show(body, context);
            },
            0.0f);
        // A page asks for another one by filling `context.open`. The request waits until `show`
        // has returned, because `page` refers into `screen` and is in use until then.
        if (context.open)
            (void)screen.open_page(*context.open);
    }

    // Laid after the body, so a grip wins over a page's widget at the edge.
    Grips grips = resize_grips(ui, card, fitted.least, fitted.largest);
    // The size follows the pointer throughout a drag, while `Changed` waits for `grips.changed`,
    // set when the drag stops. A long drag thus reports one change, not one per pass.
    if (grips.size)
        settings.settings_size = settings::Size { grips.size->x, grips.size->y };
    // The toggle pushes `Changed` itself, so the `else` keeps the grips to one such action per
    // pass.
    if (grips.toggle_zoom) {
        toggle_zoom(ui.ctx(), settings, fitted.zoomed, card.size());
        actions.push_back(action::Changed {});
    } else if (grips.changed) {
        actions.push_back(action::Changed {});
    }
}

} // namespace wendle_ui::settings_page
