// The boards and drawings modules against a fake application: the question
// each function sends (its values as compact JSON), what the script gets for
// each kind of answer, and the refusals made before anything is asked.

#include "host_fixture.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace wendle_script::host {
namespace boards_module_tests {

    using namespace fixture;
    using wendle_plugin::permission::Permission;
    using wendle_plugin::store::Value;

    // Each wrapper fixes the name and the values, so a row below needs just a function's name;
    // `get` and `d_get` take the id because their rows vary it. Whole and fractional numbers are
    // mixed on purpose: `y: 2` must be sent as `2` and `width: 2.0` as `2.0`, so changing either
    // literal changes the JSON its row expects.
    constexpr char const* SCRIPT = R"(
pub fn read() { wendle::boards::read("Plan") }
pub fn get(id) { wendle::boards::get("Plan", id) }
pub fn current() { wendle::boards::current() }
pub fn open() { wendle::boards::open("Plan") }
pub fn write() { wendle::boards::write("Plan", #{ nodes: [], edges: [] }) }
pub fn write_fn() { wendle::boards::write("Plan", #{ f: || 1 }) }
pub fn add() { wendle::boards::add("Plan", #{ text: "x", y: 2 }) }
pub fn update() { wendle::boards::update("Plan", "c1", #{ text: "y", width: 2.0 }) }
pub fn remove_one() { wendle::boards::remove("Plan", "c1") }
pub fn remove_list() { wendle::boards::remove("Plan", ["c1", "c2"]) }
pub fn remove_number() { wendle::boards::remove("Plan", [1]) }
pub fn connect() { wendle::boards::connect("Plan", "a", "b", #{ fromNode: "z", label: "L" }) }
pub fn connect_plain() { wendle::boards::connect("Plan", "a", "b", 5) }
pub fn connect_unit() { wendle::boards::connect("Plan", "a", "b", ()) }
pub fn d_read() { wendle::drawings::read("Sketch") }
pub fn d_get(id) { wendle::drawings::get("Sketch", id) }
pub fn d_current() { wendle::drawings::current() }
pub fn d_open() { wendle::drawings::open("Sketch") }
pub fn d_pick() { wendle::drawings::pick("Sketch", ["e1", "e2"]) }
pub fn d_pick_bad() { wendle::drawings::pick("Sketch", #{}) }
pub fn d_write() { wendle::drawings::write("Sketch", #{ elements: [] }) }
pub fn d_add() { wendle::drawings::add("Sketch", #{ type: "rectangle" }) }
pub fn d_add_list() { wendle::drawings::add("Sketch", [#{ type: "text", text: "hi" }]) }
pub fn d_update() { wendle::drawings::update("Sketch", "e1", #{ x: 3 }) }
pub fn d_remove() { wendle::drawings::remove("Sketch", "e1") }
pub fn d_remove_bad() { wendle::drawings::remove("Sketch", [None]) }
)";

    using BoardsModule = AskingTest;

    // Naming the parameter's type lets a braced list of name and value pairs become a table, so
    // boards and drawings can be nested as literals below.
    Value table(Value::Table fields)
    {
        return Value(std::move(fields));
    }

    // Every row runs one wrapper against one prepared answer and checks two things: what the
    // script got, and which question reached the fake application. Wrappers that send the same
    // question appear several times, once for each kind of answer: a value, done, or a failure.
    TEST_F(BoardsModule, EachFunctionSendsItsQuestionAndTurnsTheAnswer)
    {
        namespace q = question;
        namespace bc = board_change;
        namespace dc = drawing_change;
        // Both permissions are needed because this one script names reading and changing functions
        // alike, and with reading alone the changing ones aren't offered. It is loaded once and
        // used by all the rows.
        Loaded script(SCRIPT, { Permission::NotesRead, Permission::NotesWrite });
        // A card, an arrow with a card's id taken by nothing, and a card
        // whose id isn't text.
        Value const board = table({ { "nodes",
                                        Value(Value::List { table({ { "id", Value("c1") }, { "x", Value(1.5) } }),
                                            table({ { "id", Value(std::int64_t { 7 }) } }) }) },
            { "edges", Value(Value::List { table({ { "id", Value("e1") } }) }) } });
        // The element's `type` is itself "text", the same word as a value's kind, and must come
        // back as an ordinary field.
        Value const drawing = table(
            { { "elements", Value(Value::List { table({ { "id", Value("e1") }, { "type", Value("text") } }) }) } });
        // The leading `f:` is the key under which the closure sits in `#{ f: || 1 }`, so the
        // message tells the script's author which field to change. The refusal comes before a
        // question is sent.
        std::string const unkept = "Panicked: f: a Function can't be kept: only true or false, numbers, text, and "
                                   "lists and objects of those";
        // One call and everything expected of it. A refusal made before asking has no value in
        // both `answer` and `asked`.
        struct Row {
            char const* function;
            // Passed to the script function in order, as text. That is why the row asking for "7"
            // can't match the node whose id is the number 7.
            std::vector<std::string> args;
            // What the fake application replies. No value means the row expects the call to end
            // before a reply is wanted.
            std::optional<Answer> answer;
            // No value here is a demand too: it is compared like the others, so a question sent by
            // a call that should have been refused fails the row.
            std::optional<Question> asked;
            // The script's result as text: a value as Rune shows it, so text keeps its quotes,
            // `()` for nothing, and "Panicked: " before a failure's message.
            std::string outcome;
        };
        // Objects come out with their keys sorted, in the JSON and in the results, so `nodes`
        // written before `edges` is expected after it. `get` asks for the whole board and picks
        // from its nodes: "c1" finds the first card, while "C1" differs in case and gives None.
        // For `connect`, the options `{fromNode: "z", label: "L"}` with ends "a" and "b" become
        // `{"fromNode":"a","label":"L","toNode":"b"}`; options of 5 count as none, but `()` is
        // refused. An `add` on a board must be answered with text, so both done and the number 3
        // panic.
        Row const rows[] = {
            { "read", {}, Answer::value(board), q::ReadBoard { "Plan" },
                R"(Some(#{"edges": [#{"id": "e1"}], "nodes": [#{"id": "c1", "x": 1.5}, #{"id": 7}]}))" },
            { "read", {}, Answer::done(), q::ReadBoard { "Plan" }, "None" },
            { "read", {}, Answer::failed("there's no board \u201cPlan\u201d"), q::ReadBoard { "Plan" },
                "Panicked: there's no board \u201cPlan\u201d" },
            { "get", { "c1" }, Answer::value(board), q::ReadBoard { "Plan" }, R"(Some(#{"id": "c1", "x": 1.5}))" },
            // Arrows aren't searched, nor ids that aren't text.
            { "get", { "e1" }, Answer::value(board), q::ReadBoard { "Plan" }, "None" },
            { "get", { "7" }, Answer::value(board), q::ReadBoard { "Plan" }, "None" },
            { "get", { "C1" }, Answer::value(board), q::ReadBoard { "Plan" }, "None" },
            { "get", { "c1" }, Answer::done(), q::ReadBoard { "Plan" }, "None" },
            { "get", { "c1" }, Answer::value(Value("odd")), q::ReadBoard { "Plan" }, "None" },
            { "get", { "c1" }, Answer::failed("no"), q::ReadBoard { "Plan" }, "Panicked: no" },
            { "current", {}, Answer::done(), q::CurrentBoard {}, "None" },
            { "open", {}, Answer::done(), q::OpenBoard { "Plan" }, "()" },
            { "write", {}, Answer::done(), q::WriteBoard { "Plan", R"({"edges":[],"nodes":[]})" }, "()" },
            { "write_fn", {}, std::nullopt, std::nullopt, unkept },
            { "add", {}, Answer::value(Value("n1")), q::ChangeBoard { "Plan", bc::Add { R"({"text":"x","y":2})" } },
                R"("n1")" },
            { "add", {}, Answer::done(), q::ChangeBoard { "Plan", bc::Add { R"({"text":"x","y":2})" } },
                "Panicked: the board didn't say what it added" },
            { "add", {}, Answer::value(Value(std::int64_t { 3 })),
                q::ChangeBoard { "Plan", bc::Add { R"({"text":"x","y":2})" } },
                "Panicked: the board didn't say what it added" },
            { "update", {}, Answer::done(),
                q::ChangeBoard { "Plan", bc::Update { "c1", R"({"text":"y","width":2.0})" } }, "()" },
            { "remove_one", {}, Answer::done(), q::ChangeBoard { "Plan", bc::Remove { { "c1" } } }, "()" },
            { "remove_list", {}, Answer::done(), q::ChangeBoard { "Plan", bc::Remove { { "c1", "c2" } } }, "()" },
            { "remove_number", {}, std::nullopt, std::nullopt,
                "Panicked: boards::remove takes an id, or a list of ids" },
            // The ends given win over the options' own.
            { "connect", {}, Answer::value(Value("a1")),
                q::ChangeBoard { "Plan", bc::Connect { R"({"fromNode":"a","label":"L","toNode":"b"})" } }, R"("a1")" },
            { "connect_plain", {}, Answer::value(Value("a2")),
                q::ChangeBoard { "Plan", bc::Connect { R"({"fromNode":"a","toNode":"b"})" } }, R"("a2")" },
            { "connect_unit", {}, std::nullopt, std::nullopt,
                "Panicked: nothing can't be kept: something gave no value. A function that ends in a statement (with a "
                "; after it) gives nothing; leave the ; off the value it should give" },
            { "d_read", {}, Answer::value(drawing), q::ReadDrawing { "Sketch" },
                R"(Some(#{"elements": [#{"id": "e1", "type": "text"}]}))" },
            { "d_get", { "e1" }, Answer::value(drawing), q::ReadDrawing { "Sketch" },
                R"(Some(#{"id": "e1", "type": "text"}))" },
            { "d_get", { "e2" }, Answer::value(drawing), q::ReadDrawing { "Sketch" }, "None" },
            { "d_current", {}, Answer::done(), q::CurrentDrawing {}, "None" },
            { "d_open", {}, Answer::failed("there's no drawing \u201cSketch\u201d"), q::OpenDrawing { "Sketch" },
                "Panicked: there's no drawing \u201cSketch\u201d" },
            { "d_pick", {}, Answer::done(), q::SelectInDrawing { "Sketch", { "e1", "e2" } }, "()" },
            { "d_pick_bad", {}, std::nullopt, std::nullopt, "Panicked: drawings::pick takes an id, or a list of ids" },
            { "d_write", {}, Answer::done(), q::WriteDrawing { "Sketch", R"({"elements":[]})" }, "()" },
            { "d_add", {}, Answer::value(Value("r1")),
                q::ChangeDrawing { "Sketch", dc::Add { R"({"type":"rectangle"})" } }, R"("r1")" },
            // Whatever is answered comes back: a list for a list.
            { "d_add_list", {}, Answer::value(Value(Value::List { Value("t1") })),
                q::ChangeDrawing { "Sketch", dc::Add { R"([{"text":"hi","type":"text"}])" } }, R"(["t1"])" },
            { "d_add", {}, Answer::done(), q::ChangeDrawing { "Sketch", dc::Add { R"({"type":"rectangle"})" } },
                "Panicked: the drawing didn't say what it added" },
            { "d_update", {}, Answer::done(), q::ChangeDrawing { "Sketch", dc::Update { "e1", R"({"x":3})" } }, "()" },
            { "d_remove", {}, Answer::done(), q::ChangeDrawing { "Sketch", dc::Remove { { "e1" } } }, "()" },
            { "d_remove_bad", {}, std::nullopt, std::nullopt,
                "Panicked: drawings::remove takes an id, or a list of ids" },
        };
        // The checks inside don't stop the test, so one run reports all the rows that differ.
        for (Row const& row : rows) {
            // The first argument is part of the trace because the `get` rows share a function
            // name: "get c1" and "get e1" can then be told apart. Rows with the same function and
            // argument, such as the three for `read`, still share a trace, and the outcome printed
            // tells which one it was.
            SCOPED_TRACE(std::string(row.function) + (row.args.empty() ? "" : " " + row.args[0]));
            // Both halves come from the same call, so the question compared is the one that led to
            // this outcome.
            auto const [outcome, asked] = call(script, row.function, row.args, row.answer);
            EXPECT_EQ(outcome, row.outcome);
            EXPECT_EQ(asked, row.asked);
        }
    }

    // Looks at what the modules declare rather than compiling scripts against them, so a function
    // offered under the wrong permission shows up by name.
    TEST_F(BoardsModule, FunctionsComeWithTheirPermissions)
    {
        // Reading alone: the changing functions aren't there to compile.
        auto modules = host::modules({ Permission::NotesRead });
        // Has to stop the test here, as the loop dereferences `modules`.
        ASSERT_TRUE(modules);
        // Filled in the order the modules and their functions are declared, and compared in that
        // order below.
        std::vector<std::string> functions;
        for (rune::Module const& module : *modules) {
            for (auto const& function : module.meta().functions) {
                // Reading notes offers other modules as well, and those are passed over. The
                // closing `::` in each prefix keeps out a module whose name merely begins with
                // "boards" or "drawings".
                if (function.full_name.starts_with("::wendle::boards::")
                    || function.full_name.starts_with("::wendle::drawings::"))
                    functions.push_back(function.full_name);
            }
        }
        // `open` on both sides and `pick` belong to reading, since they change what is shown or
        // selected and not the content. A new function that needs reading alone has to be added
        // here, in its declared place; one that needs writing must not appear.
        std::vector<std::string> const expected { "::wendle::boards::read", "::wendle::boards::get",
            "::wendle::boards::current", "::wendle::boards::open", "::wendle::drawings::read",
            "::wendle::drawings::get", "::wendle::drawings::current", "::wendle::drawings::open",
            "::wendle::drawings::pick" };
        EXPECT_EQ(functions, expected);
    }

} // namespace boards_module_tests
} // namespace wendle_script::host
