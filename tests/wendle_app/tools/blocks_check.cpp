// Starts wendle through its real start-up in a throwaway home folder set to
// the light look, on a vault of two notes: a Typst block (headings, a list,
// emphasis, raw text and math) with a flowchart holding a subgraph, and a
// sequence diagram with a loop and notes, a class diagram and a gantt chart.
// Checks that no diagram helper runs before the first diagram is shown, that
// every block comes back as a picture, that the Typst block is typeset anew
// when the window narrows, and that the dark look draws them all again.
// Saves screenshots:
// - "light_wide", "light_narrow": the Typst note at two window widths;
// - "light_charts": the charts note;
// - "dark_charts", "dark_wide", "dark_narrow": the same after theme.toggle_mode.
//   wendle_app_checks blocks OUT_PREFIX --vault FIXTURE
// Writes OUT_PREFIX_<name>.png. Exits 77 (a skip for CTest) without a
// display, 1 when a check fails.

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <SDL.h>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_ui/diagrams.hpp"
#include "window_checks.hpp"

namespace blocks_checks {

using namespace wendle_check;
namespace dia = wendle_ui::diagrams;

namespace fs = std::filesystem;

constexpr int WIDE = 1180;
constexpr int NARROW = 720;
constexpr int HEIGHT = 780;

class Shooter final : public Wrapped {
public:
    Shooter(std::unique_ptr<gui::App> inner, SDL_Window* window, fs::path notes, std::string prefix)
        : Wrapped(std::move(inner))
        , m_window(window)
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
        for (gui::Event const& e : ctx.input().events()) {
            if (auto const* shot = std::get_if<gui::input::ScreenshotEvent>(&e)) {
                save_screenshot(*shot, m_prefix + "_" + m_names[shot->user_data] + ".png");
                m_shooting = false;
            }
        }
        ctx.request_repaint();
        if (give_up_if(ctx, !m_app || seconds_since(m_started) > STUCK, "the check got stuck"))
            return;
        if (m_shooting || m_frames < m_wait)
            return;
        switch (m_stage++) {
        case 0:
            if (m_app->vault_path() != m_notes) {
                --m_stage;
                return;
            }
            SDL_SetWindowSize(m_window, WIDE, HEIGHT);
            m_wait = m_frames + 30;
            return;
        case 1:
            check(dia::mermaid_helper::pid() == 0 && dia::mermaid_helper::browser_pid() == 0,
                "no diagram helper or browser before the first diagram");
            open("Typeset.md");
            return;
        case 2:
            if (!settled(2))
                return again();
            shoot(ctx, "light_wide");
            return;
        case 3:
            check(dia::mermaid_helper::browser_pid() > 0, "the first diagram started the browser");
            narrow(true);
            return;
        case 4:
            if (!settled(1))
                return again();
            check(true, "the Typst block is typeset again at the narrower width");
            shoot(ctx, "light_narrow");
            return;
        case 5:
            narrow(false);
            open("Charts.md");
            return;
        case 6:
            if (!settled(3))
                return again();
            shoot(ctx, "light_charts");
            return;
        case 7:
            check(m_app->run_id(ctx, "theme.toggle_mode", ctx.input().time), "theme.toggle_mode ran");
            mark();
            m_wait = m_frames + 3;
            return;
        case 8:
            if (!m_app->theme().is_dark || !settled(3))
                return again();
            check(true, "the charts are drawn again in the dark look");
            shoot(ctx, "dark_charts");
            return;
        case 9:
            open("Typeset.md");
            return;
        case 10:
            if (!settled(2))
                return again();
            shoot(ctx, "dark_wide");
            return;
        case 11:
            narrow(true);
            return;
        case 12:
            if (!settled(1))
                return again();
            shoot(ctx, "dark_narrow");
            return;
        default:
            check(no_failures(), "no block failed");
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

private:
    void again() { --m_stage; }

    void open(char const* note)
    {
        mark();
        m_app->open_looking(m_notes / note, true);
        m_wait = m_frames + 3;
    }

    void narrow(bool on)
    {
        mark();
        SDL_SetWindowSize(m_window, on ? NARROW : WIDE, HEIGHT);
        m_wait = m_frames + 10;
    }

    /// What is drawn now counts as seen: `settled` waits for new pictures.
    void mark() { m_before = drawn_keys(); }

    std::set<std::uint64_t> drawn_keys() const
    {
        std::set<std::uint64_t> keys;
        for (auto const& [key, entry] : m_app->diagrams().cache())
            if (std::holds_alternative<dia::entry::Drawn>(entry))
                keys.insert(key);
        return keys;
    }

    bool no_failures() const
    {
        bool none = true;
        for (auto const& [key, entry] : m_app->diagrams().cache())
            if (auto const* f = std::get_if<dia::entry::Failed>(&entry)) {
                std::fprintf(stderr, "failed: %s\n", f->message ? f->message->c_str() : "(no text)");
                none = false;
            }
        return none;
    }

    /// At least `count` pictures came in since the mark, and nothing is
    /// still being drawn.
    bool settled(std::size_t count)
    {
        std::size_t fresh = 0;
        std::size_t queued = 0;
        for (auto const& [key, entry] : m_app->diagrams().cache()) {
            queued += std::holds_alternative<dia::entry::Queued>(entry);
            fresh += std::holds_alternative<dia::entry::Drawn>(entry) && !m_before.contains(key);
        }
        bool const done = fresh >= count && queued == 0;
        if (!done && m_frames % 300 == 0) {
            std::fprintf(stderr, "waiting: %zu new, %zu queued\n", fresh, queued);
            (void)no_failures();
        }
        if (done)
            m_wait = m_frames + 4;
        return done;
    }

    void shoot(gui::Context& ctx, std::string name)
    {
        m_names.push_back(std::move(name));
        ctx.send_viewport_cmd(gui::output::command::Screenshot { m_names.size() - 1 });
        m_shooting = true;
        m_wait = m_frames + 2;
    }

    SDL_Window* m_window;
    fs::path m_notes;
    std::string m_prefix;
    std::vector<std::string> m_names;
    std::set<std::uint64_t> m_before;
    int m_stage = 0;
    int m_frames = 0;
    Clock::time_point const m_started = Clock::now();
    int m_wait = 3;
    bool m_shooting = false;
};

int run_check(Arguments const& args)
{
    Home const home(args.get("--vault"), "mode\tlight\n");
    return run_checks(driven_by<Shooter>(home.notes, args.get("OUT_PREFIX")));
}

} // namespace blocks_checks

int wendle_check::blocks_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks blocks OUT_PREFIX --vault FIXTURE",
            .own_display = "WENDLE_BLOCKS_CHECK_OWN_DISPLAY",
            .needs = {} },
        blocks_checks::run_check);
}
