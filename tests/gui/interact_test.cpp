/*
 * Runs whole headless frames with scripted pointer events and checks what gui::interact reports
 * for ids, clicks, drags, clip rectangles and drag payloads. Each interaction test declares its
 * widgets in a callable that a frame runs, and the callable writes the responses to variables the
 * test reads after the frame. Hits depend on a layout from an earlier frame, so a test runs one
 * frame to place its widgets before it sends the events it checks. Pointer, click and drag state
 * carries over between frames of one screen, so the order of the frames is part of each test.
 */
#include "gui/interact.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "gui/area.hpp"
#include "interact_support.hpp"

namespace interact_tests {

using gui::Context;
using gui::Id;
using gui::Pos2;
using gui::Rect;
using gui::Response;
using gui::Sense;
using gui::input::PointerButton;
using namespace gui_test;

// Takes a corner and a size, not two corners: box(50, 50, 100, 100) reaches to (150, 150).
Rect box(float x, float y, float w = 80, float h = 30)
{
    return Rect::from_min_size({ x, y }, { w, h });
}

// What a frame's widgets reported, by name.
struct Seen {
    // Entries outlive the frame: a widget declared again overwrites its response, and one that
    // isn't keeps its last.
    std::map<std::string, Response> r;
    // A name no frame has stored throws from at(), so a misspelt name fails the test instead of
    // reading as an idle widget.
    Response const& operator[](std::string const& n) const { return r.at(n); }
};

TEST(Ids, HashedChildrenAndStackGiveDistinctStableIds)
{
    Id a = gui::id::make("dialog");
    EXPECT_EQ(a, gui::id::make("dialog"));
    EXPECT_NE(a, Id::null());
    // An id depends on its parent, on the order of the characters and on the kind of key: the text
    // "1" and the number 1 under one parent must differ.
    struct Case {
        Id x, y;
        bool same;
    } cases[] = {
        { gui::id::child(a, "ok"), gui::id::child(a, "ok"), true },
        { gui::id::child(a, "ok"), gui::id::child(gui::id::make("other"), "ok"), false },
        { gui::id::child(a, "ok"), gui::id::make("ok"), false },
        { gui::id::child(a, std::uint64_t { 1 }), gui::id::child(a, std::uint64_t { 2 }), false },
        { gui::id::child(a, "1"), gui::id::child(a, std::uint64_t { 1 }), false },
        { gui::id::make("ab"), gui::id::make("ba"), false },
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.x == c.y, c.same);

    // The same label gives another id inside a pushed scope, and pop must bring back exactly the
    // earlier one, or widgets declared after a scope would lose their identity.
    gui::IdStack stack;
    Id root_ok = stack.derive("ok");
    stack.push("rename");
    Id rename_ok = stack.derive("ok");
    stack.pop();
    EXPECT_NE(root_ok, rename_ok);
    EXPECT_EQ(stack.derive("ok"), root_ok);
}

#ifndef NDEBUG
TEST(Ids, OneIdUsedTwiceInAFrameIsReportedInDebugBuilds)
{
    Frames f;
    Id twice = gui::id::make("twice");
    f.run({}, [&](Context& ctx) {
        gui::interact(ctx, box(0, 0), twice, Sense::click_only());
        gui::interact(ctx, box(0, 40), gui::id::make("once"), Sense::click_only());
        gui::interact(ctx, box(0, 80), twice, Sense::click_only());
    });
    // The reused id is listed once although it was declared twice, and the widget declared between
    // the two uses isn't listed.
    ASSERT_EQ(gui::duplicate_ids(f.ctx()).size(), 1u);
    EXPECT_EQ(gui::duplicate_ids(f.ctx())[0], twice);
    // Using the id again in a new frame is normal; only repeats within one frame count, so the
    // list must come back empty.
    f.run({}, [&](Context& ctx) { gui::interact(ctx, box(0, 0), twice, Sense::click_only()); });
    EXPECT_TRUE(gui::duplicate_ids(f.ctx()).empty());
}
#endif

// Two buttons side by side and a draggable handle below.
struct Screen {
    // Tests pass the screen by std::ref because std::function copies its target; a copy would fill
    // its own map and leave this one empty.
    Seen seen;
    void operator()(Context& ctx)
    {
        // "a" covers x 10 to 90 and "b" x 100 to 180, both at y 10 to 40, and "handle" covers x 10
        // to 90 at y 100 to 130. So (20, 20) hits "a", (110, 20) hits "b" and (300, 200) hits
        // nothing.
        seen.r["a"] = gui::interact(ctx, box(10, 10), gui::make_id(ctx, "a"), Sense::click_only());
        seen.r["b"] = gui::interact(ctx, box(100, 10), gui::make_id(ctx, "b"), Sense::click_only());
        seen.r["handle"] = gui::interact(ctx, box(10, 100), gui::make_id(ctx, "handle"), Sense::click_and_drag());
    }
};

TEST(Responses, ClicksByButtonAndDoubleClicks)
{
    // One frame: its events, its clock, and what the target must report in that frame alone.
    struct Step {
        std::vector<gui::input::Event> events;
        double time;
        char const* target;
        bool clicked, secondary, double_clicked;
    };
    // Clicks 0.2 s apart and a few points off still make a double click, 0.5 s apart they don't,
    // and 0.1 s apart on two buttons they don't either. The second click of a pair reports both
    // clicked and double_clicked.
    struct Case {
        char const* name;
        std::vector<Step> steps;
    } cases[] = {
        { "primary click", { { click_at({ 20, 20 }), 1.0, "a", true, false, false } } },
        { "secondary click",
            { { { moved({ 20, 20 }), pressed({ 20, 20 }, PointerButton::Secondary),
                    released({ 20, 20 }, PointerButton::Secondary) },
                1.0, "a", false, true, false } } },
        { "two quick clicks",
            { { click_at({ 20, 20 }), 1.0, "a", true, false, false },
                { click_at({ 22, 21 }), 1.2, "a", true, false, true } } },
        { "two slow clicks",
            { { click_at({ 20, 20 }), 1.0, "a", true, false, false },
                { click_at({ 20, 20 }), 1.5, "a", true, false, false } } },
        { "quick clicks on two buttons",
            { { click_at({ 20, 20 }), 1.0, "a", true, false, false },
                { click_at({ 110, 20 }), 1.1, "b", true, false, false } } },
        { "press and release in separate frames",
            { { { moved({ 110, 20 }), pressed({ 110, 20 }) }, 1.0, "b", false, false, false },
                { { released({ 112, 22 }) }, 1.1, "b", true, false, false } } },
        { "release outside the button",
            { { { pressed({ 110, 20 }), released({ 300, 200 }) }, 1.0, "b", false, false, false } } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh screen for each case keeps the last click of one case from pairing with the
        // first of the next.
        Frames f;
        Screen screen;
        f.run({}, std::ref(screen), 0.5); // lays out the screen
        for (Step const& step : c.steps) {
            f.run(step.events, std::ref(screen), step.time);
            Response const& r = screen.seen[step.target];
            EXPECT_EQ(r.clicked(), step.clicked);
            EXPECT_EQ(r.secondary_clicked(), step.secondary);
            EXPECT_EQ(r.double_clicked(), step.double_clicked);
            for (char const* other : { "a", "b", "handle" }) {
                // The std::string makes this compare text; two char pointers would compare
                // addresses.
                if (std::string(other) != step.target) {
                    EXPECT_FALSE(screen.seen[other].clicked()) << other;
                }
            }
        }
    }
}

// Clicks stamped by the window system count by their own times: one slow
// frame between a user's two clicks doesn't split them, and quick frames
// don't join two clicks the user made apart; the desktop's double-click time
// holds where it gives one.
TEST(Responses, DoubleClicksAreTimedByTheClicksOwnStamps)
{
    using gui::input::PointerButtonEvent;
    // The press and the release carry their own times; the move has none.
    auto stamped = [](Pos2 p, double down, double up) {
        return std::vector<gui::input::Event> { moved(p),
            PointerButtonEvent { p, PointerButton::Primary, true, {}, down },
            PointerButtonEvent { p, PointerButton::Primary, false, {}, up } };
    };
    struct Case {
        char const* name;
        // The two frames' times and the second click's stamps; the first
        // click is stamped 0.95 and 1.0 and arrives in a frame at 1.0.
        double second_frame;
        // Each press is stamped 0.05 s before its release, as in the first click, so the gap
        // between the clicks is the same measured by presses or by releases: 1.15 - 0.95 and 1.2 -
        // 1.0 are both 0.2 s.
        double down, up;
        std::optional<double> desktop;
        bool double_clicked;
    } cases[] = {
        { "0.2 s apart across a frame of half a second", 1.5, 1.15, 1.2, std::nullopt, true },
        { "half a second apart in frames a tenth apart", 1.1, 1.45, 1.5, std::nullopt, false },
        { "0.45 s apart, past the 0.4 s kept without the desktop's", 1.5, 1.4, 1.45, std::nullopt, false },
        { "0.45 s apart with the desktop's 0.6 s", 1.5, 1.4, 1.45, 0.6, true },
        { "0.3 s apart with the desktop's 0.25 s", 1.5, 1.25, 1.3, 0.25, false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Drives Headless directly because Frames::run has no way to pass the desktop's
        // double-click time.
        gui::headless::Headless h({ 400, 300 });
        Screen screen;
        auto frame = [&](std::vector<gui::input::Event> events, double time) {
            RawInput raw;
            raw.events = std::move(events);
            raw.time = time;
            raw.double_click_seconds = c.desktop;
            h.run(std::move(raw), std::ref(screen));
        };
        frame({}, 0.5); // lays out the screen
        frame(stamped({ 20, 20 }, 0.95, 1.0), 1.0);
        EXPECT_FALSE(screen.seen["a"].double_clicked());
        frame(stamped({ 21, 20 }, c.down, c.up), c.second_frame);
        // Timing decides only whether the click is a double one; the click itself is reported in
        // every case.
        EXPECT_TRUE(screen.seen["a"].clicked());
        EXPECT_EQ(screen.seen["a"].double_clicked(), c.double_clicked);
    }
}

TEST(Responses, DragStartsPastTheSlopReportsDeltasAndStops)
{
    Frames f;
    Screen screen;
    f.run({}, std::ref(screen)); // the first frame has no layout to hit yet
    f.run({ moved({ 20, 110 }) }, std::ref(screen));
    EXPECT_TRUE(screen.seen["handle"].hovered);
    EXPECT_TRUE(screen.seen["handle"].contains_pointer);
    EXPECT_FALSE(screen.seen["a"].hovered);

    // The pointer ends 3 right and 1 down of the press, too little to start a drag.
    f.run({ pressed({ 20, 110 }), moved({ 23, 111 }) }, std::ref(screen)); // within the slop
    EXPECT_FALSE(screen.seen["handle"].drag_started());
    EXPECT_FALSE(screen.seen["handle"].dragged());

    f.run({ moved({ 40, 115 }) }, std::ref(screen));
    EXPECT_TRUE(screen.seen["handle"].drag_started());
    EXPECT_TRUE(screen.seen["handle"].dragged());
    // The delta runs from the previous frame's pointer position, not from the press: 40 - 23 = 17
    // and 115 - 111 = 4, where the press would give 20 and 5.
    EXPECT_EQ(screen.seen["handle"].drag_delta, gui::Vec2(17, 4));

    // Passing over another button while dragging hovers nothing else.
    f.run({ moved({ 110, 20 }) }, std::ref(screen));
    EXPECT_FALSE(screen.seen["handle"].drag_started());
    EXPECT_TRUE(screen.seen["handle"].dragged());
    // Again one frame's movement, 110 - 40 and 20 - 115, not the total since the drag began.
    EXPECT_EQ(screen.seen["handle"].drag_delta, gui::Vec2(70, -95));
    EXPECT_FALSE(screen.seen["b"].hovered);
    // contains_pointer tells where the pointer is even while another widget holds the drag;
    // hovered doesn't.
    EXPECT_TRUE(screen.seen["b"].contains_pointer);

    f.run({ released({ 110, 20 }) }, std::ref(screen));
    EXPECT_TRUE(screen.seen["handle"].drag_stopped());
    EXPECT_FALSE(screen.seen["handle"].clicked()) << "a drag is no click";
    // The release is over "b", but the press was not, so it makes no click there.
    EXPECT_FALSE(screen.seen["b"].clicked());

    f.run({}, std::ref(screen));
    EXPECT_FALSE(screen.seen["handle"].dragged());
    // drag_stopped holds for the release frame only, so code that acts on it acts once.
    EXPECT_FALSE(screen.seen["handle"].drag_stopped());
}

TEST(Responses, LayoutChangeDoesNotClickTheWrongControl)
{
    // Frame 1 shows "save" where the pointer is; the frame that gets the click
    // has swapped it for "delete" at the same place.
    for (bool release_later : { false, true }) {
        SCOPED_TRACE(release_later ? "released a frame later" : "pressed and released at once");
        Frames f;
        bool swapped = false;
        Seen seen;
        auto ui = [&](Context& ctx) {
            Rect here = box(10, 10), away = box(200, 200);
            // "save" keeps its id when it moves, so a press that began on it still belongs to it
            // at its new place.
            seen.r["save"] = gui::interact(ctx, swapped ? away : here, gui::make_id(ctx, "save"), Sense::click_only());
            if (swapped)
                seen.r["delete"] = gui::interact(ctx, here, gui::make_id(ctx, "delete"), Sense::click_only());
        };
        f.run({ moved({ 20, 20 }) }, ui);
        swapped = true;
        if (release_later) {
            f.run({ pressed({ 20, 20 }) }, ui);
            f.run({ released({ 20, 20 }) }, ui);
        } else {
            f.run({ pressed({ 20, 20 }), released({ 20, 20 }) }, ui);
        }
        // Neither may fire: "save" is no longer under the pointer, and "delete" wasn't there when
        // the user aimed.
        EXPECT_FALSE(seen["save"].clicked());
        EXPECT_FALSE(seen["delete"].clicked());
        // The next click, on the new layout, reaches "delete".
        f.run(click_at({ 20, 20 }), ui, 10.0);
        EXPECT_TRUE(seen["delete"].clicked());
        EXPECT_FALSE(seen["save"].clicked());
    }
}

TEST(Responses, ASecondPassOfTheFrameDoesNotRepeatAClick)
{
    Frames f;
    int clicks = 0;
    bool discard = false;
    auto ui = [&](Context& ctx) {
        if (gui::interact(ctx, box(10, 10), gui::make_id(ctx, "toggle"), Sense::click_only()).clicked())
            ++clicks;
        // Only the first pass asks for a discard; asking in each pass would never let the layout
        // settle.
        if (discard && ctx.current_pass_index() == 0)
            ctx.request_discard("layout changed");
    };
    f.run({}, ui);
    discard = true;
    EXPECT_EQ(f.run(click_at({ 20, 20 }), ui).passes, 2u);
    // The callable ran twice with the same events, yet the counter rose by one, so a toggle would
    // not flip back.
    EXPECT_EQ(clicks, 1);
}

TEST(Responses, DisabledWidgetsBlockButDoNotClick)
{
    Frames f;
    Seen seen;
    auto ui = [&](Context& ctx) {
        seen.r["under"] = gui::interact(ctx, box(0, 0, 200, 200), gui::make_id(ctx, "under"), Sense::click_only());
        // Declared later, this lies over "under". The last argument disables it, yet it still
        // takes the pointer, so the click doesn't fall through.
        seen.r["off"] = gui::interact(ctx, box(10, 10), gui::make_id(ctx, "off"), Sense::click_only(), false);
    };
    f.run({}, ui);
    f.run(click_at({ 20, 20 }), ui);
    EXPECT_FALSE(seen["off"].clicked());
    EXPECT_FALSE(seen["under"].clicked());
}

TEST(Responses, ClipRectsNestAndLimitWhereWidgetsAreHit)
{
    Frames f;
    Seen seen;
    auto ui = [&](Context& ctx) {
        gui::ClipScope outer(ctx, box(0, 0, 100, 100));
        gui::ClipScope inner(ctx, box(50, 50, 100, 100));
        // The inner scope is cut by the outer one: 50 to 150 within 0 to 100 leaves 50 to 100 on
        // both axes.
        EXPECT_EQ(inner.rect(), box(50, 50, 50, 50));
        seen.r["w"] = gui::interact(ctx, box(0, 0, 200, 200), gui::make_id(ctx, "w"), Sense::click_only());
    };
    f.run({}, ui);
    EXPECT_EQ(seen["w"].interact_rect, box(50, 50, 50, 50));
    // All four points lie inside the widget's own 200 by 200 rectangle, so the clip alone decides.
    // (20, 20) is before its start, (150, 150) past its end, and (99, 99) just inside the far edge
    // at 100.
    struct Case {
        Pos2 at;
        bool clicked;
    } cases[] = { { { 60, 60 }, true }, { { 20, 20 }, false }, { { 150, 150 }, false }, { { 99, 99 }, true } };
    double t = 1;
    for (Case const& c : cases) {
        f.run(click_at(c.at), ui, t += 1);
        EXPECT_EQ(seen["w"].clicked(), c.clicked) << c.at.x << "," << c.at.y;
    }
}

TEST(DragAndDrop, PayloadTravelsFromTheDraggedToTheDropTarget)
{
    Frames f;
    // Null means no payload. The callable assigns all three every frame, so each tells about the
    // latest frame only.
    std::shared_ptr<const std::string> hovering, dropped, dropped_on_other;
    auto ui = [&](Context& ctx) {
        Response card = gui::interact(ctx, box(10, 10), gui::make_id(ctx, "card"), Sense::drag_only());
        // The payload is set once, in the frame the drag starts, and is carried on in the frames
        // that follow.
        if (card.drag_started())
            gui::set_drag_payload(card, std::string("note.md"));
        Response lane = gui::interact(ctx, box(200, 10, 100, 200), gui::make_id(ctx, "lane"), Sense::hover());
        Response other = gui::interact(ctx, box(200, 250, 100, 40), gui::make_id(ctx, "other"), Sense::hover());
        hovering = gui::dnd_hover_payload<std::string>(lane);
        dropped = gui::dnd_release_payload<std::string>(lane);
        dropped_on_other = gui::dnd_release_payload<std::string>(other);
    };
    f.run({ moved({ 20, 20 }) }, ui);
    f.run({ pressed({ 20, 20 }), moved({ 60, 30 }) }, ui);
    // The drag has begun, but (60, 30) is left of the lane, which starts at x 200.
    EXPECT_FALSE(hovering);
    f.run({ moved({ 220, 50 }) }, ui);
    ASSERT_TRUE(hovering);
    EXPECT_EQ(*hovering, "note.md");
    // Hovering with the button still down isn't a drop.
    EXPECT_FALSE(dropped);
    // Asks for an int over the lane's rectangle while a string is being carried, and must get
    // null.
    EXPECT_FALSE((gui::dnd_hover_payload<int>(
        gui::interact(f.ctx(), box(200, 10, 100, 200), gui::id::make("x"), Sense::hover()))));
    f.run({ released({ 220, 50 }) }, ui);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(*dropped, "note.md");
    EXPECT_FALSE(dropped_on_other);
    f.run({}, ui);
    EXPECT_FALSE(hovering);
    EXPECT_FALSE(dropped);

    // Let go over nothing that takes it, the payload lasts that frame only.
    f.run({ moved({ 20, 20 }) }, ui);
    f.run({ pressed({ 20, 20 }), moved({ 60, 30 }) }, ui);
    // (150, 200) lies outside the card, the lane and the other target.
    f.run({ moved({ 150, 200 }) }, ui);
    // Looks after the widgets have run, so the payload must last through the whole release frame.
    f.run({ released({ 150, 200 }) }, [&](Context& ctx) {
        ui(ctx);
        EXPECT_TRUE(gui::state(ctx).payload(typeid(std::string)));
    });
    // Looks before any widget runs, so the payload must be gone by the start of this frame, not
    // cleared by a later widget.
    f.run({ moved({ 220, 50 }) }, [&](Context& ctx) {
        EXPECT_FALSE(gui::state(ctx).payload(typeid(std::string)));
        ui(ctx);
    });
    EXPECT_FALSE(hovering);
}

} // namespace interact_tests
