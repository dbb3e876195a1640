// A board's context menus as data, what their entries do to the board tab,
// what the board commands act on, and where a card's target is opened.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "gui/interact.hpp"
#include "opened.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/app/plugin_cards.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_core/json.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_ui/theme/color.hpp"

namespace board_menus_tests {

namespace fs = std::filesystem;
namespace ba = wendle_app::app::board_act;
namespace menu = wendle_editor::board::menu;
using wendle_app::app::BoardAct;
using wendle_app::app::MenuEntry;
using wendle_test::Opened;
using wendle_ui::icons::Icon;
using wendle_ui::menu::Kind;
using wendle_ui::widgets::ChoiceMark;

// Text cards a, b and c, a file card, a link, a group, a card coloured with
// hex text, a plugin's card, and three connections: unnamed and short-dashed,
// named and routed "a-star", and one with no arrows.
constexpr char const* PLAN = R"({"nodes":[
{"id":"a","type":"text","text":"A","x":0,"y":0,"width":100,"height":50,"color":"5"},
{"id":"b","type":"text","text":"B","x":200,"y":0,"width":100,"height":50},
{"id":"c","type":"text","text":"C","x":400,"y":0,"width":100,"height":50},
{"id":"f","type":"file","file":"Note.md","x":0,"y":200,"width":100,"height":50},
{"id":"l","type":"link","url":"https://example.org/","x":200,"y":200,"width":100,"height":50},
{"id":"g","type":"group","label":"Box","x":-50,"y":-50,"width":800,"height":400},
{"id":"h","type":"text","text":"H","x":400,"y":200,"width":100,"height":50,"color":"#e03131"},
{"id":"p","type":"text","text":"","x":600,"y":200,"width":100,"height":50,"wendle":{"card":"test.cards/counter","data":{}}},
{"id":"w","type":"widget","x":600,"y":0,"width":100,"height":50}
],"edges":[
{"id":"e1","fromNode":"a","toNode":"b","label":"","styleAttributes":{"path":"short-dashed"}},
{"id":"e2","fromNode":"b","toNode":"c","label":"Flow","styleAttributes":{"pathfindingMethod":"a-star"}},
{"id":"e3","fromNode":"a","toNode":"c","fromEnd":"none","toEnd":"none"}
]})";

// Opens the plan board in a vault with one file of each sort a card can lead to, and runs a frame
// before any test looks at the view. Tests either ask for a menu as data or carry out an action
// inside a frame.
struct Board : Opened {
    std::vector<std::string> opened;
    // What the plugin zones were asked: the place and the JSON text that went with it. Filled only
    // after watch_zones().
    std::vector<std::pair<std::string, std::string>> asked;
    double clock = 1.0;

    Board()
        : Opened(wendle_test::Files {
            { "dir/Plan.canvas", PLAN },
            { "Note.md", "# Note\n" },
            { "Other.canvas", R"({"nodes":[],"edges":[]})" },
            { "Sketch.excalidraw", R"({"type":"excalidraw","version":2,"elements":[]})" },
            { "Data.zip", "zip" },
        })
    {
        // The function holds `this`, so the fixture has to stay where it is while the app lives.
        // Returning true reports the address as opened.
        app->stand_ins().open_url = [this](std::string const& address) {
            opened.push_back(address);
            return true;
        };
        tab_id = open("dir/Plan.canvas");
        frame();
    }

    std::uint64_t tab_id = 0;

    // `before` runs inside the frame ahead of the update, so whatever it does to the app is
    // already in place when that update runs. The clock moves half a second per frame.
    void frame(std::function<void(gui::Context&)> const& before = {})
    {
        gui::input::RawInput raw;
        clock += 0.5;
        raw.time = clock;
        headless.run(std::move(raw), [&](gui::Context& ctx) {
            if (before)
                before(ctx);
            app->update(ctx);
        });
    }
    // An action needs a live context, so it is carried out inside a frame. `on` picks another tab
    // by id; 0 stands for the fixture's own board.
    void act(BoardAct const& what, std::uint64_t on = 0)
    {
        frame([&](gui::Context& ctx) { app->board_action(ctx, on ? on : tab_id, what, clock); });
    }

    // Looked up by id on every call, so tabs opened in between don't matter. The board's tab has
    // to be open.
    wendle_app::app::BoardTab& board_tab() { return *app->tabs_mut().board(tab_id); }
    wendle_editor::board::BoardView& view() { return *board_tab().view; }
    wendle_core::board::Board const& board() { return view().doc().board; }
    std::vector<MenuEntry> menu_for(wendle_editor::board::BoardMenu const& request)
    {
        return app->board_menu(board_tab(), request);
    }
    // Empty when no toast is shown.
    std::string toast() const
    {
        auto shown = app->shown_toast();
        return shown ? std::string(*shown) : std::string();
    }
    /// Every plugin zone asked answers nothing, but what it was asked is kept.
    void watch_zones()
    {
        // Replaces the app's way of asking plugins. With an empty answer the menus come out as
        // they would without plugins.
        app->plugin_seams().entries
            = [this](std::string const& place, std::optional<std::string> const&, std::string const& value) {
                  asked.emplace_back(place, value);
                  return std::vector<wendle_app::app::sidebar_menus::PluginEntry> {};
              };
    }
};

wendle_app::app::BoardCardKind counter_kind()
{
    wendle_app::app::BoardCardKind kind;
    kind.plugin = "test.cards";
    kind.key = "counter";
    kind.label = "Counter";
    kind.icon = Icon::Number;
    kind.text = "0";
    kind.data = wendle_plugin::store::Value::Table { { "count", std::int64_t { 0 } } };
    kind.width = 120.0f;
    kind.height = 80.0f;
    return kind;
}

/// An entry as the tests compare it: its kind, label, icon, board action
/// and danger.
struct Row {
    // Rule is the default and everything else starts empty, so a default Row is just what a
    // separator looks like.
    Kind kind = Kind::Rule;
    std::string label;
    std::optional<Icon> icon;
    std::optional<BoardAct> act;
    bool danger = false;
    bool operator==(Row const&) const = default;
};

// Lets the test library print rows when a comparison fails. The action shows as its index in the
// variant, and 99 means there is none.
std::ostream& operator<<(std::ostream& out, Row const& row)
{
    return out << static_cast<int>(row.kind) << " \"" << row.label << "\" act " << (row.act ? row.act->index() : 99)
               << (row.icon ? " icon" : "") << (row.danger ? " danger" : "");
}

// Turns a menu into comparable rows and checks on the way that each action is a board action for
// `tab`. Submenus and choices are not unfolded: their rows carry the kind and label only, and what
// is inside needs checks of its own.
std::vector<Row> rows(std::vector<MenuEntry> const& entries, std::uint64_t tab)
{
    std::vector<Row> out;
    for (MenuEntry const& entry : entries) {
        Row row { entry.kind, entry.label, std::nullopt, std::nullopt, entry.danger };
        // Both the entry's icon and the named icon inside it are optional, and the row keeps one
        // only when both are there.
        if (entry.icon && entry.icon->icon)
            row.icon = *entry.icon->icon;
        if (entry.action) {
            auto const* board = std::get_if<wendle_app::app::menu_action::Board>(&*entry.action);
            EXPECT_TRUE(board && board->tab == tab) << entry.label << " acts on its board tab";
            if (board)
                row.act = board->act;
        }
        out.push_back(std::move(row));
    }
    return out;
}

Row item(std::string label, BoardAct act, std::optional<Icon> icon = std::nullopt, bool danger = false)
{
    return { Kind::Item, std::move(label), icon, std::move(act), danger };
}
Row rule()
{
    return {};
}
// A choices row has its caption where other entries have their label, which is also how find()
// reaches it.
Row choices(std::string caption)
{
    return { Kind::Choices, std::move(caption), std::nullopt, std::nullopt, false };
}

// First entry with that label, or null. The pointer leads into `entries`, so the menu has to be
// held in a variable for as long as the result is used.
MenuEntry const* find(std::vector<MenuEntry> const& entries, std::string_view label)
{
    auto it = std::ranges::find(entries, label, &MenuEntry::label);
    return it == entries.end() ? nullptr : &*it;
}

/// The labels of a choices row's marked choices.
std::vector<std::string> marked(std::vector<MenuEntry> const& entries, std::string_view caption)
{
    std::vector<std::string> out;
    MenuEntry const* row = find(entries, caption);
    // EXPECT records the failure but goes on, hence the separate test for null below.
    EXPECT_TRUE(row && row->kind == Kind::Choices) << caption;
    if (!row)
        return out;
    for (auto const& choice : row->choices)
        if (choice.selected)
            out.push_back(choice.label);
    return out;
}

// The action behind one choice of a row. When the row or the choice isn't there the result is Fit,
// an action that none of the callers expects, so a missing choice fails the comparison and not the
// whole run.
BoardAct choice_act(std::vector<MenuEntry> const& entries, std::string_view caption, std::string_view label)
{
    MenuEntry const* row = find(entries, caption);
    if (!row)
        return ba::Fit {};
    auto it = std::ranges::find(row->choices, label, &wendle_ui::menu::Choice<wendle_app::app::MenuAction>::label);
    if (it == row->choices.end())
        return ba::Fit {};
    return std::get<wendle_app::app::menu_action::Board>(it->action).act;
}

TEST(BoardMenus, TheEmptyBoardsMenuAddsPastesShowsAndExports)
{
    Board t;
    // Fractions and a negative number on purpose: the entries must carry the very point that was
    // clicked, without rounding.
    gui::Pos2 const at { 12.5f, -7.5f };
    std::vector<Row> const want {
        item("Add a card", ba::AddText { at }, Icon::NewNote),
        item("Add a group", ba::AddGroup { at }, Icon::Folder),
        item("Paste", ba::Paste {}, Icon::Copy),
        rule(),
        item("Select all", ba::SelectAll {}),
        item("Show everything", ba::Fit {}, Icon::Fit),
        rule(),
        item("Export\u2026", ba::Export {}, Icon::Canvas),
    };
    EXPECT_EQ(rows(t.menu_for(menu::Board { at }), t.tab_id), want) << "no plugin card kinds, no submenu for them";

    // With kinds registered, one submenu lists them in their order.
    t.app->plugin_cards_mut().add(counter_kind());
    // Same plugin and another key, so the two kinds differ only in what the submenu has to tell
    // apart.
    wendle_app::app::BoardCardKind note = counter_kind();
    note.key = "note";
    note.label = "Sticky note";
    note.icon = Icon::Tag;
    t.app->plugin_cards_mut().add(note);
    std::vector<MenuEntry> const with = t.menu_for(menu::Board { at });
    ASSERT_GE(with.size(), 3u);
    // The submenu takes the third place, after the two other ways to add something, and pushes
    // Paste to the fourth.
    EXPECT_EQ(with[2].kind, Kind::Submenu);
    EXPECT_EQ(with[2].label, "Add a plugin's card");
    EXPECT_EQ(rows(with[2].entries, t.tab_id),
        (std::vector<Row> { item("Counter", ba::AddPluginCard { at, "test.cards", "counter" }, Icon::Number),
            item("Sticky note", ba::AddPluginCard { at, "test.cards", "note" }, Icon::Tag) }));
    EXPECT_EQ(with[3].label, "Paste");
}

TEST(BoardMenus, TheCardMenuOffersWhatTheCardKindTakes)
{
    Board t;
    // What every card's menu has, whatever the card's kind. Only the link entry carries an id; the
    // others act on what is selected, which is why the tests set the selection before asking.
    auto const common = [](std::string const& id) {
        return std::vector<Row> {
            choices("Color"),
            rule(),
            item("Bring to front", ba::Raise {}, Icon::ArrowUp),
            item("Send to back", ba::Lower {}, Icon::ArrowDown),
            item("Duplicate", ba::Duplicate {}, Icon::Copy),
            item("Copy", ba::Copy {}),
            item("Copy a link to it", ba::CopyLink { id }, Icon::Link),
            item("Cut", ba::Cut {}),
            rule(),
            item("Delete", ba::Delete {}, Icon::Trash, true),
        };
    };
    t.app->plugin_cards_mut().add(counter_kind());
    struct Case {
        std::string id;
        std::optional<Row> first;
    };
    // A text card is edited, a file or link opened and a group renamed. The plugin's card and the
    // one of an unknown type get no entry of their own, so their menu starts with the colours.
    for (Case const& c : std::vector<Case> {
             { "b", item("Edit", ba::Edit { "b" }, Icon::Rename) },
             { "f", item("Open", ba::Open { "f" }, Icon::Reveal) },
             { "l", item("Open", ba::Open { "l" }, Icon::Reveal) },
             { "g", item("Rename", ba::Edit { "g" }, Icon::Rename) },
             { "p", std::nullopt },
             { "w", std::nullopt },
         }) {
        // Exactly one card is picked, since a larger selection changes the first entry, as shown
        // below.
        t.view().selected = { c.id };
        std::vector<Row> want = common(c.id);
        if (c.first)
            want.insert(want.begin(), *c.first);
        EXPECT_EQ(rows(t.menu_for(menu::Card { c.id }), t.tab_id), want) << c.id;
    }

    // Several picked: grouped where the pointer was, and nothing to edit or open.
    t.view().selected = { "a", "b", "f" };
    t.view().pointer = gui::Pos2 { 40.0f, 60.0f };
    // The rest of the menu stays that of the clicked card f, whose link is still offered, while
    // the first entry speaks of all three.
    std::vector<Row> want = common("f");
    want.insert(want.begin(), item("Group them", ba::AddGroup { { 40.0f, 60.0f } }, Icon::Folder));
    EXPECT_EQ(rows(t.menu_for(menu::Card { "f" }), t.tab_id), want);
    t.view().pointer.reset();
    std::vector<MenuEntry> const centred = t.menu_for(menu::Card { "f" });
    EXPECT_EQ(std::get<wendle_app::app::menu_action::Board>(*centred.at(0).action).act,
        BoardAct(ba::AddGroup { t.view().camera.centre }))
        << "without a pointer on the board, about the middle of the view";
}

// Covers the three states a colour can be in: a preset number, no colour at all, and hex text, for
// which not even "No color" is marked.
TEST(BoardMenus, AColourIsMarkedOnlyByItsOwnPresetNumber)
{
    Board t;
    auto const colours = [&](std::string const& id) { return t.menu_for(menu::Card { id }); };
    EXPECT_EQ(marked(colours("a"), "Color"), (std::vector<std::string> { "Cyan" }));
    EXPECT_EQ(marked(colours("b"), "Color"), (std::vector<std::string> { "No color" }));
    EXPECT_EQ(marked(colours("h"), "Color"), (std::vector<std::string> {})) << "hex text marks nothing";

    std::vector<MenuEntry> const of_a = colours("a");
    MenuEntry const* row = find(of_a, "Color");
    ASSERT_TRUE(row);
    struct Want {
        std::string label;
        std::optional<std::string> stored;
        ChoiceMark look;
    };
    // Takes the optional's value without a check, so it is meant only for names the theme knows.
    auto named = [](std::string_view name) { return ChoiceMark::color(*wendle_ui::theme::named_color(name)); };
    // The labels stand in the order of the numbers stored, 1 to 6. Label and theme name can
    // differ: the choice called Cyan is shown in the theme's "teal".
    std::vector<Want> const want {
        { "No color", std::nullopt, ChoiceMark::no_color() },
        { "Red", "1", named("red") },
        { "Orange", "2", named("orange") },
        { "Yellow", "3", named("yellow") },
        { "Green", "4", named("green") },
        { "Cyan", "5", named("teal") },
        { "Purple", "6", named("purple") },
    };
    // Has to stop the test on a mismatch, as the loop reads both lists with the same index.
    ASSERT_EQ(row->choices.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        auto const& choice = row->choices[i];
        EXPECT_EQ(choice.label, want[i].label);
        EXPECT_EQ(
            std::get<wendle_app::app::menu_action::Board>(choice.action).act, BoardAct(ba::Color { want[i].stored }))
            << want[i].label;
        EXPECT_EQ(choice.look, want[i].look) << want[i].label;
    }

    // Picked, the number is what the card keeps.
    t.view().selected = { "b" };
    t.act(choice_act(colours("b"), "Color", "Cyan"));
    EXPECT_EQ(t.board().nodes.at(1).color, "5");
    // Choosing no colour leaves the card without one, as it was loaded, and doesn't store some
    // neutral number.
    t.act(choice_act(colours("b"), "Color", "No color"));
    EXPECT_EQ(t.board().nodes.at(1).color, std::nullopt);
}

TEST(BoardMenus, TheConnectionMenuMarksItsLookAndStoresTheChoice)
{
    Board t;
    std::vector<Row> const want {
        item("Name it", ba::Edit { "e1" }, Icon::Rename),
        rule(),
        choices("Arrowheads"),
        choices("Line"),
        choices("Pattern"),
        choices("Color"),
        rule(),
        item("Delete", ba::Delete {}, Icon::Trash, true),
    };
    // e1 has an empty label and no ends given, so it is offered a name and counts as having one
    // arrowhead, at the end. e2 is labelled "Flow" and is offered a rename.
    std::vector<MenuEntry> const unnamed = t.menu_for(menu::Connection { "e1" });
    EXPECT_EQ(rows(unnamed, t.tab_id), want) << "an empty label is no name";
    EXPECT_EQ(unnamed.at(0).label, "Name it");
    EXPECT_EQ(t.menu_for(menu::Connection { "e2" }).at(0).label, "Rename");

    // Ends and styles left out of the file are read as an arrow at the end, a curved line and a
    // solid pattern; e1 departs from that only by its dashes.
    EXPECT_EQ(marked(unnamed, "Arrowheads"), (std::vector<std::string> { "At the end" }));
    EXPECT_EQ(marked(unnamed, "Line"), (std::vector<std::string> { "Curved" }));
    EXPECT_EQ(marked(unnamed, "Pattern"), (std::vector<std::string> { "Dashed" })) << "short dashes count as dashed";
    std::vector<MenuEntry> const routed = t.menu_for(menu::Connection { "e2" });
    EXPECT_EQ(marked(routed, "Line"), (std::vector<std::string> { "Elbow" })) << "a-star is drawn square";
    EXPECT_EQ(marked(routed, "Pattern"), (std::vector<std::string> { "Solid" }));
    EXPECT_EQ(marked(t.menu_for(menu::Connection { "e3" }), "Arrowheads"), (std::vector<std::string> { "None" }));

    // Each sample shows the choice with the connection's other two aspects.
    using wendle_ui::widgets::LineDash;
    using wendle_ui::widgets::LinePath;
    MenuEntry const* line = find(unnamed, "Line");
    ASSERT_TRUE(line && line->choices.size() == 3);
    // The straight sample keeps what e1 has besides its line: no head at the start, one at the
    // end, and dashes.
    EXPECT_EQ(line->choices[1].look, ChoiceMark::line(false, true, LinePath::Straight, LineDash::Dashed));
    MenuEntry const* heads = find(unnamed, "Arrowheads");
    ASSERT_TRUE(heads && heads->choices.size() == 4);
    // The sample for both ends shows e1's own curved, dashed line, with only the heads changed.
    EXPECT_EQ(heads->choices[3].look, ChoiceMark::line(true, true, LinePath::Curved, LineDash::Dashed));

    struct Pick {
        std::string caption;
        std::string label;
        BoardAct act;
    };
    // The two defaults, Curved and Solid, carry no value and so take the key away. Dashed stores
    // "long-dashed" even though e1's "short-dashed" is marked under the same choice.
    for (Pick const& p : std::vector<Pick> {
             { "Arrowheads", "At the start", ba::SetEnds { "e1", true, false } },
             { "Arrowheads", "At both ends", ba::SetEnds { "e1", true, true } },
             { "Line", "Curved", ba::SetStyle { "e1", "pathfindingMethod", std::nullopt } },
             { "Line", "Straight", ba::SetStyle { "e1", "pathfindingMethod", "direct" } },
             { "Line", "Elbow", ba::SetStyle { "e1", "pathfindingMethod", "square" } },
             { "Pattern", "Solid", ba::SetStyle { "e1", "path", std::nullopt } },
             { "Pattern", "Dashed", ba::SetStyle { "e1", "path", "long-dashed" } },
             { "Pattern", "Dotted", ba::SetStyle { "e1", "path", "dotted" } },
         })
        EXPECT_EQ(choice_act(unnamed, p.caption, p.label), p.act) << p.caption << " " << p.label;

    // Carried out on the board.
    t.act(choice_act(unnamed, "Pattern", "Dashed"));
    EXPECT_EQ(t.board().edges.at(0).style("path"), "long-dashed");
    // The routing was e2's only style attribute, so taking it away empties the object and the
    // whole key goes with it.
    t.act(choice_act(routed, "Line", "Curved"));
    EXPECT_EQ(t.board().edges.at(1).style("pathfindingMethod"), std::nullopt);
    EXPECT_FALSE(t.board().edges.at(1).extra.contains("styleAttributes")) << "the emptied attributes go";
    // Both ends are set by one action: the head at the start appears and the one at the end goes.
    t.act(choice_act(unnamed, "Arrowheads", "At the start"));
    EXPECT_TRUE(t.board().edges.at(0).from_arrow);
    EXPECT_FALSE(t.board().edges.at(0).to_arrow);
}

TEST(BoardMenus, PluginZonesAreToldTheBoardAndWhatWasClicked)
{
    Board t;
    t.watch_zones();
    // A card and a connection together, so that the "selected" list is seen to hold both, in this
    // order.
    t.view().selected = { "b", "e1" };
    (void)t.menu_for(menu::Board { { 2.5f, -2.5f } });
    (void)t.menu_for(menu::Board { { 2.4f, -0.5f } });
    (void)t.menu_for(menu::Card { "b" });
    (void)t.menu_for(menu::Card { "gone" });
    (void)t.menu_for(menu::Card { "w" });
    (void)t.menu_for(menu::Connection { "e1" });
    // Positions are rounded to whole units with halves going away from zero: 2.5 becomes 3, -2.5
    // becomes -3 and -0.5 becomes -1, while 2.4 becomes 2. A card that isn't on the board is still
    // asked about, with an empty type.
    std::vector<std::pair<std::string, std::string>> const want {
        { "board", R"({"path":"dir/Plan.canvas","x":3,"y":-3})" },
        { "board", R"({"path":"dir/Plan.canvas","x":2,"y":-1})" },
        { "board-card", R"({"path":"dir/Plan.canvas","id":"b","type":"text","selected":["b","e1"]})" },
        { "board-card", R"({"path":"dir/Plan.canvas","id":"gone","type":"","selected":["b","e1"]})" },
        { "board-card", R"({"path":"dir/Plan.canvas","id":"w","type":"widget","selected":["b","e1"]})" },
        { "board-arrow", R"({"path":"dir/Plan.canvas","id":"e1"})" },
    };
    ASSERT_EQ(t.asked.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(t.asked[i].first, want[i].first);
        // Compared as parsed values, so the order of keys and the spacing of the text make no
        // difference.
        auto const got = wendle_core::json::parse(t.asked[i].second);
        ASSERT_TRUE(got) << t.asked[i].second;
        EXPECT_EQ(*got, *wendle_core::json::parse(want[i].second)) << t.asked[i].second;
    }
}

TEST(BoardMenus, PluginEntriesComeAfterARuleOneSubmenuAPluginWithSeveral)
{
    Board t;
    using wendle_app::app::menu_action::PluginItem;
    // Answers only for connections. The card menu at the end of the test thus gets no entries and
    // shows how a menu ends without them.
    t.app->plugin_seams().entries
        = [](std::string const& place, std::optional<std::string> const&, std::string const& value) {
              std::vector<wendle_app::app::sidebar_menus::PluginEntry> out;
              if (place != "board-arrow")
                  return out;
              auto entry = [&](std::string plugin, std::string id, std::string label) {
                  return wendle_app::app::sidebar_menus::PluginEntry { id,
                      MenuEntry::item(std::move(label), PluginItem { plugin, id, place, { { "v", value } } }), plugin,
                      plugin };
              };
              // The two entries of p.one are given with p.two's in between, so the menu has to
              // gather them by plugin and can't rely on neighbours.
              out.push_back(entry("p.one", "a", "Trace it"));
              out.push_back(entry("p.two", "b", "Weigh it"));
              out.push_back(entry("p.one", "c", "Straighten it"));
              return out;
          };
    std::vector<MenuEntry> const entries = t.menu_for(menu::Connection { "e1" });
    ASSERT_GE(entries.size(), 3u);
    // Read from the end, because the plugins' part follows the connection's own entries: Delete, a
    // rule, the submenu of p.one with two entries, then p.two's single entry on its own.
    MenuEntry const& last = entries.back();
    MenuEntry const& before = entries[entries.size() - 2];
    MenuEntry const& rule = entries[entries.size() - 3];
    EXPECT_EQ(rule.kind, Kind::Rule);
    EXPECT_EQ(rule.label, "");
    EXPECT_EQ(entries[entries.size() - 4].label, "Delete");
    EXPECT_EQ(before.kind, Kind::Submenu);
    EXPECT_EQ(before.label, "p.one") << "named after the plugin (its id while it isn't installed)";
    ASSERT_EQ(before.entries.size(), 2u);
    EXPECT_EQ(before.entries[0].label, "Trace it");
    EXPECT_EQ(before.entries[1].label, "Straighten it");
    EXPECT_EQ(last.kind, Kind::Item);
    EXPECT_EQ(last.label, "Weigh it");
    // Without entries, no rule is left dangling.
    EXPECT_EQ(t.menu_for(menu::Card { "b" }).back().label, "Delete");
}

TEST(BoardActions, CopyLinkPutsTheCardsLinkOnTheClipboardAndLeavesFocusAlone)
{
    Board t;
    wendle_core::board::Board const before = t.board();
    // Starts as true, so the false expected later can only come from asking inside the frame.
    bool focused = true;
    t.frame([&](gui::Context& ctx) {
        // Focus is given up, the action run and the question asked before the frame's update,
        // which might otherwise move the focus itself.
        gui::surrender_focus(ctx, t.view().id());
        t.app->board_action(ctx, t.tab_id, ba::CopyLink { "abc" }, t.clock);
        focused = t.view().has_focus(ctx);
    });
    EXPECT_FALSE(focused);
    // The link is the board's path within the vault with the card's id after "#^". No card is
    // called "abc", and the link is written all the same.
    EXPECT_EQ(t.headless.clipboard(), "[[dir/Plan.canvas#^abc]]");
    EXPECT_EQ(t.toast(), "A link to that card is on the clipboard");
    EXPECT_EQ(t.board(), before);

    // A board outside the vault has no path to name.
    wendle_test::TempDir elsewhere;
    fs::path const outside = elsewhere.path() / "Loose.canvas";
    wendle_test::write_file(outside, PLAN);
    t.app->open_looking(outside, true);
    t.frame();
    // Found by its path, as the id of the tab just opened isn't at hand.
    auto const loose = std::ranges::find(t.app->tabs().boards, outside, &wendle_app::app::BoardTab::path);
    ASSERT_NE(loose, t.app->tabs().boards.end());
    t.act(ba::CopyLink { "abc" }, loose->id);
    // With no path in the vault, only the part naming the card is left.
    EXPECT_EQ(t.headless.clipboard(), "[[#^abc]]");
}

TEST(BoardActions, EachActionReachesTheBoardTabItNames)
{
    Board t;
    // Brings a note to the front, so the board has to be fetched back by the action.
    std::uint64_t const note = t.open("Note.md");
    t.frame();
    ASSERT_NE(t.app->tabs().groups.focused().active, t.tab_id);

    // An id that names no board tab does nothing.
    t.act(ba::SelectAll {}, 999);
    EXPECT_EQ(t.app->tabs().groups.focused().active, note);
    EXPECT_TRUE(t.view().selected.empty());

    bool focused = false;
    t.frame([&](gui::Context& ctx) {
        // Without focus to begin with, having it afterwards shows that the action took it. Copying
        // a link, tested above, leaves it alone.
        gui::surrender_focus(ctx, t.view().id());
        t.app->board_action(ctx, t.tab_id, ba::SelectAll {}, t.clock);
        focused = t.view().has_focus(ctx);
    });
    EXPECT_EQ(t.app->tabs().groups.focused().active, t.tab_id) << "the board comes to the front";
    EXPECT_TRUE(focused) << "the board takes the keyboard";
    // Selecting everything takes connections too: nine cards and three connections.
    EXPECT_EQ(t.view().selected.size(), t.board().nodes.size() + t.board().edges.size());

    // Cut with only a connection picked copies and deletes nothing.
    t.headless.set_clipboard("kept");
    t.view().selected = { "e1" };
    t.act(ba::Cut {});
    EXPECT_EQ(t.headless.clipboard(), "kept");
    EXPECT_EQ(t.board().edges.size(), 3u);

    // Copy and cut of a card.
    t.view().selected = { "b" };
    t.act(ba::Copy {});
    EXPECT_NE(t.headless.clipboard().find("\"id\":\"b\""), std::string::npos) << t.headless.clipboard();
    EXPECT_EQ(t.board().nodes.size(), 9u);
    // Emptied, so that finding the card again proves the cut itself copied it.
    t.headless.set_clipboard("");
    t.act(ba::Cut {});
    EXPECT_NE(t.headless.clipboard().find("\"id\":\"b\""), std::string::npos);
    EXPECT_EQ(std::ranges::count(t.board().nodes, "b", &wendle_core::board::Node::id), 0);
    // e1 joins a to b and e2 joins b to c, so both go with b; e3 from a to c is the one left.
    EXPECT_EQ(t.board().edges.size(), 1u) << "the connections to the card go with it";

    // A card written where the menu was opened.
    std::size_t const cards = t.board().nodes.size();
    t.act(ba::AddText { { 1000.0f, 1000.0f } });
    ASSERT_EQ(t.board().nodes.size(), cards + 1);
    // The point given is the new card's middle, not its corner.
    EXPECT_EQ(t.board().nodes.back().x + t.board().nodes.back().width / 2.0f, 1000.0f);
    // The new card is opened for writing at once, so the text can be typed without another click.
    EXPECT_EQ(t.view().writing, t.board().nodes.back().id);

    // Raise and lower the picked card.
    t.view().writing.reset();
    t.view().selected = { "a" };
    t.act(ba::Raise {});
    // Raising moves the card to the end of the list, which is drawn on top; lowering moves it to
    // the front of the list.
    EXPECT_EQ(t.board().nodes.back().id, "a");
    t.act(ba::Lower {});
    EXPECT_EQ(t.board().nodes.front().id, "a");
    t.act(ba::Duplicate {});
    // The count stands at one card added above and one copy. Deleting then takes a single card, so
    // only one of the pair was selected.
    EXPECT_EQ(t.board().nodes.size(), cards + 2);
    t.act(ba::Delete {});
    EXPECT_EQ(t.board().nodes.size(), cards + 1);
}

TEST(BoardActions, APluginsCardIsAddedOnlyWhileItsKindIsRegistered)
{
    Board t;
    std::size_t const cards = t.board().nodes.size();
    t.act(ba::AddPluginCard { { 100.0f, 100.0f }, "test.cards", "counter" });
    // An action can outlive the kind it names, for instance in a menu still open, so an unknown
    // kind changes nothing.
    EXPECT_EQ(t.board().nodes.size(), cards) << "no such kind";

    t.app->plugin_cards_mut().add(counter_kind());
    t.act(ba::AddPluginCard { { 100.5f, 100.0f }, "test.cards", "counter" });
    ASSERT_EQ(t.board().nodes.size(), cards + 1);
    wendle_core::board::Node const& card = t.board().nodes.back();
    // Half the width of 120 off 100.5 gives 40.5, which is rounded to 41. For y, 100 less half of
    // 80 is exactly 60.
    EXPECT_EQ(card.x, 41.0f) << "centred, on whole units";
    EXPECT_EQ(card.y, 60.0f);
    EXPECT_EQ(card.width, 120.0f);
    EXPECT_EQ(card.height, 80.0f);
    EXPECT_EQ(std::get<wendle_core::board::kind::Text>(card.kind).text, "0");
    // The kind is stored as plugin and key joined by a slash, with a start value of the data
    // beside it. This mark is what plugin_card_kind goes by; the plain card checked below has none
    // and gets null.
    EXPECT_EQ(card.extra.at("wendle"),
        wendle_core::json::Value::parse(R"({"card":"test.cards/counter","data":{"count":0}})"));
    EXPECT_EQ(t.view().selected, std::vector<std::string> { card.id });
    EXPECT_NE(t.app->plugin_card_kind(card), nullptr);
    EXPECT_EQ(t.app->plugin_card_kind(t.board().nodes.at(1)), nullptr);

    // Two cards of a kind get ids of their own.
    t.act(ba::AddPluginCard { { 0.0f, 0.0f }, "test.cards", "counter" });
    // Index `cards` is the first card added and the last node is the second.
    EXPECT_NE(t.board().nodes.back().id, t.board().nodes.at(cards).id);

    t.app->plugin_cards_mut().remove("test.cards/counter");
    t.act(ba::AddPluginCard { { 0.0f, 0.0f }, "test.cards", "counter" });
    // Taking the kind away stops further cards but leaves the two already on the board.
    EXPECT_EQ(t.board().nodes.size(), cards + 2);
}

TEST(BoardActions, ExportOpensTheDialogForJsonCanvas)
{
    Board t;
    t.act(ba::Export {});
    ASSERT_TRUE(t.app->modals().board_export);
    // A copy, since the dialog's state is reset before the next case.
    wendle_app::app::BoardExport const plain = *t.app->modals().board_export;
    EXPECT_EQ(plain.tab, t.tab_id);
    EXPECT_EQ(plain.format, wendle_app::app::board_export::JSON_CANVAS);
    EXPECT_EQ(plain.scale, 2.0f);
    EXPECT_FALSE(plain.picked_only) << "nothing picked";
    EXPECT_TRUE(plain.background);
    // Cleared after each case, so a dialog found later must have been opened by that case's own
    // action.
    t.app->modals_mut().board_export.reset();

    // With something picked the dialog starts out limited to it; with nothing picked, as above, it
    // covers the whole board.
    t.view().selected = { "a" };
    t.act(ba::Export {});
    ASSERT_TRUE(t.app->modals().board_export);
    EXPECT_TRUE(t.app->modals().board_export->picked_only);
    t.app->modals_mut().board_export.reset();

    // The command acts on the board the focused group shows, and only there.
    t.frame([&](gui::Context& ctx) { (void)t.app->run_id(ctx, "board.export", t.clock); });
    EXPECT_TRUE(t.app->modals().board_export);
    t.app->modals_mut().board_export.reset();
    t.open("Note.md");
    t.frame();
    EXPECT_EQ(t.app->focused_board(), std::nullopt);
    t.frame([&](gui::Context& ctx) { (void)t.app->run_id(ctx, "board.export", t.clock); });
    EXPECT_FALSE(t.app->modals().board_export);
    // The refusal is shown as the command's name followed by what it needs.
    EXPECT_EQ(t.toast(), "Export the board: Open a board first");
}

TEST(BoardActions, TheFocusedBoardOrDrawingIsTheFocusedGroupsShownTab)
{
    Board t;
    // The result is an index into the list of board tabs, not a tab id. Drawings are numbered in a
    // list of their own, which is why the sketch below is 0 as well.
    EXPECT_EQ(t.app->focused_board(), std::optional<std::size_t>(0));
    EXPECT_EQ(t.app->focused_drawing(), std::nullopt);
    t.app->open_looking(t.notes / "Sketch.excalidraw", true);
    t.frame();
    EXPECT_EQ(t.app->focused_board(), std::nullopt);
    EXPECT_EQ(t.app->focused_drawing(), std::optional<std::size_t>(0));

    // Two groups side by side: the focused one decides.
    std::uint64_t const note = t.open("Note.md");
    t.frame([&](gui::Context& ctx) {
        // Splits the note off to the side, which leaves the focus on the group that shows it. The
        // other tabs stay open in their group but don't count.
        t.app->menu_action(
            ctx, wendle_app::app::menu_action::Split { t.app->tabs().groups.focused().id, 1, note }, t.clock);
    });
    ASSERT_EQ(t.app->tabs().groups.ids().size(), 2u);
    ASSERT_EQ(t.app->tabs().groups.focused().active, note);
    EXPECT_EQ(t.app->focused_board(), std::nullopt);
    EXPECT_EQ(t.app->focused_drawing(), std::nullopt);
    // Activating a tab by id also moves the focus to the group that holds it.
    t.app->activate_id(t.tab_id);
    EXPECT_EQ(t.app->focused_board(), std::optional<std::size_t>(0));
}

TEST(BoardActions, OpenTakesEachTargetWhereItsKindGoes)
{
    Board t;
    // Points the file card at another file. Index 3 is card f in the plan's order, so this holds
    // only while no test step reorders or removes nodes. The variant access throws if that node
    // isn't a file card.
    auto file_card = [&](std::string const& file) {
        auto& nodes = t.view().doc().change(wendle_core::board::Merge::No, wendle_core::board::Touched::all()).nodes;
        std::get<wendle_core::board::kind::File>(nodes.at(3).kind).file = file;
    };
    struct Case {
        std::string file;
        std::function<void(Board&)> then;
    };
    // The cases share one app and their tabs pile up, so each check looks for its own tab among
    // the others.
    std::vector<Case> const cases {
        { "Note.md", [](Board& b) { EXPECT_TRUE(b.tab("Note.md")); } },
        { "Other.canvas",
            [](Board& b) {
                EXPECT_TRUE(std::ranges::any_of(b.app->tabs().boards,
                    [&](wendle_app::app::BoardTab const& tab) { return tab.path == b.notes / "Other.canvas"; }));
            } },
        { "Sketch.excalidraw",
            [](Board& b) {
                ASSERT_EQ(b.app->tabs().drawings.size(), 1u);
                EXPECT_EQ(b.app->tabs().drawings[0].path, b.notes / "Sketch.excalidraw");
            } },
        { "Data.zip",
            [](Board& b) {
                ASSERT_FALSE(b.opened.empty());
                // Only the end is compared, as the vault's folder differs from run to run.
                EXPECT_TRUE(b.opened.back().ends_with("/Data.zip")) << b.opened.back();
            } },
        { "Gone.md", [](Board& b) { EXPECT_EQ(b.toast(), "\u201cGone\u201d isn't in this vault any more"); } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.file);
        file_card(c.file);
        t.act(ba::Open { "f" });
        c.then(t);
    }
    // The list still holds the archive from the cases before, and the next check compares it as a
    // whole.
    t.opened.clear();
    t.act(ba::Open { "l" });
    EXPECT_EQ(t.opened, std::vector<std::string> { "https://example.org/" }) << "a link is followed";
    // Counted first, so that neither a text card nor an unknown id can open a tab unnoticed.
    std::size_t const tabs = t.app->tabs().notes.size() + t.app->tabs().boards.size();
    t.act(ba::Open { "b" });
    t.act(ba::Open { "gone" });
    EXPECT_EQ(t.app->tabs().notes.size() + t.app->tabs().boards.size(), tabs) << "a text card or none opens nothing";
}

// A card names its file as whoever wrote the board chose: only a file the
// vault itself holds is opened, by the Open entry and by a double-click
// alike, and nothing outside it is handed to another program.
TEST(BoardActions, ACardOpensOnlyAFileTheVaultHolds)
{
    Board t;
    // The secret lies right beside the vault, one "../" away from its top folder.
    fs::path const home = t.notes.parent_path();
    wendle_test::write_file(home / "secret.txt", "mine");
    wendle_test::write_file(t.notes / "tool.sh", "echo hi\n");
    // Three ways out through links: a folder, a file, and one whose target doesn't exist. The last
    // link, in "inner", stays within the vault and has to keep working.
    fs::create_directory_symlink(home, t.notes / "escape");
    fs::create_symlink(home / "secret.txt", t.notes / "leak.txt");
    fs::create_symlink(home / "gone.txt", t.notes / "dangling.txt");
    fs::create_directories(t.notes / "inner");
    fs::create_symlink(t.notes / "Data.zip", t.notes / "inner/link.zip");
    auto file_card = [&](std::string const& file) {
        auto& nodes = t.view().doc().change(wendle_core::board::Merge::No, wendle_core::board::Touched::all()).nodes;
        std::get<wendle_core::board::kind::File>(nodes.at(3).kind).file = file;
    };
    // Two messages are told apart. "isn't in this vault" is for a place outside; with "any more"
    // added it is for a name that would lie inside but isn't there.
    std::string const outside = "\u201csecret\u201d isn't in this vault";
    struct Case {
        char const* name;
        std::string file;
        std::optional<std::string> opened;
        std::string refused = {};
    };
    // "dir/../../secret.txt" returns to the vault's top and then leaves it. "%2e%2e" is not
    // decoded, so it names a missing folder inside. Backslashes don't split the path here, which
    // is why that message shows the whole drive path, while the one with slashes shows just
    // "secret".
    Case const cases[] = {
        { "a file inside", "Data.zip", "/Notes/Data.zip" },
        { "a link that stays inside", "inner/link.zip", "/Notes/inner/link.zip" },
        { "the same place written with ./", "./Data.zip", "/Notes/Data.zip" },
        { "an absolute path", (home / "secret.txt").string(), std::nullopt, outside },
        { "climbing out", "../secret.txt", std::nullopt, outside },
        { "climbing out after ./", "./../secret.txt", std::nullopt, outside },
        { "climbing out and back", "dir/../../secret.txt", std::nullopt, outside },
        { "escaped dots name a folder of that name", "%2e%2e/secret.txt", std::nullopt,
            "\u201csecret\u201d isn't in this vault any more" },
        { "a drive path", "C:\\Users\\me\\secret.txt", std::nullopt,
            "\u201cC:\\Users\\me\\secret\u201d isn't in this vault" },
        { "a drive path with slashes", "C:/Users/me/secret.txt", std::nullopt, outside },
        { "a link leading out", "leak.txt", std::nullopt, "\u201cleak\u201d isn't in this vault" },
        { "a linked folder leading out", "escape/secret.txt", std::nullopt, outside },
        { "a link leading nowhere", "dangling.txt", std::nullopt, "\u201cdangling\u201d isn't in this vault" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        file_card(c.file);
        t.opened.clear();
        // Blanks the toast, so a refusal left from the case before can't pass for this one's.
        t.app->flash("", t.clock);
        t.act(ba::Open { "f" });
        if (c.opened) {
            ASSERT_EQ(t.opened.size(), 1u);
            EXPECT_TRUE(t.opened[0].ends_with(*c.opened)) << t.opened[0];
        } else {
            // The text after << is evaluated only when the check fails, so front() is reached only
            // when the list has something in it.
            EXPECT_TRUE(t.opened.empty()) << t.opened.front();
            EXPECT_EQ(t.toast(), c.refused);
        }
    }

    // A program that came with the board runs only once the user says so.
    file_card("tool.sh");
    t.opened.clear();
    t.act(ba::Open { "f" });
    EXPECT_TRUE(t.opened.empty());
    // The script does lie in the vault, so it isn't refused. Opening it waits as a pending
    // question, and nothing has been handed out yet.
    ASSERT_TRUE(t.app->pending());
    auto const* asked = std::get_if<wendle_app::app::pending::OpenOutside>(&*t.app->pending());
    ASSERT_TRUE(asked);
    EXPECT_EQ(*asked, (wendle_app::app::pending::OpenOutside { (t.notes / "tool.sh").string(), true }));
    // Drops the question, so the double-click starts with nothing pending.
    t.app->clear_pending();

    // A double-click asks the same.
    file_card("../secret.txt");
    t.opened.clear();
    t.frame();
    wendle_editor::board::BoardView& view = t.view();
    wendle_core::board::Node const& card = t.board().nodes.at(3);
    // The middle of the card in screen coordinates, worked out from the camera and rectangle the
    // view had after the last frame.
    gui::Pos2 const on_card
        = view.camera.to_screen(view.rect, { card.x + card.width / 2.0f, card.y + card.height / 2.0f });
    t.clock += 1.0;
    // Two presses and releases on one spot, 0.02 seconds apart, make a double-click. The full
    // second before them keeps them clear of earlier input.
    for (bool down : { true, false, true, false }) {
        gui::input::RawInput raw;
        t.clock += 0.02;
        raw.time = t.clock;
        raw.events = { gui::input::PointerMovedEvent { on_card },
            gui::input::PointerButtonEvent { on_card, gui::PointerButton::Primary, down, {} } };
        t.headless.run(std::move(raw), [&](gui::Context& ctx) { t.app->update(ctx); });
    }
    EXPECT_TRUE(t.opened.empty());
    EXPECT_EQ(t.toast(), outside);
    EXPECT_EQ(wendle_test::read_file(home / "secret.txt"), "mine");
}

TEST(BoardMenus, ARightClickOpensTheMenuOfWhatLiesUnderThePointer)
{
    Board t;
    t.frame();
    wendle_editor::board::BoardView& view = t.view();
    wendle_core::board::Node const& b = t.board().nodes.at(1);
    // Card b is the second node. Its middle is turned into screen coordinates, as pointer events
    // are given in those.
    gui::Pos2 const on_b = view.camera.to_screen(view.rect, { b.x + b.width / 2.0f, b.y + b.height / 2.0f });
    // Press and release come in separate frames, as they would from a real mouse, and the app's
    // normal update handles both.
    auto right_click = [&](gui::Pos2 at) {
        for (bool down : { true, false }) {
            gui::input::RawInput raw;
            t.clock += 0.05;
            raw.time = t.clock;
            raw.events = { gui::input::PointerMovedEvent { at },
                gui::input::PointerButtonEvent { at, gui::PointerButton::Secondary, down, {} } };
            t.headless.run(std::move(raw), [&](gui::Context& ctx) { t.app->update(ctx); });
        }
    };
    right_click(on_b);
    auto const& menu = t.app->modals().menu;
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->at, on_b);
    ASSERT_FALSE(menu->entries.empty());
    EXPECT_EQ(menu->entries.front().label, "Edit");
    // The menu on screen has to be the very one the data tests check. It is asked for after the
    // click, so both are built from the same selection.
    EXPECT_EQ(rows(menu->entries, t.tab_id), rows(t.menu_for(menu::Card { "b" }), t.tab_id));
    EXPECT_NE(t.toast(), "Board menus aren't available yet");
}

} // namespace board_menus_tests
