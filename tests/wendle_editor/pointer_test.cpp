/*
 * Feeds a headless editor made-up pointer, wheel and text events, frame by frame, and checks what
 * changed in the document, the selections, the scroll position and the frame's output. Most tests
 * go the same way: one plain frame first, so that the editor has placed its lines, then a point
 * worked out from those lines, then events at that point with an explicit time. The time matters,
 * because presses close together in time and space count as double and triple presses. The placed
 * lines in `visible` are shared between the editor and the helpers, so a point holds for the
 * layout it was computed from. A few tests call the counting, wheel and drag functions directly,
 * without a screen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/interact.hpp"
#include "support/picture_stage.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/editor_support.hpp"
#include "wendle_editor/embed/embeds.hpp"
#include "wendle_editor/hits.hpp"
#include "wendle_editor/motion.hpp"
#include "wendle_editor/paint.hpp"
#include "wendle_editor/paint_support.hpp"
#include "wendle_ui/sidebar/drag.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_editor {
namespace pointer_tests {

    using gui::Pos2;
    using testing::editor_on;
    using testing::moved;
    using testing::press;
    using testing::Screen;
    using wendle_core::document::Selection;

    // The two measures given here are given again where the wheel tests build their column. They
    // have to match the column the screen lays out, or the points computed from this edge miss
    // their targets.
    float column_left(Screen const& s)
    {
        return text_column(s.rect, 16.0f, 740.0f, s.card, std::nullopt).left;
    }

    /// Where char `pos` is drawn among the editor's placed lines.
    Pos2 spot(Editor const& e, Screen const& s, std::size_t pos)
    {
        rope::Rope const& text = e.document.text();
        std::size_t const line = text.line_of(pos);
        for (layout::Visible const& v : e.visible) {
            if (v.line != line || !v.layout.text)
                continue;
            // The offset in the source line goes through shown_of first, because the galley is
            // indexed by the text as shown, which can differ from the source.
            gui::Rect const r = v.layout.text->pos_from_cursor(v.layout.shown_of(pos - text.line_start(line)));
            // One point right of the char's left edge, so that a hit test there gives back this
            // same position instead of falling on the boundary with the char before. The height is
            // the middle of the row, away from the neighbouring lines.
            return { column_left(s) + v.layout.indent + r.min.x + 1.0f,
                v.y + v.layout.top + v.layout.shift_y + r.center().y };
        }
        // This marks the test as failed but does not stop it, so the caller carries on with a
        // default point. Later failures in the same test may just follow from this one.
        ADD_FAILURE() << "line " << line << " is not in view";
        return {};
    }

    /// A press and its release at `at`, the press at `time`; the screen's
    /// output is the press frame's.
    void click(Screen& s, Editor& e, Pos2 at, double time, gui::PointerButton button = gui::PointerButton::Primary)
    {
        // The move comes before the press in the same frame, so the pointer is already at the spot
        // when the button goes down.
        s.run(e, { moved(at), gui::input::PointerButtonEvent { at, button, true, {} } }, time);
        // Copied because the release frame below replaces the screen's output, while links, opened
        // files and the like are reported on the press.
        EditorOutput const pressed = s.output;
        s.run(e, { gui::input::PointerButtonEvent { at, button, false, {} } }, time + 0.01);
        s.output = pressed;
    }

    // Anchor first, then head, of the primary selection. A selection made leftwards therefore has
    // the larger number first, such as { 16, 0 }, and the tests rely on that to tell the
    // directions apart.
    std::pair<std::size_t, std::size_t> ends(Editor const& e)
    {
        Selection const& s = e.document.selections()[e.document.primary()];
        return { s.anchor, s.head };
    }

    TEST(PointerCount, PressesCountByTimeAndDistance)
    {
        // Each press relative to the one before: seconds later, points away.
        struct Step {
            double later;
            float away;
            std::uint32_t count;
        };
        // Pressing on within 0.39 seconds and 4.9 points raises the count, and after 3 it starts
        // again at 1. A gap of 0.45 seconds, or a distance of exactly 5 points, starts a new
        // single press. The sixth step fails on distance alone, the seventh on time alone.
        Step const steps[] = { { 1.0, 0.0f, 1 }, { 0.39, 0.0f, 2 }, { 0.1, 4.9f, 3 }, { 0.1, 0.0f, 1 },
            { 0.1, 0.0f, 2 }, { 0.1, 6.0f, 1 }, { 0.45, 0.0f, 1 }, { 0.2, 5.0f, 1 } };
        LastClick last;
        double now = 0.0;
        Pos2 at { 100.0f, 100.0f };
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            now += steps[i].later;
            at.x += steps[i].away;
            std::uint32_t const count = click_count(last, now, at);
            EXPECT_EQ(count, steps[i].count) << "press " << i;
            // The count just returned is stored with the press, so the next step continues from
            // it. Distance is measured from this press, not from the first of the run.
            last = { now, at, count, false };
        }
    }

    TEST(PointerCount, SidewaysWheelNeverTakesTheVerticalStep)
    {
        struct Case {
            float hx, vy;
            bool shift, bar;
            float h;
        };
        // A sideways step of 7 wins over the vertical 3 even with shift held. Without one, the
        // vertical step is turned sideways by shift or by lying over the bar, and with neither the
        // result is 0.
        Case const cases[] = { { 7.0f, 3.0f, true, true, 7.0f }, { 0.0f, 3.0f, true, false, 3.0f },
            { 0.0f, 3.0f, false, true, 3.0f }, { 0.0f, 3.0f, false, false, 0.0f } };
        for (Case const& c : cases)
            EXPECT_EQ(sideways_wheel(c.hx, c.vy, c.shift, c.bar), c.h) << c.hx << " " << c.shift << " " << c.bar;
    }

    TEST(PointerDrag, ExtentsByWordAndLineKeepTheFirstOne)
    {
        rope::Rope const text("alpha beta gamma\nline two\nline three\n");
        struct Case {
            char const* name;
            DragState drag;
            std::size_t q;
            std::pair<std::size_t, std::size_t> want;
        };
        // The last two numbers of a drag are the extent first pressed. Going right, its start is
        // the anchor; going left, its end is, so the first word or line stays selected: from 6 to
        // 10, position 2 gives { 10, 0 }. A position past the text, such as 999, is brought back
        // to its end, 37.
        Case const cases[] = {
            { "chars from the anchor", { DragUnit::Char, 0.0f, 8, 8 }, 2, { 8, 2 } },
            { "words rightwards", { DragUnit::Word, 0.0f, 6, 10 }, 13, { 6, 16 } },
            { "words leftwards keep the first word", { DragUnit::Word, 0.0f, 6, 10 }, 2, { 10, 0 } },
            { "inside the first word", { DragUnit::Word, 0.0f, 6, 10 }, 7, { 6, 10 } },
            { "lines downwards", { DragUnit::Line, 0.0f, 17, 26 }, 30, { 17, 37 } },
            { "lines upwards keep the first line", { DragUnit::Line, 0.0f, 17, 26 }, 3, { 26, 0 } },
            { "past the text", { DragUnit::Char, 0.0f, 0, 0 }, 999, { 0, 37 } },
        };
        for (Case const& c : cases)
            EXPECT_EQ(drag_extent(text, c.drag, c.q), c.want) << c.name;
    }

    TEST(PointerPress, CountsSelectCaretWordLineThenCaretAgain)
    {
        Editor e = editor_on("alpha beta gamma\nsecond line\n");
        Screen s;
        s.run(e, {}, 0.5);
        Pos2 const beta = spot(e, s, 7);
        // Checks the round trip before anything is pressed: the point computed for 7 must hit-test
        // back to 7, otherwise the expected selections below would mean nothing.
        std::size_t const p = e.pos_at(e.visible, column_left(s), beta);
        ASSERT_EQ(p, 7u);
        struct Step {
            double time;
            float dx;
            std::pair<std::size_t, std::size_t> want;
        };
        Step const steps[] = {
            { 1.0, 0.0f, { 7, 7 } }, { 1.1, 0.0f, { 6, 10 } }, { 1.2, 0.0f, { 0, 17 } }, // the line with its break
            { 1.3, 0.0f, { 7, 7 } }, { 1.4, 0.0f, { 6, 10 } },
            { 1.5, 6.0f, { 8, 8 } }, // 6 points away: a new single press
        };
        float dx = 0.0f;
        for (Step const& st : steps) {
            // The offset adds up over the steps, so a shift also holds for the steps after it.
            // Here just the last step moves, and 6 points to the right puts the caret at 8.
            dx += st.dx;
            click(s, e, beta + gui::Vec2 { dx, 0.0f }, st.time);
            EXPECT_EQ(ends(e), st.want) << "at " << st.time;
        }
        EXPECT_TRUE(gui::has_focus(s.headless.ctx(), gui::Id { e.id }));
    }

    TEST(PointerPress, AltAddsACaretAndShiftExtends)
    {
        Editor e = editor_on("alpha beta gamma\n", 2);
        Screen s;
        s.run(e, {}, 0.5);
        // Shift keeps the anchor of the existing caret at 2 and moves the head to the press at 12.
        s.modifiers.shift = true;
        click(s, e, spot(e, s, 12), 1.0);
        EXPECT_EQ(ends(e), (std::pair<std::size_t, std::size_t> { 2, 12 }));
        // Cleared first so that shift is not still held during the alt press, and the press comes
        // a full second later so that it counts as a single one.
        s.modifiers = {};
        s.modifiers.alt = true;
        click(s, e, spot(e, s, 14), 2.0);
        // The earlier selection stays and a second one is added. The new caret is also the primary
        // one, which is why ends() reports 14 and not the range from 2 to 12.
        ASSERT_EQ(e.document.selections().size(), 2u);
        EXPECT_EQ(ends(e), (std::pair<std::size_t, std::size_t> { 14, 14 }));
    }

    TEST(PointerDrag, DoublePressThenDragLeftKeepsTheWord)
    {
        Editor e = editor_on("alpha beta gamma delta\nline two\nline three\n");
        Screen s;
        s.run(e, {}, 0.5);
        Pos2 const gamma = spot(e, s, 13);
        click(s, e, gamma, 1.0);
        // The second press of a double press, sent without its release, so the button stays down
        // and the moves that follow are a drag by words.
        s.run(e, { moved(gamma), press(gamma) }, 1.1);
        EXPECT_EQ(ends(e), (std::pair<std::size_t, std::size_t> { 11, 16 }));
        // Going left past the first word turns the selection round: the anchor moves to the end of
        // "gamma", 16, and the head to the start of "alpha", 0.
        s.run(e, { moved(spot(e, s, 2)) }, 1.2);
        EXPECT_EQ(ends(e), (std::pair<std::size_t, std::size_t> { 16, 0 }));
        // Back to the right and onto the next line. Position 29 lies in "two", which spans 28 to
        // 31, so the anchor returns to 11 and the head takes the word's end.
        s.run(e, { moved(spot(e, s, 29)) }, 1.3);
        EXPECT_EQ(ends(e), (std::pair<std::size_t, std::size_t> { 11, 31 }));
        // The second argument false makes this the release, which must clear the drag state;
        // otherwise later pointer moves would go on selecting.
        s.run(e, { press(spot(e, s, 29), false) }, 1.4);
        EXPECT_FALSE(e.drag);
    }

    TEST(PointerDrag, PastTheViewScrollsByAShareOfTheOvershoot)
    {
        std::string note;
        for (int i = 0; i < 300; ++i)
            note += "line " + std::to_string(i) + "\n";
        Editor e = editor_on(note);
        Screen s({ { 0, 0 }, { 1280, 400 } });
        s.run(e, {}, 0.5);
        ASSERT_GE(e.visible.size(), 3u);
        // The distance between two neighbouring placed lines, taken as the height of each line.
        // That works because the lines of this note are all short and alike.
        float const h = e.visible[2].y - e.visible[1].y;
        Pos2 const start = spot(e, s, 2);
        s.run(e, { moved(start), press(start) }, 1.0);
        // Turns the top line and the offset within it into one distance in points, so that a
        // scroll crossing from one line to the next still compares as a plain difference.
        auto scrolled = [&] { return static_cast<float>(e.top_line) * h + e.top_offset; };
        float const before = scrolled();
        // 100 points below the view's bottom: 30 points a frame.
        auto const& out = s.run(e, { moved({ start.x, 500.0f }) }, 1.02);
        EXPECT_NEAR(scrolled() - before, 30.0f, 0.5f);
        // A delay of zero asks for another frame straight away. Without it the scroll would stop
        // as soon as the pointer rests.
        EXPECT_EQ(out.repaint_delay, 0.0);
        // No event in this frame: the pointer is still held at 500, 100 points below the 400-point
        // view, so the text moves another 30 points, to 60.
        s.run(e, {}, 1.04);
        EXPECT_NEAR(scrolled() - before, 60.0f, 0.5f);
        // The head follows the text scrolling under the pointer, while the anchor stays at the
        // press.
        EXPECT_GT(e.document.selections()[0].head, 2u);
        EXPECT_EQ(e.document.selections()[0].anchor, 2u);
        // Above the top, back up.
        s.run(e, { moved({ start.x, -50.0f }) }, 1.06);
        // The pointer is 50 points above the top, and the same share, 0.3 of the overshoot, gives
        // 15 points back: 60 - 15 = 45.
        EXPECT_NEAR(scrolled() - before, 45.0f, 0.5f);
    }

    /// A note whose lines carry the blocks a press is offered to, laid out
    /// by hand one line every 100 points so each block is found by its own
    /// hit test.
    struct Blocks {
        // The order of these lines matters: inject() chooses the block by line number, and the
        // test cases name the same numbers. A line added in the middle has to be followed up in
        // both.
        static constexpr char const* NOTE = "# Head\n"
                                            "body\n"
                                            "- [ ] task\n"
                                            "![[pic.png]]\n"
                                            "![[sketch.excalidraw]]\n"
                                            "![[doc.pdf]]\n"
                                            "![[Other note]]\n"
                                            "![[clip.mp4]]\n"
                                            "![[song.mp3]]\n"
                                            "see [[Target]] and [^1]\n"
                                            "\n"
                                            "[^1]: the note\n";
        Editor e = editor_on(NOTE, 3);
        Screen s;
        double time = 1.0;

        Blocks()
        {
            // A real frame first, so that inject() can start from the layouts the editor made and
            // put the blocks on top of them.
            s.run(e, {}, 0.5);
            inject();
        }

        layout::Visible line(std::size_t n) const
        {
            // Starts from the layout the editor placed for this line, if there is one. Otherwise
            // the layout stays a default one, so a block can be put on a line that the last frame
            // did not show.
            layout::Visible v;
            for (layout::Visible const& placed : e.visible) {
                if (placed.line == n)
                    v = placed;
            }
            v.line = n;
            v.y = 100.0f * static_cast<float>(n) - 800.0f * static_cast<float>(n / 8);
            return v;
        }

        /// The lines of the note as far as the 800-point screen goes: lines 0
        /// to 7; `later` shows lines 8 to 11 instead.
        void inject(bool later = false)
        {
            layout::ImageBlock picture;
            picture.size = { 100.0f, 50.0f };
            picture.texture = gui::TextureId {};
            std::vector<layout::Visible> shown;
            for (std::size_t n = later ? 8 : 0; n < (later ? 12 : 8); ++n) {
                layout::Visible v = line(n);
                switch (n) {
                case 0:
                    v.layout.widget = layout::widget::Fold { { -20.0f, 10.0f } };
                    break;
                case 2:
                    v.layout.widget = layout::widget::Task { gui::Rect { { 0.0f, 4.0f }, { 16.0f, 20.0f } }, false };
                    break;
                case 3:
                    v.layout.image = picture;
                    v.layout.image->enlarge = wendle_ui::lightbox::DiagramShown {};
                    break;
                case 4:
                    v.layout.image = picture;
                    break;
                case 5: {
                    layout::PdfBlock pdf;
                    pdf.path = "doc.pdf";
                    pdf.width = 200.0f;
                    pdf.pages = 3;
                    // Pages count from zero, so this is the middle one of three, and there is a
                    // page to turn to in both directions.
                    pdf.page = 1;
                    // The key under which the turned page is kept in the gui's memory. The
                    // next-page case reads the same id back.
                    pdf.page_id = gui::Id { 0x9d };
                    pdf.texture = gui::TextureId {};
                    pdf.set_page_height(20.0f, true);
                    v.layout.pdf = pdf;
                    break;
                }
                case 6:
                    v.layout.embed = layout::EmbedBlock {};
                    v.layout.embed->target = "Other note";
                    v.layout.embed->width = 300.0f;
                    v.layout.embed->height = 60.0f;
                    break;
                case 7:
                    v.layout.image = picture;
                    v.layout.image->play = "clip.mp4";
                    break;
                case 8:
                    v.layout.media = layout::MediaBlock {};
                    v.layout.media->width = 300.0f;
                    break;
                default:
                    break;
                }
                shown.push_back(std::move(v));
            }
            // Replaces what the editor placed. A later frame may lay the lines out again, so a
            // test has to inject before it looks for a point and presses it.
            e.visible = std::move(shown);
        }

        /// The first point (scanning the line's area) where `hit` answers.
        Pos2 where(std::size_t n, std::function<bool(Pos2)> const& hit) const
        {
            float const top = 100.0f * static_cast<float>(n % 8);
            // The scan goes in steps of 2 points, so a target narrower than that in either
            // direction could be missed.
            for (float y = top; y < top + 100.0f; y += 2.0f) {
                for (float x = 200.0f; x < 700.0f; x += 2.0f) {
                    if (hit({ x, y }))
                        return { x, y };
                }
            }
            ADD_FAILURE() << "nothing to press on line " << n;
            return {};
        }

        EditorOutput press_at(Pos2 at)
        {
            // A whole second between presses, so two blocks lying close together are never taken
            // for a double press.
            time += 1.0;
            click(s, e, at, time);
            // Taken before the closing frame, which would overwrite it. What is returned therefore
            // belongs to the press, while the editor has run one frame beyond the release.
            EditorOutput out = s.output;
            s.run(e, {}, time + 0.02);
            return out;
        }
    };

    TEST(PointerPress, BlocksTakeThePressInOrderAndTheCaretStays)
    {
        using wendle_ui::widgets::PagePart;
        Blocks b;
        float const left = column_left(b.s);
        std::span<layout::Visible const> shown;
        auto pdf_part = [&](std::optional<PagePart> part) {
            // The part is captured by value because it is a parameter of the outer lambda and is
            // gone by the time the returned one runs. No part at all stands for the page itself,
            // outside its buttons.
            return [&, part](Pos2 p) {
                auto const hit = pdf_at(b.e.visible, left, p);
                return hit && hit->second == part;
            };
        };
        struct Case {
            char const* name;
            std::size_t line;
            std::function<bool(Pos2)> hit;
            std::function<void(EditorOutput const&)> check;
        };
        std::vector<Case> const cases = {
            { "fold toggle", 0, [&](Pos2 p) { return fold_toggle_at(b.e.visible, left, p).has_value(); },
                [&](EditorOutput const&) { EXPECT_FALSE(b.e.folded_keys.empty()); } },
            { "checkbox", 2, [&](Pos2 p) { return checkbox_at(b.e.visible, left, p).has_value(); },
                [&](EditorOutput const&) { EXPECT_EQ(b.e.document.text().line_text(2), "- [x] task"); } },
            { "enlarge button before the picture", 3,
                [&](Pos2 p) { return enlarge_at(b.e.visible, left, p).has_value(); },
                [&](EditorOutput const& out) {
                    // The button lies on the same line as the picture, so both outputs are
                    // checked: the press must go to the button and must not open the picture as
                    // well.
                    EXPECT_TRUE(out.enlarged);
                    EXPECT_FALSE(out.pictures);
                } },
            { "picture", 3, [&](Pos2 p) { return image_at(b.e.visible, left, p) && !enlarge_at(b.e.visible, left, p); },
                [&](EditorOutput const& out) {
                    // The list holds pic.png alone, although the note also embeds a drawing and a
                    // video. The second value is the index of the pressed picture in that list.
                    ASSERT_TRUE(out.pictures);
                    EXPECT_EQ(out.pictures->first, std::vector<std::string> { "pic.png" });
                    EXPECT_EQ(out.pictures->second, 0u);
                } },
            { "drawing", 4, [&](Pos2 p) { return image_at(b.e.visible, left, p) == 4u; },
                [&](EditorOutput const& out) {
                    EXPECT_EQ(out.link, (std::pair<std::uint8_t, std::string> { 1, "sketch.excalidraw" }));
                } },
            { "PDF page", 5, pdf_part(std::nullopt),
                [&](EditorOutput const& out) {
                    // The page reported is the one injected, 1, not the first page of the file.
                    EXPECT_EQ(out.pdf_page, (std::pair<std::string, std::size_t> { "doc.pdf", 1 }));
                } },
            { "PDF next page", 5, pdf_part(PagePart::Next),
                [&](EditorOutput const&) {
                    // The block showed page 1, so the button stores 2. It is read as a 64-bit
                    // number because the value is looked up by type as well as by id.
                    EXPECT_EQ(gui::memory_of(b.s.headless.ctx()).get_copy<std::uint64_t>(gui::Id { 0x9d }), 2u);
                } },
            { "PDF open", 5, pdf_part(PagePart::Open),
                [&](EditorOutput const& out) { EXPECT_EQ(out.open_file, "doc.pdf"); } },
            { "embed card", 6, [&](Pos2 p) { return embed_at(b.e.visible, left, p).has_value(); },
                [&](EditorOutput const& out) {
                    EXPECT_EQ(out.link, (std::pair<std::uint8_t, std::string> { 1, "Other note" }));
                } },
            { "video", 7, [&](Pos2 p) { return video_at(b.e.visible, left, p).has_value(); },
                [&](EditorOutput const& out) {
                    EXPECT_EQ(out.link, (std::pair<std::uint8_t, std::string> { 0, "clip.mp4" }));
                } },
        };
        (void)shown;
        for (Case const& c : cases) {
            // Put back for each case, so that a press which wrongly moves the caret shows up in
            // that case and does not carry over into the next.
            b.e.document.set_selection(Selection::caret(3));
            b.inject();
            std::uint64_t const edits = b.e.document.edits();
            // Ticking the box is the one press here that changes the text. The name is made a
            // std::string because comparing two char pointers would compare addresses, not
            // letters.
            bool const edits_text = std::string(c.name) == "checkbox";
            EditorOutput const out = b.press_at(b.where(c.line, c.hit));
            c.check(out);
            EXPECT_EQ(b.e.document.selections()[0].head, 3u) << c.name;
            EXPECT_EQ(b.e.document.edits() != edits, edits_text) << c.name;
        }
        // The media player reacts by itself: the press does nothing here.
        b.inject(true);
        float const media_y = b.where(8, [&](Pos2 p) { return media_at(b.e.visible, left, p); }).y;
        b.e.document.set_selection(Selection::caret(3));
        EditorOutput const out
            = b.press_at({ b.where(8, [&](Pos2 p) { return media_at(b.e.visible, left, p); }).x, media_y });
        EXPECT_EQ(b.e.document.selections()[0].head, 3u);
        EXPECT_FALSE(out.link);
    }

    TEST(PointerPress, ThePageBarTurnsThePageTheEmbedShowsAndAsksFor)
    {
        // Nothing but the press changes: no edit, no caret move, no page
        // arriving, so the turned page shows only if the press itself has
        // the lines laid out again.
        Editor e = editor_on("![[doc.pdf|240]]\n");
        Screen s;
        s.picture_base = std::filesystem::path("/vault");
        embed::Embeds embeds;
        s.embeds = &embeds;
        wendle_test::PictureStage stage(s.frame.images);
        stage.file("doc.pdf", "%PDF-1.4");
        std::vector<std::size_t> asked;
        // Records each page asked for and answers at once with a finished page of a three-page
        // file. As no page is ever pending, no late arrival can cause a new layout and hide a
        // press that failed to.
        s.frame.images.set_pdf_pages([&](std::filesystem::path const&, std::size_t page, float) {
            asked.push_back(page);
            return wendle_ui::images::pdf::PageShown { wendle_ui::images::pdf::page_shown::Ready {
                gui::TextureId::user(3), 3, 1.0f } };
        });
        double time = 0.5;
        s.run(e, {}, time);
        float const left = column_left(s);
        // Returns a copy of the first PDF block in view, since the placed lines are rebuilt from
        // frame to frame.
        auto const shown = [&]() -> std::optional<layout::PdfBlock> {
            for (layout::Visible const& v : e.visible) {
                if (v.layout.pdf)
                    return v.layout.pdf;
            }
            return std::nullopt;
        };
        // Scans the whole screen for a part of the page bar, and gives nothing if the part is not
        // there. The test also uses that to prove that a button is missing.
        auto const part_at = [&](wendle_ui::widgets::PagePart part) -> std::optional<Pos2> {
            for (float y = 0.0f; y < 800.0f; y += 2.0f) {
                for (float x = 0.0f; x < 1280.0f; x += 4.0f) {
                    auto const hit = pdf_at(e.visible, left, { x, y });
                    if (hit && hit->second == part)
                        return Pos2 { x, y };
                }
            }
            return std::nullopt;
        };
        ASSERT_TRUE(shown());
        ASSERT_TRUE(shown()->page_bar);
        EXPECT_EQ(shown()->page, 0u);
        using wendle_ui::widgets::PagePart;
        struct Step {
            PagePart part;
            std::size_t page;
        };
        // Walks from page 0 to the last page and back: 0, 1, 2, 1, 0.
        Step const steps[]
            = { { PagePart::Next, 1 }, { PagePart::Next, 2 }, { PagePart::Previous, 1 }, { PagePart::Previous, 0 } };
        for (Step const& step : steps) {
            SCOPED_TRACE(step.part == PagePart::Next ? "next" : "previous");
            // Searched again at each step, because the layout after a page turn is a new one and
            // the buttons differ at the first and last page.
            std::optional<Pos2> const at = part_at(step.part);
            ASSERT_TRUE(at);
            // Emptied so that a request left from an earlier step cannot satisfy the check below;
            // page 1, for one, is shown twice.
            asked.clear();
            click(s, e, *at, time += 1.0);
            s.run(e, {}, time += 0.02);
            ASSERT_TRUE(shown());
            EXPECT_EQ(shown()->page, step.page);
            EXPECT_NE(std::ranges::find(asked, step.page), asked.end()) << "the page shown is the page asked for";
            EXPECT_EQ(e.document.selections()[0].head, 0u);
            if (step.page == 2) {
                EXPECT_FALSE(part_at(PagePart::Next)) << "no next page after the last";
            }
        }
        EXPECT_FALSE(part_at(PagePart::Previous)) << "none before the first";
    }

    TEST(PointerPress, CommandPressFollowsFootnotesAndLinks)
    {
        Editor e = editor_on("see [[Target]] and [^1]\n\n[^1]: the note\n");
        Screen s;
        s.run(e, {}, 0.5);
        // Both flags are set together, so the press counts as a command press whichever of the two
        // is read.
        s.modifiers.ctrl = s.modifiers.command = true;
        // Position 8 lies inside "Target", which spans 6 to 12. The press yields the link and
        // leaves the caret at 0.
        click(s, e, spot(e, s, 8), 1.0);
        EXPECT_EQ(s.output.link, (std::pair<std::uint8_t, std::string> { 1, "Target" }));
        EXPECT_EQ(e.document.selections()[0].head, 0u);
        click(s, e, spot(e, s, 21), 2.0);
        EXPECT_EQ(e.document.text().line_of(e.document.selections()[0].head), 2u);
        // Without the command key, the caret goes where the press was.
        s.modifiers = {};
        click(s, e, spot(e, s, 8), 3.0);
        EXPECT_FALSE(s.output.link);
        EXPECT_EQ(e.document.selections()[0].head, 8u);
    }

    TEST(PointerPress, PressesCloseTheUndoStep)
    {
        Editor e = editor_on("abc\n", 3);
        Screen s;
        s.run(e, {}, 0.5);
        // Gives the editor the keyboard. The caret is still at 3 afterwards, as the "x" typed next
        // lands behind "abc".
        s.focus(e, spot(e, s, 0), 1.0);
        s.run(e, { gui::input::TextEvent { "x" } }, 1.1);
        // Pressed where the caret already is, at 4. So it is the press itself, not a jump of the
        // caret, that separates the two typed letters into two undo steps.
        click(s, e, spot(e, s, 4), 1.2);
        s.run(e, { gui::input::TextEvent { "y" } }, 1.3);
        EXPECT_EQ(e.document.text().to_string(), "abcxy\n");
        e.document.undo();
        EXPECT_EQ(e.document.text().to_string(), "abcx\n");
    }

    TEST(PointerPress, FoldedFrontMatterOpensPropertiesOrTheText)
    {
        Editor e = editor_on("---\ntitle: x\n---\nbody\n", 20);
        Screen s;
        s.run(e, {}, 0.5);
        s.run(e, {}, 0.6);
        ASSERT_TRUE(e.front_matter_folded());
        ASSERT_FALSE(e.visible.empty());
        ASSERT_EQ(e.visible[0].line, 0u);
        // A little way into the first placed line and at half its height, which is the folded
        // summary. The caret at 20 is in "body", outside the front matter.
        Pos2 const summary { column_left(s) + 40.0f, e.visible[0].y + e.visible[0].layout.height() / 2.0f };
        click(s, e, summary, 1.0);
        EXPECT_TRUE(s.output.properties_clicked);
        EXPECT_EQ(e.document.selections()[0].head, 20u);
        // Only 0.1 seconds after the first press, so it counts as a double press. That one goes
        // into the text, to position 4, the start of "title: x" below the opening line.
        click(s, e, summary, 1.1);
        EXPECT_EQ(e.document.selections()[0].head, 4u);
    }

    TEST(PointerPress, ReadOnlyOnlyFollowsLinks)
    {
        Editor e = editor_on("- [ ] see [[Target]]\n", 0);
        Screen s;
        s.read_only = true;
        s.run(e, {}, 0.5);
        // Position 14 is inside "Target". In a read-only editor a plain press follows the link,
        // with no command key held.
        click(s, e, spot(e, s, 14), 1.0);
        EXPECT_EQ(s.output.link, (std::pair<std::uint8_t, std::string> { 1, "Target" }));
        // Position 3 is between the brackets of the checkbox, which a press would tick if the note
        // could be edited. Here the text and the caret stay as they are.
        click(s, e, spot(e, s, 3), 2.0);
        EXPECT_FALSE(s.output.link);
        EXPECT_EQ(e.document.text().to_string(), "- [ ] see [[Target]]\n");
        EXPECT_EQ(e.document.selections()[0].head, 0u);
    }

    // Calls just "teh" misspelt, so the tests do not depend on a real dictionary. The revision
    // never changes, which tells the editor that earlier verdicts still hold.
    struct FakeSpeller : spelling::Speller {
        spelling::Verdict verdict(std::string_view word) override
        {
            return word == "teh" ? spelling::Verdict::Misspelt : spelling::Verdict::Correct;
        }
        std::uint64_t revision() const override { return 1; }
        spelling::State state() const override { return spelling::State::Other; }
    };

    TEST(PointerContext, KeepsSelectionsInsideMovesOutsideAndNamesTheMisspeltWord)
    {
        FakeSpeller speller;
        Editor e = editor_on("teh cat sat\n");
        e.document.set_selection(Selection::range(4, 7));
        Screen s;
        s.speller = &speller;
        s.run(e, {}, 0.5);
        struct Case {
            std::size_t at;
            std::pair<std::size_t, std::size_t> selection;
            std::optional<std::tuple<std::size_t, std::size_t, std::string>> misspelt;
        };
        // The cases run in turn on one editor. The press at 5 falls inside the selected "cat" and
        // keeps it; 9 lies outside and leaves a caret. Positions 3 and 0 are the two edges of
        // "teh", and both count as on the word.
        Case const cases[] = {
            { 5, { 4, 7 }, std::nullopt },
            { 9, { 9, 9 }, std::nullopt },
            { 3, { 3, 3 }, std::tuple<std::size_t, std::size_t, std::string> { 0, 3, "teh" } },
            { 0, { 0, 0 }, std::tuple<std::size_t, std::size_t, std::string> { 0, 3, "teh" } },
        };
        double time = 1.0;
        for (Case const& c : cases) {
            // Copied before the press, because the menu must remember the selections as they were,
            // even when the press then moves the caret.
            std::vector<Selection> const before = e.document.selections();
            Pos2 const at = spot(e, s, c.at);
            click(s, e, at, time += 1.0, gui::PointerButton::Secondary);
            EditorOutput const out = s.output;
            EXPECT_EQ(ends(e), c.selection) << c.at;
            ASSERT_TRUE(e.menu_selections);
            EXPECT_EQ(e.menu_selections->first, before);
            EXPECT_EQ(out.context_menu, at);
            EXPECT_EQ(out.misspelt, c.misspelt) << c.at;
            EXPECT_TRUE(gui::has_focus(s.headless.ctx(), gui::Id { e.id }));
        }
    }

    TEST(PointerShape, FollowsWhatLiesUnderThePointer)
    {
        Blocks b;
        float const left = column_left(b.s);
        auto shape_at = [&](Pos2 at) {
            // Puts the blocks back before the pointer moves, so the shape is decided by them and
            // not by the lines of an earlier frame.
            b.inject();
            b.s.run(b.e, { moved(at) }, b.time += 1.0);
            return b.s.headless.output().platform_output.cursor_icon;
        };
        using gui::output::CursorIcon;
        EXPECT_EQ(shape_at(b.where(2, [&](Pos2 p) { return checkbox_at(b.e.visible, left, p).has_value(); })),
            CursorIcon::PointingHand);
        EXPECT_EQ(shape_at(b.where(4, [&](Pos2 p) { return image_at(b.e.visible, left, p).has_value(); })),
            CursorIcon::ZoomIn);
        EXPECT_EQ(shape_at(b.where(6, [&](Pos2 p) { return embed_at(b.e.visible, left, p).has_value(); })),
            CursorIcon::PointingHand);
        EXPECT_EQ(shape_at({ left + 300.0f, 150.0f }), CursorIcon::Text);
        b.s.read_only = true;
        EXPECT_EQ(shape_at({ left + 300.0f, 150.0f }), CursorIcon::Default);
    }

    TEST(PointerDrop, SidebarLinkGoesWhereMarkedOnlyWhenReleasedOverTheText)
    {
        struct Case {
            bool embed;
            bool over_text;
            char const* want;
        };
        // Position 4 is just before "two". A link goes into the line as it is, an embed gets a
        // line of its own, and a release away from the text inserts nothing.
        Case const cases[] = {
            { false, true, "one [[Note]]two\n" },
            { true, true, "one \n![[Note]]\ntwo\n" },
            { false, false, "one two\n" },
        };
        for (Case const& c : cases) {
            Editor e = editor_on("one two\n");
            // The editor begins at x 200, which leaves the strip to its left for the drag source
            // below.
            Screen s({ { 200, 0 }, { 1280, 800 } });
            wendle_ui::sidebar::LinkDrag const link { c.embed ? "![[Note]]" : "[[Note]]", "Note.md", c.embed };
            // Takes the part of a sidebar row: it senses drags over that strip and attaches the
            // link to them. It is passed to each frame, as a gui of this kind knows just the
            // widgets that were run in the frame.
            auto source = [&](gui::Context& ctx) {
                gui::Response const r = gui::interact(
                    ctx, gui::Rect { { 0, 0 }, { 200, 800 } }, gui::Id { 0x51DE }, gui::Sense::drag_only());
                gui::set_drag_payload(r, link);
            };
            s.run(e, {}, 0.5, source);
            Pos2 const target = spot(e, s, 4);
            s.run(e, { moved({ 100, 100 }), press({ 100, 100 }) }, 1.0, source);
            // Two moves that stay inside the strip, so the press has become a drag of the source
            // before the pointer reaches the editor.
            s.run(e, { moved({ 150, 110 }) }, 1.02, source);
            s.run(e, { moved({ 180, 120 }) }, 1.04, source);
            s.run(e, { moved(target) }, 1.06, source);
            // Even the case that is released elsewhere first hovers over the text and gets its
            // marker. This shows that a marked place alone must not lead to an insert.
            auto const marks = testing::rects_in(testing::flatten(s.headless.output().shapes), s.frame.theme.accent);
            EXPECT_FALSE(marks.empty()) << c.want;
            EXPECT_EQ(s.headless.output().platform_output.cursor_icon, gui::output::CursorIcon::Grabbing);
            Pos2 const release = c.over_text ? target : Pos2 { 100, 100 };
            s.run(e, { moved(release), press(release, false) }, 1.08, source);
            s.run(e, {}, 1.10, source);
            EXPECT_EQ(e.document.text().to_string(), c.want);
            // The link must be gone after the release, dropped or not, or the next frame would
            // still treat it as being carried.
            EXPECT_FALSE(wendle_ui::sidebar::carried_link(s.headless.ctx()));
            if (c.over_text) {
                EXPECT_TRUE(gui::has_focus(s.headless.ctx(), gui::Id { e.id }));
            }
        }
    }

    TEST(PointerWheel, ScrollsTheNoteAndWideTables)
    {
        // The 300 letters make the first column wider than the text column, so the table can
        // scroll sideways. The 200 lines below give the note itself room to scroll.
        std::string note = "| " + std::string(300, 'a') + " | b |\n|---|---|\n| c | d |\n";
        for (int i = 0; i < 200; ++i)
            note += "line " + std::to_string(i) + "\n";
        enum class Over { Text, Table, Bar };
        struct Case {
            char const* name;
            gui::Vec2 delta;
            bool shift;
            bool card;
            bool focused;
            float speed;
            Over over;
            float table;
            bool scrolls;
        };
        // A step moves the innermost thing that scrolls its way, and only it.
        Case const cases[] = {
            { "vertical over text", { 0.0f, -40.0f }, false, false, false, 1.0f, Over::Text, 0.0f, true },
            { "times the speed", { 0.0f, -20.0f }, false, false, false, 2.0f, Over::Text, 0.0f, true },
            { "a card without focus", { 0.0f, -40.0f }, false, true, false, 1.0f, Over::Text, 0.0f, false },
            { "a focused card", { 0.0f, -40.0f }, false, true, true, 1.0f, Over::Text, 0.0f, true },
            { "sideways over a wide table", { -50.0f, 0.0f }, false, false, false, 1.0f, Over::Table, 50.0f, false },
            { "vertical over a wide table", { 0.0f, -40.0f }, false, false, false, 1.0f, Over::Table, 0.0f, true },
            { "shift turns it sideways", { 0.0f, -40.0f }, true, false, false, 1.0f, Over::Table, 40.0f, false },
            { "vertical over the table's bar", { 0.0f, -40.0f }, false, false, false, 1.0f, Over::Bar, 40.0f, false },
            { "shift over text moves nothing", { 0.0f, -40.0f }, true, false, false, 1.0f, Over::Text, 0.0f, false },
            { "past the overflow", { -100000.0f, 0.0f }, false, false, false, 1.0f, Over::Table, -1.0f, false },
        };
        for (Case const& c : cases) {
            Editor e = editor_on(note, note.size() - 1);
            Screen s;
            s.card = c.card;
            s.scroll_speed = c.speed;
            s.run(e, {}, 0.5);
            if (c.focused)
                s.focus(e, { 640, 300 }, 1.0);
            s.run(e, {}, 1.5);
            ASSERT_FALSE(e.visible.empty());
            auto const* row = std::get_if<layout::widget::TableRow>(&*e.visible[0].layout.widget);
            ASSERT_TRUE(row) << c.name;
            TextColumn const column = text_column(s.rect, 16.0f, 740.0f, c.card, {});
            float const overflow = row->edges->back() - column.width;
            // For the table, 5 points below the top of its first row; for the text, a height of
            // 400, among the lines below it.
            Pos2 at { 640.0f, c.over == Over::Table ? e.visible[0].y + 5.0f : 400.0f };
            if (c.over == Over::Bar) {
                // The bar's place is asked of the editor for the current layout, so the pointer is
                // on the track whatever the row heights are.
                std::vector<table::Bar> const bars = e.table_bars(e.visible, column.left, column.width);
                ASSERT_EQ(bars.size(), 1u) << c.name;
                at = bars[0].track.center();
            }
            s.modifiers.shift = c.shift;
            gui::input::MouseWheelEvent wheel { gui::input::MouseWheelUnit::Point, c.delta, s.modifiers };
            s.run(e, { moved(at), wheel }, 2.0);
            // A negative value in a case stands for the largest possible scroll: a step of 100000
            // points must stop where the last column ends.
            float const want_table = c.table < 0.0f ? overflow : c.table;
            EXPECT_NEAR(e.table_kept.scroll[0], want_table, 0.01f) << c.name;
            // Looks at both parts, since a step smaller than a line leaves the top line at 0 and
            // changes the offset alone.
            bool const scrolled = e.top_line > 0 || e.top_offset > 0.0f;
            EXPECT_EQ(scrolled, c.scrolls) << c.name;
        }
    }

    TEST(PointerWheel, AWideTableScrolledToItsEndIsDrawnInsideTheTextColumn)
    {
        // Four columns far wider than the text column: scrolled to the end,
        // the last column shows, and no cell, grid line or caret reaches past
        // the column into the gutter, the row grip or the minimap.
        std::string const note = "| Name | " + std::string(120, 'b') + " | " + std::string(120, 'c')
            + " | Last column |\n| --- | --- | --- | --- |\n| alpha | x | y | LAST-A |\n\nAfter.\n";
        Editor e = editor_on(note, 0);
        Screen s;
        s.minimap = true;
        s.run(e, {}, 0.5);
        s.run(e, {}, 1.0);
        // The last argument matches the minimap switched on above, which has to be taken into
        // account for the column's place and width.
        TextColumn const column = text_column(s.rect, 16.0f, 740.0f, false, {}, true);
        gui::input::MouseWheelEvent const wheel { gui::input::MouseWheelUnit::Point, { -100000.0f, 0.0f }, {} };
        s.run(e, { moved({ column.left + 100.0f, e.visible[0].y + 5.0f }), wheel }, 2.0);
        gui::FullOutput const& out = s.run(e, {}, 2.5);
        ASSERT_FALSE(e.visible.empty());
        auto const* row = std::get_if<layout::widget::TableRow>(&*e.visible[0].layout.widget);
        ASSERT_TRUE(row && row->edges);
        // Worked out from the row's edges: the right edge of the last column less the width on
        // view. The scroll must come to rest at this value.
        float const overflow = row->edges->back() - column.width;
        ASSERT_GT(overflow, 0.0f);
        EXPECT_NEAR(e.table_kept.scroll[0], overflow, 0.01f);
        // The last column ends at the column's right edge.
        EXPECT_NEAR(column.left + e.visible[0].layout.indent + row->edges->back(), column.left + column.width, 0.5f);
        // Counts the matching texts, so that the loop cannot pass simply because neither was found
        // among the shapes.
        std::size_t texts = 0;
        for (gui::shape::ClippedShape const& shape : out.shapes) {
            if (!std::holds_alternative<gui::shape::TextShape>(shape.shape.value))
                continue;
            auto const& text = std::get<gui::shape::TextShape>(shape.shape.value);
            std::string_view const shown = text.galley->job.text;
            if (shown.find("LAST-A") == std::string_view::npos && shown.find("Last column") == std::string_view::npos)
                continue;
            ++texts;
            // The clip rectangle is checked, not the text's own extent, because it limits what is
            // painted: a scrolled table reaches beyond the column on the left, and the clip cuts
            // that off.
            EXPECT_GE(shape.clip_rect.min.x, column.left - 1.0f) << shown;
            EXPECT_LE(shape.clip_rect.max.x, column.left + column.width + 1.0f) << shown;
        }
        EXPECT_EQ(texts, 2u) << "both rows' texts are drawn";
    }

} // namespace pointer_tests
} // namespace wendle_editor
