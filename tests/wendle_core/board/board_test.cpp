/*
 * Checks how board files are read, written and refused, and how new cards and connections get
 * their ids and defaults. Most tests parse a text, write the board back and compare the result
 * with a fixed form, with a fixture's bytes or with a second pass through the same two steps.
 * Reading is lenient about single fields and list entries but refuses a text whose overall shape
 * is wrong. The helpers turn a failed parse into a test failure and look for keys that a written
 * object holds twice.
 */
#include "wendle_core/board/board.hpp"

#include "support/result_matchers.hpp"
#include "support/temp_dir.hpp"

#include <gmock/gmock.h>

#include "support/skips.hpp"
#include "support/source_root.hpp"
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <unordered_set>

namespace board_tests {

namespace board = wendle_core::board;
using board::Board;
using board::Edge;
using board::Node;
using board::Side;
using wendle_shared::ErrorKind;
using wendle_test::FailedWith;

std::string source_dir()
{
    return wendle_test::source_root().string();
}

std::string fixture_path(std::string_view name)
{
    return source_dir() + "/tests/wendle_core/board/fixtures/" + std::string(name);
}

std::string read_file(std::string const& path)
{
    // Binary mode keeps line endings as they are on disk, which the byte-for-byte comparison
    // relies on. A file that can't be opened gives an empty string and no error, and an empty text
    // parses as an empty board, so a test that needs the content should check for that first.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

Board parsed(std::string_view text)
{
    // A refused text is recorded as a failure together with its message, and the caller then
    // carries on with an empty board. Tests that index into the lists should therefore assert the
    // size first.
    wendle_shared::Result<Board> read = Board::parse(text);
    EXPECT_TRUE(read.has_value()) << (read ? "" : read.error().message()) << "\nin: " << text;
    return read ? std::move(*read) : Board {};
}

/// The keys of every object in the text, failing the test when one object
/// names a key twice.
void expect_no_repeated_key(std::string const& text)
{
    // One set of keys for each object still open, the innermost last. Equal keys in different
    // objects are thus allowed, for example the "id" of two cards.
    std::vector<std::set<std::string>> open;
    // Repeats have to be caught while parsing, because the finished value holds a key once however
    // often the text names it. The callback sees each key as it is read.
    nlohmann::json::parser_callback_t const check
        = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
              using Event = nlohmann::json::parse_event_t;
              if (event == Event::object_start)
                  open.emplace_back();
              else if (event == Event::object_end)
                  open.pop_back();
              else if (event == Event::key && !open.empty()) {
                  EXPECT_TRUE(open.back().insert(parsed.get<std::string>()).second)
                      << "key " << parsed << " repeated at depth " << depth << " in " << text;
              }
              // Returning true keeps the element. False would discard it from the parsed value.
              return true;
          };
    nlohmann::json const value = nlohmann::json::parse(text, check);
    EXPECT_TRUE(value.is_object());
}

constexpr std::string_view EMPTY_LAYOUT = "{\n\t\"nodes\":[],\n\t\"edges\":[]\n}";

TEST(BoardFile, EmptyOrBlankTextIsAnEmptyBoard)
{
    // The last text holds a no-break space and an em space. JSON doesn't count these as
    // whitespace, so blank text has to be recognised before the JSON parser sees it.
    for (std::string_view text : { "", " ", "\n\t \r\n", "\u00a0\u2003" }) {
        Board const read = parsed(text);
        EXPECT_TRUE(read.nodes.empty() && read.edges.empty() && read.extra.empty());
        EXPECT_EQ(read.to_json(), EMPTY_LAYOUT);
    }
    EXPECT_EQ(parsed("{}").to_json(), EMPTY_LAYOUT);
}

// This holds for a file already in the layout the writer uses. Other files are normalised when
// written, as the lenient cases show.
TEST(BoardFile, FixedLayoutComesBackByteForByte)
{
    std::string const text = read_file(fixture_path("fixed_layout.canvas"));
    ASSERT_FALSE(text.empty());
    Board const read = parsed(text);
    EXPECT_EQ(read.nodes.size(), 7u);
    EXPECT_EQ(read.edges.size(), 4u);
    EXPECT_EQ(read.to_json(), text);
}

TEST(BoardFile, WritingIsIdempotentAndNeverRepeatsAKey)
{
    std::vector<std::string> texts = {
        read_file(fixture_path("fixed_layout.canvas")),
        read_file(fixture_path("lenient.canvas")),
        read_file(fixture_path("empty_lists.canvas")),
        R"({"nodes":[{"id":"a","x":"12","type":5,"text":false,"width":null,"color":3}]})",
        R"({"nodes":[{"id":7,"type":"group","label":[1],"backgroundStyle":"cover"}]})",
        R"({"edges":[{"fromNode":"a","toNode":"b","id":"e","toEnd":"arrow","fromEnd":"none","label":null}]})",
        R"({"nodes":[{"id":"n","type":"text","text":"\ud83d\ude00 \u00e9\/"}],"nodes2":1.0,"k":1E2})",
        R"({"a":-0,"b":-0.0,"c":100000000000000000000000,"d":[1e16,9.999e15,0.00001,0.0000099]})",
    };
    for (std::string const& text : texts) {
        // The second pass is compared with the first output and not with the input, since reading
        // may drop, default or round values. Texts with mistyped fields matter most for the key
        // check: a field written from its typed value must not appear again among the keys kept as
        // read.
        std::string const first = parsed(text).to_json();
        expect_no_repeated_key(first);
        EXPECT_EQ(parsed(first).to_json(), first) << text;
    }
}

// One JSON object and the exact line it must be written as. Each input carries its own id, because
// an object without one gets a fresh id and the line could not be fixed in advance.
struct ReadCase {
    char const* name;
    char const* input;
    char const* line;
};

TEST(BoardFile, ReadsLenientlyAndWritesTheFixedForm)
{
    // Missing positions become 0 and missing sizes 260 by 140. Numbers round to integers with
    // halves going away from zero, so 10.5 gives 11, -0.5 gives -1 and 0.49 gives 0. A mistyped
    // "x" or "text" is lost to its default, while a mistyped optional "label" is kept as read and
    // written after the known fields. Values equal to a default, such as an arrow at "toEnd", are
    // left out.
    static constexpr ReadCase CASES[] = {
        { "card without type or text", R"({"id":"a"})",
            R"({"id":"a","type":"text","text":"","x":0,"y":0,"width":260,"height":140})" },
        { "unknown type keeps its keys after the known ones", R"({"z":1,"type":"note","id":"a","b":[2],"text":"t"})",
            R"({"id":"a","type":"note","x":0,"y":0,"width":260,"height":140,"b":[2],"text":"t","z":1})" },
        { "empty type is kept too", R"({"id":"a","type":""})",
            R"({"id":"a","type":"","x":0,"y":0,"width":260,"height":140})" },
        { "halves round away from zero", R"({"id":"a","x":10.5,"y":-10.5,"width":0.49,"height":-0.5})",
            R"({"id":"a","type":"text","text":"","x":11,"y":-11,"width":0,"height":-1})" },
        { "huge numbers clamp to the i64 range", R"({"id":"a","x":1e30,"y":-1e30,"width":1e300,"height":-1e300})",
            R"({"id":"a","type":"text","text":"","x":9223372036854775807,"y":-9223372036854775808,)"
            R"("width":9223372036854775807,"height":-9223372036854775808})" },
        { "mistyped field: the typed field wins", R"({"id":"a","x":"12","text":5,"color":"2"})",
            R"({"id":"a","type":"text","text":"","x":0,"y":0,"width":260,"height":140,"color":"2"})" },
        { "mistyped optional: kept as read", R"({"id":"g","type":"group","label":5,"background":"b"})",
            R"({"id":"g","type":"group","x":0,"y":0,"width":260,"height":140,"background":"b","label":5})" },
        { "fromEnd none without toEnd", R"({"id":"e","fromNode":"a","toNode":"b","fromEnd":"none"})",
            R"({"id":"e","fromNode":"a","toNode":"b"})" },
        { "toEnd arrow is the default", R"({"id":"e","fromNode":"a","toNode":"b","toEnd":"arrow"})",
            R"({"id":"e","fromNode":"a","toNode":"b"})" },
        { "unknown side is dropped", R"({"id":"e","fromNode":"a","toNode":"b","fromSide":"middle","toSide":"Top"})",
            R"({"id":"e","fromNode":"a","toNode":"b"})" },
        { "every connection field",
            R"({"label":"l","color":"1","toEnd":"none","toSide":"left","toNode":"b","fromEnd":"arrow",)"
            R"("fromSide":"right","fromNode":"a","id":"e","styleAttributes":{"path":"dotted"}})",
            R"({"id":"e","fromNode":"a","fromSide":"right","fromEnd":"arrow","toNode":"b","toSide":"left",)"
            R"("toEnd":"none","color":"1","label":"l","styleAttributes":{"path":"dotted"}})" },
    };
    for (ReadCase const& c : CASES) {
        nlohmann::json value = nlohmann::json::parse(c.input);
        // Has to be worked out before the value is moved into from_value. The results are
        // dereferenced at once, so an input must be an object that makes a card or a connection.
        bool const is_edge = value.contains("fromNode");
        std::string const line
            = is_edge ? Edge::from_value(std::move(value))->to_json() : Node::from_value(std::move(value))->to_json();
        EXPECT_EQ(line, c.line) << c.name;
    }
}

TEST(BoardFile, SkipsWhatCannotBeACardOrConnection)
{
    // An object is enough to make a card, but a connection needs both ends as strings. "1" and "2"
    // lack one, and "3" has a number for its start.
    Board const read = parsed(R"({"nodes":[1,"a",null,[],{"id":"k"}],"edges":[
        7,{"id":"1","toNode":"k"},{"id":"2","fromNode":"k"},{"id":"3","fromNode":5,"toNode":"k"},
        {"id":"4","fromNode":"k","toNode":"k"}]})");
    ASSERT_EQ(read.nodes.size(), 1u);
    ASSERT_EQ(read.edges.size(), 1u);
    EXPECT_EQ(read.edges[0].id, "4");

    // A null list counts as an empty one, unlike other values that aren't lists, which make the
    // parse fail. The unknown key beside them survives.
    Board const nulls = parsed(R"({"nodes":null,"edges":null,"kept":"yes"})");
    EXPECT_TRUE(nulls.nodes.empty() && nulls.edges.empty());
    EXPECT_EQ(nulls.to_json(), "{\n\t\"nodes\":[],\n\t\"edges\":[],\n\t\"kept\":\"yes\"\n}");
}

TEST(BoardFile, ReadsEveryKindIntoItsFields)
{
    Board const read = parsed(read_file(fixture_path("fixed_layout.canvas")));
    ASSERT_EQ(read.nodes.size(), 7u);
    // The indexes follow the order of the cards in the fixture, so reordering that file breaks
    // these checks. std::get throws when a card was read as another kind.
    EXPECT_EQ(std::get<board::kind::File>(read.nodes[1].kind),
        (board::kind::File { "Notes/Plan.md", std::string("#Goals") }));
    EXPECT_EQ(std::get<board::kind::Link>(read.nodes[3].kind).url, "https://example.org/a?b=c&d=/e");
    EXPECT_EQ(std::get<board::kind::Group>(read.nodes[4].kind),
        (board::kind::Group { "Group one", "Pictures/bg.png", "ratio" }));
    // A type without a kind of its own is kept by name, which lets the card be written back with
    // the same type.
    EXPECT_EQ(std::get<board::kind::Other>(read.nodes[5].kind).type, "note");
    EXPECT_EQ(read.nodes[0].x, -120.0f);
    EXPECT_EQ(read.nodes[0].color, "1");
    Edge const& first = read.edges[0];
    EXPECT_EQ(first.from_side, Side::Right);
    EXPECT_EQ(first.to_side, Side::Left);
    EXPECT_TRUE(first.from_arrow);
    EXPECT_FALSE(first.to_arrow);
    EXPECT_EQ(first.label, "leads to");
    EXPECT_TRUE(read.edges[1].to_arrow);
    EXPECT_FALSE(read.edges[1].from_arrow);
    EXPECT_EQ(read.extra.size(), 2u);
}

TEST(BoardFile, WritesNumbersTheCodeSet)
{
    Board made;
    // These values come from code and not from a file, so the writer itself must turn them into
    // integers: NaN becomes 0, 2.5 becomes 3, -2.5 becomes -3 and 1e20 clamps to the largest i64.
    made.nodes.push_back(Node::create(board::kind::Text { "x" }, std::nanf(""), 2.5f, -2.5f, 1e20f));
    made.nodes[0].id = "n";
    // The byte 0xC3 opens a two-byte UTF-8 sequence, but "(" can't continue it. The writer puts a
    // replacement character for the broken byte and keeps the "(".
    made.nodes[0].extra["bad"] = std::string("\xc3\x28");
    EXPECT_EQ(made.nodes[0].to_json(),
        R"({"id":"n","type":"text","text":"x","x":0,"y":3,"width":-3,"height":9223372036854775807,"bad":"�("})");
}

struct ErrorCase {
    char const* input;
    char const* message;
};

TEST(BoardFile, RefusesWhatIsNoBoard)
{
    // Syntax errors carry a position and wrong shapes don't. "nodes" is checked before "edges"
    // whatever their order in the text. "[1," is reported as a syntax error and not as a wrong
    // top-level value, with column 4 being one past its last character.
    static constexpr ErrorCase CASES[] = {
        { "[]", "it isn't a canvas file" },
        { "7", "it isn't a canvas file" },
        { "\"nodes\"", "it isn't a canvas file" },
        { R"({"nodes":{}})", "its “nodes” isn't a list" },
        { R"({"nodes":[],"edges":"x"})", "its “edges” isn't a list" },
        { R"({"edges":5,"nodes":3})", "its “nodes” isn't a list" },
        { "{}\n{}", "it isn't a canvas file (line 2, column 1: expected the end of the text, found '{')" },
        { "{\n  \"nodes\": [,]\n}", "it isn't a canvas file (line 2, column 13: expected a value, found ',')" },
        { "[1,", "it isn't a canvas file (line 1, column 4: expected a value, found the end of the text)" },
    };
    for (ErrorCase const& c : CASES)
        EXPECT_THAT(Board::parse(c.input), FailedWith(ErrorKind::InvalidData, c.message)) << c.input;
}

TEST(BoardFile, RefusesNestingBeyondTheLimit)
{
    auto const nested = [](size_t depth) {
        return R"({"nodes":[],"deep":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
    };
    // The top-level object is one level of its own.
    EXPECT_TRUE(Board::parse(nested(wendle_core::json::MAX_DEPTH - 1)).has_value());
    // The text before the brackets is 19 characters long, and the object itself is level 1. The
    // 512th bracket opens level 513, at column 19 + 512 = 531.
    EXPECT_THAT(Board::parse(nested(wendle_core::json::MAX_DEPTH)),
        FailedWith(
            ErrorKind::InvalidData, "it isn't a canvas file (line 1, column 531: nested deeper than 512 levels)"));
    // Far more nesting than the limit: it must end in the same error, without the parser first
    // following the brackets all the way down.
    wendle_shared::Result<Board> const deep = Board::parse(nested(100'000));
    ASSERT_FALSE(deep.has_value());
    EXPECT_THAT(deep.error().message(), testing::HasSubstr("nested deeper than 512 levels"));
}

TEST(BoardFile, PythonReadsTheSameValues)
{
    std::string const probe = "python3 -c 'import json' 2>/dev/null";
    if (std::system(probe.c_str()) != 0)
        WENDLE_MISSING("python3", "package python3 (scripts/setup)");
    // Deletes nothing until the test ends: the written copies have to exist when the script runs
    // in the last line.
    wendle_test::TempDir temp;
    std::string command = "python3 '" + source_dir() + "/tests/wendle_core/tools/canvas_compare.py'";
    for (char const* name : { "fixed_layout.canvas", "lenient.canvas", "empty_lists.canvas" }) {
        std::string const input = fixture_path(name);
        std::string const output = temp.write(name, parsed(read_file(input)).to_json()).string();
        // The script receives its files in pairs, the input followed by what was written from it.
        // Exit status 0 means that it accepted all three pairs.
        command += " '" + input + "' '" + output + "'";
    }
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(BoardIds, AreSixteenHexDigitsAndNeverRepeat)
{
    constexpr size_t THREADS = 8;
    constexpr size_t EACH = 12'500;
    // Sized before the threads start, so the outer vector never reallocates under them. Each
    // worker fills its own inner vector, and the ids are read after every worker has been joined,
    // so no lock is needed.
    std::vector<std::vector<std::string>> made(THREADS);
    std::vector<std::thread> workers;
    for (size_t t = 0; t < THREADS; ++t) {
        workers.emplace_back([&made, t] {
            made[t].reserve(EACH);
            for (size_t i = 0; i < EACH; ++i)
                made[t].push_back(board::new_id());
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    std::unordered_set<std::string> seen;
    for (auto const& ids : made) {
        for (std::string const& id : ids) {
            ASSERT_EQ(id.size(), 16u);
            ASSERT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
            seen.insert(id);
        }
    }
    // The set drops duplicates, so its size reaches 8 * 12,500 = 100,000 only when no id came up
    // twice, within a thread or across threads.
    EXPECT_EQ(seen.size(), THREADS * EACH);
}

TEST(BoardIds, NewCardsAndConnectionsTakeTheDefaults)
{
    Node const card = Node::create(board::kind::Link { "https://example.org" }, 1, 2, 3, 4);
    EXPECT_EQ(card.id.size(), 16u);
    EXPECT_EQ(card.kind, board::Kind(board::kind::Link { "https://example.org" }));
    EXPECT_EQ(card.x, 1.0f);
    EXPECT_EQ(card.height, 4.0f);
    EXPECT_FALSE(card.color.has_value());
    EXPECT_TRUE(card.extra.empty());

    Edge const line = Edge::create("a", Side::Bottom, "b", std::nullopt);
    EXPECT_EQ(line.id.size(), 16u);
    EXPECT_NE(line.id, card.id);
    EXPECT_EQ(line.from_node, "a");
    EXPECT_EQ(line.from_side, Side::Bottom);
    EXPECT_EQ(line.to_node, "b");
    EXPECT_FALSE(line.to_side.has_value());
    EXPECT_FALSE(line.from_arrow);
    EXPECT_TRUE(line.to_arrow);
    EXPECT_FALSE(line.color || line.label);
    EXPECT_TRUE(line.extra.empty());
    // The arrow at the end is the default and is therefore not written, and neither is the side
    // that wasn't set.
    EXPECT_EQ(line.to_json(), R"({"id":")" + line.id + R"(","fromNode":"a","fromSide":"bottom","toNode":"b"})");

    // Reading gives an id to cards and connections that have none, just as creating them does.
    Board const fresh = parsed(R"({"nodes":[{}],"edges":[{"fromNode":"a","toNode":"b"}]})");
    EXPECT_EQ(fresh.nodes[0].id.size(), 16u);
    EXPECT_EQ(fresh.edges[0].id.size(), 16u);
}

} // namespace board_tests
