// Follows wiki links in wendle's real window as a new user does, with clicks
// the window system synthesizes (xdotool): in a note holding a link to a note
// that is there and one to a note that isn't yet, a Ctrl+click on the first
// opens that note, and one on the second makes it and opens it.
//   wendle_app_checks link OUT-PREFIX
// Leaves OUT-PREFIX_opened.png and OUT-PREFIX_made.png to look at. Takes a
// display of its own (Xvfb) so the pointer and the keyboard's focus
// aren't shared with windows of checks running beside it. Exits 77 (a skip
// for CTest) without a display or xdotool, 1 when a check fails.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_editor/access.hpp"
#include "wendle_editor/editor.hpp"
#include "window_checks.hpp"

namespace link_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_LINK_CHECK_OWN_DISPLAY";

// Each link has a line of its own, so its shown label is the whole row.
constexpr std::string_view START = "# Start\n\n[[Plan|The plan for the week]]\n\n[[Later idea|An idea for later]]\n";
constexpr std::size_t PLAN_LINE = 2;
constexpr std::size_t LATER_LINE = 4;

enum class Stage { Opening, Start, Opened, Back, Made, Done };

class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    std::string shown() const
    {
        auto const* tab = m_app->front_tab();
        return tab ? tab->path.lexically_relative(m_notes).generic_string() : std::string();
    }

    // Where the shown label of `line` of the note in front lies on screen.
    std::optional<gui::Rect> label(gui::Context& ctx, std::size_t line) const
    {
        auto const* tab = m_app->front_tab();
        if (!tab || !tab->editor)
            return std::nullopt;
        gui::Id const editor { tab->editor->id };
        gui::accessibility::Node const* node = gui::access_node(ctx, wendle_editor::access::run_id(editor, line, 0, 0));
        if (!node || node->bounds.width() <= 0.0f)
            return std::nullopt;
        return node->bounds;
    }

    // A Ctrl+click in the middle of the label of `line`.
    bool click_link(gui::Context& ctx, std::size_t line)
    {
        std::optional<gui::Rect> const place = label(ctx, line);
        if (!place)
            return false;
        m_hands.run(
            { focus(), at(place->center()), "sleep 0.3", "keydown ctrl", "click 1", "keyup ctrl", "sleep 0.3" });
        return true;
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening:
            if (!opened())
                return;
            m_app->open_looking(m_notes / "Start.md", true);
            next(Stage::Start);
            return;
        case Stage::Start:
            if (!label(ctx, PLAN_LINE)) {
                if (waited(PATIENT)) {
                    check(false, "the note with the links shows them");
                    next(Stage::Done);
                }
                return;
            }
            check(click_link(ctx, PLAN_LINE), "the link to Plan is on screen");
            next(Stage::Opened);
            return;
        case Stage::Opened:
            if (waiting_for(shown() == "Plan.md"))
                return;
            check(shown() == "Plan.md", "a Ctrl+click on a link to a note opens it");
            screenshot(ctx, "opened");
            m_app->open_looking(m_notes / "Start.md", true);
            next(Stage::Back);
            return;
        case Stage::Back:
            if (!label(ctx, LATER_LINE)) {
                if (waited(PATIENT)) {
                    check(false, "back in the note, its second link shows");
                    next(Stage::Done);
                }
                return;
            }
            check(!fs::exists(m_notes / "Later idea.md"), "the second link's note isn't there yet");
            check(click_link(ctx, LATER_LINE), "the link to the missing note is on screen");
            next(Stage::Made);
            return;
        case Stage::Made:
            if (waiting_for(shown() == "Later idea.md"))
                return;
            check(shown() == "Later idea.md", "a Ctrl+click on a link to a missing note opens a new one");
            check(fs::is_regular_file(m_notes / "Later idea.md"), "and makes it at the vault's top");
            screenshot(ctx, "made");
            next(Stage::Done);
            return;
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }
};

int run_check(Arguments const& args)
{
    // A settings file of its own: not a new user, whom the tour would greet.
    Home const home(std::nullopt, "welcome_seen\ttrue\n");
    fs::create_directories(home.notes);
    std::ofstream(home.notes / "Start.md", std::ios::binary) << START;
    std::ofstream(home.notes / "Plan.md", std::ios::binary) << "# Plan\n\nMonday: write.\n";
    // The links are found by the editor's text runs, as a screen reader
    // would find them.
    return run_checks(
        driven_by<Driver>(Stepped::Setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true }),
        TOP_LEFT);
}

} // namespace link_checks

int wendle_check::link_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks link OUT-PREFIX", .own_display = link_checks::OWN_DISPLAY },
        link_checks::run_check);
}
