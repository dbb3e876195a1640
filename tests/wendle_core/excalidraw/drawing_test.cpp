/*
 * Reads drawings from JSON text, writes them back, and checks removing and copying elements. Text
 * goes in through parsed(), and the checks then look at the members, at the exact output text, or
 * at the value that written() parses back from it. The removal and copy tests share the elements
 * of linked_drawing(), which is built afresh on each call, so an edit to one drawing doesn't reach
 * the next. Two tests also run the fixture files through a read and a write, and one of them
 * passes the results to a Python script.
 */
#include "wendle_core/excalidraw/drawing.hpp"

#include "support/result_matchers.hpp"
#include "support/temp_dir.hpp"
#include "wendle_shared/hash.hpp"

#include <gmock/gmock.h>

#include "support/skips.hpp"
#include "support/source_root.hpp"
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace drawing_tests {

namespace excalidraw = wendle_core::excalidraw;
using excalidraw::Drawing;
using excalidraw::Element;
using excalidraw::Kind;
using Value = wendle_core::json::Value;
using testing::ElementsAre;
using wendle_shared::ErrorKind;
using wendle_test::FailedWith;

std::string source_dir()
{
    return wendle_test::source_root().string();
}

std::string fixture_path(std::string_view name)
{
    return source_dir() + "/tests/wendle_core/excalidraw/fixtures/" + std::string(name);
}

std::string read_file(std::string const& path)
{
    // Binary mode keeps the bytes as they are on disk, with no newline translation.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// EXPECT rather than ASSERT, because ASSERT needs a function that returns void. After an error the
// caller goes on with an empty Drawing.
Drawing parsed(std::string_view text)
{
    wendle_shared::Result<Drawing> read = Drawing::read(text);
    EXPECT_TRUE(read.has_value()) << (read ? "" : read.error().message());
    return read ? std::move(*read) : Drawing {};
}

std::vector<std::string> ids(Drawing const& drawing)
{
    std::vector<std::string> found;
    for (Element const& element : drawing.elements)
        found.push_back(element.id);
    return found;
}

// Comparing parsed values instead of text leaves the layout out of the check.
Value written(Drawing const& drawing)
{
    return Value::parse(drawing.to_json());
}

TEST(ExcalidrawFile, EmptyTextAndEmptyObjects)
{
    // The last string is an em space, so blank covers more than ASCII whitespace.
    for (std::string_view blank : { "", "  \n \n", "\u2003" })
        EXPECT_EQ(parsed(blank), Drawing {});
    EXPECT_EQ(parsed("{}"), Drawing {});
    // This compares the exact text: sorted keys, two-space indents, a final newline, and a null
    // gridSize although the input had no app state.
    EXPECT_EQ(parsed("{}").to_json(), R"({
  "appState": {
    "gridSize": null
  },
  "elements": [],
  "files": {},
  "source": "https://wendle.app",
  "type": "excalidraw",
  "version": 2
}
)");
    // An "elements" value that is an object, not an array, counts as no elements and is no error.
    EXPECT_TRUE(parsed(R"({"type":"excalidraw","elements":{"a":1}})").elements.empty());
}

TEST(ExcalidrawFile, RefusesWhatIsNoDrawing)
{
    // parse() refuses the empty text that read() accepts as an empty drawing.
    wendle_shared::Result<Drawing> const empty = Drawing::parse("");
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().message(),
        "this isn't an Excalidraw drawing: line 1, column 1: expected a value, found the end of the text");
    // These are valid JSON but no objects, so the message carries no line and column.
    for (char const* text : { "[]", "7", "\"s\"", " null " })
        EXPECT_THAT(Drawing::read(text), FailedWith(ErrorKind::InvalidData, "this isn't an Excalidraw drawing"))
            << text;
    // Columns count from one: the quoted key fills 2 to 11, the colon is 12, the bracket 13 and
    // the stray brace 14.
    EXPECT_THAT(Drawing::read("{\"elements\":[}"),
        FailedWith(ErrorKind::InvalidData,
            "this isn't an Excalidraw drawing: line 1, column 14: expected a value, "
            "found '}'"));
}

TEST(ExcalidrawFile, KeepsTheAppStateAndTopLevelKeys)
{
    struct Case {
        char const* input;
        char const* app_state;
    };
    // A missing gridSize is written as null, an app state that is no object is dropped, and a
    // background of the wrong type is still written back as it came.
    static constexpr Case CASES[] = {
        { R"({"appState":{"viewBackgroundColor":"#fff","zoom":{"value":1}}})",
            R"({"gridSize":null,"viewBackgroundColor":"#fff","zoom":{"value":1}})" },
        { R"({"appState":{"viewBackgroundColor":5}})", R"({"gridSize":null,"viewBackgroundColor":5})" },
        { R"({"appState":"x"})", R"({"gridSize":null})" },
        { R"({"appState":{"gridSize":20}})", R"({"gridSize":20})" },
    };
    for (Case const& c : CASES)
        EXPECT_EQ(written(parsed(c.input))["appState"], Value::parse(c.app_state)) << c.input;

    Drawing changed = parsed(R"({"appState":{"viewBackgroundColor":"#fff","zoom":{"value":1}}})");
    EXPECT_EQ(changed.background, "#fff");
    // On writing, the member wins over the value that was read, while the neighbouring zoom key
    // stays.
    changed.background = "#000";
    EXPECT_EQ(written(changed)["appState"],
        Value::parse(R"({"gridSize":null,"viewBackgroundColor":"#000","zoom":{"value":1}})"));
    EXPECT_FALSE(parsed(R"({"appState":{"viewBackgroundColor":5}})").background.has_value());

    // The type is rewritten to "excalidraw", but version, source, files, unknown top-level keys
    // and deleted elements survive the round trip.
    Value const kept = written(parsed(R"({"type":"something","version":3,"source":"https://example.org/editor",
        "files":{"f":{"dataURL":"data:,x"}},"other":[1,{"b":2}],"elements":[{"type":"ellipse","id":"e",
        "isDeleted":true}]})"));
    EXPECT_EQ(kept["type"], "excalidraw");
    EXPECT_EQ(kept["version"], 3);
    EXPECT_EQ(kept["source"], "https://example.org/editor");
    EXPECT_EQ(kept["files"], Value::parse(R"({"f":{"dataURL":"data:,x"}})"));
    EXPECT_EQ(kept["other"], Value::parse(R"([1,{"b":2}])"));
    ASSERT_EQ(kept["elements"].size(), 1u);
    EXPECT_EQ(kept["elements"][0]["isDeleted"], true);
}

// Works out the expected id by itself. The hashed text is position, old id and compact JSON, so a
// nameless first element hashes "0::{...}". The step is added to the hash, not to the text.
std::string repaired_id(size_t position, std::string_view old_id, Element const& element, uint64_t step = 0)
{
    std::string const text
        = std::to_string(position) + ":" + std::string(old_id) + ":" + wendle_core::json::compact(element.to_json());
    return excalidraw::id_from(wendle_shared::hash::fnv1a_64(text) + step);
}

TEST(ExcalidrawFile, RepairsEmptyAndRepeatedIdsTheSameWayEveryTime)
{
    std::string const text = R"({"elements":[{"type":"rectangle"},7,{"type":"ellipse","id":"a"},
        {"id":"no type"},{"type":"arrow","id":"a","x":5}]})";
    // The bare 7 and the object without a type are dropped, which leaves three of the five
    // entries.
    Drawing const first = parsed(text);
    ASSERT_EQ(first.elements.size(), 3u);
    // The hash covers the element's JSON with its old id still in place, so that id is put back
    // before the expected value is computed.
    Element unnamed = first.elements[0];
    unnamed.id = "";
    Element repeated = first.elements[2];
    repeated.id = "a";
    // Positions count the kept elements only: the arrow is the third.
    EXPECT_THAT(ids(first), ElementsAre(repaired_id(0, "", unnamed), "a", repaired_id(2, "a", repeated)));
    EXPECT_EQ(parsed(text), first);

    // A made id that is already taken moves on to the next seed.
    Element const second = *Element::from_json(Value::parse(R"({"type":"diamond"})"));
    // The rectangle gets the very id that the nameless diamond at position 1 would be given.
    std::string const taken = repaired_id(1, "", second);
    Drawing const clash = parsed(R"({"elements":[{"type":"rectangle","id":")" + taken + R"("},{"type":"diamond"}]})");
    // The rectangle keeps its id, and the diamond takes the one made with step 1.
    EXPECT_THAT(ids(clash), ElementsAre(taken, repaired_id(1, "", second, 1)));
}

TEST(ExcalidrawFile, WritingAgainGivesTheSameBytes)
{
    // Reading fills in defaults, so the first output may differ from the fixture. It is the second
    // output that must equal the first.
    for (char const* name : { "every_kind.excalidraw", "lenient.excalidraw" }) {
        std::string const once = parsed(read_file(fixture_path(name))).to_json();
        EXPECT_EQ(parsed(once).to_json(), once) << name;
    }
}

TEST(ExcalidrawFile, PythonReadsTheSameValues)
{
    if (std::system("python3 -c 'import json' 2>/dev/null") != 0)
        WENDLE_MISSING("python3", "package python3 (scripts/setup)");
    // The output files lie in this directory, so it has to stay in scope until the command below
    // has run.
    wendle_test::TempDir temp;
    std::string command = "python3 '" + source_dir() + "/tests/wendle_core/tools/excalidraw_compare.py'";
    for (char const* name : { "every_kind.excalidraw", "lenient.excalidraw" }) {
        std::string const input = fixture_path(name);
        std::string const output = temp.write(name, parsed(read_file(input)).to_json()).string();
        command += " '" + input + "' '" + output + "'";
    }
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// The tests index these elements by position: box 0, label 1, arrow 2, other 3, frame 4. Some
// references are malformed on purpose ("odd", an id of 5, an elementId of 7, a binding that is a
// bare string), and the frame "outside" is not in the drawing.
Drawing linked_drawing()
{
    return parsed(R"({"elements":[
        {"type":"rectangle","id":"box","boundElements":[{"id":"label","type":"text"},{"id":"arrow","type":"arrow"},
            "odd",{"id":5},{"type":"x"}]},
        {"type":"text","id":"label","containerId":"box","text":"hi"},
        {"type":"arrow","id":"arrow","startBinding":{"elementId":"box","focus":0},
            "endBinding":{"elementId":"other","gap":1},"groupIds":["g"],"frameId":"frame"},
        {"type":"ellipse","id":"other","boundElements":[{"id":"arrow","type":"arrow"},{"id":"label"}],
            "groupIds":["g"],"frameId":"outside","version":4,"versionNonce":5,"updated":6},
        {"type":"frame","id":"frame","startBinding":{"elementId":7},"endBinding":"box"}]})");
}

TEST(ExcalidrawRemove, TakesLabelsAndStaleReferences)
{
    struct Case {
        char const* name;
        std::vector<std::string> removed;
        std::vector<std::string> left;
    };
    // Removing a shape takes the text it contains along, but an arrow bound to it stays.
    Case const cases[] = {
        { "a shape with its label", { "box" }, { "arrow", "other", "frame" } },
        { "a label alone", { "label" }, { "box", "arrow", "other", "frame" } },
        { "an unknown id", { "nobody" }, { "box", "label", "arrow", "other", "frame" } },
        { "everything linked", { "box", "arrow", "other" }, { "frame" } },
    };
    for (Case const& c : cases) {
        Drawing drawing = linked_drawing();
        drawing.remove(c.removed);
        EXPECT_EQ(ids(drawing), c.left) << c.name;
    }

    Drawing unchanged = linked_drawing();
    std::vector<std::string> const nobody = { "nobody" };
    unchanged.remove(nobody);
    EXPECT_EQ(unchanged, linked_drawing());

    Drawing without_box = linked_drawing();
    std::vector<std::string> const box = { "box" };
    without_box.remove(box);
    // With box and label gone the positions shift: arrow is 0, other 1 and frame 2.
    Element const& arrow = without_box.elements[0];
    EXPECT_TRUE(arrow.extra["startBinding"].is_null());
    EXPECT_EQ(arrow.extra["endBinding"], Value::parse(R"({"elementId":"other","gap":1})"));
    // Only the box was named, yet the reference to its label goes too, because the label was
    // removed with it.
    EXPECT_EQ(without_box.elements[1].extra["boundElements"], Value::parse(R"([{"id":"arrow","type":"arrow"}])"));
    // References that are no object with a string id are left alone.
    EXPECT_EQ(without_box.elements[2].extra["startBinding"], Value::parse(R"({"elementId":7})"));
    // The bare string stays although it equals the removed id.
    EXPECT_EQ(without_box.elements[2].extra["endBinding"], "box");

    Drawing without_label = linked_drawing();
    std::vector<std::string> const label = { "label" };
    without_label.remove(label);
    EXPECT_EQ(without_label.elements[0].extra["boundElements"],
        Value::parse(R"([{"id":"arrow","type":"arrow"},"odd",{"id":5},{"type":"x"}])"));

    Drawing twins = parsed(R"({"elements":[{"type":"line","id":"t"},{"type":"line","id":"u"}]})");
    // Reading would repair a repeated id, so the duplicate is set after the parse. remove() must
    // then take both elements.
    twins.elements[1].id = "t";
    std::vector<std::string> const t = { "t" };
    twins.remove(t);
    EXPECT_TRUE(twins.elements.empty());
}

TEST(ExcalidrawCopy, MapsReferencesAmongTheCopies)
{
    Drawing const source = linked_drawing();
    // The first four elements leave the frame out, so the arrow's frameId has nothing to map to.
    std::vector<Element> const all = excalidraw::copied(std::span(source.elements).first(4));
    ASSERT_EQ(all.size(), 4u);
    Element const &box = all[0], &label = all[1], &arrow = all[2], &other = all[3];
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_NE(all[i].id, source.elements[i].id);
        EXPECT_EQ(all[i].seed, excalidraw::id_seed(all[i].id));
        EXPECT_NE(all[i].seed, source.elements[i].seed);
        EXPECT_EQ(all[i].x, source.elements[i].x);
        // A copy doesn't inherit the edit history of its source.
        for (char const* key : { "version", "versionNonce", "updated" })
            EXPECT_FALSE(all[i].extra.contains(key)) << key;
    }
    EXPECT_EQ(label.container_id, box.id);
    // Only the id inside a binding is replaced; focus and gap carry over.
    EXPECT_EQ(arrow.extra["startBinding"], Value::parse(R"({"elementId":")" + box.id + R"(","focus":0})"));
    EXPECT_EQ(arrow.extra["endBinding"], Value::parse(R"({"elementId":")" + other.id + R"(","gap":1})"));
    // Unlike remove(), copying drops the malformed entries: two of the box's five remain.
    EXPECT_EQ(box.extra["boundElements"],
        Value::parse(R"([{"id":")" + label.id + R"(","type":"text"},{"id":")" + arrow.id + R"(","type":"arrow"}])"));
    // Elements that shared a group share the new one as well.
    EXPECT_EQ(arrow.group_ids, other.group_ids);
    EXPECT_NE(arrow.group_ids, source.elements[2].group_ids);
    EXPECT_TRUE(arrow.extra["frameId"].is_null()) << "its frame was not copied";

    // This span holds arrow, other and frame, so the arrow's frame is now among the copies, while
    // "outside" still is not.
    std::vector<Element> const again = excalidraw::copied(std::span(source.elements).subspan(2, 3));
    EXPECT_NE(again[0].group_ids, arrow.group_ids) << "each call makes new groups";
    EXPECT_EQ(again[0].extra["frameId"], again[2].id);
    EXPECT_TRUE(again[1].extra["frameId"].is_null());

    std::vector<Element> const lone_label = excalidraw::copied(std::span(source.elements).subspan(1, 1));
    EXPECT_FALSE(lone_label[0].container_id.has_value());
    std::vector<Element> const lone_arrow = excalidraw::copied(std::span(source.elements).subspan(2, 1));
    // Bindings to elements that were not copied lose their key altogether, where frameId becomes
    // null. The writer still puts out a null binding for an arrow.
    EXPECT_FALSE(lone_arrow[0].extra.contains("startBinding") || lone_arrow[0].extra.contains("endBinding"));
    EXPECT_TRUE(lone_arrow[0].to_json()["startBinding"].is_null());

    // The first of two elements that share an id is the one referred to.
    std::vector<Element> twins = { source.elements[0], source.elements[0], source.elements[1] };
    std::vector<Element> const twin_copies = excalidraw::copied(twins);
    EXPECT_NE(twin_copies[0].id, twin_copies[1].id);
    EXPECT_EQ(twin_copies[2].container_id, twin_copies[0].id);
}

} // namespace drawing_tests
