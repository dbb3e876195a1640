// The boards' and drawings' rows on a real vault: the script's path rule, a
// board or drawing read as it is now (an open tab's edits included), the one
// in front, opening and picking, and whole writes and changes answered
// through the gate with their activity line.

#include <gtest/gtest.h>

#include "installed_plugin.hpp"
#include "opened.hpp"
#include "wendle_app/app/answer.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_core/json.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_fs/atomic.hpp"
#include "wendle_script/question.hpp"
#include "wendle_script/values.hpp"

#include <chrono>
#include <string>

namespace answer_boards_tests {

namespace fs = std::filesystem;
namespace q = wendle_script::question;
namespace bc = wendle_script::board_change;
namespace dc = wendle_script::drawing_change;
using wendle_plugin::store::Value;
using wendle_script::Answer;
using wendle_test::Files;
using wendle_test::Opened;
using wendle_test::read_file;

// Three cards in a chain, c1 to c2 to p1. Both arrows touch c2, so removing that one card must
// empty the edges too. p1 holds a "data" of its own beside the one inside "wendle", which lets a
// read show which of them wins. The tests compare the file with this text byte for byte.
constexpr char const* PLAN = R"({"nodes":[
{"id":"c1","type":"text","text":"One","x":0,"y":0,"width":100,"height":50},
{"id":"c2","type":"text","text":"Two","x":200,"y":0,"width":100,"height":50},
{"id":"p1","type":"text","text":"","x":400,"y":0,"width":100,"height":50,"data":"own","wendle":{"card":"x.y/count","data":{"n":1}}}
],"edges":[{"id":"a1","fromNode":"c1","toNode":"c2"},{"id":"a2","fromNode":"c2","toNode":"p1"}]})";

// One live and one deleted element: reads and picks must pass over e1, while an add must still
// find its id taken.
constexpr char const* SKETCH = R"({"type":"excalidraw","version":2,"elements":[
{"id":"box","type":"rectangle","x":0,"y":0,"width":100,"height":60},
{"id":"e1","type":"ellipse","x":0,"y":0,"width":10,"height":10,"isDeleted":true}
],"appState":{"viewBackgroundColor":"#fafafa"}})";

// No element here is deleted, so a read leaves nothing out and its answer can be written back as
// the same drawing.
constexpr char const* PLAIN = R"({"type":"excalidraw","version":2,"elements":[
{"id":"box","type":"rectangle","x":0,"y":0,"width":100,"height":60,"strokeColor":"#1971c2"},
{"id":"t","type":"text","x":10,"y":10,"width":40,"height":20,"text":"Hi"}
],"appState":{"viewBackgroundColor":"#fafafa"}})";

// Each test builds a vault of its own, so what one writes never shows in another. The plugin holds
// both permissions; the refusal test installs a second plugin with fewer.
struct Vault : Opened {
    Vault()
        : Opened(Files { { "Plan.canvas", PLAN }, { "Ideas.md", "# Ideas\n" }, { "art/Sketch.excalidraw", SKETCH },
            { "art/Plain.excalidraw", PLAIN } })
    {
        (void)wendle_test::install_plugin(*this, "acme.boards", "Acme", "", "\"notes.read\", \"notes.write\"");
        // Set after the install, so anything logged while installing isn't in the lines. The sink
        // holds this object's address, so a Vault has to stay where it was built.
        app->plugins_mut().log_sink = [this](std::string_view plugin, std::int64_t, std::string_view text) {
            lines.push_back(std::string(plugin) + ": " + std::string(text));
        };
    }
    // What was logged, oldest first, as "plugin: text"; the number the sink is also handed is
    // dropped.
    std::vector<std::string> lines;

    // Asks as acme.boards and expects the answer at once. No answer fails the test here but gives
    // back done(), so the test runs on and its later checks still report.
    Answer ask(wendle_script::Question const& question, char const* module, char const* function)
    {
        // The question goes in by address and must live through the call; a temporary made in the
        // caller's expression does.
        auto reply = app->answer({ "acme.boards", module, function, {}, &question });
        EXPECT_TRUE(reply) << function;
        return reply ? *reply : Answer::done();
    }
    Answer board(wendle_script::Question const& question, char const* function)
    {
        return ask(question, "boards", function);
    }
    Answer drawing(wendle_script::Question const& question, char const* function)
    {
        return ask(question, "drawings", function);
    }

    fs::path plan() const { return notes / "Plan.canvas"; }
    fs::path sketch() const { return notes / "art/Sketch.excalidraw"; }
};

// The failure's text, or a placeholder no real message matches, so a comparison with an answer
// that didn't fail shows a readable mismatch instead of following a null pointer.
std::string failure(Answer const& answer)
{
    auto const* failed = answer.get<Answer::Failed>();
    return failed ? failed->text : std::string("(no failure)");
}

// Gives a reference into the answer, which must outlive it: a temporary answer serves only within
// its own expression. An answer that holds no table gives the empty one.
Value::Table const& table_of(Answer const& answer)
{
    // Static, so the reference stays good after the return.
    static Value::Table const none;
    auto const* value = answer.get<Answer::Value>();
    auto const* table = value ? std::get_if<Value::Table>(&value->value.value) : nullptr;
    return table ? *table : none;
}

// The "id" of each item in the named list, in the list's order. A missing list and an empty one
// both give an empty vector.
std::vector<std::string> ids(Answer const& answer, std::string const& list)
{
    std::vector<std::string> out;
    Value::Table const& table = table_of(answer);
    auto const found = table.find(list);
    if (found == table.end())
        return out;
    // An item that isn't a table, or has no text id, throws here, which the test framework reports
    // as a failure.
    for (Value const& item : std::get<Value::List>(found->second.value))
        out.push_back(std::get<std::string>(std::get<Value::Table>(item.value).at("id").value));
    return out;
}

// One board is read closed, by several spellings of its path, and then open with unsaved edits;
// the last check on the file shows which source the second read used.
TEST(AnswerBoards, ABoardIsFoundByTheScriptsPathRuleAndReadAsItIsNow)
{
    Vault v;
    // The path has no ending, so ".canvas" is added before the look: "Plan" finds Plan.canvas.
    Answer const read = v.board(q::ReadBoard { "Plan" }, "read");
    EXPECT_EQ(ids(read, "nodes"), (std::vector<std::string> { "c1", "c2", "p1" }));
    EXPECT_EQ(ids(read, "edges"), (std::vector<std::string> { "a1", "a2" }));
    EXPECT_EQ(table_of(read).size(), 2u) << "nodes and edges alone";
    // A plugin's card shows its data at the top, over a "data" of its own.
    Value::Table const& p1 = std::get<Value::Table>(std::get<Value::List>(table_of(read).at("nodes").value)[2].value);
    EXPECT_EQ(p1.at("data"), Value(Value::Table { { "n", Value(std::int64_t { 1 }) } }));

    // An empty answer means the path must read the same board as "Plan" did; other text is the
    // failure expected.
    struct Row {
        std::string path;
        std::string answer;
    };
    // Outer blanks and leading "./" steps are dropped. Another kind of file is told apart from a
    // missing board, and a path that climbs out of the vault is refused as a path.
    Row const rows[] = {
        { " ././Plan.canvas ", "" },
        // Any case names a board: nothing is added to it.
        { "Plan.CANVAS", "there's no board \u201cPlan\u201d" },
        { "Ideas.md", "\u201cIdeas.md\u201d isn't a board (a .canvas file)" },
        { "art/Sketch.excalidraw", "\u201cart/Sketch.excalidraw\u201d isn't a board (a .canvas file)" },
        { "../Plan", "\u201c../Plan\u201d isn't a path in the vault" },
        { "Gone", "there's no board \u201cGone\u201d" },
    };
    for (Row const& row : rows) {
        Answer const got = v.board(q::ReadBoard { row.path }, "read");
        if (row.answer.empty())
            EXPECT_EQ(got, read) << row.path;
        else
            EXPECT_EQ(failure(got), row.answer) << row.path;
    }
    // The failure quotes the path as the script wrote it, blanks included.
    EXPECT_EQ(failure(v.board(q::OpenBoard { " Gone " }, "open")), "there's no board \u201c Gone \u201d");
    EXPECT_EQ(v.board(q::CurrentBoard {}, "current"), Answer::done()) << "no board in front";

    // Opened, its tab's unsaved edits are what is read, and it is in front.
    EXPECT_EQ(v.board(q::OpenBoard { "Plan" }, "open"), Answer::done());
    ASSERT_EQ(v.app->tabs().boards.size(), 1u);
    wendle_app::app::BoardTab& tab = v.app->tabs_mut().boards[0];
    // Takes p1 off in the tab's document alone; the file still has three cards.
    tab.doc->change(wendle_core::board::Merge::No, wendle_core::board::Touched::all()).nodes.pop_back();
    // A card and an arrow together, the later card first: the answer below must keep this order
    // and not sort it.
    tab.view->selected = { "c2", "a1" };
    EXPECT_EQ(ids(v.board(q::ReadBoard { "Plan" }, "read"), "nodes"), (std::vector<std::string> { "c1", "c2" }));
    EXPECT_EQ(v.board(q::CurrentBoard {}, "current"),
        Answer::value(Value(Value::Table {
            { "path", Value("Plan.canvas") }, { "selected", Value(Value::List { Value("c2"), Value("a1") }) } })));
    // The tab hasn't been saved, so the two cards read above can only have come from the open
    // document.
    EXPECT_EQ(read_file(v.plan()), PLAN);
}

// The question's content decides the change, not the function's name: bc::Remove asked under "add"
// still removes. Closed boards are used throughout, so each result can be seen on disk or by
// reading again.
TEST(AnswerBoards, ChangesAndWritesGoThroughTheGateAndAreLogged)
{
    Vault v;
    // Removing a card takes its arrows with it, on disk for a closed board.
    EXPECT_EQ(v.board(q::ChangeBoard { "Plan", bc::Remove { { "c2" } } }, "add"), Answer::done());
    Answer const left = v.board(q::ReadBoard { "Plan" }, "read");
    EXPECT_EQ(ids(left, "nodes"), (std::vector<std::string> { "c1", "p1" }));
    EXPECT_TRUE(ids(left, "edges").empty());
    EXPECT_EQ(failure(v.board(q::ChangeBoard { "Ideas.md", bc::Remove { { "c1" } } }, "add")),
        "\u201cIdeas.md\u201d isn't a board (a .canvas file)");

    // A whole board, to a new path: the folders above it are made.
    EXPECT_EQ(v.board(q::WriteBoard { "new/Fresh", R"({"nodes":[{"id":"n","type":"text","text":"x"}]})" }, "write"),
        Answer::done());
    // The ending was added to the new path as well: "new/Fresh" became new/Fresh.canvas.
    EXPECT_NE(read_file(v.notes / "new/Fresh.canvas").find("\"n\""), std::string::npos);
    // The parser's own message reaches the script. Asking the parser for it here keeps the test
    // free of its wording.
    EXPECT_EQ(failure(v.board(q::WriteBoard { "Plan", "[1]" }, "write")),
        wendle_core::board::Board::parse("[1]").error().message());

    // Four asks, two lines: the refused change and the refused write leave none. The paths stand
    // as the script gave them, without the ending.
    EXPECT_EQ(v.lines, (std::vector<std::string> { "acme.boards: Changed Plan", "acme.boards: Changed new/Fresh" }));
}

// Goes from a closed drawing to an open one, since the two differ: closed, a write goes to the
// file and a pick is refused; open, a change lands in the view and its undo list.
TEST(AnswerDrawings, ReadPickAndChangeADrawing)
{
    Vault v;
    Answer const read = v.drawing(q::ReadDrawing { "art/Sketch" }, "read");
    EXPECT_EQ(ids(read, "elements"), (std::vector<std::string> { "box" })) << "deleted elements left out";
    EXPECT_EQ(table_of(read).at("background"), Value("#fafafa"));
    EXPECT_EQ(failure(v.drawing(q::ReadDrawing { "Plan.canvas" }, "read")),
        "\u201cPlan.canvas\u201d isn't a drawing (an .excalidraw file)");
    EXPECT_EQ(failure(v.drawing(q::SelectInDrawing { "art/Sketch", { "box" } }, "pick")),
        "\u201cart/Sketch\u201d isn't open, so nothing in it can be picked");
    // A deleted element's id is still taken.
    EXPECT_EQ(failure(v.drawing(q::ChangeDrawing { "art/Sketch", dc::Add { R"({"type":"text","id":"e1"})" } }, "add")),
        "the drawing has an element \u201ce1\u201d already");

    // What a script read, written back, leaves the file and its stamp alone.
    fs::path const plain = v.notes / "art/Plain.excalidraw";
    // A stamp 400 days old can't be mistaken for a fresh one, so even a rewrite with the same
    // bytes would show.
    fs::last_write_time(plain, fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    auto const stamp = wendle_fs::atomic::stamp(plain);
    std::string const kept = read_file(plain);
    Answer const read_plain = v.drawing(q::ReadDrawing { "art/Plain" }, "read");
    auto const* value = read_plain.get<Answer::Value>();
    ASSERT_TRUE(value);
    // Compact JSON has none of the file's line breaks, and the background sits at the top instead
    // of under "appState". The write must therefore see that the drawing is the same by its
    // content, not its bytes.
    std::string const same = wendle_core::json::compact(wendle_script::value_json(value->value));
    Answer const written = v.drawing(q::WriteDrawing { "art/Plain", same }, "write");
    EXPECT_EQ(written, Answer::done()) << failure(written);
    EXPECT_EQ(read_file(plain), kept);
    EXPECT_EQ(wendle_fs::atomic::stamp(plain), stamp);
    std::string const before = read_file(v.sketch());
    // The path is checked before the drawing.
    EXPECT_EQ(
        failure(v.drawing(q::WriteDrawing { "../x", "7" }, "write")), "\u201c../x\u201d isn't a path in the vault");

    // Open: picking selects the live elements named; an add is one undo step.
    EXPECT_EQ(v.drawing(q::OpenDrawing { "art/Sketch" }, "open"), Answer::done());
    ASSERT_EQ(v.app->tabs().drawings.size(), 1u);
    wendle_editor::drawing::DrawingView& view = *v.app->tabs_mut().drawings[0].view;
    // e1 is deleted and "nothing" doesn't exist; both are dropped without failing the pick, which
    // leaves "box".
    EXPECT_EQ(v.drawing(q::SelectInDrawing { "art/Sketch", { "e1", "box", "nothing" } }, "pick"), Answer::done());
    EXPECT_EQ(view.selected, (std::vector<std::string> { "box" }));
    EXPECT_EQ(v.drawing(q::CurrentDrawing {}, "current"),
        Answer::value(Value(Value::Table {
            { "path", Value("art/Sketch.excalidraw") }, { "selected", Value(Value::List { Value("box") }) } })))
        << "nothing drawn yet, so nothing visible";
    // Set by hand because no frame is drawn in this test; until it is set, the answer has no
    // "visible" key at all.
    view.visible = gui::Rect::from_min_size({ 10.0f, 20.0f }, { 300.0f, 200.0f });
    EXPECT_EQ(table_of(v.drawing(q::CurrentDrawing {}, "current")).at("visible"),
        Value(Value::Table {
            { "x", Value(10.0) }, { "y", Value(20.0) }, { "width", Value(300.0) }, { "height", Value(200.0) } }));
    std::size_t const steps = view.undo.size();
    Answer const added
        = v.drawing(q::ChangeDrawing { "art/Sketch", dc::Add { R"([{"type":"ellipse","id":"new"}])" } }, "add");
    // An add answers with the ids of what it added, in the order given.
    EXPECT_EQ(added, Answer::value(Value(Value::List { Value("new") })));
    EXPECT_EQ(view.undo.size(), steps + 1);
    EXPECT_EQ(read_file(v.sketch()), before) << "the tab's own saving writes it";
    EXPECT_EQ(ids(v.drawing(q::ReadDrawing { "art/Sketch" }, "read"), "elements"),
        (std::vector<std::string> { "box", "new" }));

    // A label added with its box sits in the box's middle.
    Answer const labelled = v.drawing(
        q::ChangeDrawing { "art/Sketch", dc::Add { R"([{"type":"rectangle","id":"r","x":100,"y":100,"width":200,
            "height":100},{"type":"text","id":"t","text":"Hi","containerId":"r","width":40,"height":20}])" } },
        "add");
    EXPECT_EQ(labelled, Answer::value(Value(Value::List { Value("r"), Value("t") })));
    auto const label = std::ranges::find(view.drawing.elements, "t", &wendle_core::excalidraw::Element::id);
    ASSERT_NE(label, view.drawing.elements.end());
    // The text came without a place of its own. Across: 100 + (200 - 40) / 2 = 180; down: 100 +
    // (100 - 20) / 2 = 140.
    EXPECT_EQ(label->x, 180.0f);
    EXPECT_EQ(label->y, 140.0f);
}

// Asks the app directly, because the fixture's helper speaks for acme.boards, which may write. The
// card named does exist, so only the missing permission can stop the change.
TEST(AnswerBoards, APluginWithoutWritingIsRefusedBeforeAnythingChanges)
{
    Vault v;
    (void)wendle_test::install_plugin(v, "acme.reader", "Reader", "", "\"notes.read\"");
    wendle_script::Question const change = q::ChangeBoard { "Plan", bc::Remove { { "c1" } } };
    auto const reply = v.app->answer({ "acme.reader", "boards", "add", {}, &change });
    ASSERT_TRUE(reply);
    EXPECT_NE(failure(*reply).find("wasn't given permission to"), std::string::npos) << failure(*reply);
    EXPECT_EQ(read_file(v.plan()), PLAN);
}

} // namespace answer_boards_tests
