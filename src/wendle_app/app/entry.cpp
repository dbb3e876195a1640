// What the toolkit calls around the frame: the raw-input hook, the window
// repair before each frame, the clear colour, quitting and the exit step
// with its timed stages.

#include "wendle_app/app/entry.hpp"

#include <cmath>
#include <iostream>
#include <optional>
#include <span>
#include <variant>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/commands_steps.hpp"
#include "wendle_app/app/frame_steps.hpp"
#include "wendle_app/app/keys.hpp"
#include "wendle_app/app/live_steps.hpp"
#include "wendle_app/app/outside_steps.hpp"
#include "wendle_app/app/plugins_steps.hpp"
#include "wendle_app/glue.hpp"
#include "wendle_app/ime.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_app/run.hpp"
#include "wendle_app/vaults.hpp"
#include "wendle_core/later.hpp"
#include "wendle_ui/keymap_input.hpp"
#include "wendle_ui/window.hpp"

namespace wendle_app::app {

namespace {

    /// Moves the keyboard's events to `later`, in their order; the rest stay.
    void hold_keys(std::vector<gui::input::Event>& events, std::vector<gui::input::Event>& later)
    {
        using namespace gui::input;
        std::vector<Event> kept;
        for (Event& event : events)
            (from_keyboard(event) ? later : kept).push_back(std::move(event));
        events = std::move(kept);
    }

    /// Where the palette's frame is cut so that a pick made after a name
    /// picks among that name's rows: the palette lists its rows, and Enter
    /// or an arrow picks among them, before the field takes the frame's
    /// text. At the first Enter, Up or Down pressed after text, a paste or
    /// an erase reached the field in the same frame.
    std::optional<std::size_t> cut_before_pick(std::span<gui::input::Event const> events)
    {
        using namespace gui::input;
        bool typed = false;
        for (std::size_t i = 0; i < events.size(); ++i) {
            Event const& event = events[i];
            if (auto const* key = std::get_if<KeyEvent>(&event)) {
                if (!key->pressed)
                    continue;
                if (typed && (key->key == Key::Enter || key->key == Key::ArrowUp || key->key == Key::ArrowDown))
                    return i;
                typed = typed || key->key == Key::Backspace || key->key == Key::Delete;
            } else if (std::holds_alternative<TextEvent>(event) || std::holds_alternative<PasteEvent>(event)
                || std::holds_alternative<CutEvent>(event) || std::holds_alternative<ImeEvent>(event)) {
                typed = true;
            }
        }
        return std::nullopt;
    }

    /// Just after the first Enter pressed, when something follows it: an
    /// Enter may answer the palette and close it, and what was typed after
    /// it is then for whoever takes the keyboard next, never the field.
    std::optional<std::size_t> cut_after_enter(std::span<gui::input::Event const> events)
    {
        using namespace gui::input;
        for (std::size_t i = 0; i + 1 < events.size(); ++i) {
            auto const* key = std::get_if<KeyEvent>(&events[i]);
            if (key && key->pressed && key->key == Key::Enter)
                return i + 1;
        }
        return std::nullopt;
    }

    /// Moves the events from `cut` on to the front of `later`, ahead of
    /// what waits there already, which came after them.
    void put_first(
        std::vector<gui::input::Event>& events, std::optional<std::size_t> cut, std::vector<gui::input::Event>& later)
    {
        if (!cut)
            return;
        auto const from = events.begin() + static_cast<std::ptrdiff_t>(*cut);
        later.insert(later.begin(), std::make_move_iterator(from), std::make_move_iterator(events.end()));
        events.erase(from, events.end());
    }

} // namespace

void cut_after_press(std::vector<gui::input::Event>& events, std::vector<gui::input::Event>& later)
{
    for (std::size_t i = 0; i < events.size(); ++i) {
        auto const* button = std::get_if<gui::input::PointerButtonEvent>(&events[i]);
        if (!button || !button->pressed)
            continue;
        for (std::size_t j = i + 1; j < events.size(); ++j)
            later.push_back(std::move(events[j]));
        events.resize(i + 1);
        return;
    }
}

std::size_t texture_side(std::optional<std::size_t> device)
{
    return device && *device < TEXTURE_SIDE_MAX ? *device : TEXTURE_SIDE_MAX;
}

QuitLine quit_line(std::span<Stage const> stages)
{
    double total = 0.0;
    std::string list;
    for (Stage const& stage : stages) {
        total += stage.ms;
        if (!list.empty())
            list += ", ";
        list += fmt::format("{} {:.0f} ms", stage.name, stage.ms);
    }
    if (total > SLOW_QUIT_MS)
        return { true, fmt::format("Quitting took {:.0f} ms: {}", total, list) };
    return { false, fmt::format("Quit in {:.0f} ms: {}", total, list) };
}

std::array<float, 4> WendleApp::clear_color() const
{
    // A see-through window must show the desktop wherever nothing is drawn.
    if (SEE_THROUGH.get().value_or(false))
        return { 0.0f, 0.0f, 0.0f, 0.0f };
    gui::Color32 const fill = m_theme.bg;
    auto channel = [](std::uint8_t v) { return static_cast<float>(v) / 255.0f; };
    return { channel(fill.r), channel(fill.g), channel(fill.b), channel(fill.a) };
}

void WendleApp::raw_input_hook(gui::Context& ctx, gui::input::RawInput& raw)
{
    FrameSteps::screen_reader(*this, ctx, raw.viewport.screen_reader);
    // What waited from the last frame comes before this frame's own input.
    if (!m_typing.queued_events.empty()) {
        std::vector<gui::input::Event>& queued = m_typing.queued_events;
        queued.reserve(queued.size() + raw.events.size());
        for (gui::input::Event& event : raw.events)
            queued.push_back(std::move(event));
        raw.events.swap(queued);
        queued.clear();
    }
    // The palette's field takes the keyboard when it is first drawn, which
    // can be a frame or more after the key that opened it: until then what
    // is typed waits for it, or it would reach the note behind the palette.
    if (m_modals.palette && m_chrome.palette && !m_chrome.palette->focused)
        hold_keys(raw.events, m_typing.queued_events);
    cut_after_press(raw.events, m_typing.queued_events);
    // Before the keymap takes its shortcuts: what follows the cut comes
    // first in the next frame, ahead of what the press left there.
    put_first(raw.events, keys::cut_after_typing(m_settings.keymap, m_registries.commands, raw.events),
        m_typing.queued_events);
    if (m_modals.palette && m_chrome.palette) {
        put_first(raw.events, cut_before_pick(raw.events), m_typing.queued_events);
        put_first(raw.events, cut_after_enter(raw.events), m_typing.queued_events);
    }
    // A shortcut being recorded in the settings takes every key as it is:
    // none may run a command or turn back from a clipboard event first.
    wendle_ui::settings_page::SettingsPage const* const overlay
        = m_modals.settings && m_settings_screen.page ? &*m_settings_screen.page : nullptr;
    bool const recording
        = overlay && overlay->open < overlay->pages.size() && overlay->pages[overlay->open]->wants_keys();
    if (!recording) {
        wendle_ui::keymap::unclip(m_settings.keymap, m_registries.commands, raw.events, raw.modifiers);
        CommandsSteps::keys_in(*this, ctx, raw.events);
        FrameSteps::focus_regions(*this, ctx, raw.events);
    }
    // Files dragged over the window bring no motion events: the pointer is
    // read from the desktop so the drop lands where the user sees it.
    glue::Glue& glue = glue::the();
    if (!raw.hovered_files.empty() || !raw.dropped_files.empty() || glue.dropping()) {
        if (std::optional<gui::Pos2> const at = glue.pointer())
            raw.events.push_back(gui::input::PointerMovedEvent { *at });
    }
    if (m_harness.recorder)
        m_harness.recorder->before_frame(raw, std::cerr);
    ime::drop_idle_preedits(raw.events, m_typing.composing);
    raw.max_texture_side = texture_side(raw.max_texture_side);
    (void)wendle_ui::window::release_handed_off(ctx, raw);
}

/// Before each frame: mends a window SDL still takes for minimized.
void WendleApp::logic(gui::Context& ctx)
{
    // SDL may keep a window minimized after the window manager gave it back
    // without saying so; the frame would then wait for input forever.
    double const now = ctx.input().time;
    bool const taken_for_minimized = ctx.input().viewport.minimized.value_or(false);
    if (!taken_for_minimized || !repair_due(m_frame.window_repairs.minimized, now))
        return;
    std::optional<bool> const native = glue::the().minimized();
    if (!native || *native)
        return;
    m_frame.window_repairs.minimized = now;
    WENDLE_INFO("wendle_app::app", "The window was taken for minimized while it isn't: told that it's back");
    trace("The window was taken for minimized while it isn't: told that it's back");
    ctx.send_viewport_cmd(gui::output::command::Minimized { false });
    ctx.request_repaint();
}

/// Seals an encrypted vault and closes the window; the exit step follows.
void WendleApp::quit(gui::Context& ctx)
{
    if (LiveSteps::hold_quit(*this, ctx))
        return;
    (void)commit_vault();
    m_quitting = true;
    ctx.send_viewport_cmd(gui::output::command::Close {});
}

/// The shutdown in six timed stages, the last waiting for the background
/// writer; runs once whoever calls it.
void WendleApp::on_exit()
{
    // SDL's own quit and the close command may both end the loop: the
    // stages run once.
    if (m_exited)
        return;
    m_exited = true;
    // A file half copied in is nothing the user has yet: it goes, not waits.
    stop_importing(m_attaching);
    std::array<Stage, 6> stages { Stage { "tell plugins" }, Stage { "stop plugins" }, Stage { "save notes" },
        Stage { "save the session" }, Stage { "save the index" }, Stage { "finish writing" } };
    auto timed = [](Stage& stage, auto&& work) {
        wendle_perf::Instant const from = wendle_perf::Clock::now();
        work();
        stage.ms = wendle_perf::elapsed_ms(from, wendle_perf::Clock::now());
    };
    timed(stages[0], [&] { PluginsSteps::tell_plugins_unloading(*this); });
    timed(stages[1], [&] { PluginsSteps::stop_plugins(*this); });
    timed(stages[2], [&] {
        for (std::string const& name : save_all(m_now))
            WENDLE_ERROR("wendle_app::app", "A note couldn't be saved before quitting: " + name);
    });
    timed(stages[3], [&] { save_session(); });
    timed(stages[4], [&] { save_index(); });
    // No time limit: what the writer holds is what the user typed.
    timed(stages[5], [&] {
        (void)wendle_core::later::wait();
        OutsideSteps::take_writes(*this);
        // Bounded: what isn't sent by then stays recorded for the next run.
        // A quit that waited for them in the window doesn't wait again.
        if (wendle_fs::Synced* synced = m_fs ? m_fs->as_synced() : nullptr)
            (void)synced->flush(m_remotes.quit_waited ? std::chrono::milliseconds(0) : SYNC_FLUSH_LIMIT);
    });
    QuitLine const line = quit_line(stages);
    if (line.slow)
        WENDLE_WARN("wendle_app::app", line.text);
    else
        WENDLE_INFO("wendle_app::app", line.text);
    trace(line.text);
    (void)QUIT.set(wendle_perf::Clock::now());
}

} // namespace wendle_app::app
