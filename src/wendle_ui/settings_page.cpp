#include "wendle_ui/settings_page.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "gui/interact.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/icon.hpp"

namespace wendle_ui::settings_page {

using gui::Rect;
using gui::Vec2;

namespace {

    constexpr float NAV_ROW_HEIGHT = 30.0f;
    // What zooming asks for; the overlay keeps it within the window.
    constexpr Vec2 ZOOMED { 100000.0f, 100000.0f };

    gui::Id before_zoom_id()
    {
        return gui::id::make("settings-size-before-zoom");
    }

    constexpr std::array<std::string_view, std::variant_size_v<Action>> ACTION_NAMES { "OpenUrl", "Close", "Changed",
        "ChangeVault", "ChangePassphrase", "NewVault", "AllowPlugins", "RememberVault", "AllowPluginHere",
        "OpenThemesFolder", "PickFont", "PickBackdrop", "CopyIconNames", "SetColor", "SaveTheme", "RevertTheme",
        "NewIconPack", "ReloadIcons", "OpenIconsFolder", "SetIcon", "PickIcon", "RemoveIcon", "Run", "OpenNote",
        "CreateDailyTemplate", "ReviewPlugin", "SetPluginEnabled", "OpenPluginsFolder", "PluginSettingChanged",
        "InstallPluginFile", "RemovePlugin", "ShowPluginReadme", "OpenLogsFolder", "Copy", "CheckForUpdates",
        "RestartToUpdate", "LinkPluginFolder", "ReloadPlugin" };

    void quote(std::string& out, std::string_view text)
    {
        out += '"';
        for (char c : text) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }

    // The payload's fields as "name: value" pairs.
    struct Fields {
        std::string& out;
        bool first = true;
        void name(std::string_view field)
        {
            out += first ? " { " : ", ";
            first = false;
            out += field;
            out += ": ";
        }
        void text(std::string_view field, std::string_view value)
        {
            name(field);
            quote(out, value);
        }
        void flag(std::string_view field, bool value)
        {
            name(field);
            out += value ? "true" : "false";
        }
        void plain(std::string_view field, std::string_view value)
        {
            name(field);
            out += value;
        }
        void close()
        {
            if (!first)
                out += " }";
        }
    };

} // namespace

std::string debug_text(Action const& action)
{
    std::string out(ACTION_NAMES[action.index()]);
    Fields f { out };
    std::visit(
        [&](auto const& a) {
            using A = std::decay_t<decltype(a)>;
            namespace ac = action;
            if constexpr (std::is_same_v<A, ac::OpenUrl>) {
                f.text("address", a.address);
            } else if constexpr (std::is_same_v<A, ac::AllowPlugins>) {
                f.flag("allowed", a.allowed);
            } else if constexpr (std::is_same_v<A, ac::RememberVault>) {
                f.flag("remember", a.remember);
            } else if constexpr (std::is_same_v<A, ac::AllowPluginHere>) {
                f.text("plugin", a.plugin);
                f.flag("allowed", a.allowed);
            } else if constexpr (std::is_same_v<A, ac::PickFont>) {
                f.flag("for_code", a.for_code);
            } else if constexpr (std::is_same_v<A, ac::SetColor>) {
                f.text("key", a.key);
                std::array<char, 10> hex {};
                std::snprintf(hex.data(), hex.size(), "#%02x%02x%02x%02x", a.color.r, a.color.g, a.color.b, a.color.a);
                f.plain("color", hex.data());
            } else if constexpr (std::is_same_v<A, ac::SaveTheme>) {
                f.text("name", a.name);
            } else if constexpr (std::is_same_v<A, ac::SetIcon>) {
                f.plain("icon", a.icon.debug_text());
                f.text("file", a.file.string());
            } else if constexpr (std::is_same_v<A, ac::PickIcon> || std::is_same_v<A, ac::RemoveIcon>) {
                f.plain("icon", a.icon.debug_text());
            } else if constexpr (std::is_same_v<A, ac::Run>) {
                f.text("command", keymap::id(a.command));
            } else if constexpr (std::is_same_v<A, ac::OpenNote>) {
                f.text("path", a.path.string());
            } else if constexpr (std::is_same_v<A, ac::SetPluginEnabled>) {
                f.text("plugin", a.plugin);
                f.flag("enabled", a.enabled);
            } else if constexpr (std::is_same_v<A, ac::PluginSettingChanged>) {
                f.text("plugin", a.plugin);
                f.text("key", a.key);
            } else if constexpr (std::is_same_v<A, ac::Copy>) {
                f.text("text", a.text);
            } else if constexpr (requires { a.plugin; }) {
                f.text("plugin", a.plugin);
            }
        },
        action);
    f.close();
    return out;
}

std::vector<std::size_t> SettingsPage::placed(std::uint8_t place) const
{
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (pages[i]->place() == place)
            found.push_back(i);
    return found;
}

std::vector<std::size_t> SettingsPage::listed(std::span<std::size_t const> indices, bool plugins) const
{
    std::vector<std::size_t> kept;
    for (std::size_t i : indices)
        if ((i >= builtin) == plugins)
            kept.push_back(i);
    return kept;
}

void SettingsPage::pick(std::size_t index)
{
    bool open_valid = open < pages.size();
    if (index == open) {
        if (open_valid)
            pages[open]->back();
        return;
    }
    if (index >= pages.size())
        return;
    if (open_valid)
        pages[open]->leave();
    open = index;
}

void SettingsPage::open_page(std::string_view id)
{
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (pages[i]->id() == id) {
            open = i;
            return;
        }
    }
}

std::vector<Action> SettingsPage::show(
    gui::Context& ctx, widgets::Kit const& kit, settings::Settings& settings, PageContext const& context)
{
    std::vector<Action> actions;
    // Every page, not only the open one: a row picked in this frame opens a
    // page whose body is drawn at once.
    for (std::unique_ptr<Page> const& page : pages)
        page->capture(context);
    Fit fitted = fit(ctx.screen_rect().size(), settings.settings_size);
    bool outside = kit.modal(ctx, "settings", fitted.size,
        [&](gui::ui::Ui& ui, Rect const& card) { frame(ui, kit, *this, settings, fitted.zoomed, card, actions); });
    // After the page had its turn, so a field of the page that took Escape keeps it.
    bool takes_keys = open < pages.size() && pages[open]->wants_keys();
    if (!takes_keys && gui::consume_key(ctx, {}, gui::Key::Escape))
        actions.push_back(action::Close {});
    if (outside)
        actions.push_back(action::Close {});
    return actions;
}

Fit fit(Vec2 content, std::optional<Vec2> wanted)
{
    Vec2 largest { std::max(content.x - 40.0f, 320.0f), std::max(content.y - 40.0f, 240.0f) };
    Vec2 least { std::min(largest.x, 640.0f), std::min(largest.y, 420.0f) };
    Vec2 size = wanted.value_or(DEFAULT_SIZE);
    // A size read from a damaged settings line is not a number: start afresh.
    if (!std::isfinite(size.x) || !std::isfinite(size.y))
        size = DEFAULT_SIZE;
    size = { std::clamp(size.x, least.x, largest.x), std::clamp(size.y, least.y, largest.y) };
    bool zoomed = std::abs(size.x - largest.x) <= 1.0f && std::abs(size.y - largest.y) <= 1.0f;
    return { size, zoomed };
}

void toggle_zoom(gui::Context& ctx, settings::Settings& settings, bool zoomed, Vec2 size)
{
    gui::Memory& memory = gui::memory_of(ctx);
    if (zoomed) {
        settings.settings_size = memory.get_copy<Vec2>(before_zoom_id()).value_or(DEFAULT_SIZE);
        return;
    }
    memory.insert_temp<Vec2>(before_zoom_id(), size);
    settings.settings_size = ZOOMED;
}

Grips resize_grips(gui::ui::Ui& /*ui*/, Rect const& /*card*/)
{
    // The overlay is sized by its zoom button and the window for now; the
    // grips along its edges come with the pages that need them.
    return {};
}

std::optional<std::size_t> navigation_rows(
    gui::ui::Ui& ui, widgets::Kit const& kit, SettingsPage const& screen, std::span<std::size_t const> indices)
{
    theme::Theme const& theme = kit.theme;
    std::optional<std::size_t> clicked;
    for (std::size_t index : indices) {
        if (index >= screen.pages.size())
            continue;
        Page const& page = *screen.pages[index];
        bool open = index == screen.open;
        Rect row = ui.allocate_space({ ui.available_width(), NAV_ROW_HEIGHT });
        gui::Response r
            = ui.interact(row, gui::id::child(gui::id::make("settings-nav-row"), index), gui::Sense::click_only());
        widgets::describe(r, gui::accessibility::Role::Button, open, page.title());
        gui::Painter p = ui.painter();
        if (open)
            p.rect_filled(row, gui::CornerRadius::same(7.0f), theme::scaled(theme.accent, 0.14f));
        else if (r.hovered)
            p.rect_filled(row, gui::CornerRadius::same(7.0f), theme.hover);
        if (r.has_focus)
            p.rect_stroke(row, gui::CornerRadius::same(7.0f), { 1.5f, theme.accent });
        gui::Color32 ink = open ? theme.accent : theme.text;
        float cy = row.center().y;
        widgets::paint_icon(theme, p, page.icon(), Rect::from_center_size({ row.min.x + 18.0f, cy }, { 15.0f, 15.0f }),
            open ? theme.accent : theme.text_muted);
        GalleyRef title
            = styled_label(ui, kit.fonts, page.title(), 13.0f, open ? 600.0f : 500.0f, row.width() - 44.0f, ink, false);
        p.galley({ row.min.x + 34.0f, cy - title->size().y / 2.0f }, title, ink);
        if (r.hovered)
            ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
        if (r.clicked())
            clicked = index;
    }
    return clicked;
}

} // namespace wendle_ui::settings_page
