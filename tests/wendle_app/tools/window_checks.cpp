#include "window_checks.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include "gui/interact.hpp"
#include "gui/png.hpp"

// Last: Xlib's macros (None, Bool) would break the toolkit's headers.
#include <SDL2/SDL_syswm.h>

namespace wendle_check {

namespace fs = std::filesystem;

namespace {
    int g_failures = 0;
}

void check(bool ok, std::string const& what)
{
    std::fprintf(stderr, "%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok)
        ++g_failures;
}

int failures()
{
    return g_failures;
}

void count_failure()
{
    ++g_failures;
}

int outcome()
{
    return g_failures == 0 ? 0 : 1;
}

bool have(char const* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string read_file(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string x_window(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return "";
    return std::to_string(static_cast<unsigned long>(info.info.x11.window));
}

Hands::~Hands()
{
    if (m_thread.joinable())
        m_thread.join();
}

void Hands::run(std::vector<std::string> commands)
{
    if (m_thread.joinable())
        m_thread.join();
    m_busy = true;
    m_thread = std::thread([this, commands = std::move(commands)] {
        for (std::string const& command : commands) {
            if (command.starts_with("sleep "))
                std::this_thread::sleep_for(std::chrono::duration<double>(std::stod(command.substr(6))));
            else if (std::system(("xdotool " + command + " >/dev/null 2>&1").c_str()) != 0)
                std::fprintf(stderr, "xdotool %s failed\n", command.c_str());
        }
        m_busy = false;
    });
}

std::string move_to(std::string const& window, gui::Pos2 point)
{
    return "mousemove --window " + window + " " + std::to_string(static_cast<int>(point.x)) + " "
        + std::to_string(static_cast<int>(point.y));
}

SDL_Event mouse_motion(Uint32 window, gui::Pos2 at)
{
    SDL_Event e {};
    e.motion.type = SDL_MOUSEMOTION;
    e.motion.windowID = window;
    e.motion.x = static_cast<Sint32>(at.x);
    e.motion.y = static_cast<Sint32>(at.y);
    return e;
}

SDL_Event mouse_button(Uint32 window, gui::Pos2 at, bool down)
{
    SDL_Event e {};
    e.button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<Sint32>(at.x);
    e.button.y = static_cast<Sint32>(at.y);
    return e;
}

void push_key(Uint32 window, SDL_Keycode key, SDL_Scancode code, char text)
{
    SDL_Event down {};
    down.key.type = SDL_KEYDOWN;
    down.key.windowID = window;
    down.key.state = SDL_PRESSED;
    down.key.keysym.sym = key;
    down.key.keysym.scancode = code;
    SDL_Event up = down;
    up.key.type = SDL_KEYUP;
    up.key.state = SDL_RELEASED;
    SDL_PushEvent(&down);
    if (text != 0) {
        SDL_Event typed {};
        typed.text.type = SDL_TEXTINPUT;
        typed.text.windowID = window;
        typed.text.text[0] = text;
        SDL_PushEvent(&typed);
    }
    SDL_PushEvent(&up);
}

bool no_display()
{
    char const* display = std::getenv("DISPLAY");
    if (display && *display)
        return false;
    std::fprintf(stderr, "no display: skipped\n");
    return true;
}

std::optional<int> on_own_display(int argc, char** argv, char const* marker, std::initializer_list<char const*> also)
{
    if (no_display())
        return SKIP;
    std::vector<char const*> needed { "xdotool" };
    needed.insert(needed.end(), also);
    for (char const* program : needed) {
        if (!have(program)) {
            std::fprintf(stderr, "no %s: skipped\n", program);
            return SKIP;
        }
    }
    if (std::getenv(marker) || !have("xvfb-run"))
        return std::nullopt;
    setenv(marker, "1", 1);
    std::vector<char*> args { const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
        const_cast<char*>("-screen 0 1280x800x24") };
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::perror("xvfb-run");
    return SKIP;
}

Home::Home(std::optional<fs::path> const& fixture, std::string const& settings)
    : notes(dir.path() / "Notes")
{
    setenv("HOME", dir.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    if (!settings.empty())
        (void)dir.write(".config/wendle/settings", settings);
    if (!fixture)
        return;
    std::error_code error;
    fs::copy(*fixture, notes, fs::copy_options::recursive, error);
    check(!error, "copied the fixture vault into ~/Notes");
}

WrappingOutside::WrappingOutside(Wrap wrap)
    : m_wrap(std::move(wrap))
{
}

wendle_shared::Result<void> WrappingOutside::open_window(
    gui::platform::sdl::NativeOptions const& options, gui::platform::sdl::Creator const& create)
{
    return gui::platform::sdl::run(options,
        [&](gui::platform::sdl::CreationContext& creation) { return m_wrap(create(creation), creation.window); });
}

SizedOutside::SizedOutside(Wrap wrap, std::optional<gui::Pos2> position)
    : WrappingOutside(std::move(wrap))
    , m_position(position)
{
}

wendle_shared::Result<void> SizedOutside::open_window(
    gui::platform::sdl::NativeOptions const& options, gui::platform::sdl::Creator const& create)
{
    gui::platform::sdl::NativeOptions sized = options;
    sized.inner_size = gui::Vec2 { 1280.0f, 800.0f };
    sized.position = m_position;
    sized.maximized = false;
    return WrappingOutside::open_window(sized, create);
}

bool run_window(wendle_app::Outside& outside, wendle_app::Launch launch)
{
    if (wendle_app::run(std::move(launch), "0.0.0-check", outside) == 0)
        return true;
    std::fprintf(stderr, "no window: skipped\n");
    return false;
}

int run_checks(wendle_app::Outside& outside)
{
    return run_window(outside) ? outcome() : SKIP;
}

int run_checks(WrappingOutside::Wrap wrap, std::optional<gui::Pos2> position)
{
    SizedOutside outside(std::move(wrap), position);
    return run_checks(outside);
}

std::optional<int> in_own_process(std::function<int()> const& body)
{
    pid_t const child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return std::nullopt;
    return WEXITSTATUS(status);
}

std::size_t palette_row(wendle_app::app::WendleApp const& app, std::string const& title)
{
    auto const& palette = app.chrome().palette;
    if (!palette || !palette->listed)
        return 0;
    std::vector<wendle_ui::palette::Item> const& rows = palette->listed->rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto const* command = std::get_if<wendle_ui::palette::item::Command>(&rows[i]);
        if (command && command->title == title)
            return i;
    }
    return 0;
}

std::optional<gui::Rect> drawn_at(gui::Context& ctx, gui::Id id)
{
    gui::accessibility::Node const* node = gui::access_node(ctx, id);
    if (!node || node->bounds.height() <= 0.0f)
        return std::nullopt;
    return node->bounds;
}

Stepped::Stepped(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup)
    : Wrapped(std::move(inner))
    , m_window(x_window(window))
    , m_notes(std::move(setup.notes))
    , m_setup(std::move(setup))
{
}

void Stepped::update(gui::Context& ctx)
{
    if (m_setup.accessible)
        gui::set_accessibility(ctx, true);
    m_inner->update(ctx);
    if (ctx.current_pass_index() != 0)
        return;
    ++m_frames;
    ctx.request_repaint();
    for (gui::Event const& e : ctx.input().events()) {
        auto const* shot = std::get_if<gui::input::ScreenshotEvent>(&e);
        if (!shot || m_shot.empty())
            continue;
        check(gui::png::write(m_shot, *shot->image).has_value(), "saved " + m_shot);
        m_shot.clear();
    }
    if (!m_app || m_window.empty() || seconds_since(m_started) > m_setup.give_up) {
        check(false, m_setup.stuck + " " + std::to_string(stage()));
        ctx.send_viewport_cmd(gui::output::command::Close {});
        return;
    }
    if (m_hands.busy() || !m_shot.empty())
        return;
    step(ctx);
}

bool Stepped::opened(int frames) const
{
    return m_app->vault_path() == m_notes && m_frames >= frames;
}

bool Stepped::waited(double seconds) const
{
    return seconds_since(m_since) >= seconds;
}

void Stepped::screenshot(gui::Context& ctx, std::string const& name)
{
    m_shot = m_setup.out + "_" + name + ".png";
    ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
}

} // namespace wendle_check
