// What the fixture plugin acme.tasks puts into wendle's real window, tried
// with the pointer as a new user would (xdotool), through the real start-up
// in a throwaway home whose configuration folder holds the plugin, approved:
// - its status item says "3 open", and resting the pointer on it shows its
//   hover card with the open tasks; its button sits in the formatting bar;
// - a right click on a note in the sidebar shows its "Add to Tasks", and
//   picking it makes the script say "4 open";
// - on Plan.canvas, a right click on empty board beside the shed's cards
//   offers "Add a plugin's card", whose "Tasks" places a card the script
//   draws (its task rows) beside the ordinary text cards;
// - switching the plugin off shows that card's own text, "Tasks".
//   wendle_app_checks plugin_cards OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_status.png, _menu.png, _board_menu.png, _card.png and
// _off.png to look at. Takes a display of its own (Xvfb). Exits 77 (a
// skip for CTest) without a display or xdotool, 1 when a check fails.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/plugin_cards.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_ui/settings_page.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "wendle_ui/widgets/hover_card.hpp"
#include "window_checks.hpp"

namespace plugin_cards_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* CARDS_OWN_DISPLAY = "WENDLE_PLUGIN_CARDS_CHECK_OWN_DISPLAY";
constexpr char const* TASKS = "acme.tasks";
constexpr char const* KIND = "acme.tasks/tasks";
/// A task row the script draws, in its status card and in its board cards.
constexpr char const* TASK_ROW = "Water the plants";

enum class Stage {
    Opening,
    Hover,
    Card,
    CardShown,
    RightClick,
    Menu,
    Picked,
    BoardOpen,
    BoardMenu,
    Kinds,
    Placed,
    Near,
    Off,
    Done
};

class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    fs::path plan() const { return m_notes / "Plan.canvas"; }

    std::optional<std::string> status() const
    {
        for (auto const& item : m_app->registries().status.kept()) {
            if (item.id == std::string(TASKS) + "/open")
                return item.text;
        }
        return std::nullopt;
    }
    bool tool_placed() const
    {
        return std::ranges::any_of(m_app->registries().tools.stored(),
            [](auto const& kept) { return kept.first == TASKS && kept.second.hint == "Make this line a task"; });
    }
    wendle_editor::board::BoardView* view() const
    {
        for (wendle_app::app::BoardTab& tab : m_app->tabs_mut().boards) {
            if (tab.path == plan() && tab.view && m_app->shown_path() == plan())
                return tab.view.get();
        }
        return nullptr;
    }
    /// The card of the plugin's kind on the board, once there is one.
    wendle_core::board::Node const* tasks_card() const
    {
        wendle_editor::board::BoardView const* shown = view();
        if (!shown)
            return nullptr;
        for (wendle_core::board::Node const& node : shown->doc().board.nodes) {
            if (wendle_app::app::PluginCards::kind_of(node) == KIND)
                return &node;
        }
        return nullptr;
    }
    bool menu_with(std::string_view label) const
    {
        auto const& menu = m_app->modals().menu;
        return menu && std::ranges::any_of(menu->entries, [&](auto const& e) { return e.label == label; });
    }
    void right_click(gui::Pos2 point) { m_hands.run({ focus(), at(point), "sleep 0.3", "click 3", "sleep 0.4" }); }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening: {
            bool const kind = m_app->plugin_cards_mut().find(KIND) != nullptr;
            if (waiting_for(opened() && status() == "3 open" && tool_placed() && kind))
                return;
            check(status() == "3 open", "the script's status item says 3 open");
            check(tool_placed(), "the script's formatting bar button is in the registry");
            check(kind, "the script's kind of board card is registered");
            // A note open, so the formatting bar shows.
            m_app->open_looking(m_notes / "Welcome.md", true);
            next(Stage::Hover);
            return;
        }
        case Stage::Hover: {
            std::optional<gui::Rect> const item = labelled(ctx, "3 open");
            std::optional<gui::Rect> const tool = labelled(ctx, "Make this line a task");
            if (waiting_for(steady(item && tool)))
                return;
            check(item.has_value(), "the status item is drawn in the status bar");
            check(tool.has_value(), "the script's button is drawn in the formatting bar");
            if (!item)
                return next(Stage::RightClick);
            m_hands.run({ focus(), at(item->center()) });
            next(Stage::Card);
            return;
        }
        case Stage::Card: {
            bool const shown = labelled(ctx, TASK_ROW).has_value();
            if (waiting_for(!m_hands.busy() && steady(shown)))
                return;
            check(shown, "resting on the status item shows its card with the open tasks");
            next(Stage::CardShown);
            return;
        }
        case Stage::CardShown:
            // The card fades in once it shows; the picture is of it whole.
            if (!waited(wendle_ui::widgets::CARD_FADE_IN * 3.0))
                return;
            screenshot(ctx, "status");
            next(Stage::RightClick);
            return;
        case Stage::RightClick: {
            std::optional<gui::Rect> const row = drawn_at(ctx, wendle_ui::sidebar::row_id(m_notes / "Welcome.md"));
            if (waiting_for(row.has_value()))
                return;
            check(row.has_value(), "the note's row is in the sidebar");
            if (!row)
                return next(Stage::Done);
            right_click({ row->min.x + 40.0f, row->center().y });
            next(Stage::Menu);
            return;
        }
        case Stage::Menu: {
            if (waiting_for(steady(!m_hands.busy() && menu_with("Add to Tasks"))))
                return;
            check(menu_with("Add to Tasks"), "a right click on the note shows the plugin's entry");
            screenshot(ctx, "menu");
            if (!click_labelled(ctx, "Add to Tasks")) {
                check(false, "the entry is drawn in the menu");
                return next(Stage::Done);
            }
            next(Stage::Picked);
            return;
        }
        case Stage::Picked:
            if (waiting_for(!m_hands.busy() && status() == "4 open" && !m_app->modals().menu))
                return;
            check(status() == "4 open", "picking the entry reaches the script, which says 4 open");
            m_app->open_looking(plan(), true);
            next(Stage::BoardOpen);
            return;
        case Stage::BoardOpen: {
            wendle_editor::board::BoardView* shown = view();
            std::optional<gui::Rect> const drawn = shown ? drawn_at(ctx, shown->id()) : std::nullopt;
            if (waiting_for(drawn && m_frames > 10 && shown->fitted))
                return;
            check(drawn.has_value(), "Plan.canvas opens");
            if (!drawn)
                return next(Stage::Done);
            // Empty board right of the shed and its two cards.
            right_click(shown->camera.to_screen(shown->rect, { 1400.0f, 310.0f }));
            next(Stage::BoardMenu);
            return;
        }
        case Stage::BoardMenu: {
            if (waiting_for(steady(!m_hands.busy() && menu_with("Add a plugin's card"))))
                return;
            check(menu_with("Add a plugin's card"), "the board's menu offers a plugin's card");
            if (!click_labelled(ctx, "Add a plugin's card")) {
                check(false, "the submenu's entry is drawn");
                return next(Stage::Done);
            }
            next(Stage::Kinds);
            return;
        }
        case Stage::Kinds: {
            std::optional<gui::Rect> const tasks = labelled(ctx, "Tasks");
            if (waiting_for(!m_hands.busy() && steady(tasks.has_value())))
                return;
            check(tasks.has_value(), "the submenu lists the kind Tasks");
            screenshot(ctx, "board_menu");
            if (!click_labelled(ctx, "Tasks")) {
                check(false, "the kind is drawn in the submenu");
                return next(Stage::Done);
            }
            next(Stage::Placed);
            return;
        }
        case Stage::Placed: {
            wendle_core::board::Node const* card = tasks_card();
            bool const drawn = labelled(ctx, TASK_ROW).has_value();
            if (waiting_for(!m_hands.busy() && !m_app->modals().menu && card && steady(drawn)))
                return;
            check(card != nullptr, "Tasks places a card of the plugin's kind on the board");
            check(drawn, "the card shows what the script drew for it");
            if (card) {
                // The click lands on a whole pixel, two board units apart at this zoom.
                gui::Pos2 const centre { card->x + card->width / 2.0f, card->y + card->height / 2.0f };
                check(std::abs(centre.x - 1400.0f) <= 4.0f && std::abs(centre.y - 310.0f) <= 4.0f,
                    "centred where the board was clicked, beside the shed's cards");
            }
            // Near enough to read, with the shed's cards beside it.
            view()->camera.zoom = 1.0f;
            view()->camera.centre = { 1180.0f, 300.0f };
            next(Stage::Near);
            return;
        }
        case Stage::Near: {
            bool const drawn = labelled(ctx, TASK_ROW).has_value();
            if (waiting_for(steady(drawn)))
                return;
            check(drawn, "near, the card's rows are drawn");
            screenshot(ctx, "card");
            m_app->settings_action(ctx, wendle_ui::settings_page::action::SetPluginEnabled { TASKS, false }, 0.0);
            next(Stage::Off);
            return;
        }
        case Stage::Off: {
            wendle_core::board::Node const* card = tasks_card();
            bool const plain = card && !m_app->plugin_cards_mut().claims(*card);
            bool const gone = !labelled(ctx, TASK_ROW).has_value();
            if (waiting_for(steady(plain && gone && !status())))
                return;
            check(!status(), "switched off, its status item goes");
            check(plain && gone, "and its card shows the card's own text again");
            screenshot(ctx, "off");
            next(Stage::Done);
            return;
        }
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }
};

int run_cards_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    fs::path const vault = args.get("--vault");
    Home const home(vault, "mode\t" + look + "\nwelcome_seen\ttrue\n");
    // The fixture's plugin and the grants that approve it, so the launch
    // itself starts its script.
    if (!install_fixture_plugin(vault, home.dir.path() / ".config" / "wendle", TASKS))
        return 1;
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    int const code = run_checks(driven_by<Driver>(setup), TOP_LEFT);
    return code != 0 ? code : outcome();
}

} // namespace plugin_cards_checks

int wendle_check::plugin_cards_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_cards OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_cards_checks::CARDS_OWN_DISPLAY,
            .needs = { "xdotool" } },
        plugin_cards_checks::run_cards_check);
}
