// The board under the pointer: what a point hits, how the wheel and pinch
// move the camera, and the gestures, clicks, double clicks and secondary
// clicks as scripted frames, with the undo steps each leaves.

#include <gtest/gtest.h>

#include <cmath>

#include "board_support.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/board/view.hpp"

namespace board_pointer_tests {

using namespace wendle_editor::board;
using wendle_core::board::Node;
using wendle_editor::board::testing::BoardFrames;
using wendle_editor::board::testing::doc_of;
namespace kind = wendle_core::board::kind;

// The four numbers are a corner and a size, not two corners: box(0, 0, 800, 600) ends at (800,
// 600), but box(40, 30, 10, 10) ends at (50, 40).
gui::Rect box(float x, float y, float w, float h)
{
    return gui::Rect::from_min_size({ x, y }, { w, h });
}

// At this camera screen points and board units coincide.
gui::Rect const VIEW = box(0, 0, 800, 600);
// The centre (400, 300) is the middle of VIEW and the zoom is 1, so a board point lands on the
// screen point with the same numbers. Change either and the coordinates written into the tests
// below stop matching the cards.
Camera const PLAIN { { 400, 300 }, 1.0f };

// The places matter to the tests. The group g covers x 50 to 650 and y 350 to 550, so c (100 to
// 200, 400 to 460) lies wholly inside, while out (600 to 700) sticks out by 50. The connection e
// is a straight line at y 150 from a's right side at x 300 to b's left side at x 500.
constexpr char const* FIELD = R"({"nodes":[
 {"id":"g","type":"group","label":"Field","x":50,"y":350,"width":600,"height":200},
 {"id":"a","type":"text","text":"A","x":100,"y":100,"width":200,"height":100},
 {"id":"b","type":"text","text":"B","x":500,"y":100,"width":200,"height":100},
 {"id":"c","type":"text","text":"C","x":100,"y":400,"width":100,"height":60},
 {"id":"out","type":"text","text":"Out","x":600,"y":400,"width":100,"height":60}
],"edges":[
 {"id":"e","fromNode":"a","fromSide":"right","toNode":"b","toSide":"left","styleAttributes":{"pathfindingMethod":"direct"}}
]})";

// A view with a pointer: frames of scripted presses, moves and releases.
struct Hand {
    explicit Hand(char const* json)
        : view(doc_of(json), gui::id::make("hand"))
    {
        // A view that is not yet fitted replaces its camera in its first frame, so the flag has to
        // be set before the frame below or PLAIN would be lost.
        view.fitted = true;
        view.camera = PLAIN;
        // One frame is run at once so that the view has been shown before a test acts, with the
        // pointer parked in a corner where FIELD has no card.
        frame({ gui::input::PointerMovedEvent { { 790, 590 } } });
    }

    // Runs one headless frame and hands back what the view reported in it. Events passed together
    // arrive in the same frame, so a test that needs the view to react between two events must
    // call this twice.
    BoardOutput frame(std::vector<gui::Event> events = {})
    {
        gui::RawInput raw;
        raw.events = std::move(events);
        // The clock comes from the shared frames and settle() moves it on, so the frames of one
        // click or drag can lie close together in time however many there are.
        raw.time = frames.time;
        // Modifiers stay as the test set them until it resets them; they apply to each later
        // frame, not just the next one.
        raw.modifiers = frames.modifiers;
        BoardOutput out;
        frames.headless.run(std::move(raw), [&](gui::Context& ctx) {
            gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::Id { 1 }, frames.screen);
            BoardContext context = frames.context();
            // The context holds a pointer into this struct's optional, or null when the test set
            // no folder. It is taken anew each frame, so setting `vault` between two frames is
            // enough.
            context.vault_folder = vault ? &*vault : nullptr;
            context.wheel = wheel_setting;
            out = view.show(ui, VIEW, context, frames.drawer);
        });
        return out;
    }
    BoardOutput move(gui::Pos2 p) { return frame({ gui::input::PointerMovedEvent { p } }); }
    // Move and press travel in one frame, so the press lands on p even when the pointer was
    // elsewhere before.
    BoardOutput press(gui::Pos2 p, gui::PointerButton b = gui::PointerButton::Primary)
    {
        return frame(
            { gui::input::PointerMovedEvent { p }, gui::input::PointerButtonEvent { p, b, true, frames.modifiers } });
    }
    BoardOutput release(gui::Pos2 p, gui::PointerButton b = gui::PointerButton::Primary)
    {
        return frame(
            { gui::input::PointerMovedEvent { p }, gui::input::PointerButtonEvent { p, b, false, frames.modifiers } });
    }
    /// A press at `from`, a move well past the drag threshold, then to `to`,
    /// and the release there.
    BoardOutput drag(gui::Pos2 from, gui::Pos2 to)
    {
        // Without the pause a press soon after an earlier click at the same place could count as
        // that click's second half.
        settle();
        press(from);
        // The detour of 30 by 30 is about 42 points of travel, enough to make the press a drag
        // even when `to` is near. The drag that ends 2.5 away from its press depends on it.
        move(from + gui::Vec2 { 30, 30 });
        // The end point gets a frame of its own with the button still down, so the gesture has
        // followed the pointer there before the release ends it.
        move(to);
        // What comes back is the output of the release frame; the outputs of the press and the
        // moves are dropped.
        return release(to);
    }
    BoardOutput click(gui::Pos2 p, gui::PointerButton b = gui::PointerButton::Primary)
    {
        settle();
        // Moving first gives the view a frame with the pointer at p before the button goes down,
        // so hover is up to date when the press arrives.
        move(p);
        press(p, b);
        return release(p, b);
    }
    // No settle() stands between the two clicks: both happen at the same place and on the same
    // clock reading, which makes them a pair. The output is that of the second release.
    BoardOutput double_click(gui::Pos2 p)
    {
        settle();
        move(p);
        press(p);
        release(p);
        press(p);
        return release(p);
    }
    // Far enough from the last click that the next is no double click.
    void settle() { frames.time += 1.0; }

    // The reference points into the document's own list of cards, so ask again after anything that
    // adds or removes a card. The id has to be on the board.
    Node const& node(std::string_view id)
    {
        auto const& nodes = view.doc().board.nodes;
        auto it = std::ranges::find(nodes, id, &Node::id);
        EXPECT_NE(it, nodes.end()) << id;
        return *it;
    }
    // Counts undo steps, not changes: changes that merge into the step before them leave the
    // number as it was.
    std::size_t steps() const { return view.doc().undo.size(); }

    BoardFrames frames;
    BoardView view;
    std::optional<std::filesystem::path> vault;
    // False lets the bare wheel pan and Command zoom; true swaps the two.
    bool wheel_setting = false;
};

// Each case puts selection and hover straight into the view and asks hit() without running another
// frame, so no pointer handling can alter them before the question.
TEST(BoardHit, DotsHandlesCardsConnectionsAndGroupsInTheirOrder)
{
    struct Case {
        char const* name;
        std::vector<std::string> selected;
        std::optional<std::string> hovered;
        gui::Pos2 at;
        BoardHit hit;
    };
    // The points come from FIELD. The top midpoint of a is (200, 100), so (200, 109) is exactly 9
    // away and still the dot. The label tab starts at the group's left edge, x 50, and stands on
    // its top, y 350: 320 wide ends at 370, which leaves 375 outside, and 28 high ends at 322,
    // which leaves 321.9 outside. The connection runs at y 150, so 156 is the last hit.
    Case const cases[] = {
        { "9 from the hovered card's top midpoint", {}, "a", { 200, 109 }, hit::Dot { "a", Side::Top } },
        { "9.01 from it is the card", {}, "a", { 200, 109.01f }, hit::Card { "a" } },
        { "a selected card's dot", { "b" }, std::nullopt, { 708, 150 }, hit::Dot { "b", Side::Right } },
        { "two selected: no handles", { "a", "b" }, std::nullopt, { 94, 100 }, hit::Nothing {} },
        { "one selected: top left", { "a" }, std::nullopt, { 94, 100 }, hit::Handle { "a", ResizeHandle::TopLeft } },
        { "one selected: bottom edge", { "a" }, std::nullopt, { 150, 205 }, hit::Handle { "a", ResizeHandle::Bottom } },
        { "one selected: the right edge", { "a" }, std::nullopt, { 303, 130 },
            hit::Handle { "a", ResizeHandle::Right } },
        { "a card inside a group beats the group", {}, std::nullopt, { 150, 430 }, hit::Card { "c" } },
        { "the group's empty area", {}, std::nullopt, { 400, 500 }, hit::Card { "g" } },
        { "the group's label tab", {}, std::nullopt, { 60, 330 }, hit::Card { "g" } },
        { "beside the tab, 320 wide at zoom 1", {}, std::nullopt, { 375, 330 }, hit::Nothing {} },
        { "above the tab, 28 high", {}, std::nullopt, { 60, 321.9f }, hit::Nothing {} },
        { "a connection within 6", {}, std::nullopt, { 400, 156 }, hit::Connection { "e" } },
        { "a connection beyond 6", {}, std::nullopt, { 400, 156.5f }, hit::Nothing {} },
    };
    for (Case const& c : cases) {
        // A fresh hand for each case keeps one case's selection and hover out of the next.
        Hand hand(FIELD);
        hand.view.selected = c.selected;
        hand.view.hovered = c.hovered;
        EXPECT_EQ(hand.view.hit(VIEW, c.at), c.hit) << c.name;
    }
    Hand empty(R"({"nodes":[]})");
    EXPECT_EQ(empty.view.hit(VIEW, { 10, 10 }), BoardHit { hit::Nothing {} });
}

TEST(BoardGestures, DraggingOneOfThreeSelectedMovesAllOntoWholeUnitsInOneStep)
{
    Hand hand(R"({"nodes":[
      {"id":"a","type":"text","text":"A","x":0,"y":0,"width":200,"height":100},
      {"id":"b","type":"text","text":"B","x":300,"y":0,"width":200,"height":100},
      {"id":"c","type":"text","text":"C","x":0,"y":300,"width":200,"height":100},
      {"id":"d","type":"text","text":"D","x":600,"y":300,"width":200,"height":100}]})");
    hand.view.camera = Camera { { 400, 300 }, 1.0f };
    // The card d is left out on purpose: it has to stay where it is while the other three move.
    hand.view.selected = { "a", "b", "c" };
    // The press lies on a; the drag ends 2.5 left and 2.5 down of it.
    gui::Pos2 const press { 100, 50 };
    // The detour inside drag() changes the board too. The final places still come out as 2.5 from
    // the start, since each move is worked out from where the cards stood at the press.
    hand.drag(press, press + gui::Vec2 { -2.5f, 2.5f });
    EXPECT_EQ(hand.steps(), 1u);
    // The travel is (-2.5, 2.5) and a starts at (0, 0). Rounding halves away from zero gives -3
    // and 3; rounding to even would give -2 and 2.
    EXPECT_EQ(std::pair(hand.node("a").x, hand.node("a").y), std::pair(-3.0f, 3.0f)) << "halves away from zero";
    // Here 300 - 2.5 is 297.5, which rounds up to 298. The cards are rounded each by its own
    // place, so b moved by 2 while a moved by 3.
    EXPECT_EQ(std::pair(hand.node("b").x, hand.node("b").y), std::pair(298.0f, 3.0f));
    EXPECT_EQ(std::pair(hand.node("c").x, hand.node("c").y), std::pair(-3.0f, 303.0f));
    EXPECT_EQ(std::pair(hand.node("d").x, hand.node("d").y), std::pair(600.0f, 300.0f));
    EXPECT_FALSE(hand.view.gesture);
}

TEST(BoardGestures, AMoveWithoutTravelChangesNothing)
{
    Hand hand(FIELD);
    // The gesture is set by hand: a with its place at the press, (100, 100), and the press point
    // (150, 150). That lets move_to() be tried without frames or a drag threshold.
    hand.view.gesture = gesture::Move { { { "a", 100, 100 } }, { 150, 150 }, false };
    hand.view.move_to({ 150, 150 });
    // A move back to the press point must record no step and leave the version alone, or a click
    // with no travel would count as a change.
    EXPECT_EQ(hand.steps(), 0u);
    EXPECT_EQ(hand.view.doc().version, 0u);
    hand.view.move_to({ 160, 150 });
    hand.view.move_to({ 170.4f, 150 });
    EXPECT_EQ(hand.steps(), 1u) << "the later changes merge";
    // The travel from the press is 20.4, so 100 + 20.4 = 120.4 rounds to 120.
    EXPECT_EQ(hand.node("a").x, 120.0f) << "each from the press: no drift";
}

// The drag starts on a card that is not selected, so the press has to select the group first. The
// cards inside move along without joining the selection.
TEST(BoardGestures, DraggingAGroupTakesTheCardsWhollyInside)
{
    Hand hand(FIELD);
    hand.view.selected = {};
    // The group's empty area, then 40 to the right.
    hand.drag({ 400, 500 }, { 440, 500 });
    EXPECT_EQ(hand.view.selected, std::vector<std::string> { "g" });
    EXPECT_EQ(hand.node("g").x, 90.0f);
    EXPECT_EQ(hand.node("c").x, 140.0f) << "inside";
    // The card out ends at x 700 and the group at 650. Overlapping is not enough; a card has to
    // lie wholly inside to be taken along.
    EXPECT_EQ(hand.node("out").x, 600.0f) << "sticking out of the group: stays";
    EXPECT_EQ(hand.node("a").x, 100.0f);
    EXPECT_EQ(hand.steps(), 1u);
    // Asked again after the drag, the answer is the same: the group now covers x 90 to 690, c lies
    // at 140 to 240 inside it, and out still reaches 700.
    EXPECT_EQ(hand.view.moving(), (std::vector<std::string> { "g", "c" }));
}

TEST(BoardGestures, AResizeStopsAtItsSmallestInOneStep)
{
    Hand hand(FIELD);
    hand.view.selected = { "a" };
    // The press is on the bottom right corner of a. Followed to (-200, -300) the card would have a
    // negative size, so it stops at 60 by 40 with its top left corner still at (100, 100).
    hand.drag({ 300, 200 }, { -200, -300 });
    Node const& a = hand.node("a");
    EXPECT_EQ((std::array { a.x, a.y, a.width, a.height }), (std::array { 100.0f, 100.0f, 60.0f, 40.0f }));
    EXPECT_EQ(hand.steps(), 1u);
}

TEST(BoardGestures, ConnectingFromADot)
{
    // Onto the card itself, and onto a card already connected from it: nothing.
    for (gui::Pos2 const onto : { gui::Pos2 { 150, 150 }, gui::Pos2 { 600, 150 } }) {
        // The press at (200, 100) is a's top dot. One drop is on a itself, the other on b, which e
        // already joins from a. Both must leave the board without a new connection and without an
        // undo step.
        Hand hand(FIELD);
        hand.view.selected = { "a" };
        hand.drag({ 200, 100 }, onto);
        EXPECT_EQ(hand.view.doc().board.edges.size(), 1u) << onto.x;
        EXPECT_EQ(hand.steps(), 0u);
    }

    Hand hand(FIELD);
    hand.view.selected = { "a" };
    hand.view.tool = BoardTool::Arrow;
    // The press is 5 below a's top midpoint, so the connection leaves from the top. The drop at
    // (150, 430) lies in both c and the group around it, and the card wins.
    hand.drag({ 200, 105 }, { 150, 430 });
    // This has to stop the test when no connection was made, since back() below would then be the
    // old e.
    ASSERT_EQ(hand.view.doc().board.edges.size(), 2u);
    wendle_core::board::Edge const& made = hand.view.doc().board.edges.back();
    EXPECT_EQ(made.from_node, "a");
    EXPECT_EQ(made.from_side, Side::Top) << "the side nearest the press";
    EXPECT_EQ(made.to_node, "c") << "the topmost card, not the group";
    // The arrow tool serves for one connection and then gives way to selecting.
    EXPECT_EQ(hand.view.tool, BoardTool::Select);
    EXPECT_EQ(hand.steps(), 1u);

    Hand empty(FIELD);
    empty.view.selected = { "b" };
    // Starts at b's bottom dot and ends where no card lies. The new card is 260 by 140, so its
    // corner is 750.5 - 130 = 620.5 and 270.5 - 70 = 200.5, rounded to 621 and 201.
    empty.drag({ 600, 200 }, { 750.5f, 270.5f });
    ASSERT_EQ(empty.view.doc().board.nodes.size(), 6u);
    Node const& fresh = empty.view.doc().board.nodes.back();
    EXPECT_EQ(std::get<kind::Text>(fresh.kind).text, "");
    EXPECT_EQ(
        (std::array { fresh.x, fresh.y, fresh.width, fresh.height }), (std::array { 621.0f, 201.0f, 260.0f, 140.0f }))
        << "centred on the drop, rounded";
    wendle_core::board::Edge const& link = empty.view.doc().board.edges.back();
    EXPECT_EQ(link.from_node, "b");
    EXPECT_EQ(link.from_side, Side::Bottom);
    EXPECT_EQ(link.to_node, fresh.id);
    // No side is stored for the new card's end; a connection without a side has one chosen when
    // its path is worked out.
    EXPECT_EQ(link.to_side, std::nullopt);
    EXPECT_EQ(empty.view.writing, fresh.id);
    EXPECT_EQ(empty.steps(), 1u) << "the card and its connection are one step";
}

TEST(BoardGestures, AMarqueeSelectsTheCardsItTouches)
{
    // Either way round; a touching edge counts; the connection inside never.
    struct Case {
        gui::Pos2 from;
        gui::Pos2 to;
        std::vector<std::string> selected;
    };
    // Card b has its corner at (500, 100). The third rectangle ends exactly there and takes it,
    // the fourth ends one unit short and takes nothing. Both start at x 310, past a's right edge
    // at 300.
    Case const cases[] = {
        { { 90, 90 }, { 520, 210 }, { "a", "b" } },
        { { 520, 210 }, { 90, 90 }, { "a", "b" } },
        { { 310, 90 }, { 500, 100 }, { "b" } },
        { { 310, 90 }, { 499, 100 }, {} },
    };
    for (Case const& c : cases) {
        Hand hand(FIELD);
        hand.drag(c.from, c.to);
        EXPECT_EQ(hand.view.selected, c.selected) << c.from.x << " to " << c.to.x;
        // Selecting is not a change to the document, so nothing can be undone.
        EXPECT_EQ(hand.steps(), 0u);
    }

    Hand shift(FIELD);
    // The starting order c, a shows that the old selection keeps its order: c stays though the
    // marquee misses it, a is not added again, and b goes to the end.
    shift.view.selected = { "c", "a" };
    shift.frames.modifiers.shift = true;
    shift.drag({ 90, 90 }, { 520, 210 });
    EXPECT_EQ(shift.view.selected, (std::vector<std::string> { "c", "a", "b" })) << "base first, each id once";
}

TEST(BoardWheel, PansZoomsAboutThePointerAndPinches)
{
    // The event carries its own modifiers besides those of the frame, so the tests that hold
    // Command set both to the same keys.
    auto wheel = [](gui::Vec2 delta, bool command) {
        gui::Modifiers m;
        m.command = command;
        m.ctrl = command;
        return gui::input::MouseWheelEvent { gui::input::MouseWheelUnit::Point, delta, m };
    };
    // The point is away from the middle of the view on purpose: a zoom about the middle would
    // shift what lies under it and fail the checks.
    gui::Pos2 const at { 600, 200 };

    Hand pan(FIELD);
    pan.move(at);
    pan.view.camera.zoom = 0.5f;
    // At zoom 0.5 a point of wheel is two board units: (10, -20) becomes (20, -40), and the centre
    // goes from (400, 300) to (380, 340).
    pan.frame({ wheel({ 10, -20 }, false) });
    EXPECT_EQ(pan.view.camera.centre, (gui::Pos2 { 380, 340 })) << "centre -= delta / zoom";
    EXPECT_EQ(pan.view.camera.zoom, 0.5f);

    Hand zoom(FIELD);
    zoom.move(at);
    gui::Pos2 const under = zoom.view.camera.to_board(VIEW, at);
    zoom.frames.modifiers.command = zoom.frames.modifiers.ctrl = true;
    zoom.frame({ wheel({ 0, 100 }, true) });
    EXPECT_FLOAT_EQ(zoom.view.camera.zoom, 1.4f);
    gui::Pos2 const after = zoom.view.camera.to_board(VIEW, at);
    EXPECT_LT(std::hypot(after.x - under.x, after.y - under.y), 1e-3f) << "the point under the pointer stays";
    for (int i = 0; i < 5; ++i)
        zoom.frame({ wheel({ 0, 1000 }, true) });
    // The zoom stops at 2.5 going in and at 0.1 going out, however far the wheel turns; the loops
    // send far more than it takes to get there.
    EXPECT_FLOAT_EQ(zoom.view.camera.zoom, 2.5f);
    for (int i = 0; i < 8; ++i)
        zoom.frame({ wheel({ 0, -1000 }, true) });
    EXPECT_FLOAT_EQ(zoom.view.camera.zoom, 0.1f);

    // The wheel setting turned round: the bare wheel zooms, Command pans.
    Hand turned(FIELD);
    turned.wheel_setting = true;
    turned.move(at);
    turned.frame({ wheel({ 0, 100 }, false) });
    EXPECT_FLOAT_EQ(turned.view.camera.zoom, 1.4f);
    turned.frames.modifiers.command = turned.frames.modifiers.ctrl = true;
    gui::Pos2 const centre = turned.view.camera.centre;
    turned.frame({ wheel({ 0, 14 }, true) });
    // The zoom is 1.4 by now, so 14 points of wheel are 10 board units.
    EXPECT_FLOAT_EQ(turned.view.camera.centre.y, centre.y - 10.0f);

    Hand pinch(FIELD);
    pinch.move(at);
    // Both events come in one frame. If the scroll counted as well, the view would pan by it and
    // the point under the pointer would not stay.
    pinch.frame({ gui::input::ZoomEvent { 1.5f }, wheel({ 0, 300 }, false) });
    EXPECT_FLOAT_EQ(pinch.view.camera.zoom, 1.5f) << "a pinch frame ignores its scroll";
    gui::Pos2 const pinched = pinch.view.camera.to_board(VIEW, at);
    // Comparing with `under` from the earlier hand holds because both start at PLAIN with the
    // pointer at the same place.
    EXPECT_LT(std::hypot(pinched.x - under.x, pinched.y - under.y), 1e-3f);

    // Ctrl with a real wheel arrives as the toolkit's zoom carrying the wheel.
    Hand real(FIELD);
    real.move(at);
    real.frames.modifiers.command = real.frames.modifiers.ctrl = true;
    // The event's own factor, 1.1, is passed over for the wheel motion it carries: 100 points give
    // 1.4, the same as a Command wheel above.
    real.frame({ gui::input::ZoomEvent { 1.1f, wheel({ 0, 100 }, true) } });
    EXPECT_FLOAT_EQ(real.view.camera.zoom, 1.4f) << "the board's own factor, from the wheel's motion";

    Hand writing(FIELD);
    writing.move({ 150, 150 });
    writing.view.writing = "a";
    writing.frame({ wheel({ 0, 100 }, false) });
    EXPECT_EQ(writing.view.camera, PLAIN) << "over the card being written the camera stays";
}

TEST(BoardClicks, SelectToggleAndClear)
{
    Hand hand(FIELD);
    hand.click({ 150, 150 });
    EXPECT_EQ(hand.view.selected, std::vector<std::string> { "a" });
    hand.frames.modifiers.shift = true;
    hand.click({ 600, 150 });
    EXPECT_EQ(hand.view.selected, (std::vector<std::string> { "a", "b" }));
    // Shift has to be let go before Ctrl is pressed, since modifiers last from frame to frame.
    hand.frames.modifiers = {};
    hand.frames.modifiers.command = hand.frames.modifiers.ctrl = true;
    hand.click({ 150, 150 });
    EXPECT_EQ(hand.view.selected, std::vector<std::string> { "b" }) << "Ctrl takes a selected one out";
    hand.frames.modifiers = {};
    // The point lies between a and b and well above their connection, so it hits nothing.
    hand.click({ 400, 80 });
    EXPECT_TRUE(hand.view.selected.empty()) << "a click on nothing clears";
    EXPECT_EQ(hand.steps(), 0u);
}

TEST(BoardClicks, DoubleClicksAddWriteAndOpen)
{
    constexpr char const* FILES = R"({"nodes":[
      {"id":"f","type":"file","file":"notes/Plan.md","x":100,"y":100,"width":200,"height":100},
      {"id":"l","type":"link","url":"https://example.org/x","x":400,"y":100,"width":200,"height":100},
      {"id":"t","type":"text","text":"T","x":100,"y":300,"width":200,"height":100}]})";
    Hand hand(FILES);
    hand.double_click({ 500, 500 });
    ASSERT_EQ(hand.view.doc().board.nodes.size(), 4u);
    Node const& added = hand.view.doc().board.nodes.back();
    // The new card is centred on the double click: 500 - 130 = 370 and 500 - 70 = 430 for a card
    // of 260 by 140.
    EXPECT_EQ((std::array { added.x, added.y }), (std::array { 370.0f, 430.0f }));
    EXPECT_EQ(hand.view.writing, added.id);
    EXPECT_EQ(hand.steps(), 1u);

    BoardOutput const link = hand.double_click({ 500, 150 });
    EXPECT_EQ(link.open, BoardOpen { open::Link { "https://example.org/x" } });

    BoardOutput const no_folder = hand.double_click({ 200, 150 });
    EXPECT_EQ(no_folder.open, BoardOpen {}) << "no vault folder, nothing to open";

    hand.vault = "/home/me/Vault";
    BoardOutput const opened = hand.double_click({ 200, 150 });
    EXPECT_EQ(opened.open, BoardOpen { open::Path { std::filesystem::path("/home/me/Vault/notes/Plan.md") } });

    // Writing is cleared first, so that finding t there afterwards proves this double click
    // started it.
    hand.view.writing.reset();
    hand.double_click({ 200, 350 });
    EXPECT_EQ(hand.view.writing, "t");
    hand.view.writing.reset();
    // From the next frame on the drawer claims t as a plugin's card, and a claimed card is not
    // opened for writing.
    hand.frames.drawer.claiming = { "t" };
    hand.double_click({ 200, 350 });
    EXPECT_EQ(hand.view.writing, std::nullopt) << "a plugin's card is its own";
}

TEST(BoardClicks, SecondaryClicksAskForTheirMenu)
{
    Hand hand(FIELD);
    hand.view.selected = { "a", "b" };
    BoardOutput const kept = hand.click({ 150, 150 }, gui::PointerButton::Secondary);
    EXPECT_EQ(kept.menu, BoardMenu { menu::Card { "a" } });
    EXPECT_EQ(hand.view.selected, (std::vector<std::string> { "a", "b" })) << "a selected card keeps the selection";

    // The card c was not selected, so the secondary click makes it the whole selection before its
    // menu opens.
    BoardOutput const other = hand.click({ 150, 430 }, gui::PointerButton::Secondary);
    EXPECT_EQ(other.menu, BoardMenu { menu::Card { "c" } });
    EXPECT_EQ(hand.view.selected, std::vector<std::string> { "c" });
    EXPECT_EQ(other.menu_at, (gui::Pos2 { 150, 430 }));

    BoardOutput const line = hand.click({ 400, 150 }, gui::PointerButton::Secondary);
    EXPECT_EQ(line.menu, BoardMenu { menu::Connection { "e" } });

    BoardOutput const board = hand.click({ 400, 80 }, gui::PointerButton::Secondary);
    // The board's menu carries the point clicked in board units, which at this camera has the same
    // numbers as the screen point.
    EXPECT_EQ(board.menu, (BoardMenu { menu::Board { { 400, 80 } } }));
    EXPECT_TRUE(hand.view.selected.empty());
}

} // namespace board_pointer_tests

namespace board_pointer_tests {

// A card a plugin draws: a row across its top that answers clicks with its
// target, the rest of it the board's.
constexpr char const* PLUGIN_CARD = R"({"nodes":[
 {"id":"p","type":"text","text":"Tasks","x":100,"y":100,"width":200,"height":120},
 {"id":"a","type":"text","text":"A","x":500,"y":100,"width":200,"height":100}
]})";

// A RowCard must stay where it was built: its paint callback keeps a pointer to it, to add to
// `clicks`.
struct RowCard {
    explicit RowCard(Camera camera)
        : hand(PLUGIN_CARD)
    {
        hand.view.camera = camera;
        hand.frames.drawer.claiming = { "p" };
        hand.frames.drawer.paint = [this](gui::ui::Ui& ui, Node const& card, gui::Response const&) {
            // The row is given in board units, like the card: for p it runs from (112, 112) to
            // (288, 136). The cases with other cameras check that clicks still reach it there.
            gui::Rect const row = gui::Rect::from_min_size({ card.x + 12, card.y + 12 }, { card.width - 24, 24 });
            // The id is made from the card's own, so rows on several cards would not share one.
            // The row senses clicks and no drags.
            if (ui.interact(row, gui::id::child(gui::id::make("row"), card.id), gui::Sense::click_only()).clicked())
                clicks.push_back(card.id + ":task");
        };
        // A frame is run after camera, claim and paint are set, so the row has been drawn at its
        // new place before a test presses on it.
        hand.move({ 790, 590 });
    }
    // Tests name board points and press where the camera shows them: at the centre (380, 260) and
    // zoom 0.52, (200, 124) is the screen point (306.4, 229.28).
    gui::Pos2 at(gui::Pos2 board) const { return hand.view.camera.to_screen(VIEW, board); }

    Hand hand;
    std::vector<std::string> clicks;
};

TEST(BoardClicks, APluginCardsRowTakesItsClickAndTheRestOfTheCardIsTheBoards)
{
    struct Case {
        char const* name;
        Camera camera;
        std::vector<std::string> selected;
    };
    Case const cases[] = {
        { "board units are screen points", PLAIN, {} },
        { "at 100% off centre", { { 250, 180 }, 1.0f }, {} },
        { "at 52%", { { 380, 260 }, 0.52f }, {} },
        { "at 52%, the card selected", { { 380, 260 }, 0.52f }, { "p" } },
        { "at 100%, another card selected", { { 250, 180 }, 1.0f }, { "a" } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        RowCard card(c.camera);
        card.hand.view.selected = c.selected;
        card.hand.click(card.at({ 200, 124 }));
        // Comparing the whole list, not just its last entry, also catches a click that is reported
        // twice.
        EXPECT_EQ(card.clicks, std::vector<std::string> { "p:task" }) << "the row's click reaches the card, once";
        EXPECT_EQ(card.hand.view.selected, c.selected) << "the board leaves the selection be";
        EXPECT_FALSE(card.hand.view.gesture.has_value()) << "no drag, no marquee";

        // This point is inside p, which ends at y 220, but below the row, which ends at 136. The
        // click reaches neither the row nor the selection.
        card.hand.click(card.at({ 200, 190 }));
        EXPECT_EQ(card.clicks.size(), 1u);
        EXPECT_EQ(card.hand.view.selected, c.selected) << "below the row the card's drag area takes the press";
        card.hand.click(card.at({ 400, 300 }));
        EXPECT_TRUE(card.hand.view.selected.empty()) << "a click beside it clears";
        EXPECT_EQ(card.clicks.size(), 1u);
        EXPECT_EQ(card.hand.steps(), 0u);
    }
}

} // namespace board_pointer_tests
