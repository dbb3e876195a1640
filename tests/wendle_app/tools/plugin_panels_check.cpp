// What the fixture plugin acme.tasks shows of its own in wendle's real
// window, tried as a new user writing a first plugin would, through the real
// start-up in a throwaway home holding the plugin, approved, its panel's
// button pinned in the title bar:
// - Ctrl+P and ">due today" list the panel's toggle "Due today"; picking it
//   shows the panel with its counter and its button;
// - a click on "Mark one done" (xdotool) reaches the script, which counts,
//   sets the badge and refreshes: the panel says "1 done today" and its
//   button in the title bar carries the badge 1;
// - view.open.plugin.acme.tasks.reading-list opens the tab "Reading list";
// - resting the pointer on a note in the sidebar shows the script's line in
//   the note's hover card;
// - the section "Tasks" shows its two items, and a note dragged onto its
//   heading reaches the script's drop handler, which sets a third item.
//   wendle_app_checks plugin_panels OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_palette.png, _panel.png, _clicked.png, _tab.png,
// _card.png and _dropped.png to look at. Takes a display of its own
// (Xvfb). Exits 77 (a skip for CTest) without a display or xdotool, 1
// when a check fails.

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/id.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/plugins.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "wendle_ui/widgets/hover_card.hpp"
#include "window_checks.hpp"

namespace plugin_panels_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_PLUGIN_PANELS_CHECK_OWN_DISPLAY";
constexpr char const* TASKS = "acme.tasks";
constexpr char const* PANEL = "acme.tasks/today";
constexpr char const* SECTION = "acme.tasks/tasks";
constexpr char const* TAB_COMMAND = "view.open.plugin.acme.tasks.reading-list";
constexpr char const* TAB_KIND = "plugin.acme.tasks.reading-list";
constexpr char const* NOTE = "Welcome.md";

enum class Stage { Opening, Palette, Listed, Panel, Clicked, Tab, Hover, Card, CardShown, Drag, Dropped, Done };

class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    bool registered() const
    {
        auto const& commands = m_app->registries().commands;
        return commands.get(std::string("panel.toggle.") + PANEL) && commands.get(TAB_COMMAND);
    }
    std::size_t items() const
    {
        wendle_ui::sections::Section const* section = m_app->registries().sections.get(SECTION);
        return section ? section->items.size() : 0;
    }
    std::optional<std::uint32_t> badge() const
    {
        wendle_ui::side_panel::PanelEntry const* panel = m_app->registries().panels.get(PANEL);
        return panel ? panel->badge : std::nullopt;
    }
    static std::optional<gui::Rect> item(gui::Context& ctx, std::string const& id)
    {
        return drawn_at(ctx, gui::id::child(gui::id::child(gui::id::make("section-item"), SECTION), id));
    }
    /// Whether the hub holds a fresh rendering of the view `key`.
    bool rendered(wendle_ui::plugin_view::ViewKey const& key) const
    {
        auto hub = m_app->plugins().views->borrow();
        auto const found = hub->shown.find(key);
        return found != hub->shown.end() && !found->second.stale;
    }
    bool tab_shown() const
    {
        bool const open = std::ranges::any_of(m_app->tabs().views, [](auto const& tab) { return tab.key == TAB_KIND; });
        return open && rendered(wendle_ui::plugin_view::ViewKey(TASKS, "reading-list"));
    }
    std::vector<std::string> pick(std::size_t row) const
    {
        std::vector<std::string> keys { focus() };
        for (std::size_t i = 0; i < row; ++i)
            keys.push_back("key Down");
        keys.push_back("key Return");
        return keys;
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening: {
            bool const up = opened() && registered() && items() == 2;
            if (waiting_for(up))
                return;
            check(registered(), "the script's panel and tab have their commands");
            check(items() == 2, "the script's section holds its two items");
            m_app->open_looking(m_notes / NOTE, true);
            m_hands.run(
                { focus(), "key ctrl+p", "await palette", "type --delay 60 '>due today'", "await listed >due today" });
            next(Stage::Palette);
            return;
        }
        case Stage::Palette: {
            bool const listed = palette_row(*m_app, "Due today").has_value();
            if (waiting_for(!m_hands.busy() && steady(listed)))
                return;
            check(listed, "typing \"due today\" lists the panel's toggle");
            screenshot(ctx, "palette");
            next(Stage::Listed);
            return;
        }
        case Stage::Listed:
            if (std::optional<std::size_t> const row = palette_row(*m_app, "Due today"))
                m_hands.run(pick(*row));
            next(Stage::Panel);
            return;
        case Stage::Panel: {
            bool const drawn = !m_hands.busy() && !m_app->chrome().palette && m_app->shown_panel() == PANEL
                && labelled(ctx, "0 done today") && labelled(ctx, "Mark one done");
            if (waiting_for(steady(drawn)))
                return;
            check(drawn, "picking \"Due today\" shows the panel with its counter and its button");
            check(!badge(), "no count on its button before anything is done");
            screenshot(ctx, "panel");
            check(click_labelled(ctx, "Mark one done"), "the panel's button is there to click");
            next(Stage::Clicked);
            return;
        }
        case Stage::Clicked: {
            bool const counted = !m_hands.busy() && labelled(ctx, "1 done today") && badge() == 1u;
            if (waiting_for(steady(counted)))
                return;
            check(
                labelled(ctx, "1 done today").has_value(), "the click reached the script, which counted and refreshed");
            check(badge() == 1u, "and set the count 1 on the panel's button");
            screenshot(ctx, "clicked");
            check(m_app->run_id(ctx, TAB_COMMAND, ctx.input().time), "the tab's command runs");
            next(Stage::Tab);
            return;
        }
        case Stage::Tab: {
            bool const shown = tab_shown() && labelled(ctx, "The garden in winter");
            if (waiting_for(steady(shown)))
                return;
            check(shown, "its command opens the tab \"Reading list\" with the script's view");
            screenshot(ctx, "tab");
            next(Stage::Hover);
            return;
        }
        case Stage::Hover: {
            std::optional<gui::Rect> const row = drawn_at(ctx, wendle_ui::sidebar::row_id(m_notes / NOTE));
            if (waiting_for(row.has_value()))
                return;
            check(row.has_value(), "the note's row is in the sidebar");
            if (!row)
                return next(Stage::Done);
            m_hands.run({ focus(), at({ row->min.x + 40.0f, row->center().y }) });
            next(Stage::Card);
            return;
        }
        case Stage::Card: {
            wendle_ui::plugin_view::CardHook const hook { TASKS, "due", { "note" } };
            std::string const line = std::string("Nothing due in ") + NOTE;
            bool const shown = rendered(hook.view_key(m_notes / NOTE)) && labelled(ctx, line);
            if (waiting_for(!m_hands.busy() && steady(shown)))
                return;
            check(shown, "resting on the note shows the script's line in its hover card");
            next(Stage::CardShown);
            return;
        }
        case Stage::CardShown:
            // The card fades in; the picture is of it whole.
            if (!waited(wendle_ui::widgets::CARD_FADE_IN * 3.0))
                return;
            screenshot(ctx, "card");
            next(Stage::Drag);
            return;
        case Stage::Drag: {
            std::optional<gui::Rect> const note = drawn_at(ctx, wendle_ui::sidebar::row_id(m_notes / NOTE));
            std::optional<gui::Rect> const heading = drawn_at(ctx, gui::id::child(gui::id::make("section"), SECTION));
            bool const ready = note && heading && item(ctx, "rent") && item(ctx, "passport");
            if (waiting_for(steady(ready)))
                return;
            check(ready, "the section \"Tasks\" shows its two items");
            if (!ready)
                return next(Stage::Done);
            // Pressed, carried in small steps and let go on the heading.
            gui::Pos2 const from = note->center();
            gui::Pos2 const to = heading->center();
            std::vector<std::string> hands { focus(), at(from), "sleep 0.3", "mousedown 1", "sleep 0.2" };
            int const steps = 30;
            for (int i = 1; i <= steps; ++i) {
                float const t = static_cast<float>(i) / steps;
                hands.push_back(at({ from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t }));
                hands.push_back("sleep 0.03");
            }
            hands.push_back("sleep 0.4");
            hands.push_back("mouseup 1");
            m_hands.run(std::move(hands));
            next(Stage::Dropped);
            return;
        }
        case Stage::Dropped: {
            bool const added = items() == 3 && item(ctx, NOTE);
            if (waiting_for(steady(added && !m_hands.busy())))
                return;
            check(added, "the note let go on \"Tasks\" reaches the script's handler, which sets a third item");
            wendle_ui::sections::Section const* section = m_app->registries().sections.get(SECTION);
            if (section && section->items.size() == 3)
                check(section->items.back().name == std::string("Read ") + NOTE, "named as the script said");
            screenshot(ctx, "dropped");
            next(Stage::Done);
            return;
        }
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }
};

int run_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    fs::path const vault = args.get("--vault");
    // The panel's button pinned in the title bar, where its count shows.
    Home const home(vault, "mode\t" + look + "\nwelcome_seen\ttrue\npinned_panels\t" + std::string(PANEL) + "\n");
    if (!install_fixture_plugin(vault, home.dir.path() / ".config" / "wendle", TASKS))
        return 1;
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    int const code = run_checks(driven_by<Driver>(setup), TOP_LEFT);
    return code != 0 ? code : outcome();
}

} // namespace plugin_panels_checks

int wendle_check::plugin_panels_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_panels OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_panels_checks::OWN_DISPLAY,
            .needs = { "xdotool" } },
        plugin_panels_checks::run_check);
}
