// Typing on the board as scripted frames: a text card written through its
// editor (caret, one step per run, the editor kept, Escape and the menus,
// focus in the first frames, the ring and the font), and the label box
// (sizes, places, commits, Escape, vanished targets, undo).

#include <gtest/gtest.h>

#include "board_support.hpp"
#include "gui/interact.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/keymap.hpp"

namespace writing_tests {

using namespace wendle_editor::board;
using gui::input::Key;
using gui::shape::RectShape;
using wendle_core::board::Node;
using wendle_editor::board::testing::BoardFrames;
using wendle_editor::board::testing::doc_of;
using wendle_editor::testing::all_of;
namespace kind = wendle_core::board::kind;

// At zoom 1 with the camera on (400, 300), the centre of this rectangle, board coordinates and
// screen points coincide, so the tests can use the numbers in BOARD as screen positions.
gui::Rect const VIEW = gui::Rect::from_min_size({ 0, 0 }, { 800, 600 });

// The tests rely on these boxes. The direct path keeps the connection straight, and a and b share
// x and width, so the line between them is vertical.
constexpr char const* BOARD = R"({"nodes":[
 {"id":"g","type":"group","label":"Beds","x":0,"y":100,"width":300,"height":200},
 {"id":"a","type":"text","text":"Hi","x":400,"y":100,"width":200,"height":100},
 {"id":"b","type":"text","text":"B","x":400,"y":400,"width":200,"height":100}
],"edges":[{"id":"e","fromNode":"a","fromSide":"bottom","toNode":"b","toSide":"top","label":"grows",
 "styleAttributes":{"pathfindingMethod":"direct"}}]})";

// Sends the key going down and no release.
gui::Event press(Key key)
{
    return gui::input::KeyEvent { key, true, false, {} };
}
// Text arrives as an event of its own, separate from key presses, so a key that also writes a
// character needs both events in the frame.
gui::Event typed(std::string text)
{
    return gui::input::TextEvent { std::move(text) };
}

// Runs one BoardView on a headless screen and keeps the focus state each frame ended with. The
// constructor already spends two frames, the second giving the view the keyboard, so a test starts
// on a focused board.
struct Typing {
    explicit Typing(char const* json = BOARD)
        : view(doc_of(json), gui::id::make("typing"))
    {
        // Marked as fitted before the first frame so that the camera set next stays as given.
        view.fitted = true;
        view.camera = Camera { { 400, 300 }, 1.0f };
        frame();
        frame({}, [this](gui::Context& ctx) { view.focus(ctx); });
    }

    // One pass of the screen with the given events. The before callback runs in the same pass
    // ahead of the view, so a focus change made there is what the view meets when it is shown.
    BoardOutput frame(std::vector<gui::Event> events = {}, std::function<void(gui::Context&)> const& before = {})
    {
        gui::RawInput raw;
        raw.events = std::move(events);
        raw.time = frames.time;
        BoardOutput out;
        frames.headless.run(std::move(raw), [&](gui::Context& ctx) {
            if (before)
                before(ctx);
            gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::Id { 1 }, frames.screen);
            BoardContext context = frames.context();
            context.keymap = &keymap;
            context.commands = &commands;
            context.font_size = font_size;
            out = view.show(ui, VIEW, context, frames.drawer);
            // Read after show, so the flags include any focus the view took or gave up during this
            // frame.
            board_focused = view.has_focus(ctx);
            writing_focused = view.writing_has_focus(ctx);
            // The label box's id is rebuilt here from the view's id and the name "label"; it has
            // to match the one the view uses, or the flag stays false.
            label_focused = gui::has_focus(ctx, gui::id::child(view.id(), "label"));
        });
        // The clock moves 50 ms after each frame, so no two frames share a time.
        frames.time += 0.05;
        return out;
    }
    // A missing node gives "(gone)", which makes a failed comparison readable. A node that is no
    // text card, such as g, makes std::get throw.
    std::string text_of(std::string_view id)
    {
        auto const& nodes = view.doc().board.nodes;
        auto it = std::ranges::find(nodes, id, &Node::id);
        return it == nodes.end() ? "(gone)" : std::get<kind::Text>(it->kind).text;
    }
    // Counts the steps that can still be undone, so an undo lowers it.
    std::size_t steps() const { return view.doc().undo.size(); }
    // Borrowed from the card, which owns the editor; null when there is no such card or it holds
    // no editor.
    wendle_editor::Editor* editor_of(std::string const& id)
    {
        auto it = view.cards.find(id);
        return it == view.cards.end() ? nullptr : it->second.editor.get();
    }
    // Passed as the before callback, it moves the focus to an id that belongs to nothing on the
    // board.
    static void steal(gui::Context& ctx) { gui::request_focus(ctx, gui::id::make("elsewhere")); }

    BoardFrames frames;
    wendle_ui::commands::CommandRegistry commands = wendle_ui::commands::CommandRegistry::builtin();
    wendle_ui::keymap::Keymap keymap;
    float font_size = 16.0f;
    // Declared after the screen, commands and keymap it is shown with, so it is destroyed before
    // them.
    BoardView view;
    bool board_focused = false;
    bool writing_focused = false;
    bool label_focused = false;
};

TEST(BoardWriting, TypingIsOneStepPerRunAndKeepsTheEditor)
{
    Typing t;
    t.view.start_writing("a");
    t.frame();
    wendle_editor::Editor* const editor = t.editor_of("a");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->document.selections().at(editor->document.primary()).head, 2u) << "the caret at the end";
    EXPECT_TRUE(t.writing_focused);
    // Three frames of input add 6, 1 and 1 characters to the 2 of "Hi", which puts the caret at
    // 10.
    t.frame({ typed(" there") });
    t.frame({ typed("!") });
    t.frame({ typed("!") });
    EXPECT_EQ(t.text_of("a"), "Hi there!!");
    EXPECT_EQ(t.steps(), 1u) << "many frames of typing, one step";
    EXPECT_EQ(t.editor_of("a"), editor) << "its own typing doesn't rebuild the editor";
    EXPECT_EQ(editor->document.selections().at(editor->document.primary()).head, 10u)
        << "and the caret stays where typing left it";

    t.frame({ press(Key::Escape) });
    EXPECT_FALSE(t.view.writing);
    // Escape ends writing within its own frame, but the focus flags are checked only after one
    // more.
    t.frame();
    EXPECT_FALSE(t.writing_focused);
    EXPECT_TRUE(t.board_focused) << "the board takes the keyboard back";
    EXPECT_EQ(t.text_of("a"), "Hi there!!") << "ending reverts nothing";

    t.view.start_writing("a");
    t.frame();
    t.frame({ typed("?") });
    EXPECT_EQ(t.text_of("a"), "Hi there!!?");
    EXPECT_EQ(t.steps(), 2u) << "a second run, a second step";
    t.view.undo();
    EXPECT_EQ(t.text_of("a"), "Hi there!!");
    EXPECT_FALSE(t.view.writing);
}

TEST(BoardWriting, EscapeWithAMenuOpenIsTheEditors)
{
    Typing t;
    t.view.start_writing("b");
    t.frame();
    // Puts the slash at the start of a fresh line, where it opens the menu.
    t.frame({ press(Key::Enter), typed("\n") });
    t.frame({ typed("/") });
    wendle_editor::Editor* const editor = t.editor_of("b");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->slash_menu) << t.text_of("b");
    t.frame({ press(Key::Escape) });
    EXPECT_TRUE(t.view.writing) << "the menu closes, writing goes on";
    EXPECT_FALSE(editor->slash_menu);
    t.frame({ press(Key::Escape) });
    EXPECT_FALSE(t.view.writing);
}

TEST(BoardWriting, FocusLostInTheFirstTwoFramesIsTakenBack)
{
    Typing t;
    t.view.start_writing("a");
    // Frames are counted from start_writing: the focus is stolen in the first, second and third,
    // and only the third theft counts.
    t.frame({}, Typing::steal);
    t.frame({}, Typing::steal);
    EXPECT_TRUE(t.view.writing);
    EXPECT_TRUE(t.writing_focused) << "taken back";
    t.frame({}, Typing::steal);
    EXPECT_FALSE(t.view.writing) << "from the third frame, losing the focus ends writing";
    EXPECT_EQ(t.steps(), 0u);

    t.view.write_in_card("ignored");
    EXPECT_EQ(t.text_of("a"), "Hi") << "nothing is being written";
}

TEST(BoardWriting, RingAndTheSmallestFont)
{
    Typing t;
    t.font_size = 16.0f;
    // A font of 16 shrinks to 1.6 at this zoom, far below the floor of 9, and the card to 20 by 10
    // points.
    t.view.camera.zoom = 0.1f;
    t.view.start_writing("a");
    t.frame();
    t.frame();
    std::vector<RectShape> rings;
    for (RectShape const& r : all_of<RectShape>(t.frames.shapes())) {
        // The ring is recognised by its stroke alone, 2 points wide in the accent colour.
        if (r.stroke == gui::Stroke { 2.0f, t.frames.theme.accent })
            rings.push_back(r);
    }
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].stroke_kind, gui::StrokeKind::Outside);
    EXPECT_EQ(rings[0].corner_radius.nw, 2.0f);
    gui::Rect const screen = t.view.camera.card_rect(VIEW, 400, 100, 200, 100);
    wendle_editor::testing::expect_rect(rings[0].rect, screen, "the ring hugs the card");
    std::vector<gui::shape::TextShape> const texts = wendle_editor::testing::texts_of(t.frames.shapes(), "Hi");
    ASSERT_FALSE(texts.empty());
    for (auto const& text : texts)
        EXPECT_GE(text.galley->job.sections.at(0).format.font_id.size, 9.0f) << "1.6 at this zoom, read as 9";
}

// The rows fit a width of 240 times the zoom, with the zoom held between 0.6 and 1.4, and a font
// of 14 times the zoom, rounded and held between 8 and 22. At 1.4 that is 336 and 19.6, read as
// 20; at 2.0 the font would be 28 and stops at 22.
TEST(BoardLabels, BoxSizesFollowTheZoomWithinBounds)
{
    struct Case {
        float zoom;
        float width;
        float font;
    };
    Case const cases[] = {
        { 0.5f, 144, 8 },
        { 0.6f, 144, 8 },
        { 1.0f, 240, 14 },
        { 1.4f, 336, 20 },
        { 1.5f, 336, 21 },
        { 2.0f, 336, 22 },
    };
    for (Case const& c : cases) {
        LabelBox const box = label_box(c.zoom);
        EXPECT_EQ(box.width, c.width) << c.zoom;
        EXPECT_EQ(box.font, c.font) << c.zoom;
        EXPECT_FLOAT_EQ(box.height, 1.9f * c.font) << c.zoom;
    }
}

// Finds the box by its 1.5 point accent stroke and background fill; the stroke width tells it from
// the 2 point writing ring. Empty when no box was painted in the last frame.
std::optional<RectShape> label_box_painted(Typing& t)
{
    for (RectShape const& r : all_of<RectShape>(t.frames.shapes())) {
        if (r.stroke == gui::Stroke { 1.5f, t.frames.theme.accent } && r.fill == t.frames.theme.bg)
            return r;
    }
    return std::nullopt;
}

TEST(BoardLabels, GroupBoxSitsAboveAndConnectionBoxHalfway)
{
    Typing t;
    t.view.edit("g");
    t.frame();
    std::optional<RectShape> const group = label_box_painted(t);
    ASSERT_TRUE(group);
    // The height is 26.6, so the box spans y from 69.4 to 96 and leaves a gap of 4 above the group
    // at 100.
    float const h = 1.9f * 14.0f;
    wendle_editor::testing::expect_rect(
        group->rect, gui::Rect::from_min_size({ 0, 100 - h - 4 }, { 240, h }), "over the group's top-left");
    EXPECT_TRUE(t.label_focused);

    t.view.edit("e");
    t.frame();
    std::optional<RectShape> const line = label_box_painted(t);
    ASSERT_TRUE(line);
    // A direct line from a's bottom (500, 200) to b's top (500, 400).
    EXPECT_NEAR(line->rect.center().x, 500.0f, 1e-3);
    EXPECT_NEAR(line->rect.center().y, 300.0f, 1e-3);
    EXPECT_EQ(t.view.doc().board.edges.front().label, "grows") << "opening another commits the unchanged one";
    EXPECT_EQ(t.steps(), 0u);
}

TEST(BoardLabels, CommitsTrimEmptyRemovesAndUnchangedAddsNothing)
{
    struct Case {
        char const* name;
        // The first case ends in an ideographic space, which is trimmed like a plain one, while
        // the double space inside the label stays.
        std::string typed;
        Key key;
        // An empty optional means the connection has no label at all, which differs from an empty
        // string.
        std::optional<std::string> label;
        std::size_t steps;
    };
    Case const cases[] = {
        { "trimmed at both ends", "  Raised  beds \u3000", Key::Enter, "Raised  beds", 1 },
        { "spaces alone remove it", "   ", Key::Enter, std::nullopt, 1 },
        { "unchanged", " grows ", Key::Enter, "grows", 0 },
        { "Escape keeps the old", "other", Key::Escape, "grows", 0 },
    };
    for (Case const& c : cases) {
        Typing t;
        t.view.edit("e");
        // Set on the box directly, so the case tests how the text is committed and not how it is
        // typed.
        t.view.label->text = c.typed;
        // The very first frame of the box: Enter still commits.
        t.frame({ press(c.key) });
        EXPECT_FALSE(t.view.label) << c.name;
        EXPECT_EQ(t.view.doc().board.edges.front().label, c.label) << c.name;
        EXPECT_EQ(t.steps(), c.steps) << c.name;
        t.frame();
        EXPECT_TRUE(t.board_focused) << c.name;
    }
    // Space on the focused board is a click from the keyboard too, but no Enter.
    Typing t;
    t.view.edit("e");
    t.view.label->text = "spaced";
    t.frame({ press(Key::Space) });
    EXPECT_TRUE(t.view.label);
    EXPECT_EQ(t.steps(), 0u);
}

TEST(BoardLabels, VanishedTargetsCloseAndUndoCommitsFirst)
{
    Typing t;
    t.view.edit("g");
    t.frame();
    t.view.label->text = "Lost";
    // Removed straight from the document, which records no step. The next frame finds the target
    // gone and drops "Lost" without a commit.
    std::erase_if(t.view.doc().board.nodes, [](Node const& n) { return n.id == "g"; });
    t.frame();
    EXPECT_FALSE(t.view.label);
    EXPECT_EQ(t.steps(), 0u);

    Typing u;
    u.view.edit("e");
    u.frame();
    u.view.label->text = "climbs";
    // The open box is committed first, taking the undo steps from 0 to 1, and that step is then
    // undone, leaving 0 to undo and 1 to redo.
    u.view.undo();
    EXPECT_FALSE(u.view.label);
    EXPECT_EQ(u.view.doc().board.edges.front().label, "grows") << "committed as its own step, then undone";
    EXPECT_EQ(u.steps(), 0u);
    ASSERT_EQ(u.view.doc().redo.size(), 1u);
    EXPECT_EQ(u.view.doc().redo.back().edges.front().label, "climbs");

    // Focus taken away from the third frame on commits what was typed.
    Typing v;
    v.view.edit("e");
    // Two frames pass first because a loss of focus ends the box only from the third.
    v.frame();
    v.frame();
    v.view.label->text = "reaches";
    v.frame({}, Typing::steal);
    EXPECT_FALSE(v.view.label);
    EXPECT_EQ(v.view.doc().board.edges.front().label, "reaches");
}

} // namespace writing_tests
