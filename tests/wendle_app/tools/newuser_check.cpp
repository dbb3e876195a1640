// A new user's first minutes in wendle's real window, by the keyboard alone,
// with keys the window system synthesizes (xdotool), through the real
// start-up in a throwaway home folder without settings:
// - the welcome tour greets them; Escape skips it, and the settings file
//   then says it was seen;
// - Tab walks to a note's row in the sidebar and Enter picks it;
// - the delete key asks to move the note to Trash; after a moment to read
//   it, Enter answers, and the note is in Recently deleted.
//   wendle_app_checks newuser OUT-PREFIX --vault FIXTURE
// Leaves OUT-PREFIX_tour.png and OUT-PREFIX_trash.png to look at. Takes a
// display of its own (Xvfb). Exits 77 (a skip for CTest) without a
// display or xdotool, 1 when a check fails.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/trash.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "window_checks.hpp"

namespace newuser_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_NEWUSER_CHECK_OWN_DISPLAY";
// Enough to cross the title bar's and the sidebar's buttons.
constexpr int MAX_TABS = 60;

enum class Stage { Opening, Greeted, Skipped, Tabbing, Picked, Clicked, Asked, Answered, Done };

class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    fs::path note() const { return m_notes / "Welcome.md"; }

    bool in_recently_deleted() const
    {
        auto const entries = wendle_core::trash::list(*m_app->storage());
        return std::ranges::any_of(entries, [](auto const& e) { return e.path.text() == "Welcome.md"; });
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening:
            if (!opened(10))
                return;
            check(m_app->modals().welcome_tour.has_value(), "the welcome tour greets a new user");
            screenshot(ctx, "tour");
            next(Stage::Greeted);
            return;
        case Stage::Greeted:
            m_hands.run({ focus(), "sleep 0.3", "key Escape", "sleep 0.3" });
            next(Stage::Skipped);
            return;
        case Stage::Skipped:
            if (waiting_for(!m_app->modals().welcome_tour))
                return;
            check(!m_app->modals().welcome_tour, "Escape skips the tour");
            check(read_file(m_notes.parent_path() / ".config/wendle/settings").find("welcome_seen\ttrue")
                    != std::string::npos,
                "the settings file says the tour was seen");
            next(Stage::Tabbing);
            return;
        case Stage::Tabbing: {
            if (focus_moving(ctx))
                return;
            bool const on_row = gui::focused_id(ctx) == wendle_ui::sidebar::row_id(note());
            if (!on_row && m_tabs < MAX_TABS) {
                ++m_tabs;
                press_focus(ctx, { "key Tab", "sleep 0.05" });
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
            wendle_app::app::Tab const* tab = m_app->front_tab();
            bool const writing = m_app->sidebar().focused == note() && tab && tab->path == note() && tab->editor
                && tab->editor->focused;
            if (waiting_for(writing))
                return;
            check(writing, "Enter on the row opens the note to write in, and the note takes the keyboard");
            std::optional<gui::Rect> const row = drawn_at(ctx, wendle_ui::sidebar::row_id(note()));
            check(row.has_value(), "the note's row is drawn");
            if (!row) {
                next(Stage::Done);
                return;
            }
            // A click on the row gives the keyboard back to the tree.
            m_hands.run({ focus(), at(row->center()), "sleep 0.3", "click 1", "sleep 0.3" });
            next(Stage::Clicked);
            return;
        }
        case Stage::Clicked: {
            bool const picked
                = m_app->sidebar().focused == note() && gui::has_focus(ctx, wendle_ui::sidebar::keys_id());
            if (waiting_for(picked && !m_hands.busy()))
                return;
            check(picked, "a click on the row picks the note, and the sidebar keeps the keyboard");
            m_hands.run({ "key Delete", "sleep 0.3" });
            next(Stage::Asked);
            return;
        }
        case Stage::Asked: {
            auto const& pending = m_app->pending();
            bool const asked = pending && std::holds_alternative<wendle_app::app::pending::Trash>(*pending);
            if (waiting_for(asked))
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
            if (waiting_for(in_recently_deleted()))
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

    int m_tabs = 0;
};

int run_check(Arguments const& args)
{
    // No settings file: a new user.
    Home const home(args.get("--vault"));
    return run_checks(driven_by<Driver>(Stepped::Setup {
                          .notes = home.notes,
                          .out = args.get("OUT-PREFIX"),
                          .accessible = true,
                      }),
        TOP_LEFT);
}

} // namespace newuser_checks

int wendle_check::newuser_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks newuser OUT-PREFIX --vault FIXTURE", .own_display = newuser_checks::OWN_DISPLAY },
        newuser_checks::run_check);
}
