// The palette over the window and what its answers do: opening and making
// notes, running commands, the pickers' picks and the look pickers' previews.

#include "wendle_app/app/palette.hpp"

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/looks_steps.hpp"
#include "wendle_app/app/palette_steps.hpp"
#include "wendle_app/app/system.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/theme/palettes.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
namespace pa = wendle_ui::palette::action;

void PaletteSteps::show_palette(WendleApp& app, gui::Context& ctx)
{
    if (!app.m_modals.palette) {
        app.m_chrome.palette.reset();
        // A palette closed by something else than its own answer (Settings
        // opened over a theme preview) leaves the look the user had.
        restore_look(app, ctx);
        return;
    }
    if (!app.m_chrome.palette)
        app.m_chrome.palette.emplace();
    wendle_ui::palette::Palette& palette = *app.m_chrome.palette;
    wendle_ui::widgets::Kit const kit { app.m_theme, app.m_fonts };
    // The commands are listed only while the query asks for them.
    std::vector<wendle_ui::commands::PaletteCommand> const commands
        = palette.query.starts_with(">") ? app.palette_commands() : std::vector<wendle_ui::commands::PaletteCommand> {};
    fs::path const* root = app.m_vault_path ? &*app.m_vault_path : nullptr;
    wendle_ui::palette::Sources const sources {
        .tree = app.m_vault.tree,
        .index = app.m_vault.index,
        .commands = commands,
        .recent_commands = app.m_chrome.recent_commands,
        .recent_files = app.m_tabs.recent,
        .corpus = app.m_search.corpus,
        .kit = kit,
        .root = root,
        .generation = app.m_vault.tree_generation,
        .reading = app.refreshing(),
    };
    if (std::optional<wendle_ui::palette::Action> const action = wendle_ui::palette::show(ctx, palette, sources))
        app.palette_answer(ctx, *action);
}

/// Every registered command but the one that opens this list.
std::vector<wendle_ui::commands::PaletteCommand> WendleApp::palette_commands() const
{
    std::vector<wendle_ui::commands::PaletteCommand> commands;
    for (wendle_ui::commands::CommandSpec const& spec : m_registries.commands.specs()) {
        if (spec.id == "command_palette")
            continue;
        std::optional<wendle_ui::keymap::Shortcut> const keys = m_settings.keymap.get(m_registries.commands, spec.id);
        commands.push_back({ spec.id, spec.category, spec.title,
            keys ? std::optional(wendle_ui::keymap::display(*keys)) : std::nullopt });
    }
    return commands;
}

/// Carries out the palette's answer. Every answer but a preview closes
/// the palette first; a dismissal gives the editor the keys back.
void WendleApp::palette_answer(gui::Context& ctx, wendle_ui::palette::Action const& action)
{
    if (!std::holds_alternative<pa::Preview>(action)) {
        m_modals.palette = false;
        m_chrome.palette.reset();
    }
    std::visit(
        [&](auto const& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, pa::Open>) {
                open_looking(fs::path(a.path), false);
            } else if constexpr (std::is_same_v<A, pa::OpenAt>) {
                open_at(fs::path(a.path), a.at);
            } else if constexpr (std::is_same_v<A, pa::Create>) {
                if (!m_vault_path)
                    return;
                std::string_view name = a.text;
                if (name.ends_with(".md"))
                    name.remove_suffix(3);
                std::string const safe = sanitize(name);
                if (safe.empty())
                    return;
                fs::path const path = *m_vault_path / (safe + ".md");
                if (taken_in_vault(path))
                    open_looking(path, false);
                else
                    create_and_open(path, false);
            } else if constexpr (std::is_same_v<A, pa::Run>) {
                // A command that opens the palette again keeps that one open.
                run_palette_command(ctx, a.id, m_now);
            } else if constexpr (std::is_same_v<A, pa::Pick>) {
                picked(ctx, a.kind, a.value);
            } else if constexpr (std::is_same_v<A, pa::Preview>) {
                PaletteSteps::preview_look(*this, ctx, a.kind, a.value);
            } else {
                m_typing.focus_editor = true;
            }
        },
        action);
    // Only once the answer is carried out: a pick has made the preview's
    // look its own by now, and a command may have opened another picker.
    PaletteSteps::restore_look(*this, ctx);
}

/// The picks of each picker kind; the look pickers' go to `choose_look`.
void WendleApp::picked(gui::Context& ctx, std::string const& kind, std::string const& value)
{
    if (kind.starts_with("template-")) {
        template_picked(kind, value);
        return;
    }
    if (destination_picked(kind, value, m_now))
        return;
    m_typing.focus_editor = true;
    std::optional<std::string> const previewed = std::exchange(m_theming.look_before, {}).previewed_pack;
    choose_look(ctx, kind, value, previewed);
}

void PaletteSteps::preview_look(WendleApp& app, gui::Context& ctx, std::string const& kind, std::string const& value)
{
    LookBefore& before = app.m_theming.look_before;
    if (kind == "theme") {
        // The first preview's is the look to go back to.
        wendle_ui::theme::Theme replaced = app.swap_colors(ctx, value).first;
        if (!before.theme)
            before.theme = std::move(replaced);
        return;
    }
    if (kind == "icons") {
        wendle_ui::icons::IconPack pack = wendle_ui::theme::load_icon_pack(ctx, app.m_config_dir, value);
        wendle_ui::icons::IconPack replaced = std::exchange(app.m_theme.icon_pack, std::move(pack));
        if (!before.pack)
            before.pack = std::move(replaced);
        before.previewed_pack = value;
    }
}

void PaletteSteps::restore_look(WendleApp& app, gui::Context& ctx)
{
    LookBefore& before = app.m_theming.look_before;
    if (!before.holds())
        return;
    if (app.m_modals.palette && app.m_chrome.palette && app.m_chrome.palette->picker)
        return;
    LookBefore kept = std::exchange(before, {});
    if (kept.pack)
        app.m_theme.icon_pack = std::move(*kept.pack);
    if (kept.theme) {
        kept.theme->icon_pack = std::exchange(app.m_theme.icon_pack, {});
        (void)app.show_theme(ctx, std::move(*kept.theme));
    }
}

/// Applies and saves the look picked in the "theme" or "icons" picker;
/// `previewed` is the icon pack the last preview put in.
void WendleApp::choose_look(
    gui::Context& ctx, std::string_view kind, std::string_view value, std::optional<std::string> const& previewed)
{
    if (kind == "theme") {
        if (m_theming.themes.empty())
            refresh_look_lists();
        auto const entry = std::ranges::find(m_theming.themes, value, &wendle_ui::theme::ThemeEntry::id);
        if (entry == m_theming.themes.end())
            return;
        using wendle_ui::settings::Mode;
        bool const system_dark = wendle_ui::settings::system_dark(ctx);
        m_settings.put_theme(value, entry->dark);
        Mode const side = entry->dark ? Mode::Dark : Mode::Light;
        if (m_settings.mode != Mode::System) {
            m_settings.mode = side;
        } else if (system_dark != entry->dark) {
            m_settings.mode = side;
            flash(fmt::format("Switched to {} mode for \u201c{}\u201d", entry->dark ? "dark" : "light", entry->name),
                m_now);
        } else if (m_theming.colors_edited) {
            flash("Discarded the unsaved theme colors", m_now);
        }
        save_settings();
        std::string const wanted = LooksSteps::wanted_theme(*this, ctx);
        auto [replaced, note] = swap_colors(ctx, wanted);
        (void)replaced;
        m_theming.theme_note = std::move(note);
        m_theming.colors_edited = false;
        m_theming.theme_name = wanted;
        publish(wendle_plugin::events::ThemeChanged { m_theming.theme_name, m_theme.is_dark });
        return;
    }
    if (kind == "icons") {
        m_settings.icon_pack = std::string(value);
        save_settings();
        // A preview of this very pack has put it in already.
        if (previewed != value)
            reload_icons(ctx);
        else
            m_theming.pack_name = std::string(value);
    }
}

} // namespace wendle_app::app
