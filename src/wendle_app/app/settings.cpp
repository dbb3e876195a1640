// The settings screen over the window: what its pages are shown of the
// application, and what the application does for each thing they ask.

#include <chrono>

#include <fmt/format.h>

#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/plugins_steps.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/app/settings_actions_steps.hpp"
#include "wendle_app/app/settings_steps.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_editor/spelling.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_spell/languages.hpp"
#include "wendle_ui/anim/clock.hpp"
#include "wendle_ui/settings.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
namespace sa = wendle_ui::settings_page::action;

namespace {

    constexpr double SLOW_ACTION_MS = 5.0;

} // namespace

namespace {

    /// The page context's spelling line.
    std::optional<std::string> spelling_line(wendle_editor::spelling::Speller const* speller)
    {
        if (!speller)
            return std::nullopt;
        wendle_editor::spelling::Status const status = speller->status();
        switch (status.kind) {
        case wendle_editor::spelling::Status::Kind::Reading:
            return "Reading this computer's dictionary…";
        case wendle_editor::spelling::Status::Kind::InUse:
            return fmt::format("Words spelled wrong are underlined, by this computer's {} dictionary ({}). Right-click "
                               "one for spellings.",
                wendle_spell::language_name(status.language), status.source);
        case wendle_editor::spelling::Status::Kind::Failed:
            return status.error;
        }
        return std::nullopt;
    }

} // namespace

wendle_ui::settings_page::SettingsEnv SettingsSteps::settings_env(WendleApp& app, gui::Context& ctx)
{
    SettingsScreen& screen = app.m_settings_screen;
    // Found once per run: the copy is never refreshed.
    if (app.m_settings.spell_check && !screen.spelling_languages && !app.m_harness.preview)
        screen.spelling_languages = app.languages().get(ctx);
    wendle_ui::settings_page::SettingsEnv env { .theme = app.m_theme, .fonts = app.m_fonts };
    env.vault_plugins = &app.m_plugins.vaults;
    env.themes = app.m_theming.themes;
    env.packs = app.m_theming.packs;
    env.commands = &app.m_registries.commands;
    env.installed = app.m_plugins.installed;
    env.grants = &app.m_plugins.grants;
    env.property_types = &app.m_registries.property_types;
    env.properties = &app.m_registries.properties;
    env.developer = app.m_harness.developer;
    env.frame_timings = app.m_harness.developer && app.m_harness.frame_timings;
    if (env.developer) {
        // Each copied under its script's own lock, one at a time.
        screen.script_times.clear();
        for (auto const& [id, script] : app.m_plugins.scripts->running)
            screen.script_times.emplace_back(id, script.times());
        env.script_times = screen.script_times;
    }
    env.spell_status = spelling_line(app.m_spelling.speller.get()).value_or(std::string());
    if (screen.spelling_languages)
        env.spell_languages = *screen.spelling_languages;
    // The list takes fontconfig's whole scan, so it is built on its own thread
    // once the window has drawn, and copied on the frame it asks for. A font
    // installed later is seen at the next start.
    if (!screen.font_families && ctx.cumulative_pass_nr() > 0 && wendle_ui::fonts::families_ready(ctx))
        screen.font_families = wendle_ui::fonts::listed();
    if (screen.font_families)
        env.font_families = *screen.font_families;
    env.vault_folder = app.m_vault_path;
    env.update = app.m_updates.view(app.m_settings);
    if (app.m_config_dir)
        env.settings_file = *app.m_config_dir / wendle_ui::settings::FILE_NAME;
    env.theme_problem = app.m_theming.theme_note;
    env.icon_problem = app.m_theming.pack_note;
    env.unsaved_theme = app.m_theming.colors_edited;
    // The picture behind the window as the backdrop step has it: a lookup in
    // the picture cache, never a load of its own.
    if (std::string_view const wanted = wendle_shared::utf8::trim(app.m_settings.backdrop); !wanted.empty()) {
        wendle_ui::images::Shown const shown = app.m_images.get_with(wanted, app.m_vault_path, app.m_vault_path);
        if (auto const* ready = std::get_if<wendle_ui::images::shown::Ready>(&shown))
            env.backdrop_picture = std::pair(ready->texture, ready->size);
    }
    env.encrypted_vault = app.m_fs && !app.m_fs->shared();
    if (wendle_fs::wvault::VaultFs const* sealed = app.m_fs ? app.m_fs->as_vault() : nullptr) {
        SettingsSteps::ask_key_kept(app, ctx, "vault/" + app.vault_key(sealed->uuid()));
        env.vault_id = app.vault_key(sealed->uuid());
        env.plugins_may = sealed->plugins_may();
        env.key_kept = screen.key_kept.value_or(false);
        env.key_asking = !screen.key_kept.has_value();
    }
    return env;
}

void SettingsSteps::ask_key_kept(WendleApp& app, gui::Context& ctx, std::string account)
{
    SettingsScreen& screen = app.m_settings_screen;
    if (screen.key_kept)
        return;
    if (!app.m_keychain) {
        screen.key_kept = false;
        return;
    }
    if (screen.key_asked) {
        auto polled = screen.key_asked->poll();
        if (std::holds_alternative<Receiver<bool>::Waiting>(polled))
            return;
        screen.key_asked.reset();
        // A worker gone without a word leaves the switch off, as a failed look does.
        bool const* kept = std::get_if<bool>(&polled);
        screen.key_kept = kept && *kept;
        return;
    }
    // The keychain may be a desktop service that is slow to answer, or never
    // does: a worker asks it, and the screen goes on meanwhile.
    auto [sender, receiver] = one_shot<bool>();
    screen.key_asked.emplace(std::move(receiver));
    auto job = [account = std::move(account), keychain = app.m_keychain, repaint = ctx.repaint_signal(),
                   sender = std::make_shared<Sender<bool>>(std::move(sender))]() {
        auto const kept = keychain->get(account);
        (void)sender->send(kept && kept->has_value());
        if (repaint)
            repaint->request();
    };
    if (!app.spawn(std::move(job))) {
        screen.key_asked.reset();
        screen.key_kept = false;
    }
}

void SettingsSteps::show_settings(WendleApp& app, gui::Context& ctx)
{
    if (!app.m_modals.settings) {
        app.m_settings_screen.page.reset();
        return;
    }
    if (!app.m_settings_screen.page)
        app.m_settings_screen.page = wendle_ui::settings_page::SettingsPage::with_pages(
            app.m_registries.pages, PluginsSteps::plugin_settings_pages(app));
    wendle_ui::settings_page::SettingsEnv const env = SettingsSteps::settings_env(app, ctx);
    std::vector<wendle_ui::settings_page::Action> actions;
    {
        auto timed = wendle_perf::span("settings: drawn");
        actions = app.m_settings_screen.page->show(ctx, app.m_settings, env);
    }
    app.settings_asked(ctx, actions);
}

void SettingsSteps::settings_keys(WendleApp& app, gui::Context& ctx)
{
    wendle_ui::settings_page::SettingsPage* const overlay
        = app.m_modals.settings && app.m_settings_screen.page ? &*app.m_settings_screen.page : nullptr;
    if (!overlay || overlay->open >= overlay->pages.size())
        return;
    if (std::optional<wendle_ui::settings_page::Action> const asked = overlay->pages[overlay->open]->capture(ctx))
        app.settings_asked(ctx, std::span(&*asked, 1));
}

/// Carries out what the settings screen asked in this frame, in order,
/// then closes it when that was asked for a pass that is over.
void WendleApp::settings_asked(gui::Context& ctx, std::span<wendle_ui::settings_page::Action const> actions)
{
    for (wendle_ui::settings_page::Action const& action : actions) {
        auto timed = wendle_perf::span("settings: what it was asked");
        if (!m_harness.developer) {
            settings_action(ctx, action, m_now);
            continue;
        }
        // Made before the call: the action may be gone after it.
        std::string const what = wendle_ui::settings_page::debug_text(action);
        auto const began = m_stand_ins.now();
        settings_action(ctx, action, m_now);
        double const ms = wendle_perf::elapsed_ms(began, m_stand_ins.now());
        if (ms > SLOW_ACTION_MS) {
            std::string const line = fmt::format("Slow in Settings: {} took {:.1f} ms", what, ms);
            WENDLE_WARN("wendle::perf", line);
            trace(line);
        }
    }
    // Something opened over the window asked for the screen to go once this
    // pass was drawn with it.
    if (m_modals.settings && m_settings_screen.close_after
        && ctx.cumulative_pass_nr() > *m_settings_screen.close_after) {
        m_settings_screen.close_after.reset();
        m_modals.settings = false;
        m_settings_screen.page.reset();
        m_typing.focus_editor = true;
    }
}

/// Carries out one request of the settings screen; may ask for the
/// screen to close once this pass is over.
void WendleApp::settings_action(gui::Context& ctx, wendle_ui::settings_page::Action const& action, double now)
{
    auto close = [&] {
        m_modals.settings = false;
        m_settings_screen.page.reset();
        m_settings_screen.close_after.reset();
        m_typing.focus_editor = true;
    };
    auto close_after_this_pass = [&] { m_settings_screen.close_after = ctx.cumulative_pass_nr(); };
    std::visit(
        [&](auto const& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, sa::Close>) {
                // Escape in a field leaves the field first; from any other
                // control (a switch, a button) it closes, as the close
                // button does.
                std::optional<gui::Id> const focused = a.escape ? gui::focused_id(ctx) : std::nullopt;
                if (focused && gui::state(ctx).focus().keys_locked()) {
                    gui::surrender_focus(ctx, *focused);
                    ctx.request_repaint();
                    return;
                }
                close();
            } else if constexpr (std::is_same_v<A, sa::Changed>) {
                save_settings();
                logging::set_level(m_settings.log_detail);
                wendle_ui::anim::SETTING.store(static_cast<std::uint8_t>(m_settings.motion), std::memory_order_relaxed);
                // In force by the end of the frame that wrote it, as the rest
                // is: the pages it renames are not left a frame behind the file.
                if (!m_harness.dev)
                    set_developer(m_settings.developer);
            } else if constexpr (std::is_same_v<A, sa::OpenUrl>) {
                if (m_stand_ins.open_url)
                    (void)m_stand_ins.open_url(a.address);
                else
                    open_url(a.address);
            } else if constexpr (std::is_same_v<A, sa::ChangeVault>) {
                change_vault();
            } else if constexpr (std::is_same_v<A, sa::RememberVault>) {
                remember_vault_key(a.remember);
                m_settings_screen.key_kept.reset();
            } else if constexpr (std::is_same_v<A, sa::NewVault>) {
                new_vault();
            } else if constexpr (std::is_same_v<A, sa::Run>) {
                close_after_this_pass();
                run_command(ctx, a.command, now);
            } else if constexpr (std::is_same_v<A, sa::OpenNote>) {
                close_after_this_pass();
                open_looking(a.path, true);
            } else if constexpr (std::is_same_v<A, sa::ShowPluginReadme>) {
                for (wendle_plugin::installed::Installed const& plugin : m_plugins.installed) {
                    if (plugin.folder() != a.plugin || !plugin.readme)
                        continue;
                    close_after_this_pass();
                    std::string const name = plugin.manifest ? plugin.manifest->name : a.plugin;
                    show_read_only(*plugin.readme, fmt::format("Read me · {}", name));
                    return;
                }
            } else if constexpr (std::is_same_v<A, sa::Copy>) {
                ctx.copy_text(a.text);
            } else if constexpr (std::is_same_v<A, sa::ChangePassphrase>) {
                change_passphrase();
            } else if constexpr (std::is_same_v<A, sa::AllowPlugins>) {
                allow_plugins(a.allowed);
            } else if constexpr (std::is_same_v<A, sa::AllowPluginHere>) {
                SettingsActionsSteps::allow_plugin_here(*this, a.plugin, a.allowed);
            } else if constexpr (std::is_same_v<A, sa::PickFont>) {
                ask_for_file(a.for_code ? "A font for code" : "A font for notes", "Fonts",
                    { "ttf", "otf", "ttc", "otc" }, a.for_code ? FolderAsk::For::CodeFont : FolderAsk::For::TextFont);
            } else if constexpr (std::is_same_v<A, sa::PickBackdrop>) {
                ask_for_file("A picture behind the window", "Pictures", { "png", "jpg", "jpeg", "webp", "gif", "bmp" },
                    FolderAsk::For::Backdrop);
            } else if constexpr (std::is_same_v<A, sa::SetColor>) {
                // A key the theme lacks changes nothing, yet the studio's
                // colours count as edited all the same.
                (void)m_theme.set_color(a.key, a.color);
                m_theme.apply(ctx);
                m_theming.colors_edited = true;
            } else if constexpr (std::is_same_v<A, sa::CreateDailyTemplate>) {
                close_after_this_pass();
                create_daily_template();
            } else if constexpr (std::is_same_v<A, sa::ReviewPlugin>) {
                review_plugin(a.plugin);
            } else if constexpr (std::is_same_v<A, sa::SetPluginEnabled>) {
                SettingsActionsSteps::set_plugin_enabled(*this, a.plugin, a.enabled);
            } else if constexpr (std::is_same_v<A, sa::OpenPluginsFolder>) {
                open_config_folder("plugins");
            } else if constexpr (std::is_same_v<A, sa::PluginSettingChanged>) {
                SettingsActionsSteps::plugin_setting_changed(*this, ctx, a.plugin, a.key);
            } else if constexpr (std::is_same_v<A, sa::InstallPluginFile>) {
                ask_for_file("Install a plugin", "wendle plugin", { "wendle-plugin" }, FolderAsk::For::PluginPackage);
            } else if constexpr (std::is_same_v<A, sa::RemovePlugin>) {
                ask_to_remove_plugin(a.plugin);
            } else if constexpr (std::is_same_v<A, sa::OpenLogsFolder>) {
                open_config_folder("logs");
            } else if constexpr (std::is_same_v<A, sa::CheckForUpdates>) {
                check_for_updates(ctx);
            } else if constexpr (std::is_same_v<A, sa::RestartToUpdate>) {
                restart_to_update(ctx, now);
            } else if constexpr (std::is_same_v<A, sa::LinkPluginFolder>) {
                SettingsActionsSteps::link_plugin_folder(*this);
            } else if constexpr (std::is_same_v<A, sa::ReloadPlugin>) {
                SettingsActionsSteps::reload_plugin(*this, a.plugin);
            } else {
                static_assert(IS_APPEARANCE<A>);
                appearance_action(ctx, a);
            }
        },
        action);
}

} // namespace wendle_app::app
