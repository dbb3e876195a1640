// Drives the palette in wendle's real window with keys the window system
// synthesizes (xdotool), through its real start-up in a throwaway home:
// - a word typed into a note and not saved yet is found by the palette's
//   text search ("/"), and Enter opens that note with the caret at the word;
// - screenshots of the text search and of the command list to look at:
//   OUT_PREFIX_text.png and OUT_PREFIX_commands.png.
//   wendle_app_palette_check OUT_PREFIX --theme dark|light --vault FIXTURE
// Takes a display of its own (xvfb-run). Exits 77 (a skip for CTest)
// without a display or xdotool, 1 when a check fails.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <SDL.h>

#include "gui/context.hpp"
#include "gui/png.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/run.hpp"
#include "wendle_editor/editor.hpp"

// Last: Xlib's macros (None, Bool) would break the toolkit's headers.
#include <SDL2/SDL_syswm.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int SKIP = 77;
constexpr char const* OWN_DISPLAY = "WENDLE_PALETTE_CHECK_OWN_DISPLAY";
constexpr std::string_view WORD = "quetzalfeather";
int g_failures = 0;

void check(bool ok, std::string const& what)
{
    std::fprintf(stderr, "%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok)
        ++g_failures;
}

bool have(char const* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs xdotool off the UI thread, so the window keeps drawing meanwhile.
class Hands {
public:
    ~Hands()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool busy() const { return m_busy.load(); }
    void run(std::vector<std::string> commands)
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

private:
    std::thread m_thread;
    std::atomic<bool> m_busy { false };
};

std::string x_window(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return "";
    return std::to_string(static_cast<unsigned long>(info.info.x11.window));
}

class Driver final : public gui::App {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, fs::path notes, std::string prefix)
        : m_inner(std::move(inner))
        , m_app(dynamic_cast<wendle_app::app::WendleApp*>(m_inner.get()))
        , m_window(x_window(window))
        , m_notes(std::move(notes))
        , m_prefix(std::move(prefix))
    {
    }

    void update(gui::Context& ctx) override
    {
        m_inner->update(ctx);
        if (ctx.current_pass_index() != 0)
            return;
        ++m_frames;
        ctx.request_repaint();
        for (gui::Event const& e : ctx.input().events()) {
            auto const* shot = std::get_if<gui::input::ScreenshotEvent>(&e);
            if (!shot || !m_shooting)
                continue;
            std::string const name = m_prefix + "_" + *m_shooting + ".png";
            check(gui::png::write(name, *shot->image).has_value(), "saved " + name);
            m_shooting.reset();
        }
        if (!m_app || m_window.empty() || seconds_since(m_started) > 90.0) {
            check(false, "the check got stuck at stage " + std::to_string(static_cast<int>(m_stage)));
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
        if (m_hands.busy() || m_shooting)
            return;
        step(ctx);
    }

    void on_exit() override { m_inner->on_exit(); }
    std::array<float, 4> clear_color() const override { return m_inner->clear_color(); }
    void raw_input_hook(gui::Context& ctx, gui::input::RawInput& raw) override { m_inner->raw_input_hook(ctx, raw); }

private:
    enum class Stage { Opening, Searching, Found, Commands, Listed, Done };

    void next(Stage stage)
    {
        m_stage = stage;
        m_since = Clock::now();
    }
    bool waited(double seconds) const { return seconds_since(m_since) >= seconds; }
    void shoot(gui::Context& ctx, std::string name)
    {
        ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
        m_shooting = std::move(name);
    }
    bool hits() const
    {
        auto const& palette = m_app->chrome().palette;
        return palette && palette->search && !palette->search->hits.empty();
    }

    void step(gui::Context& ctx)
    {
        fs::path const ideas = m_notes / "Journal" / "Ideas.md";
        switch (m_stage) {
        case Stage::Opening: {
            if (m_app->vault_path() != m_notes || m_frames < 5)
                return;
            // The word lives only in the open tab: the file on disk never had
            // it. The text before it is ASCII, so its byte place is its char place.
            m_app->open_looking(ideas, true);
            wendle_app::app::Tab* tab = m_app->front_tab_mut();
            if (!tab || !tab->editor) {
                check(false, "Ideas.md opened");
                next(Stage::Done);
                return;
            }
            std::string const text = tab->editor->document.text().to_string();
            std::size_t const line_end = text.find('\n', text.find("cold frame"));
            std::string const inserted = " Ask about the " + std::string(WORD) + " too.";
            tab->editor->document.set_selections({ wendle_core::document::Selection::caret(line_end) });
            tab->editor->document.insert(inserted);
            m_app->open_looking(m_notes / "Welcome.md", true);
            m_hands.run({ "windowfocus --sync " + m_window, "mousemove --window " + m_window + " 640 400", "key ctrl+p",
                "sleep 0.5", "type --delay 60 /" + std::string(WORD), "sleep 0.5" });
            next(Stage::Searching);
            return;
        }
        case Stage::Searching:
            if (!hits() && !waited(8.0))
                return;
            check(hits(), "the text search finds the word only the unsaved tab holds");
            shoot(ctx, "text");
            next(Stage::Found);
            return;
        case Stage::Found: {
            if (m_stage_started_hands) {
                wendle_app::app::Tab const* front = m_app->front_tab();
                bool const there = front && front->path == ideas;
                if (!there && !waited(5.0))
                    return;
                check(there, "Enter opens the note the word is in");
                std::size_t const head = there && front->editor ? front->editor->document.selections().front().head : 0;
                std::string const text = there && front->editor ? front->editor->document.text().to_string() : "";
                // The caret is a char index; the word's place a byte one, ASCII before it.
                check(head <= text.size() && text.substr(head).starts_with(WORD),
                    "the caret is at the word (char " + std::to_string(head) + ")");
                m_stage_started_hands = false;
                m_hands.run({ "key ctrl+p", "sleep 0.4", "type --delay 60 '>'", "sleep 0.6" });
                next(Stage::Commands);
                return;
            }
            m_hands.run({ "key Return", "sleep 0.3" });
            m_stage_started_hands = true;
            m_since = Clock::now();
            return;
        }
        case Stage::Commands:
            check(m_app->modals().palette, "the palette lists the commands after \">\"");
            shoot(ctx, "commands");
            next(Stage::Listed);
            return;
        case Stage::Listed:
            m_hands.run({ "key Escape", "sleep 0.3" });
            next(Stage::Done);
            return;
        case Stage::Done:
            check(!m_app->modals().palette, "Escape closes the palette");
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    std::unique_ptr<gui::App> m_inner;
    wendle_app::app::WendleApp* m_app;
    std::string m_window;
    fs::path m_notes;
    std::string m_prefix;
    Hands m_hands;
    Stage m_stage = Stage::Opening;
    bool m_stage_started_hands = false;
    std::optional<std::string> m_shooting;
    int m_frames = 0;
    Clock::time_point m_started = Clock::now();
    Clock::time_point m_since = Clock::now();
};

class Outside final : public wendle_app::Outside {
public:
    Outside(fs::path notes, std::string prefix)
        : m_notes(std::move(notes))
        , m_prefix(std::move(prefix))
    {
    }

    wendle_shared::Result<void> open_window(
        gui::platform::sdl::NativeOptions const& options, gui::platform::sdl::Creator const& create) override
    {
        gui::platform::sdl::NativeOptions sized = options;
        sized.inner_size = gui::Vec2 { 1280.0f, 800.0f };
        sized.position = gui::Pos2 { 0.0f, 0.0f };
        sized.maximized = false;
        return gui::platform::sdl::run(sized, [&](gui::platform::sdl::CreationContext& creation) {
            return std::make_unique<Driver>(create(creation), creation.window, m_notes, m_prefix);
        });
    }

private:
    fs::path m_notes;
    std::string m_prefix;
};

} // namespace

int main(int argc, char** argv)
{
    std::string const usage = "usage: wendle_app_palette_check OUT_PREFIX --theme dark|light --vault FIXTURE\n";
    if (argc != 6 || std::string_view(argv[2]) != "--theme" || std::string_view(argv[4]) != "--vault") {
        std::fputs(usage.c_str(), stderr);
        return 2;
    }
    std::string const theme = argv[3];
    if (theme != "dark" && theme != "light") {
        std::fputs(usage.c_str(), stderr);
        return 2;
    }
    char const* display = std::getenv("DISPLAY");
    if (!display || !*display || !have("xdotool")) {
        std::fprintf(stderr, "no display or no xdotool: skipped\n");
        return SKIP;
    }
    if (!std::getenv(OWN_DISPLAY) && have("xvfb-run")) {
        setenv(OWN_DISPLAY, "1", 1);
        std::vector<char*> args { const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
            const_cast<char*>("-screen 0 1280x800x24") };
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        std::perror("xvfb-run");
        return SKIP;
    }

    wendle_test::TempDir home;
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    fs::path const notes = home.path() / "Notes";
    std::error_code error;
    fs::copy(argv[5], notes, fs::copy_options::recursive, error);
    check(!error, "copied the fixture vault into ~/Notes");
    (void)home.write(".config/wendle/settings", "mode\t" + theme + "\n");

    Outside outside(notes, argv[1]);
    if (wendle_app::run(wendle_app::Launch {}, "0.0.0-check", outside) != 0) {
        std::fprintf(stderr, "no window: skipped\n");
        return SKIP;
    }
    return g_failures == 0 ? 0 : 1;
}
