// The frame inside the settings card: navigation pane, heading with a back
// button on sub-pages, close and zoom buttons, the page body and the grips.

#include <string>

#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/settings_page.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::settings_page {

using gui::Rect;

namespace {

    constexpr float NAV_RIGHT = 196.0f;

    void paint_pane(gui::ui::Ui& ui, widgets::Kit const& kit, Rect const& card)
    {
        theme::Theme const& theme = kit.theme;
        gui::Painter p = ui.painter();
        Rect pane { { card.min.x + 1.0f, card.min.y + 1.0f }, { card.min.x + NAV_RIGHT, card.max.y - 1.0f } };
        p.rect_filled(pane, gui::CornerRadius { 13.0f, 0.0f, 13.0f, 0.0f }, theme.chrome);
        p.vline(card.min.x + NAV_RIGHT, card.min.y + 1.0f, card.max.y - 1.0f, { 1.0f, theme.border });
        GalleyRef title = styled_label(ui, kit.fonts, "Settings", 12.0f, 600.0f, NAV_RIGHT, theme.text_faint, false);
        p.galley({ card.min.x + 22.0f, card.min.y + 22.0f }, title, theme.text_faint);
    }

    // The main list scrolls above the lower list; gives the row clicked in either.
    std::optional<std::size_t> navigation(
        gui::ui::Ui& ui, widgets::Kit const& kit, SettingsPage const& screen, Rect const& card)
    {
        std::vector<std::size_t> lower = screen.placed(1);
        std::vector<std::size_t> main = screen.placed(0);
        std::vector<std::size_t> builtin = screen.listed(main, false);
        std::vector<std::size_t> plugins = screen.listed(main, true);
        float lower_height = lower.empty() ? 0.0f : 34.0f * static_cast<float>(lower.size()) + 9.0f;
        float x0 = card.min.x;
        float bottom = card.max.y - 12.0f - lower_height;

        std::optional<std::size_t> picked;
        kit.scroll_column(
            ui, Rect({ x0 + 10.0f, card.min.y + 46.0f }, { x0 + 186.0f, bottom }),
            Rect({ x0 + 1.0f, card.min.y + 46.0f }, { x0 + 195.0f, bottom }), gui::id::make("settings-nav"),
            [&](gui::ui::Ui& nav) {
                if (auto i = navigation_rows(nav, kit, screen, builtin))
                    picked = i;
                if (plugins.empty())
                    return;
                kit.rule(nav, 6.0f);
                if (auto i = navigation_rows(nav, kit, screen, plugins))
                    picked = i;
            },
            4.0f);
        if (lower_height > 0.0f) {
            Rect area { { x0 + 10.0f, card.max.y - 14.0f - lower_height }, { x0 + 186.0f, card.max.y - 14.0f } };
            kit.inside(ui, area, [&](gui::ui::Ui& list) {
                list.set_item_spacing({ 0.0f, 4.0f });
                kit.rule(list, 6.0f);
                if (auto i = navigation_rows(list, kit, screen, lower))
                    picked = i;
            });
        }
        return picked;
    }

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
        Rect back = Rect::from_min_size({ area.min.x - 5.0f, area.min.y - 1.0f }, { 24.0f, 24.0f });
        gui::Response r = icon_button(ui, kit.theme, back, gui::id::make("settings-back"), icons::Icon::ArrowLeft);
        widgets::Tip::tip(r, kit, "Back to " + std::string(page.title()));
        kit.heading(ui, *sub, { area.min.x + 28.0f, area.min.y }, area.width() - 28.0f);
        if (r.clicked())
            page.back();
    }

} // namespace

void frame(gui::ui::Ui& ui, widgets::Kit const& kit, SettingsPage& screen, settings::Settings& settings, bool zoomed,
    Rect const& card, std::vector<Action>& actions)
{
    paint_pane(ui, kit, card);
    if (std::optional<std::size_t> picked = navigation(ui, kit, screen, card))
        screen.pick(*picked);

    if (titled_button(
            ui, kit, { card.max.x - 26.0f, card.min.y + 26.0f }, "settings-close", icons::Icon::Close, "Close")
            .clicked())
        actions.push_back(action::Close {});
    icons::Icon zoom_icon = zoomed ? icons::Icon::Restore : icons::Icon::Maximize;
    if (titled_button(ui, kit, { card.max.x - 56.0f, card.min.y + 26.0f }, "settings-zoom", zoom_icon,
            zoomed ? "Restore" : "Maximize")
            .clicked()) {
        toggle_zoom(ui.ctx(), settings, zoomed, card.size());
        actions.push_back(action::Changed {});
    }

    Rect area { { card.min.x + 232.0f, card.min.y + 24.0f }, { card.max.x - 36.0f, card.max.y - 16.0f } };
    if (screen.open < screen.pages.size()) {
        std::size_t index = screen.open;
        heading(ui, kit, *screen.pages[index], area);
        Rect column { { area.min.x, area.min.y + 48.0f }, { area.max.x + 18.0f, area.max.y } };
        Rect clip { { column.min.x - 8.0f, column.min.y }, { column.max.x + 8.0f, column.max.y } };
        std::optional<std::string> wanted;
        kit.scroll_column(
            ui, column, clip, gui::id::child(gui::id::make("settings-body"), index),
            [&](gui::ui::Ui& body) { wanted = screen.pages[index]->body(body, kit, settings); }, 0.0f);
        if (wanted)
            screen.open_page(*wanted);
    }

    Grips grips = resize_grips(ui, card);
    if (grips.size)
        settings.settings_size = grips.size;
    if (grips.toggle_zoom) {
        toggle_zoom(ui.ctx(), settings, zoomed, card.size());
        actions.push_back(action::Changed {});
    } else if (grips.changed) {
        actions.push_back(action::Changed {});
    }
}

} // namespace wendle_ui::settings_page
