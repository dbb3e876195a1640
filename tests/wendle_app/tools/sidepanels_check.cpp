// The links panel and the version compare in wendle's real window, with
// clicks pushed into the window system's queue: the links panel of a note
// that other notes link to and name, and that links to a note not made yet;
// "Link it" on the unlinked mention writes the link into the other note's
// file. Then a note with three kept versions: the compare of the middle one
// shows its changed lines, and Restore brings the note back to it.
//   wendle_app_checks sidepanels OUT_PREFIX --theme dark|light --vault FIXTURE
// Writes OUT_PREFIX_links.png, _linked.png and _compare.png.

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/history/history.hpp"
#include "wendle_editor/editor.hpp"
#include "window_checks.hpp"

namespace sidepanels_checks {

using namespace wendle_check;

namespace fs = std::filesystem;

gui::Id panel_card(std::string_view kind, fs::path const& path)
{
    return gui::id::child(gui::id::make(kind), std::hash<std::string> {}(path.native()));
}

constexpr std::string_view VERSION_ONE = "# Week\n\nMonday\n";
constexpr std::string_view VERSION_TWO = "# Week\n\nMonday\nTuesday\n";
constexpr std::string_view NOW_TEXT = "# Week\n\nMonday\nTuesday\nWednesday\n";

class Driver final : public Scenes {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, fs::path notes, std::string prefix)
        : Scenes(std::move(inner), window, std::move(notes), std::move(prefix), 3000, true)
    {
        scenes();
    }

private:
    void scenes()
    {
        fs::path const plan = m_notes / "Plan.md";
        fs::path const apple = m_notes / "apple.md";
        fs::path const linker = m_notes / "Linker.md";
        m_scenes.push_back({ "links",
            { [this, plan](gui::Context&) {
                 m_app->open_looking(plan, true);
                 m_app->show_panel("links");
             },
                [this, linker, apple](gui::Context& ctx) {
                    if (waiting_for(drawn_at(ctx, panel_card("unlinked", apple)).has_value()))
                        return;
                    check(drawn_at(ctx, panel_card("backlink", linker)).has_value(), "the linking note has a card");
                    check(drawn_at(ctx, panel_card("unlinked", apple)).has_value(), "the naming note has a card");
                } } });

        std::vector<Step> linking;
        gui::Id const line = gui::id::child(gui::id::child(panel_card("unlinked", apple), "line"), std::uint64_t { 0 });
        gui::Id const link_it
            = gui::id::child(gui::id::child(panel_card("unlinked", apple), "act"), std::uint64_t { 0 });
        auto hovered = std::make_shared<gui::Pos2>();
        linking.push_back([this, line, hovered](gui::Context& ctx) {
            std::optional<gui::Rect> const at = drawn_at(ctx, line);
            if (waiting_for(at.has_value()))
                return;
            check(at.has_value(), "the unlinked mention's line is on screen");
            *hovered = at ? at->center() : gui::Pos2 { 1.0f, 1.0f };
            push_motion(*hovered);
        });
        click(
            linking, [link_it] { return link_it; }, "the line's Link it");
        linking.push_back([this, apple](gui::Context&) {
            bool const linked = read_file(apple).find("[[Plan|plan]]") != std::string::npos;
            if (waiting_for(linked))
                return;
            check(linked, "Link it writes the link into the other note's file");
        });
        m_scenes.push_back({ "linked", std::move(linking) });

        fs::path const week = m_notes / "Week.md";
        std::vector<Step> comparing;
        comparing.push_back([this](gui::Context&) {
            wendle_core::history::History history
                = wendle_core::history::History::new_in(m_app->storage(), m_app->device_id());
            check(history.record("Week.md", VERSION_ONE, 1000, wendle_core::history::Force::Yes).has_value(),
                "the first version is kept");
            check(history.record("Week.md", VERSION_TWO, 2000, wendle_core::history::Force::Yes).has_value(),
                "the second version is kept");
        });
        comparing.push_back([this, week](gui::Context&) {
            m_app->open_looking(week, true);
            m_app->show_panel("history");
        });
        comparing.push_back([this, week](gui::Context&) {
            auto const versions
                = wendle_core::history::History::new_in(m_app->storage(), m_app->device_id()).list("Week.md");
            check(versions.size() >= 2, "the note has its versions");
            if (versions.size() >= 2)
                m_app->modals_mut().history_compare
                    = wendle_app::app::HistoryCompare { week, versions[1].text, versions[1].time };
        });
        comparing.push_back([this](gui::Context& ctx) {
            bool const shown = drawn_at(ctx, gui::id::make("hc-restore")).has_value();
            if (waiting_for(shown))
                return;
            check(shown, "the compare shows with its Restore button");
        });
        m_scenes.push_back({ "compare", std::move(comparing) });

        std::vector<Step> restoring;
        click(
            restoring, [] { return gui::id::make("hc-restore"); }, "Restore");
        restoring.push_back([this, week](gui::Context&) {
            wendle_app::app::Tab const* tab = m_app->front_tab();
            bool const back = tab && tab->editor && tab->editor->document.text().to_string() == VERSION_TWO;
            if (waiting_for(back))
                return;
            check(back, "Restore brings the note back to that version");
        });
        m_scenes.push_back({ "", std::move(restoring) });
    }
};

int run_check(Arguments const& args)
{
    Home const home(args.get("--vault"), "mode\t" + args.get("--theme") + "\nwelcome_seen\ttrue\n");
    std::ofstream(home.notes / "Plan.md", std::ios::binary) << "# Plan\n\nThe week's plan. See [[Someday]].\n";
    std::ofstream(home.notes / "Linker.md", std::ios::binary) << "# Linker\n\nBack to [[Plan]] for the week.\n";
    std::ofstream(home.notes / "apple.md", std::ios::binary) << "# apple\n\nmy plan is here\n";
    std::ofstream(home.notes / "Week.md", std::ios::binary) << NOW_TEXT;
    return run_checks(driven_by<Driver>(home.notes, args.get("OUT_PREFIX")));
}

} // namespace sidepanels_checks

int wendle_check::sidepanels_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks sidepanels OUT_PREFIX --theme dark|light --vault FIXTURE",
            .own_display = "WENDLE_SIDEPANELS_CHECK_OWN_DISPLAY",
            .needs = {} },
        sidepanels_checks::run_check);
}
