// The board's keyboard as scripted frames: nudges, the tool shortcuts and a
// user's own binding, Escape, Enter, zoom keys, select all, the clipboard
// events and where a paste lands; with the selection and the undo steps.

#include <gtest/gtest.h>

#include "board_support.hpp"
#include "gui/interact.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/keymap.hpp"

namespace keys_tests {

using namespace wendle_editor::board;
using gui::input::Key;
using wendle_core::board::Node;
using wendle_editor::board::testing::BoardFrames;
using wendle_editor::board::testing::doc_of;
namespace kind = wendle_core::board::kind;

// With the camera the fixture sets, centred on (400, 300) at zoom 1, a board point and its screen
// point have the same numbers in this rect.
gui::Rect const VIEW = gui::Rect::from_min_size({ 0, 0 }, { 800, 600 });

// Card "a" starts at a fraction to show that nudges do not round. The connection joins "a" and
// "b", so it cannot outlive either of them, and "f" is a card without text to edit.
constexpr char const* CARDS = R"({"nodes":[
 {"id":"a","type":"text","text":"A","x":0.5,"y":0,"width":100,"height":50},
 {"id":"b","type":"text","text":"B","x":300,"y":0,"width":100,"height":50},
 {"id":"f","type":"file","file":"Plan.md","x":0,"y":300,"width":100,"height":50}
],"edges":[{"id":"e","fromNode":"a","toNode":"b"}]})";

gui::Modifiers const NONE {};
gui::Modifiers const SHIFT { .shift = true };
// What a Ctrl press gives on Linux: both flags.
gui::Modifiers const CTRL { .ctrl = true, .command = true };
gui::Modifiers const CTRL_SHIFT { .ctrl = true, .shift = true, .command = true };

// One event per call and no release after it. The repeat flag marks the further presses a held key
// sends.
gui::Event press(Key key, gui::Modifiers m = NONE, bool repeat = false)
{
    return gui::input::KeyEvent { key, true, repeat, m };
}

// A focused board with its own keymap and commands, driven a frame at a time. The view is declared
// after the frames, commands and keymap it is shown with, so it is built last and destroyed first.
struct Keys {
    explicit Keys(char const* json = CARDS)
        : view(doc_of(json), gui::id::make("keys"))
    {
        view.fitted = true;
        view.camera = Camera { { 400, 300 }, 1.0f };
        frame();
        // The first frame shows the board and the second asks for focus before showing it, so
        // `focused` is already true when a test starts.
        frame({}, [this](gui::Context& ctx) { view.focus(ctx); });
    }

    // Runs `before` inside the frame but ahead of the board, so what it sets up or asks for counts
    // in that same frame. Events of one call arrive together; separate calls are half a second
    // apart.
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
            // The fixture's own keymap is passed by address each frame, so a binding a test puts
            // there works from the next frame on.
            context.keymap = &keymap;
            context.commands = &commands;
            out = view.show(ui, VIEW, context, frames.drawer);
            // Read after the board was shown, so it includes what this frame's keys did to the
            // focus.
            focused = view.has_focus(ctx);
        });
        frames.time += 0.5;
        return out;
    }
    BoardOutput keys(std::vector<gui::Event> events) { return frame(std::move(events)); }

    // The reference points into the document's node list, so tests read it before running another
    // frame, which may add or remove cards.
    Node const& node(std::string_view id)
    {
        auto const& nodes = view.doc().board.nodes;
        auto it = std::ranges::find(nodes, id, &Node::id);
        EXPECT_NE(it, nodes.end()) << id;
        return *it;
    }
    std::size_t steps() const { return view.doc().undo.size(); }

    BoardFrames frames;
    wendle_ui::commands::CommandRegistry commands = wendle_ui::commands::CommandRegistry::builtin();
    wendle_ui::keymap::Keymap keymap;
    BoardView view;
    bool focused = false;
};

TEST(BoardKeys, ArrowsNudgeTheSelectionUnroundedEachPressAStep)
{
    Keys k;
    ASSERT_TRUE(k.focused);
    k.view.selected = { "a" };
    k.keys({ press(Key::ArrowRight) });
    // Two repeats in one frame are two moves and two undo steps: 1.5 becomes 2.5, then 3.5, and
    // the steps go from 1 to 3.
    k.keys({ press(Key::ArrowRight, NONE, true), press(Key::ArrowRight, NONE, true) });
    EXPECT_EQ(k.node("a").x, 3.5f) << "0.5 steps to 3.5, never rounded";
    EXPECT_EQ(k.steps(), 3u);
    // Shift makes a nudge 10 instead of 1, so x goes from 3.5 to -6.5.
    k.keys({ press(Key::ArrowDown, SHIFT), press(Key::ArrowLeft, SHIFT) });
    EXPECT_EQ(k.node("a").y, 10.0f);
    EXPECT_EQ(k.node("a").x, -6.5f);
    EXPECT_EQ(k.node("b").x, 300.0f);
    EXPECT_EQ(k.steps(), 5u);

    k.view.selected = { "e" };
    k.keys({ press(Key::ArrowUp), press(Key::ArrowRight) });
    EXPECT_EQ(k.steps(), 5u) << "connections don't move";
    EXPECT_TRUE(k.focused) << "arrows stay with the board";
}

TEST(BoardKeys, ToolShortcutsEscapeAndSelectAll)
{
    Keys k;
    k.view.selected = { "b" };
    k.keys({ press(Key::A) });
    EXPECT_EQ(k.view.tool, BoardTool::Arrow);
    // Escape goes back one stage at a time: the first press returns to the Select tool and keeps
    // the selection, the second clears the selection.
    k.keys({ press(Key::Escape) });
    EXPECT_EQ(k.view.tool, BoardTool::Select);
    EXPECT_EQ(k.view.selected, std::vector<std::string> { "b" });
    k.keys({ press(Key::Escape) });
    EXPECT_TRUE(k.view.selected.empty());
    EXPECT_TRUE(k.focused) << "Escape stays with the board";

    // Both keys arrive in one frame and are handled in order, so the later one, H, decides the
    // tool.
    k.keys({ press(Key::T), press(Key::H) });
    EXPECT_EQ(k.view.tool, BoardTool::Hand);
    k.keys({ press(Key::V, SHIFT) });
    EXPECT_EQ(k.view.tool, BoardTool::Hand) << "the shortcut is V with nothing held";

    // The tool staying Hand shows that A with Ctrl held is not taken for the plain A shortcut.
    k.keys({ press(Key::A, CTRL) });
    EXPECT_EQ(k.view.selected, (std::vector<std::string> { "a", "b", "f", "e" })) << "cards, then connections";
    EXPECT_EQ(k.view.tool, BoardTool::Hand);

    // The user's own binding wins over the fixed key.
    ASSERT_TRUE(k.keymap.put(k.commands.specs(), "board.tool.arrow", wendle_ui::keymap::Shortcut { Key::A, true }));
    // Emptied first, so that a select all still answering to Ctrl+A would show up in the
    // selection.
    k.view.selected.clear();
    k.keys({ press(Key::A, CTRL) });
    EXPECT_EQ(k.view.tool, BoardTool::Arrow);
    EXPECT_TRUE(k.view.selected.empty());
    k.keys({ press(Key::A) });
    EXPECT_EQ(k.view.tool, BoardTool::Arrow) << "plain A is no longer bound";
    // Choosing tools and selecting are not changes to the document, so there is nothing to undo.
    EXPECT_EQ(k.steps(), 0u);
}

TEST(BoardKeys, EnterEditsOneTextCardOrConnection)
{
    struct Case {
        char const* name;
        std::vector<std::string> selected;
        bool writing;
        bool label;
    };
    Case const cases[] = {
        { "one text card", { "a" }, true, false },
        { "one connection", { "e" }, false, true },
        { "two cards", { "a", "b" }, false, false },
        { "a file card", { "f" }, false, false },
    };
    // A new board for each case, so an editor opened by one is not still open in the next.
    for (Case const& c : cases) {
        Keys k;
        k.view.selected = c.selected;
        k.keys({ press(Key::Enter) });
        EXPECT_EQ(k.view.writing.has_value(), c.writing) << c.name;
        EXPECT_EQ(k.view.label.has_value(), c.label) << c.name;
        EXPECT_EQ(k.view.selected, c.selected) << c.name << ": the keyboard's click selects nothing";
        EXPECT_EQ(k.steps(), 0u) << c.name;
    }
}

TEST(BoardKeys, ZoomKeysDeleteDuplicateUndoRedo)
{
    Keys k;
    k.view.camera = Camera { { 120, -40 }, 2.5f };
    k.keys({ press(Key::Num0) });
    EXPECT_EQ(k.view.camera.zoom, 2.5f) << "0 needs Ctrl";
    k.keys({ press(Key::Num0, CTRL) });
    EXPECT_EQ(k.view.camera, (Camera { { 120, -40 }, 1.0f }));
    // Far from the cards and zoomed out, so both the centre and the zoom have to change for the
    // fit to pass.
    k.view.camera = Camera { { 900, 900 }, 0.5f };
    k.keys({ press(Key::Num1) });
    EXPECT_EQ(k.view.camera.zoom, 0.5f) << "1 needs Shift";
    k.keys({ press(Key::Num1, SHIFT) });
    // The cards span x 0 to 400 and y 0 to 350, so the centre is (200, 175). The 800 by 600 view
    // could show them at about 1.7, which is cut to 1.
    EXPECT_EQ(k.view.camera, (Camera { { 200, 175 }, 1.0f })) << "fitted, never above 1";

    k.view.selected = { "a" };
    // The copy goes to the end of the node list and replaces "a" as the selection, so the Delete
    // that follows removes the copy.
    k.keys({ press(Key::D, CTRL) });
    ASSERT_EQ(k.view.doc().board.nodes.size(), 4u);
    std::string const copy = k.view.doc().board.nodes.back().id;
    EXPECT_EQ(k.view.selected, std::vector<std::string> { copy });
    k.keys({ press(Key::Delete) });
    EXPECT_EQ(k.view.doc().board.nodes.size(), 3u);
    k.view.selected = { "b" };
    k.keys({ press(Key::Backspace) });
    EXPECT_EQ(k.view.doc().board.nodes.size(), 2u);
    EXPECT_TRUE(k.view.doc().board.edges.empty());
    // Duplicate, Delete and Backspace make one step each. The connection that went with "b"
    // belongs to the step of its card.
    EXPECT_EQ(k.steps(), 3u);

    // The node count walks back 2, 3, 4 and then forward 3, 2, with Ctrl+Shift+Z and Ctrl+Y as two
    // keys for the same redo.
    k.keys({ press(Key::Z, CTRL), press(Key::Z, CTRL) });
    EXPECT_EQ(k.view.doc().board.nodes.size(), 4u);
    k.keys({ press(Key::Z, CTRL_SHIFT) });
    EXPECT_EQ(k.view.doc().board.nodes.size(), 3u);
    k.keys({ press(Key::Y, CTRL) });
    EXPECT_EQ(k.view.doc().board.nodes.size(), 2u);
    k.keys({ press(Key::Z) });
    EXPECT_EQ(k.view.doc().board.nodes.size(), 2u) << "Z alone does nothing";
}

TEST(BoardKeys, ClipboardEventsAndWherePastesLand)
{
    Keys k;
    // No pointer over the board yet: the camera's centre.
    k.keys({ gui::input::PasteEvent { "first" } });
    Node const& first = k.view.doc().board.nodes.back();
    EXPECT_EQ(std::get<kind::Text>(first.kind).text, "first");
    // The paste point lies 130 right of and 70 below the new card's corner, so the centre (400,
    // 300) gives a corner at (270, 230).
    EXPECT_EQ(first.x, 400 - 130);
    EXPECT_EQ(first.y, 300 - 70);

    k.frame({ gui::input::PointerMovedEvent { { 100, 100 } } });
    // The pointer leaves in a frame of its own, after the board has seen it at (100, 100).
    k.frame({ gui::input::PointerGoneEvent {} });
    k.keys({ gui::input::PasteEvent { "second" } });
    Node const& second = k.view.doc().board.nodes.back();
    EXPECT_EQ(second.x, 100 - 130) << "the last point it was over, though it left";
    EXPECT_EQ(second.y, 100 - 70);

    k.view.selected = { "e" };
    k.frames.headless.set_clipboard("kept");
    k.keys({ gui::input::CopyEvent {}, gui::input::CutEvent {} });
    EXPECT_EQ(k.frames.headless.clipboard(), "kept") << "connections alone copy nothing";
    EXPECT_EQ(k.view.doc().board.edges.size(), 1u) << "and cut nothing";
    // The two steps are the two pastes, so the copy and cut of a lone connection added none.
    EXPECT_EQ(k.steps(), 2u);

    k.view.selected = { "a", "e" };
    k.keys({ gui::input::CutEvent {} });
    EXPECT_NE(k.frames.headless.clipboard().find(R"("id":"a")"), std::string::npos);
    EXPECT_TRUE(k.view.doc().board.edges.empty());
    // The card and its connection are cut in a single step.
    EXPECT_EQ(k.steps(), 3u);
}

TEST(BoardKeys, TabStillMovesTheFocusAway)
{
    Keys k;
    // Something else that can take the focus, placed right of the 800 wide board so the two don't
    // overlap. It has to be announced in every frame to stay a target, so each call below passes
    // it.
    auto const beside = [](gui::Context& ctx) {
        (void)gui::interact(
            ctx, gui::Rect::from_min_size({ 900, 0 }, { 50, 20 }), gui::id::make("beside"), gui::Sense::click_only());
    };
    k.frame({}, beside);
    k.frame({}, beside);
    ASSERT_TRUE(k.focused);
    k.frame({ press(Key::Tab) }, beside);
    // One more frame after Tab, so the focus is read once the move has taken effect.
    k.frame({}, beside);
    EXPECT_FALSE(k.focused);
}

} // namespace keys_tests
