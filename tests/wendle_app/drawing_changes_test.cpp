// What scripts' changes do to drawings: a closed drawing read, changed and
// written back (or left alone when nothing changed), an open one changed
// through its tab as one undo step, and the failure each wrong change is
// answered with, leaving the file as it was.

#include <gtest/gtest.h>

#include <cstdio>

#include <fmt/format.h>

#include "opened.hpp"
#include "wendle_app/app/board_changes.hpp"
#include "wendle_app/app/drawing_changes.hpp"
#include "wendle_core/excalidraw/drawing.hpp"
#include "wendle_core/excalidraw/script.hpp"
#include "wendle_core/json.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_fs/atomic.hpp"

namespace drawing_changes_tests {

namespace fs = std::filesystem;
namespace dc = wendle_script::drawing_change;
namespace ex = wendle_core::excalidraw;
using wendle_script::Answer;
using wendle_test::Opened;
using wendle_test::read_file;

// The three elements stand in an order the tests index by: box at 0, label at 1, line at 2. Box
// and label name each other, through boundElements and containerId, which is what lets a change to
// the box reach its label. The keys source, gridSize and customData are there to be found again
// after a write.
constexpr char const* SKETCH = R"({"type":"excalidraw","version":2,"source":"elsewhere","elements":[
{"id":"box","type":"rectangle","x":0,"y":0,"width":100,"height":60,"version":3,"versionNonce":7,
 "boundElements":[{"id":"label","type":"text"}],"customData":{"mine":1}},
{"id":"label","type":"text","x":30,"y":20,"width":40,"height":20,"text":"Hi","containerId":"box"},
{"id":"line","type":"line","x":200,"y":0,"points":[[0,0],[50,50]]}
],"appState":{"viewBackgroundColor":"#ffffff","gridSize":20},"files":{}})";

// A fixed time, so that the stamp an update leaves on an element can be compared exactly.
constexpr std::uint64_t NOW_MS = 1'700'000'000'123;

// Each test builds its own, so a file one test changes doesn't reach the next. Beside the sketch
// there is a file that doesn't parse and one holding just a space and a line break, which counts
// as an empty drawing.
struct Drawings : Opened {
    Drawings()
        : Opened(wendle_test::Files {
            { "art/Sketch.excalidraw", SKETCH },
            { "art/text.excalidraw", "not a drawing" },
            { "art/Blank.excalidraw", " \n" },
        })
    {
        // Just the wall clock is replaced; the rest of Clocks stays as it is made by default.
        wendle_app::app::Clocks clocks;
        clocks.unix_ms = [] { return NOW_MS; };
        app->set_clocks(std::move(clocks));
    }

    fs::path sketch() const { return notes / "art/Sketch.excalidraw"; }
    // An empty path stands for the sketch, here and in the two helpers below, so most calls can
    // leave it out.
    Answer change(wendle_script::DrawingChange const& what, fs::path const& at = {})
    {
        return app->change_drawing(at.empty() ? sketch() : at, what);
    }
    // Reads the file afresh, so what is compared is what was written and not what the application
    // holds. The result is used unchecked: the file must exist and hold a drawing.
    ex::Drawing on_disk(fs::path const& at = {}) const
    {
        return *ex::Drawing::read(read_file(at.empty() ? sketch() : at));
    }
    /// The file's stamp, after putting its time far back so that any write shows.
    wendle_fs::atomic::Stamp aged(fs::path const& at = {})
    {
        // A write made moments after the file was created could carry nearly the same time and go
        // unnoticed. With the time 400 days back, a rewrite of the very same bytes still changes
        // the stamp. The stamp is taken after the time is set, as the other order would compare
        // against the old time.
        fs::path const path = at.empty() ? sketch() : at;
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
        return *wendle_fs::atomic::stamp(path);
    }
    // Counts the forget_picture entries for a file name. The tests expect 1 after a write to a
    // closed drawing and 0 when the file was left alone.
    std::size_t forgotten(std::string_view name) { return take(fmt::format("forget_picture {}", name)).size(); }
};

// An answer of another kind gives a fixed text instead of a null pointer, so a wrong outcome shows
// up as a readable mismatch in the comparison.
std::string failure(Answer const& answer)
{
    auto const* failed = answer.get<Answer::Failed>();
    return failed ? failed->text : std::string("(no failure)");
}

// The pointer leads into the answer passed in, so the answer has to be kept in a variable for as
// long as the value is used.
wendle_plugin::store::Value const* value_of(Answer const& answer)
{
    auto const* value = answer.get<Answer::Value>();
    return value ? &value->value : nullptr;
}

// A missing value and a value that isn't a string both come out as "(no text)". An answer that is
// a list of ids does too, so this also tells a bare id from a list of one.
std::string text_of(Answer const& answer)
{
    auto const* value = value_of(answer);
    auto const* text = value ? std::get_if<std::string>(&value->value) : nullptr;
    return text ? *text : std::string("(no text)");
}

// Gives the first element with this id, or null. The pointer leads into the drawing's own list and
// goes stale once that list is changed or replaced.
ex::Element const* element(ex::Drawing const& drawing, std::string_view id)
{
    auto it = std::ranges::find(drawing.elements, id, &ex::Element::id);
    return it == drawing.elements.end() ? nullptr : &*it;
}

// Writes a JSON list of rectangles whose x is their index, so the order can be checked afterwards:
// a count of 2 gives x 0 and x 1. The extra text goes in just before the closing brace, so it has
// to begin with a comma.
std::string elements_of(std::size_t count, std::string_view extra = "")
{
    std::string list = "[";
    for (std::size_t i = 0; i < count; ++i)
        list += fmt::format("{}{{\"type\":\"rectangle\",\"x\":{},\"y\":0{}}}", i ? "," : "", i, extra);
    return list + "]";
}

TEST(DrawingChanges, AddingAnswersTheNewIdsAndAppendsThem)
{
    Drawings t;
    // One object, not in a list, is answered with the bare id.
    std::string const one = text_of(t.change(dc::Add { R"({"type": "ellipse", "x": 5})" }));
    ASSERT_NE(one, "(no text)");
    ex::Drawing drawing = t.on_disk();
    // Three elements from the sketch and the new one.
    ASSERT_EQ(drawing.elements.size(), 4u);
    EXPECT_EQ(drawing.elements.back().id, one) << "on top";
    EXPECT_EQ(drawing.elements.back().kind, ex::Kind::Ellipse);
    EXPECT_EQ(t.forgotten("Sketch.excalidraw"), 1u) << "notes embedding it draw it again";

    // A list is answered with a list even when it holds one element, and an id the script gives is
    // used as it stands.
    Answer const listed = t.change(dc::Add { R"([{"id": "named", "type": "diamond"}])" });
    wendle_plugin::store::Value const* ids = value_of(listed);
    ASSERT_TRUE(ids);
    EXPECT_EQ(*ids, wendle_plugin::store::Value(wendle_plugin::store::Value::List { "named" })) << "a list of one";
    EXPECT_EQ(t.on_disk().elements.back().id, "named");

    // As many as may be added at once, in the given order.
    Answer const many = t.change(dc::Add { elements_of(wendle_app::app::MOST_ADDED) });
    ASSERT_TRUE(value_of(many)) << failure(many);
    auto const& list = std::get<wendle_plugin::store::Value::List>(value_of(many)->value);
    ASSERT_EQ(list.size(), wendle_app::app::MOST_ADDED);
    drawing = t.on_disk();
    // The 5 are the sketch's three, the ellipse and the diamond added above.
    ASSERT_EQ(drawing.elements.size(), 5u + wendle_app::app::MOST_ADDED);
    EXPECT_EQ(std::get<std::string>(list.back().value), drawing.elements.back().id);
    // Indexes run from 0, so the last of 2000 rectangles has x 1999. Together with the id compared
    // above, this shows that the answer's last id belongs to the last element given.
    EXPECT_EQ(drawing.elements.back().x, 1999.0f);

    // The file keeps what this application doesn't read.
    auto const kept = wendle_core::json::parse(read_file(t.sketch()));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->at("source"), "elsewhere");
    EXPECT_EQ(kept->at("appState").at("gridSize"), 20);
    EXPECT_EQ(kept->at("elements").at(0).at("customData").at("mine"), 1);
}

TEST(DrawingChanges, WrongChangesAreAnsweredAndLeaveTheFileAsItWas)
{
    Drawings t;
    std::string const before = read_file(t.sketch());
    wendle_fs::atomic::Stamp const stamp = t.aged();
    // The expected text is taken from the reader itself, given an object with no fields, so
    // rewording the message doesn't break the cases that use it.
    std::string const no_type = ex::from_script(wendle_core::json::Value::object()).error().message();
    struct Case {
        wendle_script::DrawingChange change;
        std::string said;
        fs::path at = {};
    };
    // The cases for the absent drawing "Gone" pin the order of the checks. Fields that aren't an
    // object and an element without a type are answered before the file is looked for, while an id
    // given twice is answered with the absent drawing, so that check comes later. Broken JSON is
    // also told differently: an Add passes on the parser's message, an Update says that fields are
    // an object.
    std::vector<Case> const cases = {
        { dc::Add { elements_of(wendle_app::app::MOST_ADDED + 1) }, "at most 2000 elements are added at once" },
        { dc::Add { R"([{"type": "rectangle"}, {"x": 1}])" }, no_type },
        { dc::Add { R"([{"id": "a", "type": "text"}, {"id": "b", "type": "line"}, {"id": "a", "type": "line"}])" },
            "two elements are given the id \u201ca\u201d" },
        { dc::Add { R"({"id": "label", "type": "rectangle"})" },
            "the drawing has an element \u201clabel\u201d already" },
        { dc::Add { R"([{"id": "new", "type": "line"}, {"id": "box", "type": "line"}])" },
            "the drawing has an element \u201cbox\u201d already" },
        { dc::Add { "[{\"type\": \"line\",\n\"x\": }]" },
            wendle_app::app::reader_text(
                wendle_core::json::parse("[{\"type\": \"line\",\n\"x\": }]").error().message()) },
        { dc::Add { R"({"type": "line", "x": "far"})" }, "an element's x is a number, not \"far\"" },
        { dc::Update { "nothing", R"({"x": 1})" }, "the drawing has no element \u201cnothing\u201d" },
        { dc::Update { "box", R"({"x": "far"})" }, "an element's x is a number, not \"far\"" },
        { dc::Update { "box", "[1]" }, "an element's fields are an object of them" },
        { dc::Update { "box", "4" }, "an element's fields are an object of them" },
        { dc::Update { "box", "{" }, "an element's fields are an object of them" },
        // What needs no drawing is checked first.
        { dc::Update { "box", "[]" }, "an element's fields are an object of them", t.notes / "Gone.excalidraw" },
        { dc::Add { R"([{"id": "a", "type": "text"}, {"id": "a", "type": "line"}])" },
            "there's no drawing \u201cGone\u201d", t.notes / "Gone.excalidraw" },
        { dc::Add { "{}" }, no_type, t.notes / "Gone.excalidraw" },
        { dc::Remove { { "box" } }, "there's no drawing \u201cGone\u201d", t.notes / "Gone.excalidraw" },
        { dc::Remove { { "box" } }, "there's no drawing \u201cart\u201d", t.notes / "art" },
        { dc::Remove { { "box" } }, ex::Drawing::parse("not a drawing").error().message(),
            t.notes / "art/text.excalidraw" },
    };
    // The cases share one vault, and the sketch is checked after each of them, including those
    // aimed at another file. The contents alone wouldn't show a rewrite of the same bytes, so the
    // stamp is compared as well.
    for (Case const& c : cases) {
        EXPECT_EQ(failure(t.change(c.change, c.at)), c.said) << c.said;
        EXPECT_EQ(read_file(t.sketch()), before) << c.said;
        EXPECT_EQ(wendle_fs::atomic::stamp(t.sketch()), stamp) << c.said;
    }
    // A change that fails for want of a drawing must not leave a new file behind.
    EXPECT_FALSE(fs::exists(t.notes / "Gone.excalidraw"));
    EXPECT_EQ(read_file(t.notes / "art/text.excalidraw"), "not a drawing");
    EXPECT_EQ(t.forgotten("Sketch.excalidraw"), 0u);
}

TEST(DrawingChanges, UpdatingMarksTheElementChangedAndMovesItsLabel)
{
    Drawings t;
    // The id among the fields is passed over without a failure, while the fields beside it are
    // taken.
    EXPECT_EQ(t.change(dc::Update { "box", R"({"id": "other", "x": 100, "strokeColor": "#ff0000"})" }), Answer::done());
    ex::Drawing const drawing = t.on_disk();
    ex::Element const* box = element(drawing, "box");
    ASSERT_TRUE(box);
    EXPECT_FALSE(element(drawing, "other")) << "the id stays";
    EXPECT_EQ(box->x, 100.0f);
    EXPECT_EQ(box->stroke_color, "#ff0000");
    // The sketch has the box at version 3 with nonce 7. One update makes that 4, with another
    // nonce and the time from the injected clock.
    EXPECT_EQ(box->extra.at("version"), 4);
    EXPECT_NE(box->extra.at("versionNonce"), 7);
    EXPECT_EQ(box->extra.at("updated"), NOW_MS);
    EXPECT_EQ(box->extra.at("customData").at("mine"), 1);
    ex::Element const* label = element(drawing, "label");
    ASSERT_TRUE(label);
    // The box moved from x 0 to 100, so the label moves by the same 100, from 30 to 130, though
    // the script didn't name it.
    EXPECT_EQ(label->x, 130.0f) << "the label goes with its box";
    EXPECT_EQ(drawing.elements.size(), 3u);
}

TEST(DrawingChanges, AChangeOfNothingWritesNothing)
{
    Drawings t;
    std::string const before = read_file(t.sketch());
    wendle_fs::atomic::Stamp const stamp = t.aged();
    // Ids the drawing doesn't have are passed over when removing, the empty id included. An Update
    // of an unknown id is a failure instead.
    EXPECT_EQ(t.change(dc::Remove { { "nothing", "" } }), Answer::done());
    EXPECT_EQ(t.change(dc::Add { "[]" }), Answer::value(wendle_plugin::store::Value::List {}));
    // Handing back the elements and background just read is a whole write in form, yet it must be
    // seen as no change and leave the file's time alone.
    ex::Drawing const same = t.on_disk();
    EXPECT_EQ(
        t.app->edit_drawing(t.sketch(), wendle_app::app::written({ same.elements, same.background })), Answer::done());
    EXPECT_EQ(read_file(t.sketch()), before);
    EXPECT_EQ(wendle_fs::atomic::stamp(t.sketch()), stamp);

    // Blank is the empty drawing: writing nothing over it leaves it blank.
    fs::path const blank = t.notes / "art/Blank.excalidraw";
    wendle_fs::atomic::Stamp const blank_stamp = t.aged(blank);
    // Nothing given equals what a blank file reads as, so the file isn't filled in with an empty
    // drawing's JSON.
    EXPECT_EQ(t.app->edit_drawing(blank, wendle_app::app::written({})), Answer::done());
    EXPECT_EQ(wendle_fs::atomic::stamp(blank), blank_stamp);
    EXPECT_EQ(read_file(blank), " \n");
    EXPECT_EQ(t.forgotten("Blank.excalidraw"), 0u);

    // Removing takes the label along and clears what pointed at it.
    EXPECT_EQ(t.change(dc::Remove { { "box" } }), Answer::done());
    ex::Drawing const removed = t.on_disk();
    // Of the three elements the box goes by name and the label because it sits in the box, which
    // leaves the line. This real change comes last, as the checks above need the file untouched.
    ASSERT_EQ(removed.elements.size(), 1u);
    EXPECT_EQ(removed.elements.at(0).id, "line");
}

TEST(DrawingChanges, WritingMakesTheDrawingAndItsFoldersButNotOverOtherFiles)
{
    Drawings t;
    // The text is given x 500, far outside its rectangle of width 80, so that its place after the
    // write shows whether it was laid out in the box.
    auto given = wendle_app::app::drawing_from_script(
        R"({"elements": [{"id": "r", "type": "rectangle", "width": 80, "height": 40},
            {"id": "t", "type": "text", "text": "In", "containerId": "r", "x": 500}], "background": "#101010"})");
    ASSERT_TRUE(given) << given.error();
    fs::path const fresh = t.notes / "new/deep/Fresh.excalidraw";
    // Neither "new" nor "deep" exists yet, so the write has to make both folders before the file.
    EXPECT_EQ(t.app->edit_drawing(fresh, wendle_app::app::written(*given)), Answer::done());
    ex::Drawing const made = t.on_disk(fresh);
    ASSERT_EQ(made.elements.size(), 2u);
    EXPECT_EQ(made.background, "#101010");
    EXPECT_LT(made.elements.at(1).x, 80.0f) << "labels are placed in their box";
    EXPECT_TRUE(std::ranges::any_of(t.app->vault().tree, [](auto const& node) { return node.name == "new"; }))
        << "the vault is walked again, so the sidebar lists it";

    // Over a file that isn't a drawing: the parser's text, the file kept.
    fs::path const text = t.notes / "art/text.excalidraw";
    EXPECT_EQ(failure(t.app->edit_drawing(text, wendle_app::app::written(*given))),
        ex::Drawing::parse("not a drawing").error().message());
    EXPECT_EQ(read_file(text), "not a drawing");

    // Over a drawing: its elements replaced, the other keys kept.
    EXPECT_EQ(t.app->edit_drawing(t.sketch(), wendle_app::app::written(*given)), Answer::done());
    ex::Drawing const over = t.on_disk();
    // Written over the sketch, the elements equal those written to a fresh file, so nothing of the
    // old box, label or line is mixed into them. The fixed clock keeps times from making a
    // difference.
    EXPECT_EQ(over.elements, made.elements);
    EXPECT_EQ(over.extra.at("source"), "elsewhere");

    // Python reads what was written, and finds the keys kept.
    std::string const command
        = fmt::format("python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                      "print(d[\"source\"], d[\"appState\"][\"gridSize\"], len(d[\"elements\"]))' '{}'",
            t.sketch().string());
    std::string out(64, '\0');
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    // The read happens before the resize, while the buffer still has its 64 bytes, and its count
    // then cuts the string to what was printed. The expected line is 15 bytes long.
    out.resize(std::fread(out.data(), 1, out.size(), pipe));
    ::pclose(pipe);
    EXPECT_EQ(out, "elsewhere 20 2\n");
}

TEST(DrawingChanges, ScriptsDrawingsAreReadWhole)
{
    using wendle_app::app::drawing_from_script;
    // Turns success and failure alike into one string, so that accepted and refused drawings fit
    // in the same table.
    auto said = [](std::string const& text) {
        auto got = drawing_from_script(text);
        return got ? fmt::format("{} elements", got->elements.size()) : got.error();
    };
    struct Case {
        std::string text;
        std::string said;
    };
    // The limit is tried from both sides: 20000 elements pass and one more is refused.
    std::string const most = fmt::format(R"({{"elements": {}}})", elements_of(wendle_app::app::MOST_WRITTEN));
    std::string const over = fmt::format(R"({{"elements": {}}})", elements_of(wendle_app::app::MOST_WRITTEN + 1));
    std::vector<Case> const cases = {
        { "[]", "a drawing is #{ elements }, a list of them" },
        { R"({"elements": {}})", "a drawing is #{ elements }, a list of them" },
        { R"({"background": "#fff"})", "a drawing is #{ elements }, a list of them" },
        { R"({"elements": []})", "0 elements" },
        { most, "20000 elements" },
        { over, "a drawing a script writes holds at most 20000 elements" },
        { R"({"elements": [{"id": "a", "type": "line"}, {"id": "a", "type": "line"}]})",
            "two elements are given the id \u201ca\u201d" },
        { R"({"elements": [{"type": "line", "width": true}]})", "an element's width is a number, not true" },
        { "{\n \"elements\": [,]}",
            wendle_app::app::reader_text(wendle_core::json::parse("{\n \"elements\": [,]}").error().message()) },
        { std::string(600, '[') + std::string(600, ']'),
            wendle_app::app::reader_text(
                wendle_core::json::parse(std::string(600, '[') + std::string(600, ']')).error().message()) },
    };
    for (Case const& c : cases)
        EXPECT_EQ(said(c.text), c.said) << c.text.substr(0, 80);
    // The expected text of the deep nesting case comes from the same parser, so equality alone
    // wouldn't show that it names a place. This looks at the text itself and relies on that case
    // staying last in the table.
    EXPECT_NE(cases.back().said.find("line 1 column"), std::string::npos) << "too deep says where";
    // A background that isn't text is left out without failing the drawing, unlike a wrong field
    // on an element.
    EXPECT_EQ(drawing_from_script(R"({"elements": [], "background": 3})")->background, std::nullopt);

    // Read back as scripts see it: the shown elements, and the background when there is one.
    ex::Drawing drawing = *ex::Drawing::parse(SKETCH);
    // A deleted element stays in the drawing's list but is hidden from scripts, so two of the
    // three are listed below.
    drawing.elements.at(2).is_deleted = true;
    wendle_plugin::store::Value const seen = wendle_app::app::script_drawing(drawing);
    auto const& table = std::get<wendle_plugin::store::Value::Table>(seen.value);
    auto const& shown = std::get<wendle_plugin::store::Value::List>(table.at("elements").value);
    ASSERT_EQ(shown.size(), 2u);
    auto const& box = std::get<wendle_plugin::store::Value::Table>(shown.at(0).value);
    EXPECT_EQ(box.at("id"), wendle_plugin::store::Value("box"));
    EXPECT_EQ(table.at("background"), wendle_plugin::store::Value("#ffffff"));
    // Without a background the key is absent from the table, not present with an empty value.
    drawing.background.reset();
    EXPECT_FALSE(std::get<wendle_plugin::store::Value::Table>(wendle_app::app::script_drawing(drawing).value)
                     .contains("background"));
}

TEST(DrawingChanges, AnOpenDrawingChangesThroughItsTabAsOneUndoStep)
{
    Drawings t;
    t.app->open_looking(t.sketch(), true);
    ASSERT_EQ(t.app->tabs().drawings.size(), 1u);
    // The reference is to the view inside the open tab, so the tab has to stay open until the end
    // of the test.
    wendle_editor::drawing::DrawingView& view = *t.app->tabs_mut().drawings.at(0).view;
    std::string const before = read_file(t.sketch());
    // A copy of the whole drawing from before the changes, to compare with once they are undone.
    ex::Drawing const shown = view.drawing;
    std::size_t const steps = view.undo.size();
    std::uint64_t const revision = view.revision;

    std::string const id = text_of(t.change(dc::Add { R"({"type": "ellipse"})" }));
    EXPECT_TRUE(element(view.drawing, id));
    // The counts are taken relative to the start, so the test doesn't depend on how many steps
    // opening the drawing leaves.
    EXPECT_EQ(view.undo.size(), steps + 1);
    EXPECT_EQ(view.revision, revision + 1);
    EXPECT_EQ(t.change(dc::Update { "box", R"({"x": 40})" }), Answer::done());
    // The box goes from x 0 to 40 and the label from 30 to 70. Both moves belong to the one step
    // counted next.
    EXPECT_EQ(element(view.drawing, "label")->x, 70.0f);
    EXPECT_EQ(view.undo.size(), steps + 2);

    // A failure, and a change of nothing, leave the tab alone.
    EXPECT_EQ(failure(t.change(dc::Update { "z", "{}" })), "the drawing has no element \u201cz\u201d");
    EXPECT_EQ(t.change(dc::Remove { { "nothing" } }), Answer::done());
    EXPECT_EQ(t.change(dc::Add { "[]" }), Answer::value(wendle_plugin::store::Value::List {}));
    // The view has a background and none is given here, yet nothing changes: a background left out
    // means keep the one there is.
    EXPECT_EQ(t.app->edit_drawing(t.sketch(), wendle_app::app::written({ view.drawing.elements, std::nullopt })),
        Answer::done());
    // Still the two steps and two revisions of the Add and the Update; none of the four calls
    // above added to them.
    EXPECT_EQ(view.undo.size(), steps + 2);
    EXPECT_EQ(view.revision, revision + 2);
    EXPECT_EQ(read_file(t.sketch()), before) << "the tab's own saving writes it";
    EXPECT_EQ(t.forgotten("Sketch.excalidraw"), 0u);

    // Changed through a path named another way, the same tab.
    EXPECT_EQ(t.change(dc::Remove { { id } }, fs::path(t.notes.string() + "//art/Sketch.excalidraw")), Answer::done());
    EXPECT_EQ(view.undo.size(), steps + 3);

    // One undo takes each back.
    ASSERT_TRUE(view.undo_last());
    EXPECT_TRUE(element(view.drawing, id));
    ASSERT_TRUE(view.undo_last());
    ASSERT_TRUE(view.undo_last());
    EXPECT_EQ(view.drawing.to_json(), shown.to_json()) << "undo steps are kept as text";
}

} // namespace drawing_changes_tests
