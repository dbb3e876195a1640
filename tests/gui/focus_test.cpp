/*
 * Drives a gui::Context frame by frame and checks which control holds the keyboard focus, which
 * keys it gets and how it is scrolled into sight. Form, Modal, Column and Rows are callables that
 * lay out one frame of controls and keep the Responses; they are passed by std::ref so that a test
 * can read those results once run returns. The tests lay out a frame without input before they
 * send the first key. Some effects show only a frame later, which is why empty runs stand between
 * certain keys and their checks.
 */
#include "gui/focus.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "gui/area.hpp"
#include "gui/scroll.hpp"
#include "interact_support.hpp"

namespace focus_tests {

using gui::Context;
using gui::Id;
using gui::Key;
using gui::Rect;
using gui::Response;
using gui::Sense;
using namespace gui_test;

Rect row(int i)
{
    // Rows are 30 high with a gap of 10: row 0 covers y 10 to 40, row 2 covers 90 to 120, all from
    // x = 10 to 110.
    return Rect::from_min_size({ 10, 10.0f + 40.0f * static_cast<float>(i) }, { 100, 30 });
}

// A form of focusable controls; `skip` leaves one out of a frame.
struct Form {
    std::vector<std::string> names { "name", "label", "mail", "ok" };
    std::set<std::string> skip;
    std::map<std::string, Response> seen;
    void operator()(Context& ctx)
    {
        // Only this frame's controls may stay in the map; a skipped one would otherwise keep its
        // old Response and still seem focused.
        seen.clear();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (skip.count(names[i]))
                continue;
            // A label takes no focus and Tab passes it by.
            Sense sense = names[i] == "label" ? Sense::hover() : Sense::click_only();
            // The place follows from the index in names, so leaving a control out moves none of
            // the others.
            seen[names[i]] = gui::interact(ctx, row(static_cast<int>(i)), gui::make_id(ctx, names[i]), sense);
        }
    }
    std::string focused() const
    {
        // An empty string means that no control laid out in the last frame has the focus.
        for (auto const& [n, r] : seen) {
            if (r.has_focus)
                return n;
        }
        return "";
    }
};

TEST(Focus, TabAndShiftTabWalkTheFocusableControlsInLayoutOrder)
{
    struct Case {
        // Both lists have the same length, since expected is read with the index of keys. With
        // nothing focused yet, Tab goes to the first control and Shift+Tab to the last; past
        // either end the walk wraps round, so the fourth Tab in the first case is back at "name".
        std::vector<std::pair<Key, bool>> keys; // key, shift
        std::vector<std::string> expected; // focused after each key
    } cases[] = {
        { { { Key::Tab, false }, { Key::Tab, false }, { Key::Tab, false }, { Key::Tab, false } },
            { "name", "mail", "ok", "name" } },
        { { { Key::Tab, true }, { Key::Tab, true }, { Key::Tab, true } }, { "ok", "mail", "name" } },
        { { { Key::Tab, false }, { Key::Tab, false }, { Key::Tab, true } }, { "name", "mail", "name" } },
    };
    for (Case const& c : cases) {
        Frames f;
        Form form;
        f.run({}, std::ref(form));
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            f.run({ key(c.keys[i].first, c.keys[i].second) }, std::ref(form));
            EXPECT_EQ(form.focused(), c.expected[i]) << "after key " << i;
        }
    }
}

TEST(Focus, GainedAndLostAreReportedOnceAndClicksMoveFocus)
{
    Frames f;
    Form form;
    f.run({}, std::ref(form));
    f.run({ key(Key::Tab) }, std::ref(form));
    EXPECT_TRUE(form.seen["name"].gained_focus);
    // A frame without input: the focus stays, but the report of gaining it must not be repeated.
    f.run({}, std::ref(form));
    EXPECT_TRUE(form.seen["name"].has_focus);
    EXPECT_FALSE(form.seen["name"].gained_focus);

    // Row 2 is "mail", as "label" takes row 1. Both sides of the move are reported in the same
    // frame.
    f.run(click_at(row(2).center()), std::ref(form));
    EXPECT_EQ(form.focused(), "mail");
    EXPECT_TRUE(form.seen["mail"].gained_focus);
    EXPECT_TRUE(form.seen["name"].lost_focus);
    f.run({}, std::ref(form));
    EXPECT_FALSE(form.seen["name"].lost_focus);

    // A press on nothing focusable takes the focus away.
    f.run(click_at({ 300, 250 }), std::ref(form));
    // The point (300, 250) lies outside the rows, which end at x = 110 and y = 160.
    EXPECT_EQ(form.focused(), "");
    EXPECT_TRUE(form.seen["mail"].lost_focus);
}

TEST(Focus, RequestedFocusAndEnterOrSpaceClickTheFocusedControl)
{
    for (Key k : { Key::Enter, Key::Space }) {
        Frames f;
        Form form;
        f.run({}, std::ref(form));
        // The request comes after form has already made its Responses for this frame, so these
        // cannot show it; the run after this one is where has_focus and gained_focus are checked.
        f.run({}, [&](Context& ctx) {
            form(ctx);
            gui::request_focus(ctx, gui::make_id(ctx, "ok"));
        });
        f.run({}, std::ref(form));
        EXPECT_EQ(form.focused(), "ok");
        EXPECT_TRUE(form.seen["ok"].gained_focus) << "a focus asked for after the widget shows in the next frame";
        f.run({ key(k) }, std::ref(form));
        EXPECT_TRUE(form.seen["ok"].clicked());
        // fake_click tells a click made by a key from one made by the pointer.
        EXPECT_TRUE(form.seen["ok"].fake_click);
        EXPECT_FALSE(form.seen["name"].clicked());
        // Shift+Enter is not a click.
        f.run({ key(k, true) }, std::ref(form));
        EXPECT_FALSE(form.seen["ok"].clicked());
    }
}

TEST(Focus, SurvivesASkippedFrameAndLeavesAControlThatIsGone)
{
    Frames f;
    Form form;
    f.run({}, std::ref(form));
    // Two Tabs in one frame each move the focus: to "name", then past the label to "mail".
    f.run({ key(Key::Tab), key(Key::Tab) }, std::ref(form));
    ASSERT_EQ(form.focused(), "mail");

    form.skip = { "mail" };
    f.run({}, std::ref(form));
    form.skip.clear();
    f.run({}, std::ref(form));
    EXPECT_EQ(form.focused(), "mail") << "one frame away keeps the focus";
    // Coming back after one frame away is no new gain, so a control that reacts to gained_focus is
    // not set off again.
    EXPECT_FALSE(form.seen["mail"].gained_focus);

    // This time the control is away for three frames in a row, and the context itself must drop
    // the focus, as focused_id shows; form.focused() would be empty anyway while "mail" is left
    // out.
    form.skip = { "mail" };
    f.run({}, std::ref(form));
    f.run({}, std::ref(form));
    f.run({}, std::ref(form));
    EXPECT_FALSE(gui::focused_id(f.ctx()).has_value());
    form.skip.clear();
    f.run({}, std::ref(form));
    EXPECT_EQ(form.focused(), "") << "a control that comes back does not take the focus again";
    // With the focus dropped, Tab starts from the first control instead of going on from where
    // "mail" stood.
    f.run({ key(Key::Tab) }, std::ref(form));
    EXPECT_EQ(form.focused(), "name");
}

TEST(Focus, LockedKeysStayWithTheFocusedControl)
{
    Frames f;
    Form form;
    f.run({}, std::ref(form));
    f.run({ key(Key::Tab) }, std::ref(form));
    // The lock is asked for anew in each frame that runs this, after the form has laid out the
    // control.
    auto locking = [&](Context& ctx) {
        form(ctx);
        gui::lock_keys(ctx, gui::make_id(ctx, "name"));
    };
    f.run({}, locking);
    // Starts as true so that the last check fails if the callback below never runs.
    bool taken = true;
    f.run({ key(Key::Tab), key(Key::Enter) }, [&](Context& ctx) {
        locking(ctx);
        // The indexes are those of the events passed to this run: 0 is Tab, 1 is Enter.
        taken = gui::event_consumed(ctx, 0) || gui::event_consumed(ctx, 1);
    });
    EXPECT_EQ(form.focused(), "name");
    EXPECT_FALSE(form.seen["name"].clicked());
    EXPECT_FALSE(taken) << "the editor reads them itself";
}

// The form beneath, and a modal card over it with two buttons and, while
// `popup` is set, a menu opened over the card with one more.
struct Modal {
    Form under;
    bool shown = true;
    bool popup = false;
    bool locked = false;
    std::map<std::string, Response> seen;
    void operator()(Context& ctx)
    {
        // The form is laid out on each frame, also under an open card, so that its Responses show
        // what still reaches it. Its rows end at x = 110 and the card is placed at x = 200, so it
        // is the trap, not an overlap, that keeps the keys from them.
        under(ctx);
        if (locked)
            gui::lock_keys(ctx, gui::make_id(ctx, "name"));
        // Cleared before the early return, so a card that is no longer shown leaves no focused
        // button behind for focused() to find.
        seen.clear();
        if (!shown)
            return;
        gui::Id const card = gui::id::make("card");
        gui::Area(card)
            .order(gui::Order::Foreground)
            .fixed_pos({ 200, 20 })
            .size({ 150, 200 })
            .show(ctx, [&](gui::Painter&, Rect r) {
                for (int i = 0; i < 2; ++i) {
                    std::string const name = i == 0 ? "cancel" : "save";
                    seen[name] = gui::interact(ctx,
                        Rect::from_min_size(
                            r.min + gui::Vec2 { 10.0f, 10.0f + 40.0f * static_cast<float>(i) }, { 100, 30 }),
                        gui::make_id(ctx, name), Sense::click_only());
                }
            });
        // Names the card's layer as the one that holds the focus. The menu below is a separate
        // area, opened after this call, and its entry has to be reached by Tab as well.
        gui::trap_focus(ctx, { gui::Order::Foreground, card });
        if (!popup)
            return;
        gui::Area(gui::id::make("menu"))
            .order(gui::Order::Foreground)
            .fixed_pos({ 220, 150 })
            .show(ctx, [&](gui::Painter&, Rect r) {
                seen["entry"] = gui::interact(
                    ctx, Rect::from_min_size(r.min, { 100, 30 }), gui::make_id(ctx, "entry"), Sense::click_only());
            });
    }
    std::string focused() const
    {
        // A control of the card or menu is given by its bare name, one of the form with "under "
        // before it, so a test can tell on which side of the modal the focus is.
        for (auto const& [n, r] : seen) {
            if (r.has_focus)
                return n;
        }
        return under.focused().empty() ? "" : "under " + under.focused();
    }
};

TEST(Focus, AModalKeepsTabAndShiftTabInsideIt)
{
    struct Case {
        bool popup;
        std::vector<bool> shifts;
        std::vector<std::string> expected;
    } cases[] = {
        { false, { false, false, false }, { "cancel", "save", "cancel" } },
        { false, { true, true }, { "save", "cancel" } },
        // What opens over the card is inside too.
        { true, { false, false, false, false }, { "cancel", "save", "entry", "cancel" } },
    };
    for (Case const& c : cases) {
        Frames f;
        Modal modal;
        modal.popup = c.popup;
        // Two frames pass before the first key, so the card and the menu have both been shown when
        // Tab arrives.
        f.run({}, std::ref(modal));
        f.run({}, std::ref(modal));
        for (std::size_t i = 0; i < c.shifts.size(); ++i) {
            f.run({ key(Key::Tab, c.shifts[i]) }, std::ref(modal));
            EXPECT_EQ(modal.focused(), c.expected[i]) << "after key " << i;
        }
    }
}

TEST(Focus, AWidgetUnderAModalTakesNoKeys)
{
    // The form's first field has the focus, and keeps its keys, when a
    // modal opens over it.
    Frames f;
    Modal modal;
    modal.shown = false;
    f.run({}, std::ref(modal));
    f.run({ key(Key::Tab) }, std::ref(modal));
    ASSERT_EQ(modal.focused(), "under name");
    // The lock and the card come in the same frame, while "name" still has the focus from the Tab
    // before. This is the hard case: a field that claims its keys just as a modal covers it.
    modal.locked = true;
    modal.shown = true;
    f.run({}, std::ref(modal));
    f.run({ key(Key::Enter) }, std::ref(modal));
    EXPECT_FALSE(modal.under.seen["name"].clicked()) << "Enter clicks nothing beneath";
    EXPECT_FALSE(modal.under.seen["name"].has_focus) << "an editor beneath would read Enter itself";
    f.run({ key(Key::Tab) }, std::ref(modal));
    EXPECT_EQ(modal.focused(), "cancel") << "Tab, though the field keeps it, moves into the card";
    // Once the modal is gone, Tab walks the form again.
    modal.shown = false;
    modal.locked = false;
    // One frame without the card and the lock comes before the key, so that Tab is judged by a
    // form that is free again.
    f.run({}, std::ref(modal));
    f.run({ key(Key::Tab) }, std::ref(modal));
    EXPECT_EQ(modal.focused(), "under name");
}

} // namespace focus_tests

namespace focus_tests {

TEST(Focus, KeysThatMovedOrClickedAreTakenAndOthersCanBeTakenOnce)
{
    Frames f;
    Form form;
    f.run({}, std::ref(form));
    // Gathers one entry per event over all the frames run below, in the order of the events.
    std::vector<bool> consumed;
    bool clicked = false, escape_first = false, escape_again = false, ctrl_s = false, ctrl_equals = false;
    gui::Modifiers ctrl;
    ctrl.ctrl = true;
    gui::Modifiers command;
    command.command = true;
    // Ctrl+= types "=" as it is pressed: taking the press takes that text,
    // never text typed apart from it.
    std::vector<gui::input::Event> events { key(Key::Tab), key(Key::Enter), key(Key::Escape),
        gui::input::KeyEvent { Key::S, true, false, ctrl }, gui::input::KeyEvent { Key::Equals, true, false, ctrl },
        gui::input::TextEvent { "=", true }, gui::input::TextEvent { "x" } };
    auto ui = [&](Context& ctx) {
        form(ctx);
        // The results are joined with |= because ui runs in several frames and a later one must
        // not wipe out a success. Unlike ||, it also calls consume_key each time, even when the
        // flag is already set.
        clicked |= form.seen["name"].clicked();
        escape_first |= gui::consume_key(ctx, {}, Key::Escape);
        // Asks for the same key again in the same frame; it stays false because the call above has
        // taken the press.
        escape_again |= gui::consume_key(ctx, {}, Key::Escape);
        ctrl_s |= gui::consume_key(ctx, command, Key::S);
        ctrl_equals |= gui::consume_key(ctx, command, Key::Equals);
        // Runs last, so that the keys taken by the calls above already count as consumed.
        for (std::size_t i = 0; i < ctx.input().events().size(); ++i)
            consumed.push_back(gui::event_consumed(ctx, i));
    };
    // A key the focused control may act on ends its frame's input: what
    // follows comes in the frames run at once after it, each event once.
    double wait = f.run(events, ui).repaint_delay;
    // A delay of 0 asks for another frame at once, which means events are still held back. The
    // bound of 8 ends the loop if the delay never rises above 0.
    for (int after = 0; wait == 0.0 && after < 8; ++after)
        wait = f.run({}, ui).repaint_delay;
    EXPECT_TRUE(clicked) << "Tab focused it, then Enter clicked it";
    // Only the last event, the "x", is left over; the "=" goes with its key press. The extra
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(consumed, (std::vector<bool> { true, true, true, true, true, true, false }));
    EXPECT_TRUE(escape_first);
    EXPECT_FALSE(escape_again);
    EXPECT_TRUE(ctrl_s) << "Ctrl and Command count as one";
    EXPECT_TRUE(ctrl_equals);
}

} // namespace focus_tests

namespace focus_tests {

// Twenty focusable rows in a scroll area 100 points high, from y = 20.
struct Column {
    // Shows y 20 to 120. The content is 20 rows of 30 points, 600 in all, so the offset runs from
    // 0 to 500.
    Rect viewport = Rect::from_min_size({ 10, 20 }, { 200, 100 });
    gui::Id area = gui::id::make("column");
    std::map<int, Response> seen;
    bool lock_first = false;
    void operator()(Context& ctx)
    {
        seen.clear();
        gui::Painter painter = ctx.layer_painter(gui::LayerId::background());
        gui::ScrollArea(area).show(ctx, painter, viewport, [&](gui::Painter&, gui::Pos2 origin) {
            for (int i = 0; i < 20; ++i) {
                Rect const r
                    = Rect::from_min_size(origin + gui::Vec2 { 0.0f, 30.0f * static_cast<float>(i) }, { 180, 24 });
                // The id comes from the row's index, not its place, so a row stays the same
                // control while scrolling moves its rectangle.
                seen[i] = gui::interact(ctx, r, gui::make_id(ctx, static_cast<std::uint64_t>(i)), Sense::click_only());
                if (i == 0 && lock_first)
                    gui::lock_keys(ctx, seen[i].id);
            }
            return gui::Vec2 { 180, 600 };
        });
    }
    int focused() const
    {
        for (auto const& [i, r] : seen) {
            if (r.has_focus)
                return i;
        }
        // No row is numbered -1, so it can stand for no focus.
        return -1;
    }
    float offset(Context& ctx) const { return gui::ScrollArea::offset_of(ctx, area).y; }
};

// Whether the focused widget of the last pass showed whole where it can
// show, with its ring.
bool seen_with_ring(Context& ctx)
{
    std::optional<gui::ui_state::ShownFocus> const f = gui::shown_focus(ctx);
    // Both corners have to lie in the visible part; a row cut at one edge fails, as does having no
    // focused widget or no ring.
    return f && f->ring && f->visible.contains(f->rect.min) && f->visible.contains(f->rect.max);
}

TEST(FocusShown, TabScrollsEachControlIntoSightWithItsRingAndAPointerPressHidesTheRing)
{
    Frames f;
    Column column;
    f.run({}, std::ref(column));
    for (int i = 0; i < 20; ++i) {
        f.run({ key(Key::Tab) }, std::ref(column));
        f.run({}, std::ref(column)); // the frame that shows it scrolled
        ASSERT_EQ(column.focused(), i);
        EXPECT_TRUE(seen_with_ring(f.ctx())) << "row " << i << " at offset " << column.offset(f.ctx());
    }
    // Starts at 18, since the loop above ended on the last row, 19. Going up, rows come in from
    // the upper edge instead of the lower one.
    for (int i = 18; i >= 0; --i) {
        f.run({ key(Key::Tab, true) }, std::ref(column));
        f.run({}, std::ref(column));
        EXPECT_TRUE(seen_with_ring(f.ctx())) << "back at row " << i;
    }
    // Copied before the next run clears seen. The walk back ended on row 0, so it is in sight and
    // the click lands on it.
    Rect const shown = column.seen[0].rect;
    f.run(click_at(shown.center()), std::ref(column));
    f.run({}, std::ref(column));
    // The optional has to hold a value before the next line reads through it.
    ASSERT_TRUE(gui::shown_focus(f.ctx()));
    EXPECT_FALSE(gui::shown_focus(f.ctx())->ring) << "the pointer marks what it pressed";
}

// Rows of a settings list, `width` wide and `height` tall, each with a
// small switch on its right end that stands for the row, in a scroll area
// 200 points wide and 100 high.
struct Rows {
    float width = 180.0f;
    float height = 60.0f;
    Rect viewport = Rect::from_min_size({ 10, 20 }, { 200, 100 });
    gui::Id area = gui::id::make("rows");
    std::map<int, Rect> rows;
    std::map<int, Response> seen;
    void operator()(Context& ctx)
    {
        seen.clear();
        gui::Painter painter = ctx.layer_painter(gui::LayerId::background());
        gui::ScrollArea(area).show(ctx, painter, viewport, [&](gui::Painter&, gui::Pos2 origin) {
            for (int i = 0; i < 12; ++i) {
                Rect const row = Rect::from_min_size(
                    origin + gui::Vec2 { 0.0f, height * static_cast<float>(i) }, { width, height });
                // Kept so that the test can measure the row itself; the Response holds only the
                // knob's side of it.
                rows[i] = row;
                // Names the whole row as what should be seen, ahead of the knob's interact call.
                // The knob is only 18 points high, so scrolling to it alone could leave its
                // 60-point row cut.
                ctx.ui_state().sight_row(row);
                Rect const knob = Rect::from_center_size({ row.max.x - 20.0f, row.center().y }, { 30.0f, 18.0f });
                seen[i]
                    = gui::interact(ctx, knob, gui::make_id(ctx, static_cast<std::uint64_t>(i)), Sense::click_only());
            }
            return gui::Vec2 { width, height * 12.0f };
        });
    }
};

// Both ways through the list. A row that fits shows whole, also one as
// wide as the area; a row taller than the area fills it (but for the room
// kept round the control) with the control in sight.
TEST(FocusShown, TabShowsTheWholeRowOfAControlThatStandsForItWhereTheRowFits)
{
    struct Case {
        char const* name;
        float width;
        float height;
        bool fits;
    };
    Case const cases[] = {
        { "a row narrower than the area", 180.0f, 60.0f, true },
        { "a row as wide as the area", 200.0f, 60.0f, true },
        { "a row taller than the area", 180.0f, 140.0f, false },
        { "a tall row as wide as the area", 200.0f, 140.0f, false },
    };
    for (Case const& c : cases) {
        Frames f;
        Rows rows;
        rows.width = c.width;
        rows.height = c.height;
        auto look = [&](int i, char const* way) {
            EXPECT_TRUE(seen_with_ring(f.ctx())) << c.name << ", " << way << " row " << i;
            Rect const row = rows.rows[i];
            // The part of the row that is really in view; for a row 140 high in an area 100 high
            // it can be 100 at most.
            Rect const shown = row.intersect(rows.viewport);
            if (c.fits)
                EXPECT_TRUE(rows.viewport.contains(row.min) && rows.viewport.contains(row.max))
                    << c.name << ", " << way << " row " << i << " cut: " << row.min.y << ".." << row.max.y;
            else
                EXPECT_GE(shown.height(), rows.viewport.height() - 8.0f)
                    << c.name << ", " << way << " row " << i << " at " << row.min.y << ".." << row.max.y;
        };
        f.run({}, std::ref(rows));
        for (int i = 0; i < 12; ++i) {
            f.run({ key(Key::Tab) }, std::ref(rows));
            f.run({}, std::ref(rows));
            ASSERT_TRUE(rows.seen[i].has_focus) << c.name << ", row " << i;
            look(i, "forth to");
        }
        // The walk back checks the other direction, where a tall row is reached from its lower
        // end.
        for (int i = 10; i >= 0; --i) {
            f.run({ key(Key::Tab, true) }, std::ref(rows));
            f.run({}, std::ref(rows));
            look(i, "back to");
        }
    }
}

TEST(FocusShown, SpaceOnAControlOutOfSightWaitsTillItShows)
{
    Frames f;
    Column column;
    f.run({}, std::ref(column));
    // Tabs and Space in one frame, as a quick typist's keys arrive: row 6
    // is out of sight when Space comes.
    std::vector<gui::input::Event> keys(7, key(Key::Tab));
    keys.push_back(key(Key::Space));
    f.run(keys, std::ref(column));
    ASSERT_EQ(column.focused(), 6);
    EXPECT_FALSE(column.seen[6].clicked()) << "clicked unseen";
    bool clicked = false;
    // The click may come in any of the next four frames, but in the frame where it comes the row's
    // center has to be inside the area.
    for (int frame = 0; frame < 4 && !clicked; ++frame) {
        f.run({}, std::ref(column));
        if (column.seen[6].clicked()) {
            clicked = true;
            EXPECT_TRUE(column.viewport.contains(column.seen[6].rect.center())) << "clicked before it showed";
        }
    }
    EXPECT_TRUE(clicked) << "the Space held back is never given";
}

TEST(FocusShown, PageKeysScrollTheAreaHoldingTheFocusUnlessItsControlKeepsTheKeys)
{
    struct Case {
        Key key;
        // Offsets before and after the key. One page moves 60 of the 100 visible points; End stops
        // at 600 - 100 = 500, and a PageDown from there stays put.
        float from;
        float to;
    } cases[] = {
        { Key::PageDown, 0.0f, 60.0f },
        { Key::End, 0.0f, 500.0f },
        { Key::PageUp, 500.0f, 440.0f },
        { Key::Home, 300.0f, 0.0f },
        { Key::PageDown, 500.0f, 500.0f },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(gui::input::key_name(c.key));
        Frames f;
        Column column;
        f.run({}, std::ref(column));
        // Focusing row 0 gives the page keys an area to act on; scroll_to then sets the starting
        // offset, and a frame passes before the key so that it is in effect.
        f.run({ key(Key::Tab) }, std::ref(column));
        f.run({}, std::ref(column));
        gui::ScrollArea::scroll_to(f.ctx(), column.area, { 0.0f, c.from });
        f.run({}, std::ref(column));
        f.run({ key(c.key) }, std::ref(column));
        EXPECT_FLOAT_EQ(column.offset(f.ctx()), c.to);
    }
    Frames f;
    Column column;
    // Row 0 now locks its keys in each frame, as a text field would, so End must not reach the
    // area: the offset stays 0 where the second case above went to 500.
    column.lock_first = true;
    f.run({}, std::ref(column));
    f.run({ key(Key::Tab) }, std::ref(column));
    f.run({ key(Key::End) }, std::ref(column));
    EXPECT_FLOAT_EQ(column.offset(f.ctx()), 0.0f) << "a text field's End stays in the field";
}

} // namespace focus_tests
