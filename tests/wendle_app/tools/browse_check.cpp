// Starts wendle through its real start-up in a throwaway home folder, the way
// `scripts/run` does, and browses the vault it opens like a user: input is
// pushed into the window system's event queue, a folder is opened in the
// sidebar, then a note in it, whose text must show in the editor area. Saves
// a screenshot after each step:
//   wendle_app_checks browse OUT-PREFIX --theme dark|light [--vault FIXTURE]
// With FIXTURE, its files are copied into ~/Notes first; without, ~/Notes
// must be made and opened empty. Exits 77 (a skip for CTest) without a
// display, 1 when a check fails.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "window_checks.hpp"

namespace browse_checks {

using namespace wendle_check;

namespace fs = std::filesystem;

// One step of the walk: waits until `ready` holds (or gives up), then acts.
struct Step {
    std::string what;
    std::function<bool(gui::Context&, wendle_app::app::WendleApp&)> ready;
    std::function<void(gui::Context&, wendle_app::app::WendleApp&)> act;
};

class Browser final : public Wrapped {
public:
    Browser(std::unique_ptr<gui::App> inner, SDL_Window* window)
        : Wrapped(std::move(inner))
        , m_window(SDL_GetWindowID(window))
    {
    }

    void set_steps(std::vector<Step> steps) { m_steps = std::move(steps); }

    void update(gui::Context& ctx) override
    {
        // Rows are found by their accessibility nodes, as a screen reader would.
        gui::set_accessibility(ctx, true);
        m_inner->update(ctx);
        ++m_frames;
        for (gui::Event const& e : ctx.input().events()) {
            if (auto const* shot = std::get_if<gui::input::ScreenshotEvent>(&e)) {
                save_screenshot(*shot, m_shot);
                m_waiting_for_shot = false;
            }
        }
        ctx.request_repaint();
        if (give_up_if(ctx, !m_app || seconds_since(m_started) > STUCK,
                "the walk got stuck at: " + (m_next < m_steps.size() ? m_steps[m_next].what : "the end")))
            return;
        if (m_waiting_for_shot || m_frames < 3 || !m_pending.empty()) {
            feed();
            return;
        }
        if (m_next == m_steps.size()) {
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
        Step const& step = m_steps[m_next];
        if (!step.ready(ctx, *m_app))
            return;
        check(true, step.what);
        step.act(ctx, *m_app);
        ++m_next;
    }

    /// A click at `at` (window points), fed to the event queue over a few frames.
    void click(gui::Pos2 at)
    {
        m_pending = { mouse_motion(m_window, at), mouse_button(m_window, at, true), mouse_button(m_window, at, false) };
    }

    void screenshot(gui::Context& ctx, std::string out)
    {
        m_shot = std::move(out);
        m_waiting_for_shot = true;
        ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
    }

private:
    // One queued event every other frame, so each lands in a frame of its own.
    void feed()
    {
        if (m_pending.empty() || m_frames % 2 != 0)
            return;
        SDL_PushEvent(&m_pending.front());
        m_pending.erase(m_pending.begin());
    }

    Uint32 m_window;
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    std::vector<SDL_Event> m_pending;
    std::string m_shot;
    bool m_waiting_for_shot = false;
    int m_frames = 0;
    Clock::time_point const m_started = Clock::now();
};

// The middle of the tree's row for `path`, once the sidebar has drawn it.
std::optional<gui::Pos2> row_of(gui::Context& ctx, fs::path const& path)
{
    std::optional<gui::Rect> const row = drawn_at(ctx, wendle_ui::sidebar::row_id(path));
    if (!row)
        return std::nullopt;
    return row->center();
}

bool shows(wendle_app::app::WendleApp& app, std::string_view words)
{
    auto text = app.front_text();
    return text && text->find(words) != std::string::npos;
}

std::vector<Step> browse(Browser& b, fs::path const& notes, std::string const& out)
{
    fs::path const folder = notes / "Journal";
    fs::path const note = folder / "Ideas.md";
    return {
        { "the window opened ~/Notes with its entries",
            [=](gui::Context& ctx, wendle_app::app::WendleApp& app) {
                return app.vault_path() == notes && !app.tree().empty() && row_of(ctx, folder);
            },
            [&b, folder](gui::Context& ctx, wendle_app::app::WendleApp&) { b.click(*row_of(ctx, folder)); } },
        { "a click opened the folder",
            [=](gui::Context& ctx, wendle_app::app::WendleApp& app) {
                return app.sidebar().open_folders.contains(folder) && row_of(ctx, note);
            },
            [&b, out](gui::Context& ctx, wendle_app::app::WendleApp&) { b.screenshot(ctx, out + "-folder.png"); } },
        { "the note's row shows in it",
            [=](gui::Context& ctx, wendle_app::app::WendleApp&) { return row_of(ctx, note).has_value(); },
            [&b, note](gui::Context& ctx, wendle_app::app::WendleApp&) { b.click(*row_of(ctx, note)); } },
        { "a click opened the note, its text in the editor area",
            [](gui::Context&, wendle_app::app::WendleApp& app) { return shows(app, "A cold frame for the spring"); },
            [&b, out](gui::Context& ctx, wendle_app::app::WendleApp&) { b.screenshot(ctx, out + "-note.png"); } },
        { "the note is the tab in front",
            [=](gui::Context&, wendle_app::app::WendleApp& app) { return app.shown_path() == note; },
            [](gui::Context&, wendle_app::app::WendleApp&) {} },
    };
}

std::vector<Step> empty(Browser& b, fs::path const& notes, std::string const& out)
{
    return {
        { "the window opened ~/Notes, made for it",
            [=](gui::Context&, wendle_app::app::WendleApp& app) {
                return app.vault_path() == notes && fs::is_directory(notes) && app.tree().empty();
            },
            [&b, out](gui::Context& ctx, wendle_app::app::WendleApp&) { b.screenshot(ctx, out + "-empty.png"); } },
    };
}

int run_check(Arguments const& args)
{
    std::optional<fs::path> fixture;
    if (args.has("--vault"))
        fixture = args.get("--vault");
    std::string const& out = args.get("OUT-PREFIX");
    Home const home(fixture, "mode\t" + args.get("--theme") + "\n");
    fs::path const& notes = home.notes;
    if (!fixture)
        check(!fs::exists(notes), "no ~/Notes before the start");
    // The window the start-up asks for, at its own size.
    WrappingOutside outside([&](std::unique_ptr<gui::App> app, SDL_Window* window) {
        auto browser = std::make_unique<Browser>(std::move(app), window);
        browser->set_steps(fixture ? browse(*browser, notes, out) : empty(*browser, notes, out));
        return browser;
    });
    return run_checks(outside);
}

} // namespace browse_checks

int wendle_check::browse_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks browse OUT-PREFIX --theme dark|light [--vault FIXTURE]",
            .own_display = "WENDLE_BROWSE_CHECK_OWN_DISPLAY",
            .needs = {} },
        browse_checks::run_check);
}
