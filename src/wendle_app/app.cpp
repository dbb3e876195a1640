#include "wendle_app/app.hpp"

#include "wendle_app/app/plugin_cards.hpp"

#include <algorithm>
#include <iostream>

#include <fmt/format.h>

#include <SDL.h>

#include "gui/context.hpp"
#include "wendle_app/app/plugins_steps.hpp"
#include "wendle_app/app/side_panel_steps.hpp"
#include "wendle_app/glue.hpp"
#include "wendle_app/ime.hpp"
#include "wendle_app/log.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_app/run.hpp"
#include "wendle_app/sound/player/player.hpp"
#include "wendle_app/sound/sounds.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/embed/embeds.hpp"
#include "wendle_editor/highlight/highlighter.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_perf/record.hpp"

namespace wendle_app::app {

/// A bare object with the launch and every member at its default; what
/// `new_in` starts from.
WendleApp::WendleApp(Launch launch)
    : m_launch(std::move(launch))
    , m_plugin_cards(std::make_unique<PluginCards>())
{
    m_frame.causes.reserve(gui::context::REPAINT_CAUSES_MAX);
    SidePanelSteps::give_panel_bodies(*this);
}

namespace {

    // Empties a member now: what it held is released here, not when the
    // object's members go in the reverse of their declaration order.
    template<typename T> void release(T& member)
    {
        [[maybe_unused]] T gone = std::move(member);
    }

} // namespace

WendleApp::~WendleApp()
{
    // Workers use the vault's storage and the process's log: they finish
    // before what they use is torn down at exit.
    m_rescan.reset();
    m_refresh.reset();
    stop_importing(m_attaching);
    m_running->wait();
    // Dialogs first, then plugins, looks and fonts, the vault's storage and
    // index, the caches, the registries, settings, tabs and sidebar, and last
    // the vault-opening, search and remote states.
    auto told = [&](std::string_view name) {
        if (m_stand_ins.release_probe)
            m_stand_ins.release_probe(name);
    };
    release(m_modals);
    told("modals");
    release(m_plugins);
    told("plugins");
    release(m_theme);
    told("theme");
    release(m_fonts);
    told("fonts");
    release(m_fs);
    told("fs");
    release(m_vault);
    told("vault");
    release(m_images);
    told("images");
    release(m_diagrams);
    told("diagrams");
    release(m_highlighter);
    told("highlighter");
    release(m_registries);
    told("registries");
    release(m_notices);
    told("notices");
    release(m_settings);
    told("settings");
    release(m_tabs);
    told("tabs");
    release(m_sidebar);
    told("sidebar");
    release(m_toast);
    told("toast");
    release(m_harness);
    told("harness");
    release(m_typing);
    told("typing");
    release(m_writing);
    told("writing");
    release(m_titles);
    told("titles");
    release(m_recent_vaults);
    told("recent_vaults");
    release(m_search);
    told("search");
    release(m_noticing);
    told("noticing");
    release(m_sealing);
    told("sealing");
    release(m_remotes);
    told("remotes");
}

// `started` is app/started.cpp.

void WendleApp::update(gui::Context& ctx)
{
    draw(ctx);
}

void WendleApp::trace(std::string_view what) const
{
    if (m_trace)
        m_trace(what);
}

// The plugins' entry points are app/plugins.cpp.

void WendleApp::open_view(std::string_view key)
{
    trace("open_view " + std::string(key));
    // One tab per kind of view: asking again brings it forward.
    auto open = std::ranges::find(m_tabs.views, key, &ViewTab::key);
    std::optional<std::uint64_t> id;
    if (open != m_tabs.views.end())
        id = open->id;
    else
        id = new_view(key, "");
    if (!id) {
        flash("There's no view “" + std::string(key) + "”", m_now);
        return;
    }
    activate_id(*id);
}

void WendleApp::show_panel(std::string_view id)
{
    trace("show_panel " + std::string(id));
    m_shown_panel = std::string(id);
}

void WendleApp::open_settings()
{
    trace("open_settings");
    // Each opening shows the looks and plugins as they are now, on pages in
    // their first state.
    refresh_look_lists();
    if (!m_harness.preview)
        load_plugins();
    m_settings_screen.page = wendle_ui::settings_page::SettingsPage::with_pages(
        m_registries.pages, PluginsSteps::plugin_settings_pages(*this));
    m_settings_screen.close_after.reset();
    m_settings_screen.key_kept.reset();
    m_settings_screen.key_asked.reset();
    m_modals.settings = true;
    m_modals.palette = false;
    m_chrome.palette.reset();
}

void WendleApp::open_page(std::string_view id)
{
    trace("open_page " + std::string(id));
    if (!m_modals.settings || !m_settings_screen.page)
        open_settings();
    if (!m_settings_screen.page->open_page(id))
        trace("no settings page " + std::string(id));
}

/// Turns developer mode on or off (only a change does anything).
void WendleApp::set_developer(bool on)
{
    if (on == m_harness.developer)
        return;
    m_harness.developer = on;
    wendle_perf::DEV.store(on);
    if (on)
        m_registries.commands.register_spec(
            wendle_ui::commands::CommandSpec("dev.frame-timings", "Developer", "Show frame timings"));
    else
        m_registries.commands.unregister("dev.frame-timings");
    if (!on)
        m_harness.frame_timings = false;
}

} // namespace wendle_app::app
