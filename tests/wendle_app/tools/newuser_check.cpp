// A new user's first minutes in wendle's real window, by the keyboard alone,
// with keys the window system synthesizes (xdotool), through the real
// start-up in a throwaway home folder without settings:
// - the welcome tour greets them; Escape skips it, and the settings file
//   then says it was seen;
// - Tab walks to a note's row in the sidebar and Enter picks it;
// - the delete key asks to move the note to Trash; after a moment to read
//   it, Enter answers, and the note is in Recently deleted.
//   wendle_app_newuser_check OUT-PREFIX --vault FIXTURE
// Leaves OUT-PREFIX_tour.png and OUT-PREFIX_trash.png to look at. Takes a
// display of its own (xvfb-run). Exits 77 (a skip for CTest) without a
// display or xdotool, 1 when a check fails.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <SDL.h>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "gui/png.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/run.hpp"
#include "wendle_core/trash.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "window_checks.hpp"

namespace {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_NEWUSER_CHECK_OWN_DISPLAY";
// Enough to cross the title bar's and the sidebar's buttons.
constexpr int MAX_TABS = 60;

class Driver final : public Wrapped {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, fs::path notes, std::string out)
        : Wrapped(std::move(inner))
        , m_window(x_window(window))
        , m_notes(std::move(notes))
        , m_out(std::move(out))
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
            if (auto const* shot = std::get_if<gui::input::ScreenshotEvent>(&e)) {
                check(gui::png::write(m_shot, *shot->image).has_value(), "saved " + m_shot);
                m_shot.clear();
            }
        }
        if (!m_app || m_window.empty() || seconds_since(m_started) > 90.0) {
            check(false, "the check got stuck at stage " + std::to_string(static_cast<int>(m_stage)));
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
        if (m_hands.busy() || !m_shot.empty())
            return;
        step(ctx);
    }

private:
    enum class Stage { Opening, Greeted, Skipped, Tabbing, Picked, Asked, Answered, Done };

    bool waited(double seconds) const { return seconds_since(m_since) >= seconds; }

    void next(Stage stage)
    {
        m_stage = stage;
        m_since = Clock::now();
    }

    void screenshot(gui::Context& ctx, std::string const& name)
    {
        m_shot = m_out + "_" + name + ".png";
        ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
    }

    fs::path note() const { return m_notes / "Welcome.md"; }

    bool in_recently_deleted() const
    {
        auto const entries = wendle_core::trash::list(*m_app->storage());
        return std::ranges::any_of(entries, [](auto const& e) { return e.path.text() == "Welcome.md"; });
    }

    void step(gui::Context& ctx)
    {
        switch (m_stage) {
        case Stage::Opening:
            if (m_app->vault_path() != m_notes || m_frames < 10)
                return;
            check(m_app->modals().welcome_tour.has_value(), "the welcome tour greets a new user");
            screenshot(ctx, "tour");
            next(Stage::Greeted);
            return;
        case Stage::Greeted:
            m_hands.run({ "windowfocus --sync " + m_window, "sleep 0.3", "key Escape", "sleep 0.3" });
            next(Stage::Skipped);
            return;
        case Stage::Skipped:
            if (m_app->modals().welcome_tour && !waited(5.0))
                return;
            check(!m_app->modals().welcome_tour, "Escape skips the tour");
            check(read_file(m_notes.parent_path() / ".config/wendle/settings").find("welcome_seen\ttrue")
                    != std::string::npos,
                "the settings file says the tour was seen");
            next(Stage::Tabbing);
            return;
        case Stage::Tabbing: {
            bool const on_row = gui::focused_id(ctx) == wendle_ui::sidebar::row_id(note());
            if (!on_row && m_tabs < MAX_TABS) {
                ++m_tabs;
                m_hands.run({ "key Tab", "sleep 0.05" });
                return;
            }
            std::fprintf(stderr, "%d presses of Tab\n", m_tabs);
            check(on_row, "Tab reaches the note's row in the sidebar");
            if (!on_row) {
                next(Stage::Done);
                return;
            }
            m_hands.run({ "key Return", "sleep 0.3" });
            next(Stage::Picked);
            return;
        }
        case Stage::Picked: {
            bool const picked
                = m_app->sidebar().focused == note() && gui::has_focus(ctx, wendle_ui::sidebar::keys_id());
            if (!picked && !waited(3.0))
                return;
            check(picked, "Enter on the row picks the note, and the sidebar keeps the keyboard");
            m_hands.run({ "key Delete", "sleep 0.3" });
            next(Stage::Asked);
            return;
        }
        case Stage::Asked: {
            auto const& pending = m_app->pending();
            bool const asked = pending && std::holds_alternative<wendle_app::app::pending::Trash>(*pending);
            if (!asked && !waited(3.0))
                return;
            check(asked, "the delete key asks to move the note to Trash");
            if (!asked) {
                next(Stage::Done);
                return;
            }
            screenshot(ctx, "trash");
            // A moment to read it, as a person takes, before Enter.
            m_hands.run({ "sleep 1.0", "key Return", "sleep 0.3" });
            next(Stage::Answered);
            return;
        }
        case Stage::Answered:
            if (!in_recently_deleted() && !waited(5.0))
                return;
            check(!m_app->pending(), "Enter answers the question");
            check(in_recently_deleted(), "the note is in Recently deleted");
            check(!fs::exists(note()), "and gone from the vault's folder");
            next(Stage::Done);
            return;
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    std::string m_window;
    fs::path m_notes;
    std::string m_out;
    Hands m_hands;
    Stage m_stage = Stage::Opening;
    std::string m_shot;
    int m_frames = 0;
    int m_tabs = 0;
    Clock::time_point m_started = Clock::now();
    Clock::time_point m_since = Clock::now();
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || std::string_view(argv[2]) != "--vault") {
        std::fputs("usage: wendle_app_newuser_check OUT-PREFIX --vault FIXTURE\n", stderr);
        return 2;
    }
    if (std::optional<int> const ended = on_own_display(argc, argv, OWN_DISPLAY))
        return *ended;
    // No settings file: a new user.
    Home const home(argv[3]);
    std::string const out = argv[1];
    SizedOutside outside(
        [&](std::unique_ptr<gui::App> app, SDL_Window* window) {
            return std::make_unique<Driver>(std::move(app), window, home.notes, out);
        },
        gui::Pos2 { 0.0f, 0.0f });
    if (wendle_app::run(wendle_app::Launch {}, "0.0.0-check", outside) != 0) {
        std::fprintf(stderr, "no window: skipped\n");
        return SKIP;
    }
    return outcome();
}
