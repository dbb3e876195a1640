// Drags a note between two others in the sidebar of wendle's real window,
// with the pointer the window system moves (xdotool) under a window manager,
// through the real start-up in a throwaway home folder; then starts again and
// finds the note where it was put:
//   wendle_app_checks order OUT-PREFIX
// Leaves OUT-PREFIX_dropped.png and OUT-PREFIX_reopened.png to look at.
// Takes a display of its own (Xvfb), with openbox on it. Exits 77 (a skip
// for CTest) without a display, xdotool or openbox, 1 when a check fails.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <SDL.h>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "window_checks.hpp"

namespace order_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_ORDER_CHECK_OWN_DISPLAY";

enum class Run { Drag, Reopen };

std::vector<std::string> const PUT = { "Alpha.md", "Gamma.md", "Beta.md" };

enum class Stage { Opening, Dragged, Shot, Done };

class Driver final : public Staged<Stage> {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup, Run run)
        : Staged(std::move(inner), window, std::move(setup))
        , m_run(run)
    {
    }

private:
    std::optional<gui::Rect> row(gui::Context& ctx, std::string const& name) const
    {
        return drawn_at(ctx, wendle_ui::sidebar::row_id(m_notes / name));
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

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening: {
            if (!opened() || shown(ctx).size() < 3)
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
            std::vector<std::string> hands { "windowactivate --sync " + m_window, at({ x, gamma.center().y }),
                "sleep 0.3", "mousedown 1", "sleep 0.2" };
            for (float y = gamma.center().y - 4.0f; y > beta.min.y + 2.0f; y -= 4.0f) {
                hands.push_back(at({ x, y }));
                hands.push_back("sleep 0.03");
            }
            hands.push_back(at({ x, beta.min.y + 2.0f }));
            hands.push_back("sleep 0.4");
            hands.push_back("mouseup 1");
            hands.push_back("sleep 0.5");
            m_hands.run(std::move(hands));
            next(Stage::Dragged);
            return;
        }
        case Stage::Dragged:
            if (waiting_for(in_tree() == PUT))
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

    Run m_run;
};

int run_check(Arguments const& args)
{
    WindowManager window_manager;

    // A settings file of its own: not a new user, whom the tour would greet.
    Home const home(std::nullopt, "mode\tdark\n");
    for (char const* name : { "Alpha.md", "Beta.md", "Gamma.md" })
        (void)home.dir.write(std::string("Notes/") + name, std::string("# ") + name + "\n");

    // Each run in a process of its own, as a restart is.
    // Rows are found by their accessibility nodes, as a screen reader would.
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    for (Run run : { Run::Drag, Run::Reopen }) {
        int const code
            = in_own_process([&] { return run_checks(driven_by<Driver>(setup, run), TOP_LEFT); }).value_or(1);
        if (code == SKIP || code != 0)
            return code == SKIP ? SKIP : 1;
    }
    return outcome();
}

} // namespace order_checks

int wendle_check::order_main(int argc, char** argv)
{
    // A window manager on a display other checks share would frame and move
    // their windows: this check takes a display of its own.
    return check_main(argc, argv,
        { .usage = "wendle_app_checks order OUT-PREFIX",
            .own_display = order_checks::OWN_DISPLAY,
            .needs = { "xdotool", "openbox" } },
        order_checks::run_check);
}
