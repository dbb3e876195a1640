// Keeping the window and the vault current between reading input and
// drawing: a close request or the quit key saves first, a window on no screen comes back,
// the window's place is kept for the session, focus gained looks at the disk
// and the look again, focus lost saves, the vault's folder is watched, and
// the look follows light and dark.

#include <algorithm>
#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/entry.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_app/watch.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_ui/theme/palettes.hpp"
#include "wendle_ui/window.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

namespace {

    // Ctrl+Q (Command+Q), the desktop's key for quitting. A shortcut of the
    // user's on it was taken from the frame's keys before this looks.
    bool quit_pressed(std::vector<gui::input::Event> const& events)
    {
        return std::ranges::any_of(events, [](gui::input::Event const& event) {
            auto const* key = std::get_if<gui::input::KeyEvent>(&event);
            return key && key->pressed && !key->repeat && key->key == gui::input::Key::Q && key->modifiers.command
                && !key->modifiers.alt && !key->modifiers.shift;
        });
    }

} // namespace

void WendleApp::close_request(gui::Context& ctx)
{
    // Quitting through the application's own command saved on its way.
    if (ctx.current_pass_index() != 0 || m_quitting)
        return;
    bool const asked = ctx.input().viewport.close_requested;
    // The quit key takes the window's own road: everything is saved first,
    // and what couldn't be is asked about before anything closes.
    bool const quit_key = !asked && quit_pressed(ctx.input().events());
    if (!asked && !quit_key)
        return;
    wendle_perf::Instant const from = m_clocks.now();
    std::vector<std::string> failed = save_all(m_now);
    double const ms = wendle_perf::elapsed_ms(from, m_clocks.now());
    if (ms > SLOW_QUIT_MS) {
        std::string const text = fmt::format("Saving everything to quit took {:.0f} ms", ms);
        WENDLE_WARN("wendle_app::app", text);
        trace(text);
    }
    if (failed.empty()) {
        if (quit_key)
            quit(ctx);
        return;
    }
    if (asked)
        ctx.send_viewport_cmd(gui::output::command::CancelClose {});
    set_pending(pending::QuitUnsaved { std::move(failed) });
}

void WendleApp::keep_on_screen(gui::Context& ctx)
{
    if (m_window_looks.screen_checks >= WindowLooks::SCREEN_CHECKS || ctx.current_pass_index() != 0)
        return;
    gui::input::ViewportInfo const& viewport = ctx.input().viewport;
    if (viewport.monitor_size) {
        m_window_looks.screen_checks = WindowLooks::SCREEN_CHECKS;
        return;
    }
    // Three frames for the window to tell which monitor it is on.
    if (viewport.outer_rect && m_window_looks.screen_checks >= 3) {
        std::string_view const text = "The window was on no screen; brought back onto one";
        WENDLE_INFO("wendle_app::app", std::string(text));
        trace(text);
        ctx.send_viewport_cmd(gui::output::command::OuterPosition { { 80.0f, 80.0f } });
        m_window_looks.screen_checks = WindowLooks::SCREEN_CHECKS;
        return;
    }
    ++m_window_looks.screen_checks;
}

void WendleApp::track_place(gui::Context& ctx)
{
    gui::input::ViewportInfo const& viewport = ctx.input().viewport;
    gui::Vec2 const size = viewport.inner_rect ? viewport.inner_rect->size() : ctx.screen_rect().size();
    bool const full = wendle_ui::window::zoomed(ctx) || viewport.fullscreen.value_or(false);
    if (!(size.x > 0.0f && size.y > 0.0f))
        return;
    if (m_harness.developer
        && (std::abs(size.x - m_window_looks.size_logged.size.x) > 0.5f
            || std::abs(size.y - m_window_looks.size_logged.size.y) > 0.5f)) {
        std::string const after = std::isfinite(m_window_looks.size_logged.at)
            ? fmt::format("{:.0f} ms", (m_now - m_window_looks.size_logged.at) * 1000.0)
            : std::string("the first");
        std::string const text
            = fmt::format("The window is {:.0f} by {:.0f}, {} after the size before", size.x, size.y, after);
        WENDLE_INFO("wendle::perf", text);
        trace(text);
        m_window_looks.size_logged = { size, m_now };
    }
    if (!m_window_place)
        m_window_place = wendle_ui::config::WindowPlace {
            .width = size.x, .height = size.y, .position = std::nullopt, .maximized = full
        };
    // While zoomed or full screen the ordinary frame stays, for the session
    // to bring the window back unzoomed.
    m_window_place->maximized = full;
    if (full)
        return;
    m_window_place->width = size.x;
    m_window_place->height = size.y;
    if (viewport.outer_rect)
        m_window_place->position
            = wendle_ui::config::WindowPlace::Position { viewport.outer_rect->min.x, viewport.outer_rect->min.y };
    else
        m_window_place->position.reset();
}

void WendleApp::focus_changes(gui::Context& ctx)
{
    bool const focused = ctx.input().focused;
    bool const was = std::exchange(m_typing.was_focused, focused);
    if (focused && !was) {
        // Open notes are compared with their files at once, not half a second on.
        check_disk(true, m_now);
        {
            auto timed = wendle_perf::span("focus: rescan");
            rescan_in_background();
        }
        {
            // Theme files and icon packs edited elsewhere show up; a preview's
            // look and colours not yet saved are left as they are.
            auto timed = wendle_perf::span("focus: look");
            if (!m_theming.look_before.holds()) {
                if (m_theming.colors_edited)
                    reload_icons(ctx);
                else if (!wendle_ui::theme::is_builtin(m_theming.theme_name) || m_theming.pack_name != "builtin")
                    apply_look(ctx);
            }
        }
        if (m_modals.settings) {
            auto timed = wendle_perf::span("focus: settings lists");
            refresh_look_lists();
            if (!m_harness.preview) {
                load_plugins();
                refresh_plugin_pages();
            }
        }
    } else if (!focused && was) {
        // Not saved here: keys typed just before the switch arrive in the
        // same frame as the focus leaving, and the editors take them only
        // later in the frame; saved now, they would wait for the autosave.
        m_typing.save_after_blur = true;
    }
}

void WendleApp::watch_the_folder()
{
    auto const unwatchable = [&](std::filesystem::path const& folder) {
        std::string_view const text = "This vault can't be watched; it will be looked at when the window is focused";
        WENDLE_INFO("wendle_app::app", std::string(text), { logging::text("path", folder.string()) });
        trace(text);
    };
    std::optional<wendle_fs::Watched> wanted;
    bool const same_root = m_vault_path && m_noticing.watched && *m_noticing.watched == *m_vault_path;
    if (!same_root) {
        if (m_vault_path && m_fs)
            wanted = m_fs->watched();
        m_noticing.watch.reset();
        m_noticing.watching = false;
        if (!wanted) {
            m_noticing.watched.reset();
            return;
        }
        m_noticing.watched = *m_vault_path;
        m_noticing.watch = watch::Watch::on(*wanted, m_repaint);
        m_noticing.watching = m_noticing.watch != nullptr;
        if (!m_noticing.watch)
            unwatchable(wanted->folder);
    }
    // The folders below the top one are watched on the reader's thread; past
    // the system's limit of watches the vault is looked at on focus instead.
    if (m_noticing.watch && m_noticing.watch->blind()) {
        std::filesystem::path const folder = m_noticing.watch->watched().folder;
        m_noticing.watch.reset();
        m_noticing.watching = false;
        unwatchable(folder);
        return;
    }
    if (!m_noticing.watch || !m_noticing.watch->take())
        return;
    auto timed = wendle_perf::span("watch: rescan");
    if (m_fs && m_fs->shared())
        rescan_in_background();
    else
        folder_changed();
}

void WendleApp::keep_look_current(gui::Context& ctx)
{
    if (m_theming.look_before.holds())
        return;
    if (wanted_theme(ctx) != m_theming.theme_name) {
        if (m_theming.colors_edited)
            flash("Discarded the unsaved theme colors", m_now);
        apply_look(ctx);
    } else if (m_settings.icon_pack != m_theming.pack_name) {
        reload_icons(ctx);
    }
}

} // namespace wendle_app::app
