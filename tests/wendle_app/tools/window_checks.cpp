#include "window_checks.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <SDL.h>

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

SizedOutside::SizedOutside(Wrap wrap, std::optional<gui::Pos2> position)
    : m_wrap(std::move(wrap))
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
    return gui::platform::sdl::run(sized,
        [&](gui::platform::sdl::CreationContext& creation) { return m_wrap(create(creation), creation.window); });
}

} // namespace wendle_check
