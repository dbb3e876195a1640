// What scripts' changes do to boards: a closed board read, changed and
// written back, an open one changed through its tab as one undo step, and
// the failure each wrong change is answered with, leaving the file as it was.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "opened.hpp"
#include "wendle_app/app/board_changes.hpp"
#include "wendle_app/app/plugin_cards.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_core/json.hpp"
#include "wendle_fs/atomic.hpp"

namespace board_changes_tests {

namespace fs = std::filesystem;
namespace bc = wendle_script::board_change;
using wendle_script::Answer;
using wendle_test::Opened;
using wendle_test::read_file;

// Three cards and two arrows. c1 is the coloured one, p1 belongs to a plugin and carries its data
// under "wendle", and a2 ends at p1, so it goes when p1 is removed. The top-level "kept" key
// stands for what another program stored and must survive a change.
constexpr char const* PLAN = R"({"nodes":[
{"id":"c1","type":"text","text":"One","x":0,"y":0,"width":100,"height":50,"color":"2"},
{"id":"c2","type":"text","text":"Two","x":200,"y":0,"width":100,"height":50},
{"id":"p1","type":"text","text":"","x":400,"y":0,"width":100,"height":50,"wendle":{"card":"my.plugin/count","data":{"n":1}}}
],"edges":[
{"id":"a1","fromNode":"c1","toNode":"c2"},
{"id":"a2","fromNode":"c2","toNode":"p1"}
],"kept":{"by":"another editor"}})";

// Registers one kind of card for each of two plugins, while every change below is made as
// "my.plugin". That lets the tests tell a plugin's own kind from another's.
struct Boards : Opened {
    Boards()
        : Opened(wendle_test::Files {
            { "notes/plan.canvas", PLAN },
            { "notes/text.canvas", "not a board" },
        })
    {
        wendle_app::app::BoardCardKind count;
        count.plugin = "my.plugin";
        count.key = "count";
        count.label = "Count";
        count.text = "0";
        count.data = wendle_plugin::store::Value::Table { { "n", std::int64_t { 0 } } };
        count.width = 120.0f;
        // Deliberately not a number, to see what height a card made from this kind gets.
        count.height = std::nanf("");
        app->plugin_cards_mut().add(count);
        wendle_app::app::BoardCardKind other = count;
        other.plugin = "their.plugin";
        other.key = "theirs";
        app->plugin_cards_mut().add(other);
    }

    fs::path plan() const { return notes / "notes/plan.canvas"; }
    // An empty path means the plan board.
    Answer change(wendle_script::BoardChange const& what, fs::path const& at = {})
    {
        return app->change_board("my.plugin", at.empty() ? plan() : at, what);
    }
    // Reads the file anew at each call, so it shows what was really written. The file has to hold
    // a board, as the parsed result is taken without a check.
    wendle_core::board::Board on_disk() const { return *wendle_core::board::Board::parse(read_file(plan())); }
};

std::string failure(Answer const& answer)
{
    auto const* failed = answer.get<Answer::Failed>();
    return failed ? failed->text : std::string("(no failure)");
}

// Empty for a failure, for an answer without a value and for a value that isn't text.
std::string id_of(Answer const& answer)
{
    auto const* value = answer.get<Answer::Value>();
    auto const* text = value ? std::get_if<std::string>(&value->value.value) : nullptr;
    return text ? *text : std::string();
}

// The pointer leads into `board`, so callers keep the board in a variable of its own while they
// use the card.
wendle_core::board::Node const* card(wendle_core::board::Board const& board, std::string_view id)
{
    auto it = std::ranges::find(board.nodes, id, &wendle_core::board::Node::id);
    return it == board.nodes.end() ? nullptr : &*it;
}

TEST(BoardChanges, WrongChangesAreAnsweredAndLeaveTheFileAsItWas)
{
    Boards t;
    std::string const before = read_file(t.plan());
    // Put far back, so that a write of the same bytes would still show.
    auto aged = [](fs::path const& path) {
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
        return wendle_fs::atomic::stamp(path);
    };
    auto const stamp = aged(t.plan());
    struct Case {
        std::string what;
        wendle_script::BoardChange change;
        std::string answer;
    };
    // Each answer is compared whole, places included: in {"x": } the stray brace is the seventh
    // character, hence column 7.
    std::vector<Case> const cases {
        { "malformed", bc::Add { R"({"x": })" }, "expected a value, found '}' at line 1 column 7" },
        { "not an object", bc::Add { "[1]" }, "a card is an object of its fields" },
        { "a card kind that is a number", bc::Add { R"({"card": 3})" },
            "its card is the key of one of its kinds of card" },
        { "another plugin's kind", bc::Add { R"({"card": "theirs"})" }, "it has no kind of card \u201ctheirs\u201d" },
        { "no such kind", bc::Add { R"({"card": "k"})" }, "it has no kind of card \u201ck\u201d" },
        { "a card already there", bc::Add { R"({"id": "c1"})" }, "the board has a card \u201cc1\u201d already" },
        { "fields not an object", bc::Update { "c1", "7" }, "what's changed is an object of fields" },
        { "an arrow losing an end", bc::Update { "a1", R"({"toNode": null})" }, "an arrow needs fromNode and toNode" },
        { "nothing of that id", bc::Update { "z", "{}" }, "the board has no card or arrow \u201cz\u201d" },
        { "an arrow to no card", bc::Connect { R"({"fromNode": "c1", "toNode": "nope"})" },
            "an arrow goes from one card on the board to another" },
        { "an arrow without ends", bc::Connect { R"({"fromNode": "c1"})" }, "an arrow needs fromNode and toNode" },
        { "a malformed arrow", bc::Connect { "{" }, "an arrow needs fromNode and toNode" },
        // Ids are one namespace: update and remove reach the first item of an id.
        { "an arrow taking a card's id", bc::Connect { R"({"id": "c2", "fromNode": "c1", "toNode": "c2"})" },
            "the board has a card \u201cc2\u201d already" },
        { "an arrow taking an arrow's id", bc::Connect { R"({"id": "a1", "fromNode": "c2", "toNode": "c1"})" },
            "the board has an arrow \u201ca1\u201d already" },
        { "a card taking an arrow's id", bc::Add { R"({"id": "a2"})" },
            "the board has an arrow \u201ca2\u201d already" },
        { "an arrow to an arrow", bc::Connect { R"({"fromNode": "c1", "toNode": "a1"})" },
            "an arrow goes from one card on the board to another" },
    };
    // All cases share one board, which works because none of them may change it. The stamp is
    // compared besides the text, as rewriting the same bytes would leave the text equal.
    for (Case const& c : cases) {
        EXPECT_EQ(failure(t.change(c.change)), c.answer) << c.what;
        EXPECT_EQ(read_file(t.plan()), before) << c.what;
        EXPECT_EQ(wendle_fs::atomic::stamp(t.plan()), stamp) << c.what;
    }

    // A board that isn't there, and a file that isn't a board.
    fs::path const gone = t.notes / "notes/gone.canvas";
    // The message names the board by its file name without folder or extension.
    EXPECT_EQ(failure(t.change(bc::Remove { { "c1" } }, gone)), "there's no board \u201cgone\u201d");
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_EQ(failure(t.change(bc::Add { "[]" }, gone)), "a card is an object of its fields")
        << "what needs no board is checked first";
    auto const text_stamp = aged(t.notes / "notes/text.canvas");
    std::string const parser = wendle_core::board::Board::parse("not a board").error().message();
    // Even removing nothing has to read the board first, so the parser's own message comes back.
    EXPECT_EQ(failure(t.change(bc::Remove { {} }, t.notes / "notes/text.canvas")), parser);
    // Replacing a whole board is refused as well when the file there isn't one, so foreign content
    // is not written over.
    EXPECT_EQ(failure(t.app->edit_board(t.notes / "notes/text.canvas", {})), parser);
    EXPECT_EQ(read_file(t.notes / "notes/text.canvas"), "not a board");
    EXPECT_EQ(wendle_fs::atomic::stamp(t.notes / "notes/text.canvas"), text_stamp);
}

TEST(BoardChanges, AClosedBoardIsReadChangedAndWrittenBack)
{
    Boards t;
    Answer const added = t.change(bc::Add { R"({"text": "Three"})" });
    std::string const id = id_of(added);
    // A new id is 16 lowercase hex digits.
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    wendle_core::board::Board board = t.on_disk();
    ASSERT_EQ(board.nodes.size(), 4u);
    // The order of the nodes is the stacking order, the last being on top.
    EXPECT_EQ(board.nodes.back().id, id) << "on top";
    EXPECT_EQ(board.nodes.back().x, 0.0f);
    // Keys the board format doesn't know are carried through reading and writing.
    EXPECT_EQ(board.extra.at("kept"), wendle_core::json::Value::parse(R"({"by":"another editor"})"));

    // A card of the plugin's own kind, with the kind's text, size and data.
    std::string const counted = id_of(t.change(bc::Add { R"({"card": "count", "x": 5})" }));
    // Kept in a variable, since `made` points into it.
    wendle_core::board::Board const with_count = t.on_disk();
    wendle_core::board::Node const* made = card(with_count, counted);
    ASSERT_TRUE(made);
    EXPECT_EQ(std::get<wendle_core::board::kind::Text>(made->kind).text, "0");
    EXPECT_EQ(made->width, 120.0f);
    EXPECT_EQ(made->height, wendle_core::board::Node {}.height) << "a size that isn't a number falls back";
    EXPECT_EQ(
        made->extra.at("wendle"), wendle_core::json::Value::parse(R"({"card":"my.plugin/count","data":{"n":0}})"));
    // Fields given with the kind win over what the kind brings: the type stays "widget", and 4
    // replaces the kind's own data.
    std::string const typed = id_of(t.change(bc::Add { R"({"card": "count", "type": "widget", "data": 4})" }));
    wendle_core::board::Board const with_type = t.on_disk();
    made = card(with_type, typed);
    ASSERT_TRUE(made);
    EXPECT_TRUE(std::holds_alternative<wendle_core::board::kind::Other>(made->kind)) << "its own type kept";
    EXPECT_EQ(made->extra.at("wendle").at("data"), 4);

    // Updates: the id stays, null takes a key away, data goes where it lives.
    EXPECT_EQ(t.change(bc::Update { "c1", R"({"id": "other", "x": 10, "color": null})" }), Answer::done());
    // p1 is a plugin's card, so its data goes under "wendle"; c2 is a plain one, so "data" becomes
    // an ordinary key of the card.
    EXPECT_EQ(t.change(bc::Update { "p1", R"({"data": {"n": 2}})" }), Answer::done());
    EXPECT_EQ(t.change(bc::Update { "c2", R"({"data": 3})" }), Answer::done());
    // Connect refuses an arrow to a card that isn't there, but an update may point one anywhere.
    EXPECT_EQ(t.change(bc::Update { "a1", R"({"toNode": "nowhere"})" }), Answer::done()) << "ends aren't checked";
    board = t.on_disk();
    ASSERT_TRUE(card(board, "c1"));
    EXPECT_EQ(card(board, "c1")->x, 10.0f);
    EXPECT_EQ(card(board, "c1")->color, std::nullopt);
    EXPECT_FALSE(card(board, "other"));
    EXPECT_EQ(card(board, "p1")->extra.at("wendle").at("data"), wendle_core::json::Value::parse(R"({"n":2})"));
    EXPECT_FALSE(card(board, "p1")->extra.contains("data"));
    EXPECT_EQ(card(board, "c2")->extra.at("data"), 3);
    EXPECT_EQ(board.edges.at(0).to_node, "nowhere");

    // Connecting, then removing a card with its arrows.
    std::string const arrow = id_of(t.change(bc::Connect { R"({"fromNode": "c2", "toNode": "p1"})" }));
    EXPECT_FALSE(arrow.empty());
    EXPECT_EQ(t.on_disk().edges.back().id, arrow);
    EXPECT_EQ(t.change(bc::Remove { { "p1" } }), Answer::done());
    board = t.on_disk();
    EXPECT_FALSE(card(board, "p1"));
    EXPECT_TRUE(std::ranges::none_of(board.edges, [](auto const& e) { return e.to_node == "p1"; }));
    EXPECT_EQ(t.change(bc::Remove { { "nothing" } }), Answer::done()) << "ids matching nothing are no failure";
}

TEST(BoardChanges, WritingMakesTheBoardAndItsFoldersAndListsIt)
{
    Boards t;
    fs::path const fresh = t.notes / "new/deep/fresh.canvas";
    wendle_core::board::Board board;
    board.nodes.push_back(wendle_core::board::Node::create(wendle_core::board::kind::Text { "Hi" }, 0, 0, 100, 50));
    t.heard.clear();
    EXPECT_EQ(t.app->edit_board(fresh, board), Answer::done());
    // The whole board is compared, so nothing may be lost on the way to the file and back.
    EXPECT_EQ(*wendle_core::board::Board::parse(read_file(fresh)), board);
    EXPECT_TRUE(t.app->taken_in_vault(fresh));
    EXPECT_TRUE(std::ranges::any_of(t.app->vault().tree, [](auto const& node) { return node.name == "new"; }))
        << "the vault is walked again, so the sidebar lists it";

    // Written over, none of the old board's keys stay.
    EXPECT_EQ(t.app->edit_board(t.plan(), board), Answer::done());
    // edit_board replaces the board as a whole, where change_board alters the one it has read and
    // so keeps such keys.
    EXPECT_FALSE(t.on_disk().extra.contains("kept"));
}

TEST(BoardChanges, AnOpenBoardChangesThroughItsTabAsOneUndoStep)
{
    Boards t;
    t.open("notes/plan.canvas");
    std::string const before = read_file(t.plan());
    // No board tab is opened or closed below, so the reference serves for the whole test.
    wendle_app::app::BoardTab& tab = t.app->tabs_mut().boards.at(0);
    std::size_t const steps = tab.doc->undo.size();
    std::uint64_t const version = tab.doc->version;

    std::string const id = id_of(t.change(bc::Add { R"({"text": "Three"})" }));
    EXPECT_TRUE(card(tab.doc->board, id));
    EXPECT_EQ(tab.doc->undo.size(), steps + 1);
    EXPECT_GT(tab.doc->version, version);
    EXPECT_EQ(read_file(t.plan()), before) << "the tab's own saving writes it";

    // A failure leaves the tab alone; a change of nothing is still a step.
    EXPECT_EQ(failure(t.change(bc::Update { "z", "{}" })), "the board has no card or arrow \u201cz\u201d");
    EXPECT_EQ(tab.doc->undo.size(), steps + 1);
    EXPECT_EQ(t.change(bc::Remove { { "nothing" } }), Answer::done());
    // Removing an unknown id counts as done, not as failed, and so it adds a step although the
    // board looks the same.
    EXPECT_EQ(tab.doc->undo.size(), steps + 2);
    EXPECT_EQ(t.app->edit_board(t.plan(), {}), Answer::done());
    EXPECT_TRUE(tab.doc->board.nodes.empty());
    EXPECT_EQ(read_file(t.plan()), before);

    // One undo takes each back.
    ASSERT_TRUE(tab.doc->undo_last());
    EXPECT_EQ(tab.doc->board.nodes.size(), 4u);
    ASSERT_TRUE(tab.doc->undo_last());
    ASSERT_TRUE(tab.doc->undo_last());
    EXPECT_FALSE(card(tab.doc->board, id));
}

TEST(BoardChanges, MergingFieldsAndTheReadersPlaces)
{
    using wendle_core::json::Value;
    // Gives the merged object as text or else the error, so both outcomes can be compared as
    // strings.
    auto merged = [](std::string_view current, std::string_view fields) {
        auto got = wendle_app::app::merge_fields(current, Value::parse(fields));
        return got ? got->dump() : got.error();
    };
    // The id stays "a", x is replaced, null drops c, and n is new. Keys are dumped in sorted
    // order, so n stands before x.
    EXPECT_EQ(merged(R"({"id":"a","x":1,"c":"2"})", R"({"id":"b","x":5,"c":null,"n":{"k":1}})"),
        R"({"id":"a","n":{"k":1},"x":5})");
    // In a plugin's data null is a value and is stored, whereas null for a field of the card
    // itself takes the field away.
    EXPECT_EQ(merged(R"({"wendle":{"card":"p/k","data":1}})", R"({"data":null})"),
        R"({"wendle":{"card":"p/k","data":null}})");
    // With "wendle" not an object there is no place for data inside it, so it lands on the card.
    EXPECT_EQ(merged(R"({"wendle":3})", R"({"data":2})"), R"({"data":2,"wendle":3})");
    EXPECT_EQ(merged("[1]", "{}"), "not an object");
    // A place at the front of the parser's message is moved to its end; a message without one is
    // passed on unchanged.
    EXPECT_EQ(wendle_app::app::reader_text("line 2, column 5: expected ':', found '}'"),
        "expected ':', found '}' at line 2 column 5");
    EXPECT_EQ(wendle_app::app::reader_text("nested deeper than 512"), "nested deeper than 512");
}

} // namespace board_changes_tests
