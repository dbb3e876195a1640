// The board view's state through its frames: what a new view holds, the
// first frame's fit, undo and redo around writing and label edits, what
// `edit` starts, routes of connections and their cache, the clean-up after
// input, and the ids of views.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "board_support.hpp"
#include "gui/interact.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/board/view.hpp"

namespace view_tests {

using namespace wendle_editor::board;
using wendle_editor::board::testing::BoardFrames;
using wendle_editor::board::testing::doc_of;

gui::Rect box(float x, float y, float w, float h)
{
    return gui::Rect::from_min_size({ x, y }, { w, h });
}

// Tests reach into this by position, so keep the order: nodes 0 to 3 are t, g, f and u, and edges
// 0 and 1 are e and n. The group g and the connection n have no label, which the label tests need.
constexpr char const* THREE = R"({"nodes":[
 {"id":"t","type":"text","text":"T","x":0,"y":0,"width":200,"height":100},
 {"id":"g","type":"group","x":-50,"y":-50,"width":600,"height":400},
 {"id":"f","type":"file","file":"a.md","x":300,"y":0,"width":200,"height":100},
 {"id":"u","type":"group","label":"Kept","x":0,"y":500,"width":100,"height":100}
],"edges":[
 {"id":"e","fromNode":"t","toNode":"f","label":"goes"},
 {"id":"n","fromNode":"t","toNode":"f"}
]})";

TEST(BoardView, ANewViewHoldsNothingYet)
{
    BoardView const view(doc_of(THREE), gui::id::make("board"));
    // Until a frame is shown the view holds a stand-by rect of 800 by 600; the first frame
    // replaces it with the one it is given.
    EXPECT_EQ(view.rect, box(0, 0, 800, 600));
    EXPECT_EQ(view.camera, (Camera { { 0, 0 }, 1.0f }));
    EXPECT_EQ(view.tool, BoardTool::Select);
    EXPECT_EQ(view.doc().version, 0u);
    // Saved and document version start out equal, both at 0.
    EXPECT_EQ(view.saved, 0u);
    EXPECT_TRUE(view.doc().undo.empty() && view.doc().redo.empty());
    EXPECT_TRUE(view.selected.empty() && view.claimed.empty());
    EXPECT_FALSE(view.writing || view.label || view.hovered || view.gesture || view.pointer || view.tray_click);
    EXPECT_FALSE(view.fitted || view.writing_merged);
    EXPECT_EQ(view.writing_frames, 0u);

    // A null document is allowed: the view makes an empty one, so doc() can be used without a
    // check.
    BoardView const bare(nullptr, gui::id::make("bare"));
    EXPECT_TRUE(bare.doc().board.nodes.empty()) << "a view without a document gets an empty board";
}

// Each case runs a first frame and compares the camera with the one expected, then runs another in
// a different rect to show that the fit happens once.
TEST(BoardView, TheFirstFrameFitsTheCardsOnce)
{
    struct Case {
        char const* name;
        char const* board;
        gui::Rect rect;
        Camera camera;
    };
    // The box around both cards runs from (0, 0) to (2000, 1000), so its middle is (1000, 500).
    // Groups count towards it like other cards.
    constexpr char const* WIDE = R"({"nodes":[
        {"id":"a","x":0,"y":0,"width":100,"height":100},
        {"id":"b","type":"group","x":1900,"y":900,"width":100,"height":100}]})";
    // In the first case the width decides: 2000 units at zoom 0.5 take 1000 of 1096 points, which
    // leaves 48 at each side, while the height needs just 500 of 696. The small card is centred at
    // (10 + 30, 20 + 20) and held at zoom 1, and the tiny rect is held at 0.1. The card at 1e39
    // must not stretch the box to infinity, so the other card alone gives the middle (50, 50).
    Case const cases[] = {
        { "cards spanning 2000 x 1000", WIDE, box(40, 30, 1096, 696), { { 1000, 500 }, 0.5f } },
        { "an empty board", R"({"nodes":[]})", box(0, 0, 1096, 696), { { 0, 0 }, 1.0f } },
        { "one small card is not enlarged", R"({"nodes":[{"id":"a","x":10,"y":20,"width":60,"height":40}]})",
            box(0, 0, 1096, 696), { { 40, 40 }, 1.0f } },
        { "a tiny rect stops at the smallest zoom", WIDE, box(0, 0, 50, 50), { { 1000, 500 }, 0.1f } },
        // 1e39 overflows a float: such a card is left out of the box.
        { "a card beyond every float is left out",
            R"({"nodes":[{"id":"a","x":0,"y":0,"width":100,"height":100},{"id":"b","x":1e39,"y":5,"width":10,"height":10}]})",
            box(0, 0, 1096, 696), { { 50, 50 }, 1.0f } },
        { "only such cards: as if empty", R"({"nodes":[{"id":"b","x":1e39,"y":5,"width":10,"height":10}]})",
            box(0, 0, 1096, 696), { { 0, 0 }, 1.0f } },
    };
    for (Case const& c : cases) {
        BoardFrames frames;
        BoardView view(doc_of(c.board), gui::id::make(c.name));
        frames.run(view, c.rect);
        EXPECT_TRUE(view.fitted) << c.name;
        EXPECT_EQ(view.rect, c.rect) << c.name;
        // The zoom comes from a division and is compared with a tolerance; the centre has to match
        // exactly.
        EXPECT_NEAR(view.camera.zoom, c.camera.zoom, 1e-6) << c.name;
        EXPECT_EQ(view.camera.centre, c.camera.centre) << c.name;
        // Later frames, in another rect, leave the camera to the user.
        Camera const fitted = view.camera;
        // A rect this much smaller would give another zoom if the view fitted again.
        frames.run(view, box(0, 0, 300, 200));
        EXPECT_EQ(view.camera, fitted) << c.name;
    }

    // A card shown before the first frame takes the place of the fit.
    BoardFrames frames;
    BoardView view(doc_of(WIDE), gui::id::make("shown"));
    // Showing a card before the first frame centres on it, at 1900 + 50 and 900 + 50, and selects
    // it. The frame after that must leave the camera there.
    ASSERT_TRUE(view.show_node("b"));
    // An unknown id is answered with false and, as the checks below show, disturbs neither the
    // camera nor the selection made for b.
    EXPECT_FALSE(view.show_node("missing"));
    frames.run(view, box(0, 0, 1096, 696));
    EXPECT_EQ(view.camera, (Camera { { 1950, 950 }, 1.0f }));
    EXPECT_EQ(view.selected, std::vector<std::string> { "b" });
}

TEST(BoardView, UndoAndRedoEndWritingAndCommitTheLabelFirst)
{
    BoardView view(doc_of(THREE), gui::id::make("undo"));
    // A copy, not a reference: the board is edited in place, and the comparisons below need the
    // old state.
    wendle_core::board::Board const original = view.doc().board;

    view.start_writing("t");
    view.undo();
    EXPECT_FALSE(view.writing) << "undo ends writing even with nothing to undo";
    EXPECT_EQ(view.doc().version, 0u);
    EXPECT_EQ(view.doc().board, original);

    // change() records the step and returns the board to write to, so the edit has to go through
    // what it returns to be undoable.
    view.doc().change(wendle_core::board::Merge::No, wendle_core::board::Touched::all()).nodes[0].x = 77;
    wendle_core::board::Board const moved = view.doc().board;
    view.undo();
    EXPECT_EQ(view.doc().board, original);
    view.redo();
    EXPECT_EQ(view.doc().board, moved);
    // The version goes up with undo as well, never back: one for the change, one for the undo, one
    // for the redo. An equal board does not mean an equal version.
    EXPECT_EQ(view.doc().version, 3u) << "the change, then undo and redo each count";

    // A label being edited is written as its own step, which undo then takes back.
    view.rename(LabelTarget { LabelTarget::Kind::Connection, "e" });
    ASSERT_TRUE(view.label);
    EXPECT_EQ(view.label->text, "goes");
    view.label->text = "  leads  ";
    // Two things happen here in order: the open label is committed as a step, then that step is
    // undone. So the label reads as before, and the redo below brings the new text back.
    view.undo();
    EXPECT_FALSE(view.label);
    EXPECT_EQ(view.doc().board.edges[0].label, "goes");
    view.redo();
    EXPECT_EQ(view.doc().board.edges[0].label, "leads") << "kept trimmed";

    // A label edited to nothing but white space takes the label away; one
    // left as it was records nothing.
    std::uint64_t const before = view.doc().version;
    view.rename(LabelTarget { LabelTarget::Kind::Group, "u" });
    // The text was opened and not touched, so the commit must not add a version or an undo step.
    view.commit_label();
    EXPECT_EQ(view.doc().version, before);
    view.rename(LabelTarget { LabelTarget::Kind::Group, "u" });
    // Trimming leaves nothing, and an empty label is stored as no label at all, which is a real
    // change and counts as one version.
    view.label->text = " \t";
    view.commit_label();
    EXPECT_EQ(view.doc().version, before + 1);
    EXPECT_EQ(std::get<wendle_core::board::kind::Group>(view.doc().board.nodes[3].kind).label, std::nullopt);
}

// A text card starts writing, a group or connection opens its label, and a file card, a claimed
// card or an unknown id starts nothing.
TEST(BoardView, EditStartsWhatTheItemTakes)
{
    struct Case {
        char const* id;
        std::optional<std::string> writing;
        std::optional<LabelEdit> label;
    };
    // A group or connection without a label opens with empty text, as g and n show, while u and e
    // open with the text they have.
    Case const cases[] = {
        { "t", "t", std::nullopt },
        { "c", std::nullopt, std::nullopt }, // a claimed text card
        { "g", std::nullopt, LabelEdit { "", { LabelTarget::Kind::Group, "g" }, 0 } },
        { "u", std::nullopt, LabelEdit { "Kept", { LabelTarget::Kind::Group, "u" }, 0 } },
        { "f", std::nullopt, std::nullopt }, // a file card
        { "e", std::nullopt, LabelEdit { "goes", { LabelTarget::Kind::Connection, "e" }, 0 } },
        { "n", std::nullopt, LabelEdit { "", { LabelTarget::Kind::Connection, "n" }, 0 } },
        { "nothing", std::nullopt, std::nullopt },
    };
    for (Case const& c : cases) {
        BoardFrames frames;
        frames.drawer.claiming = { "c" };
        auto doc = doc_of(THREE);
        doc->board.nodes.push_back(
            wendle_core::board::Node::create(wendle_core::board::kind::Text { "plugin" }, 0, 0, 260, 140));
        // The card is created with an id of its own, replaced here by one the table and the
        // drawer's claims can name.
        doc->board.nodes.back().id = "c";
        BoardView view(doc, gui::id::make(c.id));
        // Claims are gathered while a frame is shown, so edit() would not yet know that c is a
        // plugin's card without this one.
        frames.run(view, box(0, 0, 800, 600));
        ASSERT_EQ(view.claimed, std::vector<std::string> { "c" });
        view.edit(c.id);
        EXPECT_EQ(view.writing, c.writing) << c.id;
        EXPECT_EQ(view.label, c.label) << c.id;
        if (c.writing) {
            // Starting to write also makes the card the whole selection.
            EXPECT_EQ(view.selected, std::vector<std::string> { *c.writing }) << c.id;
        }
        // Opening an editor is no change by itself; the document is touched when something is
        // written.
        EXPECT_EQ(view.doc().version, 0u) << c.id;
    }
}

TEST(BoardView, ClaimedCardsAreAskedForEachFrameInBoardOrder)
{
    BoardFrames frames;
    auto doc = doc_of(R"({"nodes":[{"id":"z","text":"1"},{"id":"g","type":"group"},{"id":"a","text":"2"}]})");
    // The claims are listed as a then z, the reverse of the board, so the result shows that the
    // order comes from the board and not from the drawer.
    frames.drawer.claiming = { "a", "z" };
    BoardView view(doc, gui::id::make("claims"));
    frames.run(view, box(0, 0, 800, 600));
    EXPECT_EQ(view.claimed, (std::vector<std::string> { "z", "a" }));
    // The board has three items; the group between the two text cards is passed over.
    EXPECT_EQ(frames.drawer.asked, 2) << "only text cards are asked about";
    // The list is built anew each frame, so a claim that was dropped is gone after the next one.
    frames.drawer.claiming = { "a" };
    frames.run(view, box(0, 0, 800, 600));
    EXPECT_EQ(view.claimed, std::vector<std::string> { "a" });
}

TEST(BoardView, AfterInputOnlyExistingItemsStaySelectedAndWritten)
{
    BoardFrames frames;
    BoardView view(doc_of(THREE), gui::id::make("clean"));
    // The selection mixes cards and connections, with ids that exist nowhere placed first and in
    // the middle to show that the rest keep their order.
    view.selected = { "gone", "t", "e", "also gone", "g" };
    view.start_writing("t");
    // Writing replaced the selection with t alone, so the mixed one has to be put back before the
    // frame.
    view.selected = { "gone", "t", "e", "also gone", "g" };
    frames.run(view, box(0, 0, 800, 600));
    EXPECT_EQ(view.selected, (std::vector<std::string> { "t", "e", "g" }));
    EXPECT_EQ(view.writing, "t");

    // The written card turned into a group, then deleted.
    view.doc().change(wendle_core::board::Merge::No, wendle_core::board::Touched::all()).nodes[0].kind
        = wendle_core::board::kind::Group {};
    // The card still exists but is no longer text. That is enough for the next frame to end the
    // writing.
    frames.run(view, box(0, 0, 800, 600));
    EXPECT_FALSE(view.writing);
    // This also selects f and nothing else, which is why the selection is empty once f has been
    // deleted.
    view.start_writing("f");
    wendle_core::board::Board& board
        = view.doc().change(wendle_core::board::Merge::No, wendle_core::board::Touched::all());
    std::erase_if(board.nodes, [](auto const& n) { return n.id == "f"; });
    frames.run(view, box(0, 0, 800, 600));
    EXPECT_FALSE(view.writing);
    EXPECT_TRUE(view.selected.empty());
}

TEST(BoardView, PathsFollowTheCameraAndSkipConnectionsToMissingCards)
{
    BoardFrames frames;
    BoardView view(doc_of(THREE), gui::id::make("paths"));
    // Marked as fitted, or the frame run further down would replace the camera set on the next
    // line.
    view.fitted = true;
    view.camera = Camera { { 250, 50 }, 2.0f };
    // The rect starts at (100, 100), so a path that forgot the rect's own place would be off by
    // that much. Its middle is (500, 400): at zoom 2 about (250, 50), the board point (200, 50)
    // lands on (400, 400) and (300, 50) on (600, 400).
    gui::Rect const rect = box(100, 100, 800, 600);
    std::optional<EdgePath> const path = view.path(rect, view.doc().board.edges[0]);
    ASSERT_TRUE(path);
    // From t's right side at board (200, 50) to f's left at (300, 50).
    EXPECT_EQ(path->from_side, Side::Right);
    EXPECT_EQ(path->to_side, Side::Left);
    EXPECT_EQ(path->points.front(), view.camera.to_screen(rect, { 200, 50 }));
    EXPECT_EQ(path->points.back(), view.camera.to_screen(rect, { 300, 50 }));

    // A copy of a connection that works, with one end renamed, so that the missing card is the one
    // reason for it to have no path.
    wendle_core::board::Edge dangling = view.doc().board.edges[0];
    dangling.to_node = "deleted";
    EXPECT_FALSE(view.path(rect, dangling));
    view.doc().board.edges.push_back(dangling);
    view.doc().board.edges.back().id = "dangling";
    // A colour given to this connection alone, so finding it among the painted shapes would mean
    // the connection was drawn.
    view.doc().board.edges.back().color = "#123456";
    frames.run(view, rect);
    EXPECT_FALSE(wendle_editor::testing::any_in(frames.shapes(), gui::Color32::from_rgb(0x12, 0x34, 0x56)))
        << "a connection to a missing card is not painted";
    // Guards the check above: the frame did paint, so the missing colour is not just an empty
    // picture.
    EXPECT_TRUE(wendle_editor::testing::any_in(frames.shapes(), frames.theme.text_faint));
}

TEST(BoardView, RoutesAreWorkedOutOnlyWhenTheirEndsMove)
{
    // Each inner card has two connections and each outer card one, so the counter tells which were
    // worked out again. The three use different path methods.
    constexpr char const* CHAIN = R"({"nodes":[
     {"id":"a","x":0,"y":0,"width":100,"height":100},
     {"id":"b","x":300,"y":0,"width":100,"height":100},
     {"id":"c","x":600,"y":0,"width":100,"height":100},
     {"id":"d","x":900,"y":0,"width":100,"height":100}
    ],"edges":[
     {"id":"ab","fromNode":"a","toNode":"b"},
     {"id":"bc","fromNode":"b","toNode":"c","styleAttributes":{"pathfindingMethod":"square"}},
     {"id":"cd","fromNode":"c","toNode":"d","styleAttributes":{"pathfindingMethod":"direct"}}
    ]})";
    BoardFrames frames;
    BoardView view(doc_of(CHAIN), gui::id::make("routes"));
    gui::Rect const rect = box(0, 0, 1280, 800);
    frames.run(view, rect);
    EXPECT_EQ(view.routes_made, 3u);
    frames.run(view, rect);
    EXPECT_EQ(view.routes_made, 3u) << "nothing moved";
    // A pan shifts all points by the same amount, so a kept route can be moved along without being
    // worked out again.
    view.camera.centre.x += 40;
    frames.run(view, rect);
    EXPECT_EQ(view.routes_made, 3u) << "a pan moves every route alike";

    // The change names the card it touches. Card a is an end of ab alone, so the count goes from 3
    // to 4.
    view.doc().change(wendle_core::board::Merge::No, wendle_core::board::Touched::of_card("a")).nodes[0].y += 10;
    frames.run(view, rect);
    EXPECT_EQ(view.routes_made, 4u) << "only a's connection";
    // Card c is an end of both bc and cd: 4 + 2 = 6.
    view.doc().change(wendle_core::board::Merge::No, wendle_core::board::Touched::of_card("c")).nodes[2].width += 10;
    frames.run(view, rect);
    EXPECT_EQ(view.routes_made, 6u) << "both of c's";
    view.doc()
        .change(wendle_core::board::Merge::No, wendle_core::board::Touched::of_connection("ab"))
        .edges[0]
        .set_style("pathfindingMethod", "direct");
    // With the method of ab changed just above and now a side of cd, two routes are stale although
    // no card moved: 6 + 2 = 8.
    view.doc().change(wendle_core::board::Merge::No, wendle_core::board::Touched::of_connection("cd")).edges[2].to_side
        = Side::Top;
    frames.run(view, rect);
    EXPECT_EQ(view.routes_made, 8u) << "a method or a side changed";
    // Unlike a pan, a zoom makes all three stale: 8 + 3 = 11.
    view.camera.zoom = 0.5f;
    frames.run(view, rect);
    EXPECT_EQ(view.routes_made, 11u) << "a zoom changes every route";

    // The cached route is the one worked out afresh.
    std::optional<EdgePath> const cached = view.path(rect, view.doc().board.edges[1]);
    // This view never shows a frame, so it has no route from an earlier one to hand out. It gets
    // the same board and camera, which makes its path the measure for the kept one.
    BoardView fresh(doc_of(CHAIN), gui::id::make("fresh"));
    fresh.camera = view.camera;
    fresh.doc().board = view.doc().board;
    std::optional<EdgePath> const worked = fresh.path(rect, fresh.doc().board.edges[1]);
    ASSERT_TRUE(cached && worked);
    ASSERT_EQ(cached->points.size(), worked->points.size());
    for (std::size_t i = 0; i < cached->points.size(); ++i) {
        // A kept route may have been shifted rather than worked out again, so tiny rounding
        // differences are allowed.
        EXPECT_NEAR(cached->points[i].x, worked->points[i].x, 1e-3);
        EXPECT_NEAR(cached->points[i].y, worked->points[i].y, 1e-3);
    }
}

TEST(BoardView, AChangeRedoesOnlyTheConnectionsItTouched)
{
    // In the ring each card has exactly two connections. Moving b touches ab and bc, which is 2;
    // moving a and b together touches da, ab and bc, which is 3, since ab is shared and counts
    // once.
    constexpr char const* RING = R"({"nodes":[
     {"id":"a","x":0,"y":0,"width":100,"height":100},
     {"id":"b","x":300,"y":0,"width":100,"height":100},
     {"id":"c","x":300,"y":300,"width":100,"height":100},
     {"id":"d","x":0,"y":300,"width":100,"height":100}
    ],"edges":[
     {"id":"ab","fromNode":"a","toNode":"b"},
     {"id":"bc","fromNode":"b","toNode":"c","label":"then"},
     {"id":"cd","fromNode":"c","toNode":"d"},
     {"id":"da","fromNode":"d","toNode":"a"}
    ]})";
    using wendle_core::board::Merge;
    using wendle_core::board::Touched;
    gui::Rect const rect = box(0, 0, 1280, 800);
    struct Case {
        char const* name;
        // This is run twice on the same view, so it must be able to repeat: taking away a
        // connection twice still leaves two of the four.
        std::function<void(BoardView&)> change;
        /// Connections the frame after the second change looks at again, or
        /// none when it can't know and redoes them all.
        std::optional<std::uint64_t> redone;
    } const cases[] = {
        { "a card moved", [](BoardView& v) { v.doc().change(Merge::Yes, Touched::of_card("b")).nodes[1].x += 5; }, 2 },
        { "cards moved together",
            [](BoardView& v) {
                auto& board = v.doc().change(Merge::Yes, Touched::of_cards({ "a", "b" }));
                board.nodes[0].y += 5;
                board.nodes[1].y += 5;
            },
            3 },
        { "a label changed",
            [](BoardView& v) {
                v.doc().change(Merge::No, Touched::of_connection("bc")).edges[1].label->push_back('!');
            },
            1 },
        { "a card said to be touched but not changed",
            [](BoardView& v) { (void)v.doc().change(Merge::No, Touched::of_card("d")); }, 2 },
        { "a connection added",
            [](BoardView& v) {
                v.doc()
                    .change(Merge::No, Touched::all())
                    .edges.push_back(wendle_core::board::Edge::create("a", std::nullopt, "c", std::nullopt));
            },
            std::nullopt },
        { "a board changed behind the document's back", [](BoardView& v) { v.doc().board.edges.pop_back(); },
            std::nullopt },
        { "undone",
            [](BoardView& v) {
                v.doc().change(Merge::No, Touched::of_card("a")).nodes[0].x += 1;
                (void)v.doc().undo_last();
            },
            std::nullopt },
        { "more changes than the document keeps",
            [](BoardView& v) {
                // The loop runs one time more than the limit, so the document can no longer name
                // everything touched since the last frame and the view has to redo the lot.
                for (std::size_t i = 0; i <= wendle_core::board::BoardDoc::TOUCHED_LIMIT; ++i)
                    v.doc().change(Merge::Yes, Touched::of_card("a")).nodes[0].x += 1;
            },
            std::nullopt },
        { "the selection changed", [](BoardView& v) { v.selected = { v.selected.empty() ? "cd" : "" }; },
            std::nullopt },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        BoardFrames frames;
        BoardView view(doc_of(RING), gui::id::make("touched"));
        frames.run(view, rect);
        // Two frames are run before counting, so that the work of the first showing is over and
        // the next frame can be expected to do none.
        frames.run(view, rect);
        std::uint64_t const steady = view.connections_redone;
        frames.run(view, rect);
        EXPECT_EQ(view.connections_redone, steady) << "a frame where nothing changed looks at no connection";

        // The first change parts the touched connections from the kept rest;
        // the next one redoes them alone.
        c.change(view);
        frames.run(view, rect);
        // The counters are read after the first change has been shown, so the checks measure the
        // second change alone.
        std::uint64_t const redos = view.connection_redos;
        std::uint64_t const before = view.connections_redone;
        std::uint64_t const routes = view.routes_made;
        c.change(view);
        frames.run(view, rect);
        // Taken after the change, as the number itself may differ: adding one connection twice
        // makes 6, removing one twice leaves 2.
        std::uint64_t const all = view.doc().board.edges.size();
        if (c.redone) {
            EXPECT_EQ(view.connections_redone - before, *c.redone);
            // This counter goes up when the whole set is redone, so it must stand still for a
            // change whose touched connections are known.
            EXPECT_EQ(view.connection_redos, redos);
        } else {
            EXPECT_EQ(view.connections_redone - before, all);
            EXPECT_EQ(view.connection_redos, redos + 1);
        }
        // Looking at a connection again need not mean a new route: a changed label leaves its ends
        // where they are. So the routes made are at most the connections looked at.
        EXPECT_LE(view.routes_made - routes, c.redone.value_or(all));
    }
}

TEST(BoardView, ThePointerIsFollowedOverTheBoardAndKept)
{
    BoardFrames frames;
    BoardView view(doc_of(R"({"nodes":[]})"), gui::id::make("pointer"));
    // The rect starts at x 100, so the point (50, 50) is inside the window but left of the board.
    gui::Rect const rect = box(100, 0, 800, 600);
    frames.run(view, rect, { gui::input::PointerMovedEvent { { 50, 50 } } });
    // An empty frame follows each move, so the checks do not depend on whether the view takes up a
    // new pointer place in the same frame or the one after.
    frames.run(view, rect);
    EXPECT_FALSE(view.pointer) << "not over the board yet";
    frames.run(view, rect, { gui::input::PointerMovedEvent { { 500, 300 } } });
    frames.run(view, rect);
    // Stops here if the pointer was not taken up, because the next line reads through the
    // optional.
    ASSERT_TRUE(view.pointer);
    // The rect's middle is (500, 300) and an empty board leaves the camera at (0, 0).
    EXPECT_EQ(*view.pointer, (gui::Pos2 { 0, 0 })) << "the middle of the view shows the board's origin";
    frames.run(view, rect, { gui::input::PointerMovedEvent { { 50, 50 } } });
    frames.run(view, rect);
    EXPECT_EQ(*view.pointer, (gui::Pos2 { 0, 0 })) << "kept once the pointer left";
}

TEST(BoardView, TwoViewsOfOneFileKeepTheirOwnWidgets)
{
    BoardFrames frames;
    auto doc = doc_of(THREE);
    // Both views share one document, so their widgets can be told apart by the view's id alone.
    // The two ids must differ, or focus given to one would show up in the other.
    BoardView left(doc, gui::id::child(gui::id::make("board"), 7));
    BoardView right(doc, gui::id::child(gui::id::make("board"), 8));
    ASSERT_NE(left.id(), right.id());
    // Focus is asked for in the second of three frames: both views have been shown once before it,
    // and the third frame shows that it holds.
    for (int frame = 0; frame < 3; ++frame) {
        gui::RawInput raw;
        frames.headless.run(std::move(raw), [&](gui::Context& ctx) {
            gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::Id { 1 }, frames.screen);
            if (frame == 1)
                right.focus(ctx);
            (void)left.show(ui, box(0, 0, 640, 800), frames.context(), frames.drawer);
            (void)right.show(ui, box(640, 0, 640, 800), frames.context(), frames.drawer);
        });
    }
    EXPECT_TRUE(right.has_focus(frames.headless.ctx()));
    EXPECT_FALSE(left.has_focus(frames.headless.ctx()));
    // Each view keeps the rect of its own last frame although both were shown in the same one.
    EXPECT_EQ(left.rect, box(0, 0, 640, 800));
    EXPECT_EQ(right.rect, box(640, 0, 640, 800));
}

// Number 1 is the hand, 4 and whatever the table tries above it the arrow, and 0 selecting.
TEST(BoardView, ToolsByNumber)
{
    BoardView view(nullptr, gui::id::make("tools"));
    struct Case {
        std::uint8_t number;
        BoardTool tool;
    };
    // One view runs through all cases, and 0 comes last on purpose: the tool is the arrow by then,
    // so getting Select shows that 0 sets it rather than leaving the starting value.
    Case const cases[] = { { 1, BoardTool::Hand }, { 4, BoardTool::Arrow }, { 5, BoardTool::Arrow },
        { 255, BoardTool::Arrow }, { 0, BoardTool::Select } };
    for (auto const& c : cases) {
        view.set_tool(c.number);
        // The cast makes a failure print a number; a std::uint8_t would be written as a character.
        EXPECT_EQ(view.tool, c.tool) << int(c.number);
    }
}

} // namespace view_tests
