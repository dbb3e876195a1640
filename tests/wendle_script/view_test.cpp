// `wendle::view` from scripts: each of the 31 functions makes its node with
// exactly its keys, numbers never fail, refusals name the kind, and every
// node is one the view reader knows.

#include "wendle_script/host/view.hpp"

#include "support/script.hpp"
#include "support/source_root.hpp"

#include "wendle_plugin/view.hpp"
#include "wendle_script/values.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace wendle_script::host {
namespace view_tests {

    using wendle_plugin::store::Value;

    rune::Context const& view_context()
    {
        // Built on first use and then shared. The view module is the one addition to the standard
        // context, so the scripts here depend on no other host function.
        static rune::Context const context = [] {
            rune::Context c = rune::Context::with_std();
            auto view = view_module();
            EXPECT_TRUE(view);
            EXPECT_TRUE(c.install(*view));
            return c;
        }();
        return context;
    }

    rune::testkit::Run run_body(std::string const& body)
    {
        // The body is main's last expression, so the node it makes is what the run gives back.
        std::string const source = "use wendle::view;\nfn main() { " + body + " }";
        return rune::testkit::run_crate({ { "main.rn", source } }, view_context());
    }

    // Runs the body and reads its node back as plain data, which lets tests compare it with
    // ordinary tables. A failure is recorded with the body's text, and an empty Value is returned
    // so that the caller can carry on.
    Value node_of(std::string const& body)
    {
        rune::testkit::Run const run = run_body(body);
        EXPECT_TRUE(run.value) << body << ": " << rune::testkit::outcome_of(run);
        // There is nothing to convert after a failed run, and the dereference below needs a value.
        if (!run.value)
            return Value();
        auto plain = values::from_rune_at(*run.value, 0);
        EXPECT_TRUE(plain) << body << ": " << plain.error();
        return plain ? *plain : Value();
    }

    // The counterpart of node_of for scripts that must fail: a run that gives a value is itself a
    // test failure.
    std::string error_of(std::string const& body)
    {
        rune::testkit::Run const run = run_body(body);
        EXPECT_FALSE(run.value) << body;
        // A run can end without a value and without an error object, in which case the general
        // outcome is the text to compare.
        return run.error ? run.error->describe() : rune::testkit::outcome_of(run);
    }

    // name is the function called and kind is what its node says. They differ for dropdown, whose
    // node is a "select". args is script source pasted between the parentheses, and keys leaves
    // out "kind", which is checked separately.
    struct Call {
        char const* name;
        char const* args;
        char const* kind;
        std::vector<std::string> keys;
    };

    // One row per function, in the module's order, with contents a reader
    // of the fixture made from them can tell apart.
    std::vector<Call> const CALLS {
        { "column", "[view::caption(\"In a column\")]", "column", { "items" } },
        { "columns", "[view::column([view::pill(\"Left\")]), view::column([view::pill(\"Right\")])]", "columns",
            { "items" } },
        { "caption", "\"A caption\"", "caption", { "text" } },
        { "note", "\"A note under it\"", "note", { "text" } },
        { "header", "\"star\", \"Header\", \"its subtitle\"", "header", { "icon", "title", "subtitle" } },
        { "fact", "\"clock\", \"Due\", \"Friday\"", "fact", { "icon", "name", "value" } },
        { "stats", "[#{value: \"12\", label: \"notes\"}, #{value: \"3\", label: \"open\"}]", "stats", { "items" } },
        { "chips", "[\"draft\", \"work\"]", "chips", { "chips" } },
        { "row", "\"file\", \"A row\"", "row", { "icon", "text" } },
        { "block", "\"bulb\", \"A block\", [\"first line\", \"second line\"]", "block", { "icon", "title", "lines" } },
        { "progress", "1, 4", "progress", { "value" } },
        { "button", "\"Press\"", "button", { "label" } },
        { "empty", "\"search\", \"Nothing here\", \"Add a note to begin\"", "empty", { "icon", "title", "body" } },
        { "divider", "", "divider", {} },
        { "switch", "\"A switch\", true", "switch", { "label", "on" } },
        { "check", "\"A task\", false", "check", { "text", "done" } },
        { "input", "\"Type here\"", "input", { "hint" } },
        { "dropdown", "[\"one\", \"two\"], \"one\"", "select", { "options", "selected" } },
        { "segmented", "[\"day\", \"week\"], \"week\"", "segmented", { "options", "selected" } },
        { "pill", "\"A pill\"", "pill", { "text" } },
        { "sparkline", "[1, 3, 2, 5, 4]", "sparkline", { "values" } },
        { "tiles", "[#{label: \"Inbox\", value: \"4\"}]", "tiles", { "items" } },
        { "fold", "\"A fold\", [view::caption(\"Inside\")]", "fold", { "title", "items" } },
        { "bars", "[2, 5, 3]", "bars", { "values" } },
        { "metrics", "[#{label: \"Words\", value: \"1,204\"}]", "metrics", { "items" } },
        { "range", "\"A range\", 1, 2.5", "range", { "label", "low", "high" } },
        { "markdown", "\"Some *markdown* text\"", "markdown", { "text" } },
        { "code", "\"let x = 1;\"", "code", { "text" } },
        { "lanes", "[#{title: \"Doing\", cards: []}]", "lanes", { "lanes" } },
        { "space", "12", "space", { "size" } },
        { "page", "\"A page\", view::column([])", "page", { "title", "view" } },
    };

    TEST(ScriptView, ThirtyOneFunctionsInOrder)
    {
        auto view = view_module();
        ASSERT_TRUE(view);
        std::vector<std::string> offered;
        // Full names are compared, so a function registered under another module path would fail
        // as well.
        for (auto const& function : view->meta().functions)
            offered.push_back(function.full_name);
        std::vector<std::string> expected;
        for (Call const& call : CALLS)
            expected.push_back(std::string("::wendle::view::") + call.name);
        // Pins the size of the table here, so a new function needs both a row in CALLS and a
        // change to this number.
        ASSERT_EQ(expected.size(), 31u);
        // Comparing vectors checks the order too, so the rows have to follow the order in which
        // the module registers its functions.
        EXPECT_EQ(offered, expected);
    }

    TEST(ScriptView, EachNodeHoldsItsKindAndExactlyItsKeys)
    {
        std::set<std::string> kinds;
        Value::List all;
        for (Call const& call : CALLS) {
            // The row for progress, for example, becomes "view::progress(1, 4)".
            Value const node = node_of(std::string("view::") + call.name + "(" + call.args + ")");
            auto const* table = std::get_if<Value::Table>(&node.value);
            ASSERT_NE(table, nullptr) << call.name;
            std::vector<std::string> keys;
            for (auto const& [key, _] : *table) {
                if (key != "kind")
                    keys.push_back(key);
            }
            // The collected keys come in the table's own sorted order, while a row lists them in
            // argument order. Sorting a copy makes the two comparable.
            std::vector<std::string> want = call.keys;
            std::sort(want.begin(), want.end());
            EXPECT_EQ(keys, want) << call.name;
            EXPECT_EQ(node.at("kind")->as_str(), call.kind) << call.name;
            kinds.insert(call.kind);
            // A page is kept out of the column and read by itself further down. The string_view
            // matters: comparing two char pointers with != would compare addresses, not text.
            if (std::string_view(call.kind) != "page")
                all.push_back(node);
        }
        EXPECT_EQ(kinds.size(), 31u);
        // The reader knows every kind and reads each as a part of its own:
        // a column of one of each reads without an error part, every item
        // a different node.
        std::uint64_t count = 0;
        // Wraps the collected nodes in a column by hand, in the same shape that view::column
        // gives, so the reader takes them in one pass.
        Value const column(Value::Table { { "kind", "column" }, { "items", Value(all) } });
        wendle_plugin::view::Node const read = wendle_plugin::view::read(column, 0, count);
        auto const* items = std::get_if<wendle_plugin::view::node::Column>(&read.kind);
        ASSERT_NE(items, nullptr);
        // The 31 functions less the page.
        ASSERT_EQ(items->items.size(), 30u);
        // Holds the variant index of each node read, beginning with the outer column. If two kinds
        // were read as the same node type, the set would stay short of 31.
        std::set<std::size_t> read_kinds { read.kind.index() };
        for (std::size_t i = 0; i < items->items.size(); ++i) {
            auto const* error = std::get_if<wendle_plugin::view::node::Error>(&items->items[i].kind);
            // The message gives the kind's name from the source data, because a node read as an
            // error no longer tells which kind it came from.
            EXPECT_EQ(error, nullptr) << (*std::get<Value::List>(column.at("items")->value)[i].at("kind")->as_str())
                                      << ": " << (error ? error->text : "");
            read_kinds.insert(items->items[i].kind.index());
        }
        // The page is read as a document of its own, so the count starts again from zero as it did
        // for the column.
        count = 0;
        wendle_plugin::view::Node const page
            = wendle_plugin::view::read(node_of("view::page(\"p\", view::column([]))"), 0, count);
        EXPECT_TRUE(std::holds_alternative<wendle_plugin::view::node::Page>(page.kind));
        read_kinds.insert(page.kind.index());
        // The column itself stands for "column", read twice.
        EXPECT_EQ(read_kinds.size(), 31u);

        // The same column is kept as a fixture for drawing every kind.
        std::ifstream kept(wendle_test::source_path("tests/wendle_script/fixtures/views/every_kind.json"));
        ASSERT_TRUE(kept) << "the fixture of every kind is missing";
        std::stringstream text;
        text << kept.rdbuf();
        // With exceptions off, text that is not JSON gives a discarded value, and the comparison
        // below then fails without anything being thrown.
        auto const fixture = wendle_core::json::Value::parse(text.str(), nullptr, false);
        auto const written = values::to_json_at(column, 0);
        ASSERT_TRUE(written) << written.error();
        // After a deliberate change to a node, or to the arguments in CALLS, the message prints
        // the complete new content for the fixture, indented by two.
        EXPECT_EQ(fixture, *written) << "every_kind.json is now:\n" << written->dump(2);
    }

    TEST(ScriptView, NumbersNeverFail)
    {
        struct Row {
            char const* body;
            char const* key;
            double expected;
        };
        // A total of zero or less gives 0 instead of a division, and an argument that is no number
        // counts as 0. The share is not held between 0 and 1: 5 of 4 stays 1.25, and -1 of 4 stays
        // -0.25.
        Row const rows[] = {
            { "view::progress(1, 4)", "value", 0.25 },
            { "view::progress(1, 0)", "value", 0.0 },
            { "view::progress(1, -4)", "value", 0.0 },
            { "view::progress(5, 4)", "value", 1.25 },
            { "view::progress(\"1\", 4)", "value", 0.0 },
            { "view::progress(1, \"4\")", "value", 0.0 },
            { "view::progress(-1, 4)", "value", -0.25 },
            { "view::progress(['c'], 4)", "value", 0.0 },
            { "view::space(12)", "size", 12.0 },
            { "view::space(\"big\")", "size", 0.0 },
            { "view::space(true)", "size", 0.0 },
            { "view::space(#{})", "size", 0.0 },
            { "view::range(\"r\", 1, 2.5)", "high", 2.5 },
            { "view::range(\"r\", 1, 2.5)", "low", 1.0 },
        };
        for (Row const& row : rows) {
            Value const node = node_of(row.body);
            // The lookup gives a null pointer for a missing key, so it has to be checked before
            // the value is read.
            Value const* held = node.at(row.key);
            ASSERT_NE(held, nullptr) << row.body;
            // An integer argument must be stored as a double too: space(12) holds 12.0. std::get
            // below would throw for another kind.
            ASSERT_TRUE(std::holds_alternative<double>(held->value)) << row.body;
            EXPECT_EQ(std::get<double>(held->value), row.expected) << row.body;
        }
        // NaN passes through unchanged. It can't be a row above, because EXPECT_EQ would never
        // find it equal to the expected number.
        Value const nan = node_of("view::space(0.0 / 0.0)");
        EXPECT_TRUE(std::isnan(std::get<double>(nan.at("size")->value)));
    }

    TEST(ScriptView, WhatTheyKeepAndWhatIsRefused)
    {
        EXPECT_EQ(node_of("view::divider()"), Value(Value::Table { { "kind", "divider" } }));
        // Items are kept as given, as long as they are plain data. A number where a list belongs
        // is no error when the node is made.
        EXPECT_EQ(node_of("view::columns(5)"),
            Value(Value::Table { { "kind", "columns" }, { "items", Value(std::int64_t { 5 }) } }));
        EXPECT_EQ(node_of("view::dropdown([\"a\", \"b\"], \"a\")"),
            Value(Value::Table {
                { "kind", "select" }, { "options", Value(Value::List { "a", "b" }) }, { "selected", "a" } }));

        std::string const refusal = "can't be kept: only true or false, numbers, text, and lists and objects of those";
        // The refusal starts with the node being made, and for a value inside a list the position
        // follows, counted from 1.
        EXPECT_EQ(error_of("view::header('c', \"t\", \"s\")"), "Panicked: view::header: a char " + refusal);
        // The name in front is the node's kind, "select", although the script called dropdown. The
        // 1 passes, so the char is item 2.
        EXPECT_EQ(error_of("view::dropdown([1, 'c'], 1)"), "Panicked: view::select: item 2: a char " + refusal);
        // Texts and booleans are the interpreter's to check.
        for (char const* body : { "view::caption(5)", "view::switch(\"s\", 1)", "view::divider(1)" }) {
            // Two calls have an argument of the wrong type and one has an argument too many.
            rune::testkit::Run const run = run_body(body);
            ASSERT_FALSE(run.value) << body;
            ASSERT_TRUE(run.error) << body;
            // "Panicked" marks refusals raised by the view functions themselves, as in the two
            // checks above. Its absence shows that these calls failed in another way.
            EXPECT_EQ(run.error->describe().find("Panicked"), std::string::npos)
                << body << ": " << run.error->describe();
        }
    }

} // namespace view_tests
} // namespace wendle_script::host
