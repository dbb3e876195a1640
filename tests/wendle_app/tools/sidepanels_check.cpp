// The links panel and the version compare in wendle's real window, with
// clicks pushed into the window system's queue: the links panel of a note
// that other notes link to and name, and that links to a note not made yet;
// "Link it" on the unlinked mention writes the link into the other note's
// file. Then a note edited and saved twice: its older version opened from
// the history panel shows what it changed with the far lines folded, a fold
// opens, "Changed since" and "The version" show the other two views, and
// Restore brings the note's file back to that version.
//   wendle_app_checks sidepanels OUT_PREFIX --theme dark|light --vault FIXTURE
// Writes OUT_PREFIX_links.png, _linked.png, _compare.png, _compare_unfolded.png,
// _compare_since.png and _compare_text.png.

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/time.hpp"
#include "wendle_editor/editor.hpp"
#include "window_checks.hpp"

namespace sidepanels_checks {

using namespace wendle_check;

namespace fs = std::filesystem;

gui::Id panel_card(std::string_view kind, fs::path const& path)
{
    return gui::id::child(gui::id::make(kind), std::hash<std::string> {}(path.native()));
}

// Long enough that a line added at the end leaves the first lines folded.
constexpr std::string_view WEEK_TEXT = "# Week\n\nLine 1\nLine 2\nLine 3\nLine 4\nLine 5\nLine 6\nLine 7\nLine 8\n"
                                       "Line 9\nLine 10\nLine 11\nLine 12\n";

// The text without its "updated" line, which every save writes afresh.
std::string without_stamp(std::string const& text)
{
    std::string kept;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string_view const line = std::string_view(text).substr(at, end - at);
        if (!line.starts_with("updated:"))
            kept.append(line);
        at = end;
    }
    return kept;
}

class Driver final : public Scenes {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, fs::path notes, std::string prefix)
        : Scenes(std::move(inner), window, std::move(notes), std::move(prefix), 3000, true)
    {
        scenes();
    }

private:
    // A folded run of unchanged lines, as the screen reader knows it ("8
    // unchanged lines": how many depends on what the save adds).
    static std::optional<std::pair<std::string, gui::Rect>> fold_shown(gui::Context& ctx)
    {
        constexpr std::string_view TAIL = " unchanged lines";
        std::vector<gui::accessibility::NodeId> queue { { gui::id::IdStack::root().value } };
        for (std::size_t at = 0; at < queue.size(); ++at) {
            gui::accessibility::Node const* node = gui::access_node(ctx, gui::Id { queue[at].value });
            if (!node)
                continue;
            if (node->label.ends_with(TAIL) && node->bounds.height() > 0.0f)
                return std::pair { node->label, node->bounds };
            queue.insert(queue.end(), node->children.begin(), node->children.end());
        }
        return std::nullopt;
    }

    void open_fold(std::vector<Step>& steps, std::shared_ptr<std::string> label)
    {
        auto place = std::make_shared<std::optional<gui::Pos2>>();
        steps.push_back([this, label, place](gui::Context& ctx) {
            auto const fold = fold_shown(ctx);
            if (waiting_for(fold.has_value()))
                return;
            check(fold.has_value(), "a fold is on screen");
            if (!fold)
                return;
            *label = fold->first;
            *place = fold->second.center();
            push_motion(**place);
        });
        steps.push_back([this, place](gui::Context&) {
            if (*place)
                push_button(**place, true);
        });
        steps.push_back([this, place](gui::Context&) {
            if (*place)
                push_button(**place, false);
        });
    }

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
        // The file as the first save left it: the version Restore brings back.
        auto first = std::make_shared<std::string>();
        auto first_second = std::make_shared<std::uint64_t>();
        std::vector<Step> editing;
        editing.push_back([this, week](gui::Context&) { m_app->open_looking(week, true); });
        editing.push_back([this](gui::Context&) {
            wendle_app::app::Tab const* tab = m_app->front_tab();
            if (waiting_for(tab && tab->editor))
                return;
            push_chord(SDLK_END, SDL_SCANCODE_END, KMOD_LCTRL);
            push_text("Monday");
            push_chord(SDLK_s, SDL_SCANCODE_S, KMOD_LCTRL);
        });
        editing.push_back([this, week, first, first_second](gui::Context&) {
            std::string const text = read_file(week);
            bool const saved = text.find("Monday") != std::string::npos;
            if (waiting_for(saved))
                return;
            check(saved, "Ctrl+S writes the first edit");
            *first = text;
            *first_second = wendle_core::time::now_secs();
        });
        // Versions are kept by the second: the next save comes in a later one.
        editing.push_back([this, first_second](gui::Context&) {
            if (waiting_for(wendle_core::time::now_secs() > *first_second))
                return;
            push_chord(SDLK_RETURN, SDL_SCANCODE_RETURN);
            push_text("Tuesday");
            push_chord(SDLK_s, SDL_SCANCODE_S, KMOD_LCTRL);
        });
        editing.push_back([this, week](gui::Context&) {
            bool const saved = read_file(week).find("Tuesday") != std::string::npos;
            if (waiting_for(saved))
                return;
            check(saved, "Ctrl+S writes the second edit");
            m_app->show_panel("history");
        });
        m_scenes.push_back({ "", std::move(editing) });

        // The history lists the note before the edits, after the first, and
        // now; the middle one is the older version a user picks.
        std::vector<Step> comparing;
        click(
            comparing, [] { return gui::id::child(gui::id::make("history-version"), std::size_t { 1 }); },
            "the older version's row");
        comparing.push_back([this](gui::Context& ctx) {
            bool const shown = drawn_at(ctx, gui::id::make("hc-restore")).has_value();
            if (waiting_for(shown))
                return;
            check(shown, "the compare shows with its Restore button");
            check(fold_shown(ctx).has_value(), "the lines far from what it changed are folded");
        });
        m_scenes.push_back({ "compare", std::move(comparing) });

        std::vector<Step> unfolding;
        auto folded = std::make_shared<std::string>();
        open_fold(unfolding, folded);
        unfolding.push_back([this, folded](gui::Context& ctx) {
            bool const opened = !folded->empty() && !labelled(ctx, *folded).has_value();
            if (waiting_for(opened))
                return;
            check(opened, "a click opens the fold");
        });
        m_scenes.push_back({ "compare_unfolded", std::move(unfolding) });

        std::vector<Step> since;
        click(
            since, [] { return gui::id::child(gui::id::make("hc-mode"), std::size_t { 1 }); }, "Changed since");
        since.push_back([this](gui::Context& ctx) {
            // Against the note now, its far lines folded afresh.
            bool const shown = fold_shown(ctx).has_value();
            if (waiting_for(shown))
                return;
            check(shown, "Changed since compares with the note now, its folds closed again");
        });
        m_scenes.push_back({ "compare_since", std::move(since) });

        std::vector<Step> whole;
        click(
            whole, [] { return gui::id::child(gui::id::make("hc-mode"), std::size_t { 2 }); }, "The version");
        whole.push_back([this](gui::Context& ctx) {
            bool const shown = drawn_at(ctx, gui::id::make("hc-restore")).has_value() && !fold_shown(ctx).has_value();
            if (waiting_for(shown))
                return;
            check(shown, "The version shows the whole text, nothing folded");
        });
        m_scenes.push_back({ "compare_text", std::move(whole) });

        std::vector<Step> restoring;
        click(
            restoring, [] { return gui::id::make("hc-restore"); }, "Restore");
        restoring.push_back([this, week, first](gui::Context&) {
            bool const back = !first->empty() && without_stamp(read_file(week)) == without_stamp(*first);
            if (waiting_for(back))
                return;
            check(back, "Restore brings the note's file back to that version");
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
    std::ofstream(home.notes / "Week.md", std::ios::binary) << WEEK_TEXT;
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
