// Drags a note between two others in the sidebar of wendle's real window,
// with the pointer the window system moves (xdotool) under a window manager,
// through the real start-up in a throwaway home folder; then starts again and
// finds the note where it was put:
//   wendle_app_order_check OUT-PREFIX
// Leaves OUT-PREFIX_dropped.png and OUT-PREFIX_reopened.png to look at.
// Takes a display of its own (xvfb-run), with openbox on it. Exits 77 (a skip
// for CTest) without a display, xdotool or openbox, 1 when a check fails.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <SDL.h>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "gui/png.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/run.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "window_checks.hpp"

namespace {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_ORDER_CHECK_OWN_DISPLAY";

enum class Run { Drag, Reopen };

std::vector<std::string> const PUT = { "Alpha.md", "Gamma.md", "Beta.md" };

class Driver final : public Wrapped {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, fs::path notes, std::string out, Run run)
        : Wrapped(std::move(inner))
        , m_window(x_window(window))
        , m_notes(std::move(notes))
        , m_out(std::move(out))
        , m_run(run)
    {
    }

    void update(gui::Context& ctx) override
    {
        // Rows are found by their accessibility nodes, as a screen reader would.
        gui::set_accessibility(ctx, true);
        m_inner->update(ctx);
        if (ctx.current_pass_index() != 0)
            return;
        ++m_frames;
        ctx.request_repaint();
        for (gui::Event const& e : ctx.input().events()) {
            if (auto const* shot = std::get_if<gui::input::ScreenshotEvent>(&e)) {
                check(gui::png::write(m_shot, *shot->image).has_value(), "saved " + m_shot);
                m_shot.clear();
            }
        }
        if (!m_app || m_window.empty() || seconds_since(m_started) > 60.0) {
            check(false, "the check got stuck at stage " + std::to_string(static_cast<int>(m_stage)));
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
        if (m_hands.busy() || !m_shot.empty())
            return;
        step(ctx);
    }

private:
    enum class Stage { Opening, Dragged, Shot, Done };

    std::optional<gui::Rect> row(gui::Context& ctx, std::string const& name) const
    {
        gui::accessibility::Node const* node = gui::access_node(ctx, wendle_ui::sidebar::row_id(m_notes / name));
        if (!node || node->bounds.height() <= 0.0f)
            return std::nullopt;
        return node->bounds;
    }

    std::string at(float x, float y) const
    {
        return "mousemove --window " + m_window + " " + std::to_string(static_cast<int>(x)) + " "
            + std::to_string(static_cast<int>(y));
    }

    // The top entries' names, in the order the sidebar shows them.
    std::vector<std::string> shown(gui::Context& ctx) const
    {
        std::vector<std::pair<float, std::string>> rows;
        for (std::string const& name : PUT) {
            if (auto r = row(ctx, name))
                rows.emplace_back(r->min.y, name);
        }
        std::ranges::sort(rows);
        std::vector<std::string> out;
        for (auto const& [y, name] : rows)
            out.push_back(name);
        return out;
    }

    std::vector<std::string> in_tree() const
    {
        std::vector<std::string> out;
        for (auto const& node : m_app->tree())
            out.push_back(node.path.filename().string());
        return out;
    }

    void screenshot(gui::Context& ctx, std::string const& name)
    {
        m_shot = m_out + "_" + name + ".png";
        ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
    }

    void next(Stage stage)
    {
        m_stage = stage;
        m_since = Clock::now();
    }

    void step(gui::Context& ctx)
    {
        switch (m_stage) {
        case Stage::Opening: {
            if (m_app->vault_path() != m_notes || m_frames < 5 || shown(ctx).size() < 3)
                return;
            if (m_run == Run::Reopen) {
                check(in_tree() == PUT, "the vault opened again keeps Gamma between Alpha and Beta");
                check(shown(ctx) == PUT, "and the sidebar shows it there");
                screenshot(ctx, "reopened");
                next(Stage::Shot);
                return;
            }
            check(shown(ctx) == (std::vector<std::string> { "Alpha.md", "Beta.md", "Gamma.md" }),
                "the notes show by name at first");
            // Gamma is pressed, carried up in small steps and let go on
            // Beta's top edge.
            gui::Rect const gamma = *row(ctx, "Gamma.md");
            gui::Rect const beta = *row(ctx, "Beta.md");
            float const x = gamma.center().x;
            std::vector<std::string> hands { "windowactivate --sync " + m_window, at(x, gamma.center().y), "sleep 0.3",
                "mousedown 1", "sleep 0.2" };
            for (float y = gamma.center().y - 4.0f; y > beta.min.y + 2.0f; y -= 4.0f) {
                hands.push_back(at(x, y));
                hands.push_back("sleep 0.03");
            }
            hands.push_back(at(x, beta.min.y + 2.0f));
            hands.push_back("sleep 0.4");
            hands.push_back("mouseup 1");
            hands.push_back("sleep 0.5");
            m_hands.run(std::move(hands));
            next(Stage::Dragged);
            return;
        }
        case Stage::Dragged:
            if (in_tree() != PUT && seconds_since(m_since) < 5.0)
                return;
            check(in_tree() == PUT, "Gamma dropped on Beta's top edge goes between Alpha and Beta");
            check(fs::exists(m_notes / ".wendle/order.wdo"), "the order is kept in the vault");
            screenshot(ctx, "dropped");
            next(Stage::Shot);
            return;
        case Stage::Shot:
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            next(Stage::Done);
            return;
        }
    }

    std::string m_window;
    fs::path m_notes;
    std::string m_out;
    Run m_run;
    Hands m_hands;
    Stage m_stage = Stage::Opening;
    std::string m_shot;
    int m_frames = 0;
    Clock::time_point m_started = Clock::now();
    Clock::time_point m_since = Clock::now();
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: wendle_app_order_check OUT-PREFIX\n", stderr);
        return 2;
    }
    // A window manager on a display other checks share would frame and move
    // their windows: this check takes a display of its own.
    if (std::optional<int> const ended = on_own_display(argc, argv, OWN_DISPLAY, { "openbox" }))
        return *ended;
    pid_t const wm = fork();
    if (wm == 0) {
        // Its complaints about menus it has no file for aren't the check's.
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            _exit(127);
        execlp("openbox", "openbox", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // A settings file of its own: not a new user, whom the tour would greet.
    Home const home(std::nullopt, "mode\tdark\n");
    fs::path const& notes = home.notes;
    for (char const* name : { "Alpha.md", "Beta.md", "Gamma.md" })
        (void)home.dir.write(std::string("Notes/") + name, std::string("# ") + name + "\n");

    // Each run in a process of its own, as a restart is.
    for (Run run : { Run::Drag, Run::Reopen }) {
        pid_t const child = fork();
        if (child == 0) {
            SizedOutside outside(
                [&](std::unique_ptr<gui::App> app, SDL_Window* window) {
                    return std::make_unique<Driver>(std::move(app), window, notes, argv[1], run);
                },
                gui::Pos2 { 0.0f, 0.0f });
            if (wendle_app::run(wendle_app::Launch {}, "0.0.0-check", outside) != 0) {
                std::fprintf(stderr, "no window: skipped\n");
                _exit(SKIP);
            }
            _exit(outcome());
        }
        int status = 0;
        bool const ended = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status);
        int const code = ended ? WEXITSTATUS(status) : 1;
        if (code == SKIP || code != 0) {
            if (wm > 0)
                kill(wm, SIGTERM);
            return code == SKIP ? SKIP : 1;
        }
    }
    if (wm > 0) {
        kill(wm, SIGTERM);
        waitpid(wm, nullptr, 0);
    }
    return outcome();
}
