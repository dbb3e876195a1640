// The small routines of the editor's frame: the peek card's body, the
// tooltip of a formula that failed to draw, PDF page steps, the keyboard
// focus, the input snapshot and the input method's area.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "editor_support.hpp"
#include "gui/area.hpp"
#include "gui/interact.hpp"
#include "paint_support.hpp"
#include "support/fake_renderer.hpp"
#include "wendle_editor/frame.hpp"
#include "wendle_editor/marks.hpp"
#include "wendle_editor/peek.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/math.hpp"

namespace frame_tests {

using namespace wendle_editor;
using namespace wendle_editor::testing;
using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using wendle_ui::theme::Theme;

// Keeps one headless context over several frames, because a hover or a click is only recognised
// from what earlier frames left in it. The block is an embed marked as missing, so the card has a
// message to show and needs no content loaded.
struct PeekFrames {
    explicit PeekFrames(Theme theme_)
        : theme(std::move(theme_))
    {
        block.embed = layout::EmbedBlock {};
        block.embed->width = SIZE.x;
        block.embed->height = SIZE.y;
        block.embed->missing = true;
        block.embed->message = "Nothing here";
    }

    /// One frame with the card at CORNER; gives whether it was clicked.
    bool frame(std::vector<gui::Event> events)
    {
        gui::RawInput raw;
        raw.events = std::move(events);
        bool clicked = false;
        headless.run(std::move(raw), [&](gui::Context& ctx) {
            gui::Id const id = gui::id::child(gui::Id { 0xED17 }, "peek");
            gui::Area area(id);
            // A fixed place without constraining keeps the card exactly at CORNER, so the expected
            // rectangles can be worked out from the constants.
            area.order(gui::Order::Foreground).fixed_pos(CORNER).size(SIZE).constrain(false);
            area.show(ctx, [&](gui::Painter&, Rect r) {
                gui::ui::Ui inside(ctx, area.layer_id(), id, r);
                // The result belongs to this frame alone; `clicked` starts as false in each call
                // of frame().
                clicked = peek_body(inside, SIZE, theme, block);
            });
        });
        return clicked;
    }

    // With CORNER the card covers x from 100 to 400 and y from 80 to 200, which leaves room on the
    // 800 by 600 screen for a pointer outside it.
    static constexpr Vec2 SIZE { 300.0f, 120.0f };
    static constexpr Pos2 CORNER { 100.0f, 80.0f };
    Theme theme;
    layout::LineLayout block;
    gui::headless::Headless headless { { 800, 600 } };
};

// Goes through a hover, a press, a release and a move away on one context, in both themes. The
// order matters: the shapes and the cursor are read after the hover frames, before the press
// changes anything.
TEST(PeekBody, AShadowBelowTheCardAHandOverItAndAClickForItsFrameOnly)
{
    for (bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        PeekFrames f(dark ? Theme::dark() : Theme::light());
        // The middle of the card.
        Pos2 const inside { 250.0f, 140.0f };
        // The second frame's hit test knows the card from the first.
        EXPECT_FALSE(f.frame({ moved(inside) }));
        EXPECT_FALSE(f.frame({}));

        // The first blurred rectangle is taken to be the shadow; its position in the flattened
        // list then tells whether it is painted before the rest.
        std::vector<Painted> const shapes = flatten(f.headless.output().shapes);
        auto const shadow = std::find_if(shapes.begin(), shapes.end(), [](Painted const& p) {
            auto const* r = std::get_if<gui::shape::RectShape>(&p.shape.value);
            return r && r->blur_width > 0.0f;
        });
        ASSERT_NE(shadow, shapes.end());
        auto const& blur = std::get<gui::shape::RectShape>(shadow->shape.value);
        Rect const card = Rect::from_min_size(PeekFrames::CORNER, PeekFrames::SIZE);
        // The shadow is the card's rectangle moved 10 points down, so it covers y from 90 to 210.
        EXPECT_EQ(blur.rect, card.translate({ 0.0f, 10.0f }));
        EXPECT_EQ(blur.corner_radius, gui::CornerRadius::same(9.0f));
        EXPECT_FLOAT_EQ(blur.blur_width, 28.0f);
        gui::Color32 const s = f.theme.shadow;
        // The four premultiplied channels, alpha among them, are scaled alike, so the colour keeps
        // its hue and only fades. Adding 0.5 before the cast rounds to the nearest: 255 gives
        // 222.35 and so 222.
        auto times = [](std::uint8_t c) { return static_cast<std::uint8_t>(std::min(c * 0.87f + 0.5f, 255.0f)); };
        EXPECT_EQ(blur.fill, gui::Color32::from_rgba_premultiplied(times(s.r), times(s.g), times(s.b), times(s.a)));
        EXPECT_EQ(shadow, shapes.begin()) << "the shadow goes under everything of the card";
        EXPECT_EQ(f.headless.output().platform_output.cursor_icon, gui::output::CursorIcon::PointingHand);

        // The press alone is no click; the click is told in the frame that brings the release.
        EXPECT_FALSE(f.frame({ press(inside) }));
        EXPECT_TRUE(f.frame({ press(inside, false) })) << "clicked in the frame of the release";
        EXPECT_FALSE(f.frame({})) << "and in that frame only";
        // Once the pointer is off the card, the hand must give way to the default cursor.
        EXPECT_FALSE(f.frame({ moved({ 700.0f, 500.0f }) }));
        EXPECT_EQ(f.headless.output().platform_output.cursor_icon, gui::output::CursorIcon::Default);
    }
}

// The first line is fixed and the renderer's message follows after a line break. An empty message
// still leaves the break.
TEST(FormulaTip, SaysItCannotDrawTheFormulaThenWhy)
{
    EXPECT_EQ(
        formula_tip("Undefined control sequence \\bad"), "Can't draw this formula\nUndefined control sequence \\bad");
    EXPECT_EQ(formula_tip(""), "Can't draw this formula\n");
}

TEST(FormulaTip, AHoverAreaOverAFailedFormulaShowsItsTip)
{
    // Offset 14 is inside the word `text`, two lines below the formula, so the caret is not on the
    // formula's line.
    Editor e = editor_on("a $\\bad$ b\n\ntext\n", 14);
    Screen s;
    wendle_ui::diagrams::Diagrams diagrams;
    diagrams.register_renderer(wendle_test::fake_renderer("math-inline"));
    wendle_ui::math::Measures math { wendle_test::no_math() };
    // The trailing return type keeps the reference. By deduction the lambda would return a copy,
    // and taking the address of its result below would not compile.
    auto frame = [&](std::vector<gui::Event> events, double time) -> gui::FullOutput const& {
        gui::RawInput raw;
        raw.events = std::move(events);
        raw.time = time;
        return s.headless.run(std::move(raw), [&](gui::Context& ctx) {
            // Without this there would be no accessibility tree to look the hover area up in.
            gui::set_accessibility(ctx, true);
            gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::Id { 1 }, s.rect);
            EditorEnv env = s.env();
            env.diagrams = &diagrams;
            env.math = &math;
            (void)e.show(ui, s.rect, env);
        });
    };
    // By the end of these two frames the formula must have been tried and its error stored, since
    // the tip and the hover area are both built from it.
    frame({}, 0.0);
    frame({}, 0.1);
    ASSERT_FALSE(e.visible.empty());
    layout::LineLayout const& first = e.visible.front().layout;
    ASSERT_EQ(first.formulas.size(), 1u);
    ASSERT_TRUE(first.formulas[0].error);
    std::string const tip = "Can't draw this formula\n" + *first.formulas[0].error;

    // The area's id is rebuilt here step by step. The nesting must match the editor's own, or the
    // lookup below finds no node.
    gui::Id const area = gui::id::child(gui::id::child(gui::id::child(gui::Id { e.id }, "math-error"), 0), 0);
    float const left = text_column(s.rect, 16.0f, 740.0f, false, std::nullopt).left;
    // A formula's rectangle is relative to its line's text, so the column's left edge, the indent
    // and the line's vertical offsets are added to place it on the screen.
    Vec2 const origin { left + first.indent, e.visible.front().y + first.top + first.shift_y };
    Rect const over = first.formulas[0].rect.translate(origin).expand(2.0f);

    // Looks for the fixed first line only; the full wording is compared through the accessibility
    // node.
    auto tip_painted = [&](gui::FullOutput const& out) {
        for (Painted const& p : flatten(out.shapes)) {
            auto const* t = std::get_if<gui::shape::TextShape>(&p.shape.value);
            if (t && t->galley && t->galley->job.text.starts_with("Can't draw this formula"))
                return true;
        }
        return false;
    };
    // The pointer is away from the formula here: no tip may be painted, yet the hover area must
    // already be there.
    gui::FullOutput const* out = &frame({ moved({ 1000.0f, 700.0f }) }, 0.2);
    EXPECT_FALSE(tip_painted(*out));
    gui::accessibility::Node const* node = out->accessibility->find({ area.value });
    ASSERT_NE(node, nullptr) << "a hover area per failed formula";
    EXPECT_EQ(node->bounds, over) << "2 points larger on each side";
    EXPECT_EQ(node->value, tip) << "read out as the tooltip says it";

    // Time moves on by 0.1 a frame with the pointer at rest, as a tooltip may wait before it
    // shows. The loop ends at the first frame with the tip, so no exact delay is fixed, only that
    // it comes before 3.0.
    bool shown = false;
    for (double t = 0.3; t < 3.0 && !shown; t += 0.1)
        shown = tip_painted(frame({ moved(over.center()) }, t));
    EXPECT_TRUE(shown) << "the tooltip shows while the pointer rests on the formula";
}

// Pages are unsigned, so going back from 0 has to stay at 0 instead of wrapping to a huge number.
// From 41 the steps lead to 40 and 42.
TEST(PdfPages, PreviousStopsAtTheFirstAndNextHasNoLimit)
{
    struct Case {
        std::size_t shown;
        std::size_t previous;
        std::size_t next;
    };
    Case const cases[] = { { 0, 0, 1 }, { 1, 0, 2 }, { 41, 40, 42 }, { 1000000, 999999, 1000001 } };
    for (Case const& c : cases) {
        EXPECT_EQ(previous_page(c.shown), c.previous) << c.shown;
        EXPECT_EQ(next_page(c.shown), c.next) << c.shown;
    }
    gui::Context ctx;
    // The page is read back as std::uint64_t under the same id, so a reader has to ask for that
    // type.
    store_page(ctx, gui::Id { 0x9d }, 7);
    EXPECT_EQ(gui::memory_of(ctx).get_copy<std::uint64_t>(gui::Id { 0x9d }), 7u);
}

TEST(EditorFocus, HeldOnlyWhenTheEditorsIdHasIt)
{
    Editor e = editor_on("some text\n");
    Screen s;
    // Starts as true, the opposite of the first expectation, so a check that never ran would be
    // noticed.
    bool held = true;
    auto check = [&](gui::Context& ctx) { held = e.has_focus(ctx); };
    s.run(e, {}, 0.0, check);
    EXPECT_FALSE(held) << "nothing has the focus";
    // The focus is asked for in one frame and looked at in the next.
    s.run(e, {}, 0.1, [&](gui::Context& ctx) { e.focus(ctx); });
    s.run(e, {}, 0.2, check);
    EXPECT_TRUE(held);
    EXPECT_TRUE(e.focused);
    (void)e.open_find();
    // A frame is run between opening the find bar and checking, so that its field can take the
    // focus.
    s.run(e, {}, 0.3);
    s.run(e, {}, 0.4, check);
    ASSERT_TRUE(e.find);
    EXPECT_FALSE(held) << "the find field has it";
}

TEST(EditorFocus, AKeyThatMovedTheFocusInNeverEditsTheNote)
{
    // In the frame's order: a button whose click hands the editor the
    // keyboard, a control before the editor, the editor, a control after it.
    gui::Id const button { 0xB1 };
    gui::Id const before { 0xB2 };
    gui::Id const after { 0xB3 };
    // `from` is the control that has the focus at first, and `keys` are the events sent in one
    // frame to move it on.
    struct Way {
        char const* name;
        gui::Id from;
        std::vector<gui::Event> keys;
    };
    Way const ways[] = {
        { "Tab from the control before", before, { key(gui::Key::Tab) } },
        { "Shift+Tab from the control after", after, { key(gui::Key::Tab, true) } },
        { "Enter on a button that focuses it", button, { key(gui::Key::Enter) } },
        { "Space on a button that focuses it", button, { key(gui::Key::Space), gui::input::TextEvent { " ", true } } },
    };
    // `caret` is the offset the editor starts with, and `typed` is the whole text expected after
    // one `x`.
    struct Note {
        char const* name;
        char const* text;
        std::size_t caret;
        char const* typed; // "x" typed once the editor has the keyboard
    };
    Note const notes[] = {
        { "an empty note", "", 0, "x" },
        { "the caret at a heading", "# Gamma\n", 0, "x# Gamma\n" },
        { "the caret mid-line", "some words\n", 4, "somex words\n" },
        // Shift+Tab would take the indent out.
        { "an indented line", "\tlist item\n", 3, "\tlixst item\n" },
    };
    // Each pairing gets a new editor and screen, so no focus or text carries over from the one
    // before.
    for (Way const& way : ways) {
        for (Note const& note : notes) {
            SCOPED_TRACE(std::string(way.name) + ", " + note.name);
            Editor e = editor_on(note.text, note.caret);
            Screen s;
            double time = 0.0;
            // Runs one frame 0.1 later than the last. With `focus` given, that id asks for the
            // keyboard before the controls are shown.
            auto frame = [&](std::vector<gui::Event> events, std::optional<gui::Id> focus = {}) {
                gui::RawInput raw;
                raw.events = std::move(events);
                raw.time = time += 0.1;
                s.headless.run(std::move(raw), [&](gui::Context& ctx) {
                    if (focus)
                        gui::request_focus(ctx, *focus);
                    auto control = [&](gui::Id id, float y) {
                        return gui::interact(
                            ctx, Rect::from_min_size({ 10, y }, { 40, 20 }), id, gui::Sense::click_only());
                    };
                    // The click hands over the focus before the editor is shown in the same frame,
                    // so the Enter or Space that made it is still among the frame's events when
                    // the editor reads them. This is the case where the key could end up in the
                    // note.
                    if (control(button, 10).clicked())
                        e.focus(ctx);
                    (void)control(before, 40);
                    gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::Id { 1 }, s.rect);
                    (void)e.show(ui, s.rect, s.env());
                    (void)control(after, 70);
                });
            };
            // The first frame makes the controls known, the second gives the focus to the starting
            // control, and the third lets that settle before the editor is checked to be without
            // it.
            frame({});
            frame({}, way.from);
            frame({});
            ASSERT_FALSE(e.focused);
            // Shift+Tab may stop on the editor's own controls first.
            for (int tries = 0; tries < 8 && !e.focused; ++tries)
                frame(way.keys);
            frame({});
            ASSERT_TRUE(e.focused) << "the key moved the keyboard to the editor";
            // A newline, a tab, a space or a lost indent from the moving key would show up here.
            EXPECT_EQ(e.document.text().to_string(), note.text) << "the key that moved the focus edited nothing";
            frame({ gui::input::TextEvent { "x" } });
            EXPECT_EQ(e.document.text().to_string(), note.typed) << "typing lands at the caret the note had";
        }
    }
}

// Feeds frames with different input to one editor and reads its snapshot after each, so a value
// left over from an earlier frame would fail.
TEST(InputSnapshot, CopiesTheFramesInputAtOnce)
{
    Editor e = editor_on("some text\n");
    Screen s;
    s.run(e, { moved({ 300, 200 }) }, 1.0);
    s.modifiers.shift = true;
    s.run(e,
        { moved({ 310, 210 }), press({ 310, 210 }),
            gui::input::MouseWheelEvent { gui::input::MouseWheelUnit::Point, { 0.0f, -30.0f }, {} } },
        1.5);
    InputSnapshot const& in = e.input;
    EXPECT_DOUBLE_EQ(in.time, 1.5);
    EXPECT_EQ(in.events.size(), 3u);
    EXPECT_TRUE(in.modifiers.shift);
    EXPECT_TRUE(in.primary_pressed);
    EXPECT_TRUE(in.primary_down);
    EXPECT_EQ(in.pointer, (Pos2 { 310, 210 }));
    EXPECT_EQ(in.interact_pointer, (Pos2 { 310, 210 }));
    // Compared with the context's own smoothed value, not with the -30 of the wheel event.
    EXPECT_EQ(in.scroll_delta, s.headless.ctx().input().smooth_scroll_delta);

    // Held, moved on: no press this frame, the press's place is where it acts.
    s.run(e, { moved({ 330, 240 }) }, 1.6);
    EXPECT_FALSE(e.input.primary_pressed);
    EXPECT_TRUE(e.input.primary_down);
    EXPECT_EQ(e.input.pointer, (Pos2 { 330, 240 }));
    EXPECT_EQ(e.input.interact_pointer, (Pos2 { 310, 210 }));
    // The release and the pointer's leaving arrive in one frame: the button is up and both
    // positions are empty, not left at their last values.
    s.run(e, { press({ 330, 240 }, false), gui::input::PointerGoneEvent {} }, 1.7);
    EXPECT_FALSE(e.input.primary_down);
    EXPECT_FALSE(e.input.pointer);
    EXPECT_FALSE(e.input.interact_pointer);
    EXPECT_TRUE(e.input.events.size() == 2u);
}

TEST(InputMethodArea, BothRectanglesGoThroughTheLayersTransform)
{
    // A point is scaled by 2 and then moved by (10, -20): the corner (100, 50) becomes (210, 80),
    // and the cursor's (40, 10) becomes (90, 0).
    gui::TSTransform const t { 2.0f, { 10.0f, -20.0f } };
    gui::output::ImeOutput const ime = ime_area(t, Rect { { 0, 0 }, { 100, 50 } }, Rect { { 40, 10 }, { 41, 30 } });
    EXPECT_EQ(ime.rect, (Rect { { 10, -20 }, { 210, 80 } }));
    EXPECT_EQ(ime.cursor_rect, (Rect { { 90, 0 }, { 92, 40 } }));

    // In an editor drawn on a scaled layer.
    Editor e = editor_on("some text\n", 4);
    Screen s;
    s.focus(e, { 640, 300 }, 1.0);
    gui::TSTransform const zoom { 1.5f, { -40.0f, 12.0f } };
    s.headless.run({}, [&](gui::Context& ctx) {
        // The transform is set before the editor is shown in this frame, so the area it reports
        // has to be mapped by it.
        gui::set_layer_transform(ctx, gui::LayerId::background(), zoom);
        gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::Id { 1 }, s.rect);
        (void)e.show(ui, s.rect, s.env());
    });
    std::optional<gui::output::ImeOutput> const told = s.headless.output().platform_output.ime;
    ASSERT_TRUE(told);
    EXPECT_EQ(told->rect, zoom.apply(s.rect));
    // The caret's box in the layer, mapped the same way.
    layout::Visible const& line = e.visible.front();
    float const left = text_column(s.rect, 16.0f, 740.0f, false, std::nullopt).left;
    // Offset 4 is the caret the editor was made with, just after `some`. The box is worked out in
    // the layer's own coordinates and only then mapped.
    Rect const caret = caret_box(line.layout, 4, { left + line.layout.indent, line.y + line.layout.top });
    EXPECT_EQ(told->cursor_rect, zoom.apply(caret));
}

} // namespace frame_tests
