// What a board keeps of its painting between frames: steady frames and
// frames after a change paint exactly what a fresh view paints, and a card's
// editor is shown anew whenever it may show something else.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "board_support.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/board/view.hpp"

namespace board_kept_tests {

using namespace wendle_editor::board;
using wendle_core::board::Merge;
using wendle_core::board::Touched;
using wendle_editor::board::testing::BoardFrames;
using wendle_editor::board::testing::doc_of;

// Tests below reach into this plan by position as well as by id: nodes[1] is "a", nodes[2] is "b",
// edges[0] is "ab" and edges[1] is "bc". A reordered list would change one item while reporting
// another as touched.
constexpr char const* PLAN = R"({"nodes":[
  {"id":"g","type":"group","label":"Beds","x":-40,"y":-40,"width":700,"height":400,"color":"4"},
  {"id":"a","type":"text","text":"# Seeds\n- **beans**\n- peas","x":0,"y":0,"width":260,"height":140},
  {"id":"b","type":"text","text":"Water *daily*","x":400,"y":0,"width":200,"height":100,"color":"1"},
  {"id":"c","type":"link","url":"https://example.org/x","x":0,"y":220,"width":260,"height":100}],
 "edges":[
  {"id":"ab","fromNode":"a","toNode":"b","label":"then"},
  {"id":"bc","fromNode":"b","fromSide":"bottom","toNode":"c","toSide":"right","color":"#3366ff",
   "styleAttributes":{"path":"long-dashed"}}]})";

gui::Rect const RECT = gui::Rect::from_min_size({ 0, 0 }, { 1096, 696 });

// Reads the output of the latest run, so the meshes of one view have to be taken before another
// view is run on the same frames.
std::vector<gui::tessellator::ClippedPrimitive> pixels(BoardFrames const& frames)
{
    return wendle_editor::testing::meshes_of(frames.headless.output());
}

// The same board, camera and selection in a view that has kept nothing.
std::vector<gui::tessellator::ClippedPrimitive> fresh_pixels(BoardFrames& frames, BoardView const& shown)
{
    // A document of its own holding a copy of the board as it is now, with the case's changes in
    // it. Parsing PLAN again would lose them.
    auto doc = std::make_shared<wendle_core::board::BoardDoc>();
    doc->board = shown.doc().board;
    // Both views run in one context, so this one has an id of its own and is not mixed up with the
    // kept view.
    BoardView fresh(doc, gui::id::make("fresh board"));
    // Marked as fitted already, so the frame uses the camera copied next and does not choose one
    // for itself.
    fresh.fitted = true;
    fresh.camera = shown.camera;
    fresh.selected = shown.selected;
    frames.run(fresh, RECT, { gui::input::PointerGoneEvent {} });
    return pixels(frames);
}

TEST(KeptBoard, PaintsWhatAFreshViewPaintsAfterEachChange)
{
    struct Case {
        char const* name;
        // Changes go through change() with the id of what they touch, or straight to the view's
        // camera and selection, which are not part of the document.
        std::function<void(BoardView&)> change;
        /// Made this often, a frame after each.
        int times = 1;
    } const cases[] = {
        { "nothing", [](BoardView&) {} },
        { "a card moved", [](BoardView& v) { v.doc().change(Merge::No, Touched::of_card("a")).nodes[1].x += 37.0f; } },
        // The second time its connection is painted on its own between kept neighbours.
        { "a card moved twice",
            [](BoardView& v) { v.doc().change(Merge::Yes, Touched::of_card("a")).nodes[1].x += 37.0f; }, 2 },
        { "a connection recoloured twice",
            [](BoardView& v) { v.doc().change(Merge::No, Touched::of_connection("bc")).edges[1].color = "5"; }, 2 },
        { "a connection recoloured",
            [](BoardView& v) {
                v.doc().change(Merge::No, Touched::of_connection("ab")).edges[0].color = std::string("2");
            } },
        { "a label changed",
            [](BoardView& v) {
                v.doc().change(Merge::No, Touched::of_connection("ab")).edges[0].label = std::string("later");
            } },
        { "a connection dotted",
            [](BoardView& v) {
                v.doc()
                    .change(Merge::No, Touched::of_connection("ab"))
                    .edges[0]
                    .set_style("path", std::string("dotted"));
            } },
        { "a card's text changed",
            [](BoardView& v) {
                std::get<wendle_core::board::kind::Text>(v.doc().change(Merge::No, Touched::of_card("b")).nodes[2].kind)
                    .text
                    = "Water weekly";
            } },
        { "a connection selected", [](BoardView& v) { v.selected = { "bc" }; } },
        { "panned", [](BoardView& v) { v.camera.centre.x += 55.5f; } },
        { "zoomed", [](BoardView& v) { v.camera.zoom = 0.6f; } },
    };
    for (bool const dark : { false, true }) {
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (dark ? ", dark" : ", light"));
            // Frames and view are made anew for each case, so no change or kept picture carries
            // over to the next.
            BoardFrames frames(dark);
            BoardView view(doc_of(PLAN), gui::id::make("kept board"));
            view.fitted = true;
            view.camera = Camera { { 300, 150 }, 1.0f };
            // Still frames before the change, so that there are kept pictures for it to make
            // stale. Without them the view would paint everything for the first time anyway.
            for (int i = 0; i < 3; ++i)
                frames.run(view, RECT, { gui::input::PointerGoneEvent {} });
            // With times at 2, card "a" goes from x 0 to 37 and then 74, with a frame painted at
            // each place.
            for (int t = 0; t < c.times; ++t) {
                c.change(view);
                frames.run(view, RECT, { gui::input::PointerGoneEvent {} });
            }
            // One more frame with nothing changed, and this is the one compared: whatever was kept
            // during the change has to be right when it is painted again.
            frames.run(view, RECT, { gui::input::PointerGoneEvent {} });
            // Taken before fresh_pixels, which runs its own frame on the same headless context and
            // replaces the output.
            std::vector<gui::tessellator::ClippedPrimitive> const kept = pixels(frames);
            wendle_editor::testing::expect_same_meshes(kept, fresh_pixels(frames, view));
        }
    }
}

TEST(KeptBoard, ACardsEditorIsShownAnewWhileThePointerIsNear)
{
    BoardFrames frames;
    BoardView view(doc_of(PLAN), gui::id::make("near board"));
    view.fitted = true;
    view.camera = Camera { { 300, 150 }, 1.0f };
    // The camera's centre shows at the middle of RECT, (548, 348), so board (0, 0) is at screen
    // (248, 198) and the card reaches to (508, 338). Its centre, (378, 268), is 270 points left of
    // card "b".
    gui::Rect const a = view.camera.card_rect(RECT, 0, 0, 260, 140);
    frames.run(view, RECT, { gui::input::PointerGoneEvent {} });
    frames.run(view, RECT, { gui::input::PointerGoneEvent {} });
    EXPECT_TRUE(view.cards.at("a").painted.holds()) << "a still card keeps its picture";

    frames.run(view, RECT, { gui::input::PointerMovedEvent { a.center() } });
    EXPECT_FALSE(view.cards.at("a").painted.holds()) << "hovered, its editor is shown every frame";
    EXPECT_TRUE(view.cards.at("b").painted.holds()) << "the other card keeps its own";

    // This is (708, 538): below "b", which ends at y 298, and right of "c", which ends at x 508.
    // No card is under the pointer, though it is still inside the group.
    frames.run(view, RECT, { gui::input::PointerMovedEvent { a.max + gui::Vec2 { 200, 200 } } });
    frames.run(view, RECT, {});
    EXPECT_TRUE(view.cards.at("a").painted.holds());
}

TEST(KeptBoard, ACardsEditorIsShownAnewWhenAWorkerAsksForAFrame)
{
    BoardFrames frames;
    BoardView view(doc_of(PLAN), gui::id::make("woken board"));
    view.fitted = true;
    view.camera = Camera { { 300, 150 }, 1.0f };
    frames.run(view, RECT, { gui::input::PointerGoneEvent {} });
    frames.run(view, RECT, { gui::input::PointerGoneEvent {} });
    // The count rises when a picture is kept anew. Comparing it tells a picture that was reused
    // from one made again each frame, for which holds() could be true as well.
    std::uint64_t const kept = view.cards.at("a").painted.times_kept();
    frames.run(view, RECT, { gui::input::PointerGoneEvent {} });
    EXPECT_EQ(view.cards.at("a").painted.times_kept(), kept) << "a steady frame paints the kept picture";

    // A picture decoded, a diagram drawn, spelling checked: a worker asks
    // for the frame that is to show it.
    frames.headless.ctx().repaint_signal()->request();
    frames.run(view, RECT, { gui::input::PointerGoneEvent {} });
    EXPECT_FALSE(view.cards.at("a").painted.holds()) << "shown anew, its result maybe not all in yet";
    frames.run(view, RECT, { gui::input::PointerGoneEvent {} });
    EXPECT_EQ(view.cards.at("a").painted.times_kept(), kept + 1) << "kept again once the frame is quiet";
    // A second quiet frame leaves the count alone, so the one request led to one new picture.
    frames.run(view, RECT, { gui::input::PointerGoneEvent {} });
    EXPECT_EQ(view.cards.at("a").painted.times_kept(), kept + 1);
}

} // namespace board_kept_tests
