// The welcome tour in wendle's real window, as a new user meets it, by the
// keyboard alone with keys the window system synthesizes (xdotool), through
// the real start-up in a throwaway home folder whose settings say the tour
// wasn't seen:
// - the tour greets them; the hello page is shot mid-stroke and settled;
// - → walks every page, each shot once it shows (dots, Back, Next and
//   "Skip tour" on the slides, "Start writing" on the last); Enter there
//   finishes and the settings file says the tour was seen;
// - the palette's "Welcome tour" brings it back, and Escape closes it;
// - in a window of 600 × 500 the card shows at its smaller zoom.
//   wendle_app_checks tour OUT-PREFIX --theme dark|light --vault FIXTURE
// Leaves OUT-PREFIX_*.png to look at. Takes a display of its own (Xvfb).
// Exits 77 (a skip for CTest) without a display or xdotool, 1 when a check
// fails.

#include <cmath>
#include <cstdio>
#include <string>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_ui/welcome.hpp"
#include "wendle_ui/wizard.hpp"
#include "window_checks.hpp"

namespace tour_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_TOUR_CHECK_OWN_DISPLAY";

enum class Stage {
    Opening,
    Writing,
    Settled,
    Walking,
    Shown,
    Finishing,
    Again,
    Closing,
    Smaller,
    Zoomed,
    Done,
};

class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    wendle_ui::wizard::Wizard* tour()
    {
        auto& modals = m_app->modals_mut();
        return modals.welcome_tour ? &modals.welcome_tour->wizard : nullptr;
    }

    // Holds the page still at `t` seconds, so a shot shows that moment.
    void hold(double t)
    {
        if (auto* w = tour()) {
            w->elapsed = t;
            w->paused = true;
        }
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening:
            if (!opened(10))
                return;
            check(tour() != nullptr, "the welcome tour greets a new user");
            if (!tour()) {
                next(Stage::Done);
                return;
            }
            hold(1.15);
            next(Stage::Writing);
            return;
        case Stage::Writing:
            if (!steady(true))
                return;
            screenshot(ctx, "hello_writing");
            hold(10.0);
            next(Stage::Settled);
            return;
        case Stage::Settled:
            if (!steady(true))
                return;
            screenshot(ctx, "hello_settled");
            m_page = 0;
            next(Stage::Walking);
            return;
        case Stage::Walking:
            if (m_hands.busy())
                return;
            m_want = m_page + 1;
            m_hands.run({ focus(), "key Right", "sleep 0.2" });
            next(Stage::Shown);
            return;
        case Stage::Shown: {
            auto* w = tour();
            bool const moved = w && w->page == m_want;
            if (waiting_for(moved))
                return;
            check(moved, "→ moves on to page " + std::to_string(m_want));
            if (!moved) {
                next(Stage::Done);
                return;
            }
            m_page = w->page;
            // Each slide at its settled moment: what it shows at rest.
            hold(wendle_ui::welcome::settled_at(wendle_ui::welcome::SLIDES[m_page - 1].mockup));
            if (!steady(true))
                return;
            screenshot(ctx, "page_" + std::to_string(m_page));
            next(m_page == wendle_ui::welcome::SLIDES.size() ? Stage::Finishing : Stage::Walking);
            if (m_stage == Stage::Finishing)
                m_hands.run({ focus(), "key Return", "sleep 0.3" });
            return;
        }
        case Stage::Finishing:
            if (waiting_for(!tour()))
                return;
            check(!tour(), "Enter on the last page starts writing");
            check(read_file(m_notes.parent_path() / ".config/wendle/settings").find("welcome_seen\ttrue")
                    != std::string::npos,
                "the settings file says the tour was seen");
            m_hands.run({ focus(), "key ctrl+p", "await palette", "type --delay 40 '>Welcome tour'",
                "await listed >Welcome tour", "key Return", "sleep 0.3" });
            next(Stage::Again);
            return;
        case Stage::Again:
            if (waiting_for(tour() != nullptr && !m_hands.busy()))
                return;
            check(tour() != nullptr && tour()->page == 0, "the palette's Welcome tour brings it back from its start");
            m_hands.run({ focus(), "sleep 0.3", "key Escape", "sleep 0.3" });
            next(Stage::Closing);
            return;
        case Stage::Closing:
            if (waiting_for(!tour()))
                return;
            check(!tour(), "Escape closes it");
            m_app->open_welcome(ctx.input().time);
            m_hands.run({ "windowsize " + m_window + " 600 500", "sleep 0.5" });
            next(Stage::Smaller);
            return;
        case Stage::Smaller: {
            gui::Vec2 const size = ctx.screen_rect().size();
            bool const small = std::abs(size.x - 600.0f) < 1.0f && std::abs(size.y - 500.0f) < 1.0f;
            if (waiting_for(small && !m_hands.busy()))
                return;
            check(small, "the window is 600 × 500");
            check(wendle_ui::wizard::zoom(size) == 0.85f, "the card zooms to 0.85 there");
            hold(10.0);
            next(Stage::Zoomed);
            return;
        }
        case Stage::Zoomed:
            if (!steady(true))
                return;
            screenshot(ctx, "zoom_0.85");
            next(Stage::Done);
            return;
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    std::size_t m_page = 0;
    std::size_t m_want = 0;
};

int run_check(Arguments const& args)
{
    // A new user (a file without the line counts as one from before the
    // tour), in the look asked for.
    Home const home(args.get("--vault"), "mode\t" + args.get("--theme") + "\nwelcome_seen\tfalse\n");
    return run_checks(driven_by<Driver>(Stepped::Setup {
                          .notes = home.notes,
                          .out = args.get("OUT-PREFIX"),
                      }),
        TOP_LEFT);
}

} // namespace tour_checks

int wendle_check::tour_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks tour OUT-PREFIX --theme dark|light --vault FIXTURE",
            .own_display = tour_checks::OWN_DISPLAY },
        tour_checks::run_check);
}
