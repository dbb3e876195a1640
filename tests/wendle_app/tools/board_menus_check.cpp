// A board's context menus in wendle's real window, tried with the pointer
// alone as a new user would, through clicks the window system synthesizes
// (xdotool): Plan.canvas opened from the sidebar; a right click on empty
// board shows the board's menu (with a plugin's kind of card registered) and
// "Show everything" is picked from it; a right click on a connection shows
// its menu and "Dashed" is picked; a right click on a card shows its menu and
// "Cyan" is picked. The autosave then writes a file in which Python's json
// reads "long-dashed" on that connection and "5" on that card.
//   wendle_app_checks board_menus OUT-PREFIX --theme dark|light --vault FIXTURE
// Leaves OUT-PREFIX_board.png, _connection.png and _card.png, each with its
// menu open. Takes a display of its own (Xvfb). Exits 77 (a skip for
// CTest) without a display or xdotool, 1 when a check fails.

#include <cstdlib>
#include <string>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/plugin_cards.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "window_checks.hpp"

namespace board_menus_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_BOARD_MENUS_CHECK_OWN_DISPLAY";

enum class Stage { Opening, Clicked, BoardMenu, Fitted, ConnectionMenu, Dashed, CardMenu, Coloured, Saved, Done };

class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    fs::path plan() const { return m_notes / "Plan.canvas"; }

    wendle_app::app::BoardTab* shown_tab() const
    {
        for (wendle_app::app::BoardTab& tab : m_app->tabs_mut().boards) {
            if (tab.path == plan() && tab.view && m_app->shown_path() == plan())
                return &tab;
        }
        return nullptr;
    }
    wendle_editor::board::BoardView* view() const
    {
        wendle_app::app::BoardTab* tab = shown_tab();
        return tab ? tab->view.get() : nullptr;
    }
    wendle_core::board::Node const* node(std::string_view id) const
    {
        auto const& nodes = view()->doc().board.nodes;
        auto it = std::ranges::find(nodes, id, &wendle_core::board::Node::id);
        return it == nodes.end() ? nullptr : &*it;
    }
    wendle_core::board::Edge const* edge(std::string_view id) const
    {
        auto const& edges = view()->doc().board.edges;
        auto it = std::ranges::find(edges, id, &wendle_core::board::Edge::id);
        return it == edges.end() ? nullptr : &*it;
    }
    /// The context menu, open and holding an entry labelled `label`.
    bool menu_with(std::string_view label) const
    {
        auto const& menu = m_app->modals().menu;
        return menu && std::ranges::any_of(menu->entries, [&](auto const& e) { return e.label == label; });
    }
    void right_click(gui::Pos2 point) { m_hands.run({ focus(), at(point), "sleep 0.3", "click 3", "sleep 0.4" }); }
    /// Python's json reads the board file and finds what the menus chose.
    bool file_says() const
    {
        std::string const command
            = "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
              "e=[x for x in d[\"edges\"] if x[\"id\"]==\"e5\"][0]; n=[x for x in d[\"nodes\"] if "
              "x[\"id\"]==\"compost\"][0]; "
              "sys.exit(0 if e.get(\"styleAttributes\",{}).get(\"path\")==\"long-dashed\" and n.get(\"color\")==\"5\" "
              "else 1)' '"
            + plan().string() + "'";
        return std::system(command.c_str()) == 0;
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening: {
            std::optional<gui::Rect> const row = drawn_at(ctx, wendle_ui::sidebar::row_id(plan()));
            if (!opened() || !row) {
                if (waited(PATIENT)) {
                    check(false, "the sidebar lists Plan.canvas");
                    next(Stage::Done);
                }
                return;
            }
            // A kind of card a plugin would register, so the board's menu
            // offers it.
            wendle_app::app::BoardCardKind counter;
            counter.plugin = "test.cards";
            counter.key = "counter";
            counter.label = "Counter";
            counter.icon = wendle_ui::icons::Icon::Number;
            m_app->plugin_cards_mut().add(std::move(counter));
            m_hands.run({ focus(), at(row->center()), "sleep 0.2", "click 1", "sleep 0.3" });
            next(Stage::Clicked);
            return;
        }
        case Stage::Clicked: {
            wendle_editor::board::BoardView* shown = view();
            std::optional<gui::Rect> const drawn = shown ? drawn_at(ctx, shown->id()) : std::nullopt;
            if (waiting_for(drawn && m_frames > 10 && !m_hands.busy() && shown->fitted))
                return;
            check(drawn.has_value(), "a click on Plan.canvas in the sidebar opens the board");
            if (!drawn)
                return next(Stage::Done);
            // Empty board right of the shed's cards.
            right_click(shown->camera.to_screen(shown->rect, { 1330.0f, 300.0f }));
            next(Stage::BoardMenu);
            return;
        }
        case Stage::BoardMenu: {
            if (waiting_for(steady(!m_hands.busy() && menu_with("Add a plugin's card"))))
                return;
            check(menu_with("Add a card") && menu_with("Add a plugin's card") && menu_with("Export\u2026"),
                "a right click on empty board opens the board's menu");
            check(m_app->toast() == std::nullopt || m_app->toast()->first != "Board menus aren't available yet",
                "and no notice says menus are missing");
            screenshot(ctx, "board");
            view()->camera.zoom *= 1.5f;
            m_zoom = view()->camera.zoom;
            if (!click_labelled(ctx, "Show everything")) {
                check(false, "the board's menu shows \u201cShow everything\u201d");
                return next(Stage::Done);
            }
            next(Stage::Fitted);
            return;
        }
        case Stage::Fitted: {
            wendle_editor::board::BoardView* shown = view();
            if (waiting_for(steady(!m_hands.busy() && !m_app->modals().menu && shown->camera.zoom != m_zoom)))
                return;
            check(!m_app->modals().menu && shown->camera.zoom < m_zoom,
                "\u201cShow everything\u201d fits the board again");
            // Halfway along the connection from the rake to the sowing, in
            // the gap between two groups.
            std::optional<wendle_editor::board::EdgePath> const path = shown->path(shown->rect, *edge("e5"));
            if (!path || path->points.empty()) {
                check(false, "the connection is drawn");
                return next(Stage::Done);
            }
            right_click(path->points[path->points.size() / 2]);
            next(Stage::ConnectionMenu);
            return;
        }
        case Stage::ConnectionMenu: {
            if (waiting_for(steady(!m_hands.busy() && menu_with("Pattern"))))
                return;
            check(menu_with("Name it") && menu_with("Arrowheads") && menu_with("Line") && menu_with("Pattern"),
                "a right click on a connection opens its menu");
            check(view()->selected == std::vector<std::string> { "e5" }, "and selects it");
            screenshot(ctx, "connection");
            m_steps = view()->doc().undo.size();
            if (!click_labelled(ctx, "Dashed")) {
                check(false, "the connection's menu shows \u201cDashed\u201d");
                return next(Stage::Done);
            }
            next(Stage::Dashed);
            return;
        }
        case Stage::Dashed: {
            wendle_core::board::Edge const* e5 = edge("e5");
            bool const dashed = e5 && e5->style("path") == "long-dashed";
            if (waiting_for(!m_hands.busy() && dashed && !m_app->modals().menu))
                return;
            check(dashed, "\u201cDashed\u201d makes the connection long-dashed");
            check(view()->doc().undo.size() == m_steps + 1, "as one undo step");
            gui::Rect const card = view()->camera.card_rect(
                view()->rect, node("compost")->x, node("compost")->y, node("compost")->width, node("compost")->height);
            right_click(card.center());
            next(Stage::CardMenu);
            return;
        }
        case Stage::CardMenu: {
            if (waiting_for(steady(!m_hands.busy() && menu_with("Bring to front"))))
                return;
            check(menu_with("Edit") && menu_with("Color") && menu_with("Copy a link to it") && menu_with("Delete"),
                "a right click on a card opens its menu");
            check(view()->selected == std::vector<std::string> { "compost" }, "and selects it alone");
            screenshot(ctx, "card");
            if (!click_labelled(ctx, "Cyan")) {
                check(false, "the card's menu shows \u201cCyan\u201d");
                return next(Stage::Done);
            }
            next(Stage::Coloured);
            return;
        }
        case Stage::Coloured: {
            wendle_core::board::Node const* compost = node("compost");
            bool const cyan = compost && compost->color == "5";
            if (waiting_for(!m_hands.busy() && cyan && !m_app->modals().menu))
                return;
            check(cyan, "\u201cCyan\u201d stores colour 5 on the card");
            next(Stage::Saved);
            return;
        }
        case Stage::Saved: {
            wendle_app::app::BoardTab* tab = shown_tab();
            if (waiting_for(tab && tab->saved == tab->view->doc().version))
                return;
            check(tab && tab->saved == tab->view->doc().version, "the autosave writes the board");
            check(file_says(),
                "Python's json reads \u201clong-dashed\u201d on the connection and \u201c5\u201d on the card");
            next(Stage::Done);
            return;
        }
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    std::size_t m_steps = 0;
    float m_zoom = 1.0f;
};

int run_check(Arguments const& args)
{
    Home const home(fs::path(args.get("--vault")), "mode\t" + args.get("--theme") + "\nwelcome_seen\ttrue\n");
    // Rows, the board and the menus' rows are found by their accessibility nodes.
    return run_checks(
        driven_by<Driver>(Stepped::Setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true }),
        TOP_LEFT);
}

} // namespace board_menus_checks

int wendle_check::board_menus_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks board_menus OUT-PREFIX --theme dark|light --vault FIXTURE",
            .own_display = board_menus_checks::OWN_DISPLAY },
        board_menus_checks::run_check);
}
