// Board cards of plugins' kinds: how a new one is made, which cards a kind
// claims, the card a script is handed, and the road from a script's
// registration through the board's drawing to the script asked to draw a
// card and back, on a board tab of a real window with fake scripts.

#include <gtest/gtest.h>

#include "fake_scripts.hpp"
#include "installed_plugin.hpp"
#include "opened.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/plugin_cards.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_core/board/board.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_ui/plugin_view.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace plugin_cards_tests {

namespace from = wendle_script::from_script;
using wendle_app::app::BoardCardKind;
using wendle_app::app::PluginCards;
using wendle_core::board::Node;
using wendle_plugin::store::Value;
namespace json = wendle_core::json;

// Builds a registration by hand, past any script. Label and text are both "Tasks", and the data is
// a table with `open` at 3, which a new card has to carry. The size can be chosen so that rows can
// try odd numbers.
BoardCardKind kind(std::string plugin, std::string key, float width = 260.0f, float height = 160.0f)
{
    BoardCardKind made;
    made.plugin = std::move(plugin);
    made.key = std::move(key);
    made.label = "Tasks";
    made.text = "Tasks";
    made.data = Value(Value::Table { { "open", std::int64_t { 3 } } });
    made.width = width;
    made.height = height;
    return made;
}

// The extra JSON goes in whole, so a test can give the card any mark, broken ones too. Place and
// size are fixed at (10, 20) and 100 by 50; the check of the script's card reads that x back.
Node text_card(std::string id, json::Value extra)
{
    Node card = Node::create(wendle_core::board::kind::Text { "Plain" }, 10, 20, 100, 50);
    card.id = std::move(id);
    card.extra = std::move(extra);
    return card;
}

TEST(PluginCards, ANewCardIsCentredOnWholeUnitsAndNamesItsKind)
{
    struct Row {
        float width, height;
        gui::Pos2 at;
        float x, y;
    };
    // A corner is the point less half the size: 100 - 130 = -30 and 100 - 80 = 20. With a side of
    // 41 the halves show: 0 - 20.5 gives -21 and 1 - 20.5 = -19.5 gives -20. Cutting off the
    // fraction would give -20 and -19, and rounding halves to even would give -20 both times.
    Row const rows[] = {
        { 260, 160, { 100, 100 }, -30, 20 },
        // -20.5 rounds away from zero.
        { 41, 41, { 0, 0 }, -21, -21 },
        { 41, 41, { 1, 1 }, -20, -20 },
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.width);
        Node const card = wendle_app::app::new_plugin_card(kind("ann.tools", "kanban", row.width, row.height), row.at);
        EXPECT_EQ(card.x, row.x);
        EXPECT_EQ(card.y, row.y);
        EXPECT_EQ(card.width, row.width);
        EXPECT_EQ(card.height, row.height);
        EXPECT_EQ(std::get<wendle_core::board::kind::Text>(card.kind).text, "Tasks");
        // The card stays a text card with the kind's text in it. What makes it a plugin's card is
        // the mark under "wendle": plugin and key joined by "/", and the kind's data turned into
        // JSON.
        EXPECT_EQ(card.extra.at("wendle"), json::parse(R"({"card":"ann.tools/kanban","data":{"open":3}})").value());
    }
    // Same kind, same place: only the id can tell the two apart. A card's view is named after its
    // id, as in "board/tasks/t", so two cards with one id would share a view.
    Node const one = wendle_app::app::new_plugin_card(kind("ann.tools", "kanban"), {});
    Node const two = wendle_app::app::new_plugin_card(kind("ann.tools", "kanban"), {});
    EXPECT_NE(one.id, two.id);
}

TEST(PluginCards, OnlyACardNamingARegisteredKindIsClaimed)
{
    PluginCards cards;
    // The mark is well formed here, so the answer is false for want of a registration alone.
    EXPECT_FALSE(cards.claims(text_card("a", json::parse(R"({"wendle":{"card":"ann.tools/kanban"}})").value())))
        << "nothing registered";
    cards.add(kind("ann.tools", "kanban"));
    cards.add(kind("ann.tools", "kanban/extra"));
    struct Row {
        char const* extra;
        bool claimed;
    };
    // The rows go from no mark, through marks of the wrong shape (a number, no "card", a "card"
    // that isn't text, no "/"), to well-formed names nobody registered. A board's file can hold
    // any of these, so each must be answered with false and not with a throw.
    Row const rows[] = {
        { "{}", false },
        { R"({"wendle":3})", false },
        { R"({"wendle":{"data":{}}})", false },
        { R"({"wendle":{"card":7}})", false },
        { R"({"wendle":{"card":"kanban"}})", false },
        { R"({"wendle":{"card":"ann.tools/other"}})", false },
        { R"({"wendle":{"card":"bob.tools/kanban"}})", false },
        { R"({"wendle":{"card":"ann.tools/kanban"}})", true },
        // The plugin is what comes before the first "/", the kind the rest.
        { R"({"wendle":{"card":"ann.tools/kanban/extra"}})", true },
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.extra);
        Node const card = text_card("a", json::parse(row.extra).value());
        EXPECT_EQ(cards.claims(card), row.claimed);
    }
    // Splitting at the last "/" would look for plugin "ann.tools/kanban" with key "extra" and find
    // nothing.
    EXPECT_EQ(cards.find("ann.tools/kanban/extra")->key, "kanban/extra");
}

TEST(PluginCards, ARegistrationAgainGoesLastAndAStoppedPluginsKindsGo)
{
    PluginCards cards;
    cards.add(kind("ann.tools", "kanban"));
    cards.add(kind("ann.tools", "list"));
    cards.add(kind("bob.tools", "kanban"));
    // Plugin and key together are a kind's identity. This one replaces the first ann.tools/kanban,
    // new label and all, and moves to the end, while bob.tools/kanban, with the same key, stays as
    // it was.
    BoardCardKind again = kind("ann.tools", "kanban");
    again.label = "Kanban";
    cards.add(std::move(again));
    auto names = [&] {
        std::vector<std::string> out;
        for (BoardCardKind const& one : cards.kinds())
            out.push_back(one.name() + " " + one.label);
        return out;
    };
    EXPECT_EQ(names(),
        (std::vector<std::string> { "ann.tools/list Tasks", "bob.tools/kanban Tasks", "ann.tools/kanban Kanban" }));
    cards.remove("bob.tools/kanban");
    // Taking away a name that isn't there changes nothing.
    cards.remove("bob.tools/nothing");
    EXPECT_EQ(names(), (std::vector<std::string> { "ann.tools/list Tasks", "ann.tools/kanban Kanban" }));
    // `forget` goes by the plugin's id and drops both kinds it has left; `remove` above takes one
    // kind's full name.
    cards.forget("ann.tools");
    EXPECT_TRUE(cards.empty());
}

TEST(PluginCards, TheScriptsCardHoldsItsDataOnTopAndItsVersionFollowsEveryChange)
{
    // The data sits inside the mark in the board's file. `card_json` lifts a copy to the top
    // level, where a script reads it as the card's `data`, beside the usual fields of a card.
    Node const marked = text_card("a", json::parse(R"({"wendle":{"card":"ann.tools/kanban","data":{"n":1}}})").value());
    json::Value const read = wendle_app::app::card_json(marked);
    EXPECT_EQ(read.at("data"), json::parse(R"({"n":1})").value());
    EXPECT_EQ(read.at("wendle"), marked.extra.at("wendle")) << "its mark is kept";
    EXPECT_EQ(read.at("id"), "a");
    EXPECT_EQ(read.at("text"), "Plain");
    EXPECT_EQ(read.at("x"), 10);

    // Without a mark nothing is added: the script's card is just the card's own JSON.
    Node const plain = text_card("b", json::Value::object());
    EXPECT_EQ(wendle_app::app::card_json(plain), json::parse(plain.to_json()).value());

    // The version is worked out from the card's content, so asking twice gives the same number.
    // The board sends it as the stamp of its request, which is how an answer can be matched to the
    // state of the card it was drawn for.
    std::uint64_t const version = wendle_app::app::card_version(marked);
    EXPECT_EQ(wendle_app::app::card_version(marked), version) << "an unchanged card keeps its version";
    Node moved = marked;
    moved.x += 1;
    Node resized = marked;
    resized.height += 1;
    Node changed = marked;
    // The change lies three levels down in the extra JSON. Were it missed, a card whose data
    // changed would go on showing its old view.
    changed.extra["wendle"]["data"]["n"] = 2;
    for (Node const* other : { &moved, &resized, &changed })
        EXPECT_NE(wendle_app::app::card_version(*other), version);
}

// Card "t" comes first, so `nodes.front()` means it in the tests below, and its mark names the
// kind `tasks` of acme.tasks. Card "n" has no mark: a request for it would show up as one too
// many.
constexpr char const* PLAN = R"({"nodes":[
{"id":"t","type":"text","text":"Tasks","x":0,"y":0,"width":260,"height":160,"wendle":{"card":"acme.tasks/tasks","data":{"open":3}}},
{"id":"n","type":"text","text":"Plain","x":300,"y":0,"width":100,"height":50}
],"edges":[]})";

// A window with one board tab open, whose plugins are answered for by fake scripts. A test
// installs a plugin, lets its script say something, runs frames so the app takes it in and draws,
// and then looks at what the scripts were sent.
struct Board : wendle_test::Opened {
    double clock = 1.0;
    std::uint64_t tab = 0;
    wendle_test::FakeScripts scripts;
    std::vector<std::string> logs;

    Board()
        : Opened(wendle_test::Files { { "Plan.canvas", PLAN } })
    {
        // The sink is in place before a plugin is installed, so refusals end up in `logs` from the
        // start. It holds `this`, so the fixture has to stay where it was made.
        app->plugins_mut().log_sink = [this](std::string_view plugin, std::int64_t, std::string_view text) {
            logs.push_back(std::string(plugin) + ": " + std::string(text));
        };
        tab = open("Plan.canvas");
        frame();
    }

    // `permissions` is the inside of a list, so each name brings its own quotes, as in "\"ui\",
    // \"notes.read\"". The plugin is installed first, then its fake script starts.
    void install(std::string const& id, std::string const& permissions)
    {
        wendle_test::install_plugin(*this, id, id + " plugin", "", permissions);
        scripts.run(app->plugins_mut(), id);
    }

    // Time moves on half a second a frame, the first being at 1.5, and the window keeps its size
    // of 1280 by 800.
    void frame(std::vector<gui::Event> events = {})
    {
        gui::input::RawInput raw;
        clock += 0.5;
        raw.time = clock;
        raw.events = std::move(events);
        raw.screen_rect = gui::Rect::from_min_size({ 0, 0 }, { 1280, 800 });
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    wendle_editor::board::BoardView& view() { return *app->tabs_mut().board(tab)->view; }

    std::vector<std::string> kinds() const
    {
        std::vector<std::string> out;
        for (BoardCardKind const& one : app->plugin_cards_mut().kinds())
            out.push_back(one.name());
        return out;
    }

    /// The cards the scripts were asked to draw since the last look.
    std::vector<wendle_script::to_script::BoardCard> asked()
    {
        // Messages of other kinds are skipped but still count as looked at. A second call with no
        // frame between gives an empty list, which is what lets a test say that nothing more was
        // asked.
        std::vector<wendle_script::to_script::BoardCard> out;
        std::vector<wendle_test::Sent> const& sent = scripts.sent();
        for (std::size_t i = seen; i < sent.size(); ++i)
            if (auto const* card = std::get_if<wendle_script::to_script::BoardCard>(&sent[i].message))
                out.push_back(*card);
        seen = sent.size();
        return out;
    }
    std::size_t seen = 0;
};

// The kind's own data is an empty table. The 3 a script is later handed can therefore only come
// from the card in the board's file.
from::AddBoardCard tasks_kind(std::string name = "tasks")
{
    return { std::move(name), { "Tasks", std::nullopt, 260, 160, Value(Value::Table {}) } };
}

TEST(PluginCards, AScriptsKindIsRegisteredOnlyWithItsPermissionsAndANameWithoutASlash)
{
    Board b;
    b.install("acme.bare", "\"ui\"");
    b.install("acme.tasks", "\"ui\", \"notes.read\"");
    // acme.bare has `ui` but not `notes.read`. Its kind is dropped without a word in the log,
    // while the name with a slash is refused with a message.
    b.scripts.say("acme.bare", tasks_kind());
    b.scripts.say("acme.tasks", tasks_kind("tasks/extra"));
    b.frame();
    EXPECT_TRUE(b.kinds().empty());
    EXPECT_EQ(b.logs,
        (std::vector<std::string> { "acme.tasks: Board card kind \u201ctasks/extra\u201d: a kind's name is one word "
                                    "without \u201c/\u201d, so it isn't added" }));
    b.scripts.say("acme.tasks", tasks_kind());
    b.scripts.say("acme.tasks", tasks_kind("list"));
    // Said a second time, `tasks` moves behind `list`; it isn't listed twice.
    b.scripts.say("acme.tasks", tasks_kind());
    b.frame();
    EXPECT_EQ(b.kinds(), (std::vector<std::string> { "acme.tasks/list", "acme.tasks/tasks" }));
    // The message names the key alone. Which plugin's kind is meant follows from the script that
    // said it.
    b.scripts.say("acme.tasks", from::RemoveBoardCard { "list" });
    b.frame();
    EXPECT_EQ(b.kinds(), (std::vector<std::string> { "acme.tasks/tasks" }));
    // No frame runs before the check, so stopping has to drop the kinds at once.
    b.app->stop_plugin("acme.tasks");
    EXPECT_TRUE(b.kinds().empty()) << "a stopped script's kinds go with it";
}

TEST(PluginCards, TheBoardAsksTheScriptForAClaimedCardAgainOnlyWhenTheCardChanged)
{
    Board b;
    b.install("acme.tasks", "\"ui\", \"notes.read\"");
    EXPECT_TRUE(b.asked().empty()) << "unclaimed, the card is its text";
    b.scripts.say("acme.tasks", tasks_kind());
    b.frame();
    b.frame();
    std::vector<wendle_script::to_script::BoardCard> first = b.asked();
    ASSERT_EQ(first.size(), 1u) << "asked once, though drawn twice while waiting";
    EXPECT_EQ(first[0].kind, "tasks");
    EXPECT_EQ(first[0].board, (b.notes / "Plan.canvas").string());
    // The stamp must match the card as it stands in the open document, which is the same content
    // the request was made from.
    Node const& card = b.view().doc().board.nodes.front();
    EXPECT_EQ(first[0].stamp, wendle_app::app::card_version(card));
    auto const* table = std::get_if<Value::Table>(&first[0].card.value);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->at("id"), Value("t"));
    EXPECT_EQ(table->at("data"), Value(Value::Table { { "open", std::int64_t { 3 } } }));

    // The script's view comes back and is drawn: nothing more is asked.
    b.scripts.say("acme.tasks",
        from::View { first[0].stamp, "board/tasks/t", first[0].board,
            Value(Value::Table { { "kind", "note" }, { "text", "3 open" } }) });
    // The answer repeats the stamp of the request, so it counts for the card's present version,
    // and it is named by the kind and the card's id. The frames after it draw that view.
    b.frame();
    b.frame();
    EXPECT_TRUE(b.asked().empty());

    // A moved card is a new version.
    b.view().doc().board.nodes.front().x += 40;
    // The node is written to directly, past the board's own editing, so the document's version is
    // raised by hand.
    b.view().doc().version += 1;
    b.frame();
    b.frame();
    std::vector<wendle_script::to_script::BoardCard> const moved = b.asked();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_NE(moved[0].stamp, first[0].stamp);

    // Without its kind, the card is its text again, and nothing is asked.
    b.scripts.say("acme.tasks", from::RemoveBoardCard { "tasks" });
    b.frame();
    // The mark is still in the card; the claim goes because the kind is no longer registered.
    EXPECT_FALSE(b.app->plugin_cards_mut().claims(b.view().doc().board.nodes.front()));
    // Moving the card gives it a new version. If it were still claimed, the next frames would ask
    // for it again, so the empty list below means something.
    b.view().doc().board.nodes.front().x += 40;
    b.frame();
    b.frame();
    EXPECT_TRUE(b.asked().empty());
}

TEST(PluginCards, AClickOnARowWithATargetReachesTheScriptOnce)
{
    Board b;
    b.install("acme.tasks", "\"ui\", \"notes.read\"");
    b.scripts.say("acme.tasks", tasks_kind());
    b.frame();
    b.frame();
    std::vector<wendle_script::to_script::BoardCard> const asked = b.asked();
    ASSERT_EQ(asked.size(), 1u);
    // `target` is what a click reports back; the text "Buy milk" is only drawn.
    Value::Table row { { "kind", "row" }, { "text", "Buy milk" }, { "target", "milk" } };
    b.scripts.say("acme.tasks",
        from::View { asked[0].stamp, "board/tasks/t", asked[0].board,
            Value(Value::Table { { "kind", "column" }, { "items", Value(Value::List { Value(row) }) } }) });
    b.frame();
    b.frame();

    wendle_editor::board::BoardView& view = b.view();
    // The point is given in the board's units: 130 is the middle of the 260 wide card and 26 lies
    // near its top, where the only row is. The camera turns it into a place on screen, so the
    // click doesn't depend on where the board is scrolled.
    gui::Pos2 const at = view.camera.to_screen(view.rect, { 130, 26 });
    // The pointer arrives a frame before the press, so the row under it is known by then.
    b.frame({ gui::input::PointerMovedEvent { at } });
    // Press and release come in one frame, as with a quick click, and must still count as exactly
    // one.
    b.frame({ gui::input::PointerButtonEvent { at, gui::PointerButton::Primary, true, {} },
        gui::input::PointerButtonEvent { at, gui::PointerButton::Primary, false, {} } });
    b.frame();
    std::vector<wendle_script::to_script::Click> clicks;
    for (wendle_test::Sent const& sent : b.scripts.sent())
        if (auto const* click = std::get_if<wendle_script::to_script::Click>(&sent.message))
            clicks.push_back(*click);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].view, "board/tasks/t");
    EXPECT_EQ(clicks[0].item, "milk");
    // The press belonged to the row, so the board is left with no gesture of its own, such as a
    // drag of the card.
    EXPECT_FALSE(view.gesture.has_value());
}

} // namespace plugin_cards_tests
