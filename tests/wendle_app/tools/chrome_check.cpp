// Starts wendle through its real start-up in a throwaway home folder and
// saves screenshots of the chrome around the editors, each after setting the
// window up the way a person would have left it:
// - "chrome": three pinned panels in the title bar, one open, the notices
//   badge at 4; a note with a selection and three cursors; its formatting bar
//   over a bold heading;
// - "tabs": the list of every tab of the group, opened from its strip;
// - "read_only": a note shown only to read;
// - "tools": the formatting bar's built-in tools with nothing beside the note;
// - "headings", "colors", "grid": the heading tiles, the colour tiles with
//   the caret's colour ringed, and the table grid swept to 3 by 4, each
//   opened by a click pushed into the window system's queue.
//   wendle_app_checks chrome OUT_PREFIX --theme dark|light --vault FIXTURE
// Writes OUT_PREFIX_<name>.png. Exits 77 (a skip for CTest) without a
// display, 1 when a check fails.

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/toolbar/tools.hpp"
#include "window_checks.hpp"

namespace chrome_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
using wendle_core::document::Selection;

// A note with a bold word in its heading, a coloured run and an empty line.
constexpr std::string_view NOTE = "## A **bold** start\n"
                                  "\n"
                                  "The caret sits in the bold word above; two more cursors wait in this line.\n"
                                  "\n"
                                  "Some <span style=\"color: teal\">teal words</span> in a line of their own.\n"
                                  "\n"
                                  "- a list item\n"
                                  "- another one\n";

std::size_t at(std::string_view text)
{
    return NOTE.find(text);
}

// Where a built-in tool starts from the bar's left end: undo and redo, the
// eight marks, the heading, three lists, four blocks, each group 8 apart.
float tool_left(std::string_view id)
{
    if (id == "text-color")
        return 8 + 56 + 8 + 4 * 28;
    if (id == "heading")
        return 8 + 56 + 8 + 224 + 8;
    // "table"
    return 8 + 56 + 8 + 224 + 8 + 28 + 8 + 84 + 8 + 84;
}

class Shooter final : public Scenes {
public:
    Shooter(std::unique_ptr<gui::App> inner, SDL_Window* window, fs::path notes, std::string prefix)
        : Scenes(std::move(inner), window, std::move(notes), std::move(prefix))
    {
        scenes();
    }

private:
    wendle_app::app::Tab* front() { return m_app->front_tab_mut(); }
    wendle_core::document::Document& doc() { return front()->editor->document; }

    gui::Rect bar() const
    {
        auto const& placed = m_app->placed();
        return placed.empty() ? gui::Rect {} : placed.front().tools;
    }
    gui::Pos2 tool_center(std::string_view id) const
    {
        gui::Rect const b = bar();
        return { b.min.x + tool_left(id) + 13.0f, b.center().y };
    }

    void push_escape() { push_key(m_window, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE); }
    // A click on a tool, over three frames: onto it, down, up.
    std::vector<Step> click_tool(std::string id)
    {
        return {
            [this, id](gui::Context&) { push_motion(tool_center(id)); },
            [this, id](gui::Context&) { push_button(tool_center(id), true); },
            [this, id](gui::Context&) { push_button(tool_center(id), false); },
        };
    }

    void scenes()
    {
        fs::path const note = m_notes / "Chrome.md";
        m_scenes.push_back({ "chrome",
            {
                [this, note](gui::Context& ctx) {
                    m_app->settings_mut().formatting_bar = wendle_ui::settings::FormattingBar::Always;
                    m_app->settings_mut().pinned_panels = { "outline", "links", "notices" };
                    m_app->show_panel("outline");
                    for (char const* text :
                        { "Synced 3 notes", "Couldn't reach the server", "Renamed a note", "Renamed a note" }) {
                        wendle_ui::notices::Notice n;
                        n.text = text;
                        m_app->notices()->notifier().notify(n);
                    }
                    m_app->notices()->update(ctx.input().time);
                    m_app->open_looking(note, true);
                },
                [this](gui::Context&) {
                    // The primary selection covers "bol" in the heading.
                    doc().set_selections({ Selection::range(at("bold"), at("bold") + 3),
                                             Selection::caret(at("two more")), Selection::caret(at("this line")) },
                        0);
                },
            },
            [this] {
                auto const& status = m_app->chrome().status;
                check(status.cursors == 3 && status.selected == 3, "the status bar counts 3 cursors, 3 selected");
                check(m_app->chrome().hints.tool_hints.size() == 3, "three panels pinned in the title bar");
            } });
        m_scenes.push_back({ "tabs",
            {
                [this, note](gui::Context&) {
                    for (char const* name : { "Welcome.md", "Journal/Ideas.md", "Garden/Beds.md", "Garden/Seeds.md",
                             "Journal/2026-12-01.md" })
                        m_app->open_looking(m_notes / name, true);
                    m_app->open_looking(note, true);
                },
                [this](gui::Context&) { m_app->modals_mut().tab_list = m_app->tabs().groups.focused().id; },
            },
            [this] {
                check(m_app->chrome().tab_list.has_value(), "the tab list is open");
                m_app->modals_mut().tab_list.reset();
            } });
        m_scenes.push_back(
            { "read_only", { [this](gui::Context& ctx) { m_app->show_release_notes(ctx.input().time); } }, [this] {
                 check(m_app->chrome().status.read_only, "the release notes show only to read");
                 if (auto const active = m_app->tabs().groups.focused().active)
                     m_app->close_id(*active, 0.0);
             } });
        m_scenes.push_back({ "tools",
            {
                [this, note](gui::Context&) {
                    m_app->sidebar_state().shown = false;
                    if (m_app->shown_panel())
                        m_app->toggle_panel(*m_app->shown_panel());
                    m_app->open_looking(note, true);
                },
                [this](gui::Context&) { doc().set_selections({ Selection::caret(at("bold") + 2) }); },
            },
            {} });
        std::vector<Step> headings = click_tool("heading");
        m_scenes.push_back({ "headings", headings, [this] { push_escape(); } });
        std::vector<Step> colors { [this](gui::Context&) {
            doc().set_selections({ Selection::caret(at("teal words") + 3) });
        } };
        for (Step& s : click_tool("text-color"))
            colors.push_back(std::move(s));
        m_scenes.push_back({ "colors", colors, [this] { push_escape(); } });
        std::vector<Step> grid { [this](
                                     gui::Context&) { doc().set_selections({ Selection::caret(at("\n\nSome")) }); } };
        for (Step& s : click_tool("table"))
            grid.push_back(std::move(s));
        // Over the cell of row 3 and column 4: the grid starts 6 under the
        // tool and 8 in (the popover's margin).
        grid.push_back([this](gui::Context&) {
            gui::Pos2 const tool = tool_center("table");
            gui::Pos2 const corner { tool.x - 13.0f + 8.0f, tool.y + 13.0f + 6.0f + 8.0f };
            push_motion({ corner.x + 19.0f * 3 + 5.0f, corner.y + 19.0f * 2 + 5.0f });
        });
        m_scenes.push_back({ "grid", grid, [this] { push_escape(); } });
    }
};

int run_check(Arguments const& args)
{
    Home const home(args.get("--vault"), "mode\t" + args.get("--theme") + "\n");
    fs::path const& notes = home.notes;
    std::ofstream(notes / "Chrome.md", std::ios::binary) << NOTE;

    return run_checks(driven_by<Shooter>(notes, args.get("OUT_PREFIX")));
}

} // namespace chrome_checks

int wendle_check::chrome_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks chrome OUT_PREFIX --theme dark|light --vault FIXTURE",
            .own_display = "WENDLE_CHROME_CHECK_OWN_DISPLAY",
            .needs = {} },
        chrome_checks::run_check);
}
