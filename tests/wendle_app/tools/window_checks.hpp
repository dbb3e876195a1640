// What the real-window checks share: counting checks, the xdotool hands that
// move while the window keeps drawing, events pushed into the window
// system's queue, a display of their own, a throwaway home holding a copy of
// the fixture vault, a window of a known size whose app is wrapped in the
// check's driver, the driver that steps through a check's stages, and the
// runs of the real start-up, in a process of their own when a check starts
// the window again.

#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <SDL.h>

#include "gui/app.hpp"
#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "gui/platform/sdl.hpp"
#include "support/missing.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/run.hpp"

namespace wendle_check {

/// The exit code of a check that couldn't run for want of a display, a
/// window or a program: a skip for CTest, a failure under CI=true.
inline int const SKIP = wendle_test::in_ci() ? 1 : wendle_test::SKIP_STATUS;

using Clock = std::chrono::steady_clock;

/// Prints "ok" or "FAILED" with `what`, counting the failures.
void check(bool ok, std::string const& what);
/// How many checks failed in this process (a failed child counts as one).
int failures();
void count_failure();
/// The exit code for what was checked: 0 when nothing failed.
int outcome();

/// A check's command line as its usage line lays it out after the program's
/// name and the check's: a word in capitals is an argument in its place, a "--flag VALUE"
/// pair a flag with a value after it (one of them when VALUE lists them as
/// "a|b"), and a pair in brackets may be left out at the end.
class Arguments {
public:
    /// None, having printed the usage, when `argv` doesn't fit it.
    static std::optional<Arguments> read(int argc, char** argv, std::string_view usage);

    /// What was given for `name`, a word of the usage in capitals or a flag;
    /// empty when it was left out.
    std::string const& get(std::string_view name) const;
    bool has(std::string_view name) const { return m_given.contains(name); }

private:
    std::map<std::string, std::string, std::less<>> m_given;
};

/// Whether `program` is on the PATH.
bool have(char const* program);
double seconds_since(Clock::time_point start);
std::string read_file(std::filesystem::path const& path);

/// Saves a screenshot the window sent as `name`, a check of its own.
void save_screenshot(gui::input::ScreenshotEvent const& shot, std::string const& name);
/// When `stuck`, fails `what` and closes the window; gives `stuck`.
bool give_up_if(gui::Context& ctx, bool stuck, std::string const& what);

/// The X11 window id of an SDL window, as xdotool takes it; empty elsewhere.
std::string x_window(SDL_Window* window);

/// Runs xdotool scripts off the UI thread, so the window keeps drawing and
/// taking events while the keys are being sent. "sleep S" waits S seconds;
/// "await WHAT" waits until the window shows WHAT (see `Stepped`), as a user
/// looks before typing on: a loaded machine may take seconds to open what a
/// key asked for, and keys sent before then go elsewhere.
class Hands {
public:
    ~Hands();
    bool busy() const { return m_busy.load(); }
    void run(std::vector<std::string> commands);
    /// Answers, on the window's thread, whether the window shows what an
    /// "await" names.
    void answer_with(std::function<bool(std::string_view)> shows) { m_shows = std::move(shows); }
    /// Called once a frame on the window's thread: looks for what the hands
    /// await.
    void look();

private:
    std::thread m_thread;
    std::atomic<bool> m_busy { false };
    std::function<bool(std::string_view)> m_shows;
    std::mutex m_mutex;
    std::optional<std::string> m_awaited;
    bool m_seen = false;
};

/// xdotool's command that moves the pointer to `point` (window points) in
/// the X11 window `window`.
std::string move_to(std::string const& window, gui::Pos2 point);

/// The pointer's move to `at` (the window's pixels) in the window whose SDL
/// id is `window`, as the window system would queue it.
SDL_Event mouse_motion(Uint32 window, gui::Pos2 at);
/// The left button pressed or let go at `at` (the window's pixels).
SDL_Event mouse_button(Uint32 window, gui::Pos2 at, bool down);
/// Pushes a key's press, the text it types (when `text` isn't 0) and its
/// release into the queue at once, so they all arrive in the next frame;
/// `mod` holds the modifier keys down with it.
void push_key(Uint32 window, SDL_Keycode key, SDL_Scancode code, char text = 0, Uint16 mod = KMOD_NONE);

/// A window manager (openbox) on the display, so windows are framed, take
/// the focus and can be minimized; it goes with the value.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(WindowManager const&) = delete;
    WindowManager& operator=(WindowManager const&) = delete;

    /// Starts the manager again when its process has gone (a loaded machine
    /// has been seen to lose it, and then nothing minimizes); says what it
    /// found, for a check's failure message.
    std::string revive();

private:
    void start();

    int m_process = -1;
    int m_restarts = 0;
};

/// The manager the running check started, or null.
WindowManager* running_window_manager();

/// True when there is no display to open a window on.
bool no_display();
/// Says that the display is missing and gives SKIP.
int no_display_exit();

/// Runs the process again on an Xvfb display of its own, once (`marker`
/// names the environment variable that says it already did), so the pointer and the
/// keyboard's focus aren't shared with windows of checks running beside it.
/// Gives the exit code to return when the process must end here: SKIP
/// without a display or one of the programs `needs` names; none in the run
/// that goes on.
std::optional<int> on_own_display(int argc, char** argv, char const* marker, std::vector<char const*> const& needs);

/// How a check's `main` starts.
struct Start {
    /// The check's command line, as `Arguments` reads it.
    std::string_view usage;
    /// The environment variable that marks the run on a display of its own
    /// (see `on_own_display`); none to run on the display it was given.
    char const* own_display = nullptr;
    /// What a display of its own needs: xdotool for a check whose hands
    /// move, nothing for one that pushes its events into the queue.
    std::vector<char const*> needs = { "xdotool" };
};

/// The checks wendle_app_checks runs, one per sub-command
/// (tools/checks_main.cpp); `argv[0]` is the check's name.
int animation_main(int argc, char** argv);
int attach_main(int argc, char** argv);
int board_main(int argc, char** argv);
int board_menus_main(int argc, char** argv);
int browse_main(int argc, char** argv);
int chrome_main(int argc, char** argv);
int connect_main(int argc, char** argv);
int drawing_main(int argc, char** argv);
int edit_main(int argc, char** argv);
int export_main(int argc, char** argv);
int board_export_main(int argc, char** argv);
int extract_main(int argc, char** argv);
int general_main(int argc, char** argv);
int graph_main(int argc, char** argv);
int keys_main(int argc, char** argv);
int lightbox_main(int argc, char** argv);
int link_main(int argc, char** argv);
int looks_main(int argc, char** argv);
int looks_pages_main(int argc, char** argv);
int math_main(int argc, char** argv);
int blocks_main(int argc, char** argv);
int newuser_main(int argc, char** argv);
int order_main(int argc, char** argv);
int palette_main(int argc, char** argv);
int plugin_install_main(int argc, char** argv);
int plugin_looks_main(int argc, char** argv);
int pictures_main(int argc, char** argv);
int plugin_review_main(int argc, char** argv);
int plugin_notices_main(int argc, char** argv);
int plugin_examples_main(int argc, char** argv);
int plugin_boards_main(int argc, char** argv);
int plugin_commands_main(int argc, char** argv);
int plugin_files_main(int argc, char** argv);
int plugin_dialogs_main(int argc, char** argv);
int plugin_sections_main(int argc, char** argv);
int plugin_notes_main(int argc, char** argv);
int plugin_scripts_main(int argc, char** argv);
int plugin_lifecycle_main(int argc, char** argv);
int plugins_page_main(int argc, char** argv);
int plugin_settings_main(int argc, char** argv);
int hostile_plugins_main(int argc, char** argv);
int plugin_icons_main(int argc, char** argv);
int plugin_view_main(int argc, char** argv);
int plugin_ui_main(int argc, char** argv);
int plugin_zones_main(int argc, char** argv);
int plugin_cards_main(int argc, char** argv);
int plugin_blocks_main(int argc, char** argv);
int plugin_flow_main(int argc, char** argv);
int plugin_surfaces_main(int argc, char** argv);
int plugin_panels_main(int argc, char** argv);
int plugin_keys_main(int argc, char** argv);
int front_note_main(int argc, char** argv);
int plugin_themes_main(int argc, char** argv);
int properties_main(int argc, char** argv);
int sidepanels_main(int argc, char** argv);
int sound_main(int argc, char** argv);
int fetched_main(int argc, char** argv);
int focus_walk_main(int argc, char** argv);
int plugin_sign_in_main(int argc, char** argv);
int spelling_main(int argc, char** argv);
int template_main(int argc, char** argv);
int theme_main(int argc, char** argv);
int tour_main(int argc, char** argv);
int screen_reader_main(int argc, char** argv);
int seams_main(int argc, char** argv);
int settings_main(int argc, char** argv);
int wake_main(int argc, char** argv);
int walk_main(int argc, char** argv);
int window_main(int argc, char** argv);
int zoom_main(int argc, char** argv);

/// The program's own path, which a run on a display of its own starts
/// again with the check's name and arguments.
void set_program(char const* path);

/// A check's `main`: reads the arguments (exit code 2 when they don't fit),
/// takes a display of its own or the one it was given (SKIP without one),
/// then gives what `body` gives.
int check_main(int argc, char** argv, Start const& start, std::function<int(Arguments const& args)> const& body);

/// A throwaway home folder set as HOME, holding the fixture vault copied
/// into ~/Notes and, when given, a settings file.
struct Home {
    wendle_test::TempDir dir;
    std::filesystem::path notes;

    explicit Home(std::optional<std::filesystem::path> const& fixture, std::string const& settings = {});
};

/// Copies the fixture plugin `id` and the grants that approve it from the
/// "plugins" folder beside the fixture vault `vault` into the configuration
/// folder `config`, so the launch itself starts it; says why and gives false
/// when it can't.
bool install_fixture_plugin(
    std::filesystem::path const& vault, std::filesystem::path const& config, std::string const& id);

/// A check's driver around the application: what the driver doesn't take
/// over goes through to it.
class Wrapped : public gui::App {
public:
    explicit Wrapped(std::unique_ptr<gui::App> inner)
        : m_inner(std::move(inner))
        , m_app(dynamic_cast<wendle_app::app::WendleApp*>(m_inner.get()))
    {
    }

    void on_exit() override { m_inner->on_exit(); }
    std::array<float, 4> clear_color() const override { return m_inner->clear_color(); }
    void raw_input_hook(gui::Context& ctx, gui::input::RawInput& raw) override { m_inner->raw_input_hook(ctx, raw); }

protected:
    std::unique_ptr<gui::App> m_inner;
    /// None when the window holds something else than wendle's application.
    wendle_app::app::WendleApp* m_app;
};

/// Opens the window the start-up asks for, with the application wrapped in
/// what `wrap` makes of it.
class WrappingOutside : public wendle_app::Outside {
public:
    using Wrap = std::function<std::unique_ptr<gui::App>(std::unique_ptr<gui::App> app, SDL_Window* window)>;

    explicit WrappingOutside(Wrap wrap);

    wendle_shared::Result<void> open_window(
        gui::platform::sdl::NativeOptions const& options, gui::platform::sdl::Creator const& create) override;

private:
    Wrap m_wrap;
};

/// Opens the window 1280x800 (at `position` when given), with the
/// application wrapped in what `wrap` makes of it.
class SizedOutside final : public WrappingOutside {
public:
    explicit SizedOutside(Wrap wrap, std::optional<gui::Pos2> position = std::nullopt);

    wendle_shared::Result<void> open_window(
        gui::platform::sdl::NativeOptions const& options, gui::platform::sdl::Creator const& create) override;

private:
    std::optional<gui::Pos2> m_position;
};

/// Where the checks that move the pointer with xdotool open the window, so
/// window points and screen points agree.
inline constexpr gui::Pos2 TOP_LEFT { 0.0f, 0.0f };

/// Wraps the application in a `Driver` made of it, the window and `args`.
template<class Driver, class... Args> WrappingOutside::Wrap driven_by(Args... args)
{
    return [=](std::unique_ptr<gui::App> app, SDL_Window* window) {
        return std::make_unique<Driver>(std::move(app), window, args...);
    };
}

/// Runs wendle's real start-up through `outside` until the window closes;
/// says so and gives false when no window could be opened.
bool run_window(wendle_app::Outside& outside, wendle_app::Launch launch = {});
/// The exit code of a check whose checks all ran in the window: SKIP when no
/// window could be opened, else what `outcome` gives.
int run_checks(wendle_app::Outside& outside);
/// `run_checks` in a window of 1280x800 (at `position` when given).
int run_checks(WrappingOutside::Wrap wrap, std::optional<gui::Pos2> position = std::nullopt);

/// Runs `body` in a process of its own, as a restart is: the one before's
/// instance lock and window system state are gone before the next. Gives the
/// code it exited with; none when it couldn't start or didn't exit.
std::optional<int> in_own_process(std::function<int()> const& body);

/// The palette's row listing the command titled `title`; none while it lists
/// no such row (the query may still be arriving).
std::optional<std::size_t> palette_row(wendle_app::app::WendleApp const& app, std::string const& title);

/// How long a check waits for what the window is to show before it fails: a
/// loaded machine may hold the display's events back for many seconds.
inline constexpr double PATIENT = 120.0;

/// A bound on a whole check only a hung run reaches, below CTest's own.
inline constexpr double STUCK = 540.0;

/// Where the accessibility node `id` lies on screen, once it is drawn with
/// some height.
std::optional<gui::Rect> drawn_at(gui::Context& ctx, gui::Id id);
/// Where the last control of this frame labelled `label` lies on screen: a
/// menu's row, drawn above what it opened over.
std::optional<gui::Rect> labelled(gui::Context& ctx, std::string_view label);
/// The same for the last drawn control whose label `wanted` takes.
std::optional<gui::Rect> labelled_where(gui::Context& ctx, std::function<bool(std::string_view)> const& wanted);

/// A check's driver that moves the hands (xdotool) and steps through the
/// check's stages, one a frame while the hands rest and no screenshot is on
/// its way. It gives up, as a failure, when the window doesn't hold wendle's
/// application, has no X11 id, or the check takes longer than `give_up`.
class Stepped : public Wrapped {
public:
    struct Setup {
        /// The vault the window is to open.
        std::filesystem::path notes;
        /// Screenshots are saved as OUT_<name>.png.
        std::string out = {};
        double give_up = STUCK;
        /// Controls are found by their accessibility nodes, as a screen
        /// reader would find them.
        bool accessible = false;
        /// What the failure says when the check gives up, before the stage.
        std::string stuck = "the check got stuck at stage";
    };

    /// Besides what a check adds, the hands may await "palette" (the palette
    /// is open) and "listed TEXT" (the palette lists its rows for TEXT).
    Stepped(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup);

    void update(gui::Context& ctx) final;

protected:
    /// The check's own work in this frame's first pass.
    virtual void step(gui::Context& ctx) = 0;
    /// Which stage the check is at, for the failure when it gives up.
    virtual int stage() const = 0;
    /// Whether the window shows what the hands await; a check adds its own
    /// and passes the rest on.
    virtual bool shows(std::string_view what) const;

    /// Whether the window shows `notes` and has drawn `frames` frames.
    bool opened(int frames = 5) const;
    /// Whether `seconds` have passed since the stage began.
    bool waited(double seconds) const;
    /// Whether to wait on for `done`: not once it holds, nor once the stage
    /// has waited longer than any loaded machine takes, so a hung run fails
    /// on it instead of waiting for ever.
    bool waiting_for(bool done) const { return !done && !waited(PATIENT); }
    /// Whether `done` held in this step and the one before, in this stage:
    /// what a frame asked of the window (the text input a focused field
    /// turns on) is in force by the next one, so keys sent then arrive.
    bool steady(bool done)
    {
        m_steady = done ? m_steady + 1 : 0;
        return m_steady >= 2;
    }
    /// Starts what `waited` and `steady` count anew.
    void began()
    {
        m_since = Clock::now();
        m_steady = 0;
    }
    /// Whether `seconds` of frame time have gone since this began to be
    /// asked in a row, asking for frames meanwhile: a shot taken then shows
    /// what fades in, and focus rings, at rest.
    bool rested(gui::Context& ctx, double seconds)
    {
        if (!m_rest_since)
            m_rest_since = ctx.input().time;
        if (ctx.input().time - *m_rest_since < seconds) {
            ctx.request_repaint();
            return false;
        }
        m_rest_since.reset();
        return true;
    }
    /// Sends `commands`, a key that moves the keyboard's focus and what goes
    /// with it, and notes where the focus was: `focus_moving` then holds the
    /// walk back until a frame shows the focus moved. On a loaded machine a
    /// press outruns the frames, and a walk that looked and pressed again
    /// meanwhile would step past what it looks for.
    void press_focus(gui::Context& ctx, std::vector<std::string> commands)
    {
        m_press_from = gui::focused_id(ctx);
        m_press_at = Clock::now();
        m_hands.run(std::move(commands));
    }
    /// Whether the press `press_focus` sent hasn't yet moved the focus, or
    /// what has it still moves (a page scrolls it into view, and the next
    /// press goes by the controls of the frame it comes in); a press that
    /// moved nothing in PATIENT seconds lets the walk go on.
    bool focus_moving(gui::Context& ctx)
    {
        if (!m_press_from)
            return false;
        std::optional<gui::Id> const on = gui::focused_id(ctx);
        bool const patient = seconds_since(m_press_at) > PATIENT;
        if (on == *m_press_from && !patient)
            return true;
        std::optional<gui::Rect> const at = on ? drawn_at(ctx, *on) : std::nullopt;
        if (!patient && (!m_press_landed || *m_press_landed != at)) {
            m_press_landed = at;
            return true;
        }
        m_press_from.reset();
        m_press_landed.reset();
        return false;
    }
    /// Asks for a screenshot, saved as OUT_<name>.png before the next step.
    void screenshot(gui::Context& ctx, std::string const& name);
    /// xdotool's command that moves the pointer to `point` in the window.
    std::string at(gui::Pos2 point) const { return move_to(m_window, point); }
    /// xdotool's command that gives the window the keyboard's focus.
    std::string focus() const { return "windowfocus --sync " + m_window; }
    /// Clicks the middle of what a screen reader knows as `label`; false when
    /// nothing is drawn under that label.
    bool click_labelled(gui::Context& ctx, std::string_view label)
    {
        std::optional<gui::Rect> const place = labelled(ctx, label);
        if (!place)
            return false;
        m_hands.run({ focus(), at(place->center()), "sleep 0.3", "click 1", "sleep 0.3" });
        return true;
    }

    std::string const m_window;
    std::filesystem::path const m_notes;
    Hands m_hands;
    int m_frames = 0;

private:
    Setup m_setup;
    std::string m_shot;
    Clock::time_point m_started = Clock::now();
    Clock::time_point m_since = Clock::now();
    int m_steady = 0;
    std::optional<double> m_rest_since;
    std::optional<std::optional<gui::Id>> m_press_from;
    std::optional<std::optional<gui::Rect>> m_press_landed;
    Clock::time_point m_press_at;
};

/// A stepped driver whose stages are the values of `Stage`, starting at its
/// first.
/// A check's driver that sets the window up scene by scene, with events
/// pushed into the window system's queue: each scene's steps run a few
/// frames apart once the window shows `notes`, then a screenshot is saved as
/// PREFIX_<name>.png (none for a scene without a name) and the scene's
/// `after` runs. The window closes after the last scene; the check gives up,
/// as a failure, after `give_up` frames.
class Scenes : public Wrapped {
public:
    Scenes(std::unique_ptr<gui::App> inner, SDL_Window* window, std::filesystem::path notes, std::string prefix,
        int give_up = 1500, bool accessible = false);

    void update(gui::Context& ctx) final;

protected:
    using Step = std::function<void(gui::Context&)>;
    struct Scene {
        std::string name;
        std::vector<Step> steps;
        std::function<void()> after = {};
    };

    gui::Pos2 pixels(gui::Pos2 p) const { return { p.x * m_scale, p.y * m_scale }; }
    /// The pointer's move to `p`, and a press or release of its left button
    /// there (window points).
    void push_motion(gui::Pos2 p);
    void push_button(gui::Pos2 p, bool down);
    /// A key pressed with the modifiers `mod`, typing nothing.
    void push_chord(SDL_Keycode key, SDL_Scancode code, Uint16 mod = KMOD_NONE);
    /// Keys that type `text`, one a character.
    void push_text(std::string_view text);
    /// A click on what `id` names, as three steps: onto it once it is drawn
    /// (checked as "`what` is on screen"), down once it stands still, up.
    void click(std::vector<Step>& steps, std::function<gui::Id()> id, std::string what);
    /// Whether the step is to wait on for `done`, running again next frame:
    /// not once it holds, nor once the step has waited longer than any loaded
    /// machine takes (the step's own check then fails). What the window shows
    /// after a write or a worker's answer may come frames later.
    bool waiting_for(bool done);

    Uint32 const m_window;
    std::filesystem::path const m_notes;
    std::string const m_prefix;
    std::vector<Scene> m_scenes;

private:
    int const m_give_up;
    bool const m_accessible;
    std::size_t m_scene = 0;
    std::size_t m_step = 0;
    bool m_shooting = false;
    float m_scale = 1.0f;
    int m_frames = 0;
    int m_wait = 0;
    /// Frames spent in steps waiting for what they need, not counted against
    /// `give_up`.
    int m_waiting_frames = 0;
    bool m_again = false;
    bool m_repeating = false;
    Clock::time_point m_step_began = Clock::now();
};

template<class Stage> class Staged : public Stepped {
public:
    using Stepped::Stepped;

protected:
    void next(Stage stage)
    {
        m_stage = stage;
        began();
    }
    int stage() const override { return static_cast<int>(m_stage); }

    Stage m_stage {};
};

} // namespace wendle_check
