// Keeping the window and the vault current between reading input and
// drawing: a close request or the quit key saves first, a window on no screen comes back,
// the window's place is kept for the session, focus gained looks at the disk
// and the look again, focus lost saves, the vault's folder is watched, and
// the look follows light and dark.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/entry.hpp"
#include "wendle_app/app/live_steps.hpp"
#include "wendle_app/app/looks_steps.hpp"
#include "wendle_app/app/plugins_steps.hpp"
#include "wendle_app/app/upkeep_steps.hpp"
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
    bool quit_pressed(std::span<gui::input::Event const> events)
    {
        return std::ranges::any_of(events, [](gui::input::Event const& event) {
            auto const* key = std::get_if<gui::input::KeyEvent>(&event);
            return key && key->pressed && !key->repeat && key->key == gui::input::Key::Q && key->modifiers.command
                && !key->modifiers.alt && !key->modifiers.shift;
        });
    }

} // namespace

void UpkeepSteps::close_request(WendleApp& app, gui::Context& ctx)
{
    // Quitting through the application's own command saved on its way.
    if (ctx.current_pass_index() != 0 || app.m_quitting)
        return;
    bool const asked = ctx.input().viewport.close_requested;
    // The quit key takes the window's own road: everything is saved first,
    // and what couldn't be is asked about before anything closes.
    bool const quit_key = !asked && quit_pressed(ctx.input().events());
    if (!asked && !quit_key)
        return;
    wendle_perf::Instant const from = app.m_clocks.now();
    std::vector<std::string> failed = app.save_all(app.m_now);
    double const ms = wendle_perf::elapsed_ms(from, app.m_clocks.now());
    if (ms > SLOW_QUIT_MS) {
        std::string const text = fmt::format("Saving everything to quit took {:.0f} ms", ms);
        WENDLE_WARN("wendle_app::app", text);
        app.trace(text);
    }
    if (failed.empty()) {
        if (quit_key) {
            app.quit(ctx);
        } else if (LiveSteps::hold_quit(app, ctx)) {
            // The window stays while what waits is sent, saying so.
            ctx.send_viewport_cmd(gui::output::command::CancelClose {});
        }
        return;
    }
    if (asked)
        ctx.send_viewport_cmd(gui::output::command::CancelClose {});
    app.set_pending(pending::QuitUnsaved { std::move(failed) });
}

bool WindowLooks::on_no_screen(gui::input::ViewportInfo const& viewport)
{
    if (screen_checks >= SCREEN_CHECKS)
        return false;
    if (viewport.monitor_size) {
        screen_checks = SCREEN_CHECKS;
        return false;
    }
    // Three frames for the window to tell which monitor it is on.
    if (viewport.outer_rect && screen_checks >= 3) {
        screen_checks = SCREEN_CHECKS;
        return true;
    }
    ++screen_checks;
    return false;
}

void UpkeepSteps::keep_on_screen(WendleApp& app, gui::Context& ctx)
{
    if (ctx.current_pass_index() != 0 || !app.m_window_looks.on_no_screen(ctx.input().viewport))
        return;
    std::string_view const text = "The window was on no screen; brought back onto one";
    WENDLE_INFO("wendle_app::app", std::string(text));
    app.trace(text);
    ctx.send_viewport_cmd(gui::output::command::OuterPosition { { 80.0f, 80.0f } });
}

std::optional<std::string> WindowLooks::size_changed(gui::Vec2 size, double now)
{
    if (std::abs(size.x - size_logged.size.x) <= 0.5f && std::abs(size.y - size_logged.size.y) <= 0.5f)
        return std::nullopt;
    std::string const after = std::isfinite(size_logged.at) ? fmt::format("{:.0f} ms", (now - size_logged.at) * 1000.0)
                                                            : std::string("the first");
    size_logged = { size, now };
    return fmt::format("The window is {:.0f} by {:.0f}, {} after the size before", size.x, size.y, after);
}

void WindowLooks::keep_place(gui::Vec2 size, bool full, std::optional<gui::Rect> const& outer)
{
    if (!place)
        place = wendle_ui::config::WindowPlace {
            .width = size.x, .height = size.y, .position = std::nullopt, .maximized = full
        };
    place->maximized = full;
    if (full)
        return;
    place->width = size.x;
    place->height = size.y;
    if (outer)
        place->position = wendle_ui::config::WindowPlace::Position { outer->min.x, outer->min.y };
    else
        place->position.reset();
}

void UpkeepSteps::track_place(WendleApp& app, gui::Context& ctx)
{
    gui::input::ViewportInfo const& viewport = ctx.input().viewport;
    gui::Vec2 const size = viewport.inner_rect ? viewport.inner_rect->size() : ctx.screen_rect().size();
    bool const full = wendle_ui::window::zoomed(ctx) || viewport.fullscreen.value_or(false);
    if (!(size.x > 0.0f && size.y > 0.0f))
        return;
    if (app.m_harness.developer) {
        if (std::optional<std::string> const text = app.m_window_looks.size_changed(size, app.m_now)) {
            WENDLE_INFO("wendle::perf", *text);
            app.trace(*text);
        }
    }
    app.m_window_looks.keep_place(size, full, viewport.outer_rect);
}

Typing::FocusMove Typing::focus_now(bool focused)
{
    bool const was = std::exchange(was_focused, focused);
    if (focused == was)
        return FocusMove::Kept;
    if (focused)
        return FocusMove::Gained;
    // Not saved here: keys typed just before the switch arrive in the same
    // frame as the focus leaving, and the editors take them only later in
    // the frame; saved now, they would wait for the autosave.
    save_after_blur = true;
    return FocusMove::Lost;
}

void UpkeepSteps::focus_changes(WendleApp& app, gui::Context& ctx)
{
    if (app.m_typing.focus_now(ctx.input().focused) == Typing::FocusMove::Gained) {
        // Open notes are compared with their files at once, not half a second on.
        app.check_disk(true, app.m_now);
        {
            auto timed = wendle_perf::span("focus: rescan");
            app.rescan_in_background();
        }
        {
            // Theme files and icon packs edited elsewhere show up; a preview's
            // look and colours not yet saved are left as they are.
            auto timed = wendle_perf::span("focus: look");
            if (!app.m_theming.look_before.holds()) {
                if (app.m_theming.colors_edited)
                    app.reload_icons(ctx);
                else if (!wendle_ui::theme::is_builtin(app.m_theming.theme_name)
                    || app.m_theming.pack_name != "builtin")
                    app.apply_look(ctx);
            }
        }
        if (app.m_modals.settings) {
            auto timed = wendle_perf::span("focus: settings lists");
            app.refresh_look_lists();
            if (!app.m_harness.preview) {
                app.load_plugins();
                PluginsSteps::refresh_plugin_pages(app);
            }
        }
    }
}

Noticing::Heard Noticing::upkeep(std::optional<std::filesystem::path> const& root, wendle_fs::Fs const* fs,
    std::shared_ptr<gui::RepaintSignal> const& repaint)
{
    Heard heard;
    if (!root || !watched || *watched != *root) {
        std::optional<wendle_fs::Watched> wanted;
        if (root && fs)
            wanted = fs->watched();
        watch.reset();
        watching = false;
        if (!wanted) {
            watched.reset();
            return heard;
        }
        watched = *root;
        watch = watch::Watch::on(*wanted, repaint);
        watching = watch != nullptr;
        if (!watch)
            heard.unwatchable = wanted->folder;
    }
    // The folders below the top one are watched on the reader's thread; past
    // the system's limit of watches the vault is looked at on focus instead.
    if (watch && watch->blind()) {
        heard.unwatchable = watch->watched().folder;
        watch.reset();
        watching = false;
        return heard;
    }
    heard.changed = watch && watch->take();
    return heard;
}

void WendleApp::watch_the_folder()
{
    Noticing::Heard const heard = m_noticing.upkeep(m_vault_path, m_fs.get(), m_repaint);
    if (heard.unwatchable) {
        std::string_view const text = "This vault can't be watched; it will be looked at when the window is focused";
        WENDLE_INFO("wendle_app::app", std::string(text), { logging::text("path", heard.unwatchable->string()) });
        trace(text);
    }
    if (heard.changed)
        m_noticing.rescan_owed = true;
    if (!m_noticing.rescan_owed)
        return;
    auto timed = wendle_perf::span("watch: rescan");
    // A rescan under way may have listed the folder before the change, and
    // one just made holds the next off: the change stays owed until a walk
    // starts after it, or it would go unseen until the next change.
    if (m_fs && m_fs->shared()) {
        rescan_in_background();
    } else {
        m_noticing.rescan_owed = false;
        folder_changed();
    }
}

void UpkeepSteps::keep_look_current(WendleApp& app, gui::Context& ctx)
{
    if (app.m_theming.look_before.holds())
        return;
    if (LooksSteps::wanted_theme(app, ctx) != app.m_theming.theme_name) {
        if (app.m_theming.colors_edited)
            app.flash("Discarded the unsaved theme colors", app.m_now);
        app.apply_look(ctx);
    } else if (app.m_settings.icon_pack != app.m_theming.pack_name) {
        app.reload_icons(ctx);
    }
}

} // namespace wendle_app::app
