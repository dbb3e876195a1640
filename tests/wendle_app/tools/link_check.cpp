// Follows wiki links in wendle's real window as a new user does, with clicks
// the window system synthesizes (xdotool): in a note holding a link to a note
// that is there and one to a note that isn't yet, a Ctrl+click on the first
// opens that note, and one on the second makes it and opens it.
//   wendle_app_link_check OUT-PREFIX
// Leaves OUT-PREFIX_opened.png and OUT-PREFIX_made.png to look at. Takes a
// display of its own (xvfb-run) so the pointer and the keyboard's focus
// aren't shared with windows of checks running beside it. Exits 77 (a skip
// for CTest) without a display or xdotool, 1 when a check fails.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <SDL.h>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "gui/png.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/run.hpp"
#include "wendle_editor/access.hpp"
#include "wendle_editor/editor.hpp"
#include "window_checks.hpp"

namespace {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_LINK_CHECK_OWN_DISPLAY";

// Each link has a line of its own, so its shown label is the whole row.
constexpr std::string_view START = "# Start\n\n[[Plan|The plan for the week]]\n\n[[Later idea|An idea for later]]\n";
constexpr std::size_t PLAN_LINE = 2;
constexpr std::size_t LATER_LINE = 4;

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
        // The links are found by the editor's text runs, as a screen reader
        // would find them.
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
    enum class Stage { Opening, Start, Opened, Back, Made, Done };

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
        std::optional<gui::Rect> const at = label(ctx, line);
        if (!at)
            return false;
        gui::Pos2 const c = at->center();
        m_hands.run({ "windowfocus --sync " + m_window,
            "mousemove --window " + m_window + " " + std::to_string(static_cast<int>(c.x)) + " "
                + std::to_string(static_cast<int>(c.y)),
            "sleep 0.3", "keydown ctrl", "click 1", "keyup ctrl", "sleep 0.3" });
        return true;
    }

    void screenshot(gui::Context& ctx, std::string const& name)
    {
        m_shot = m_out + "_" + name + ".png";
        ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
    }

    bool waited(double seconds) const { return seconds_since(m_since) >= seconds; }

    void next(Stage stage)
    {
        m_stage = stage;
        m_since = Clock::now();
    }

    void step(gui::Context& ctx)
    {
        switch (m_stage) {
        case Stage::Opening:
            if (m_app->vault_path() != m_notes || m_frames < 5)
                return;
            m_app->open_looking(m_notes / "Start.md", true);
            next(Stage::Start);
            return;
        case Stage::Start:
            if (!label(ctx, PLAN_LINE)) {
                if (waited(5.0)) {
                    check(false, "the note with the links shows them");
                    next(Stage::Done);
                }
                return;
            }
            check(click_link(ctx, PLAN_LINE), "the link to Plan is on screen");
            next(Stage::Opened);
            return;
        case Stage::Opened:
            if (shown() != "Plan.md" && !waited(5.0))
                return;
            check(shown() == "Plan.md", "a Ctrl+click on a link to a note opens it");
            screenshot(ctx, "opened");
            m_app->open_looking(m_notes / "Start.md", true);
            next(Stage::Back);
            return;
        case Stage::Back:
            if (!label(ctx, LATER_LINE)) {
                if (waited(5.0)) {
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
            if (shown() != "Later idea.md" && !waited(5.0))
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

    std::string m_window;
    fs::path m_notes;
    std::string m_out;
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
        std::fputs("usage: wendle_app_link_check OUT-PREFIX\n", stderr);
        return 2;
    }
    if (std::optional<int> const ended = on_own_display(argc, argv, OWN_DISPLAY))
        return *ended;
    // A settings file of its own: not a new user, whom the tour would greet.
    Home const home(std::nullopt, "welcome_seen\ttrue\n");
    fs::create_directories(home.notes);
    std::ofstream(home.notes / "Start.md", std::ios::binary) << START;
    std::ofstream(home.notes / "Plan.md", std::ios::binary) << "# Plan\n\nMonday: write.\n";

    SizedOutside outside(
        [&](std::unique_ptr<gui::App> app, SDL_Window* window) {
            return std::make_unique<Driver>(std::move(app), window, home.notes, argv[1]);
        },
        gui::Pos2 { 0.0f, 0.0f });
    if (wendle_app::run(wendle_app::Launch {}, "0.0.0-check", outside) != 0) {
        std::fprintf(stderr, "no window: skipped\n");
        return SKIP;
    }
    return outcome();
}
