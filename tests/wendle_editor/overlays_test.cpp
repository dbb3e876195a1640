// What the editor draws over and beside its text: the link and footnote
// peek, the scrollbar and minimap, and the audio strips and video cards.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "rope/rope.hpp"
#include "support/picture_stage.hpp"
#include "support/skips.hpp"
#include "support/source_root.hpp"
#include "support/temp_dir.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/editor_support.hpp"
#include "wendle_editor/embed/embeds.hpp"
#include "wendle_editor/layout/records.hpp"
#include "wendle_editor/paint.hpp"
#include "wendle_editor/paint_support.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_editor {
namespace overlays_tests {

    using gui::Pos2;
    using testing::editor_on;
    using testing::moved;
    using testing::press;
    using testing::Screen;

    /// The centre of the glyph at source `column` of `line`, on screen.
    Pos2 glyph_at(Editor const& e, Screen const& s, std::size_t line, std::size_t column)
    {
        // The column is worked out afresh here, so the two numbers and the card flag have to agree
        // with what the frame was drawn with; otherwise the returned point is off sideways and the
        // pointer misses the glyph.
        TextColumn const c = text_column(s.rect, 16.0f, 740.0f, s.card, {});
        // The lines come from the last frame that ran, so a frame has to run before this is
        // called, and a point taken before a scroll no longer fits after it.
        for (layout::Visible const& v : e.visible) {
            if (v.line != line)
                continue;
            layout::LineLayout const& l = v.layout;
            // Source columns count hidden markup and the laid-out text does not, hence the mapping
            // through shown_of first. The cursor position is the glyph's left edge; 2 points
            // further right lands on the glyph itself instead of on the border with the one before
            // it.
            gui::Rect const g = l.text->pos_from_cursor(l.shown_of(column));
            return { c.left + l.indent + g.min.x + 2.0f, v.y + l.top + l.shift_y + g.center().y };
        }
        // A function that returns a value can't use gtest's fatal macros, so this records the
        // failure and goes on with a default point. Later failures in the same test may merely
        // follow from this one.
        ADD_FAILURE() << "line " << line << " is not in view";
        return {};
    }

    // Looks for the editor's own peek layer, named by a child id of the editor's id, and wants
    // something painted in it: a layer whose span is empty counts as not drawn.
    bool peek_drawn(gui::FullOutput const& out, Editor const& e)
    {
        gui::Id const layer = gui::id::child(gui::Id { e.id }, "peek");
        for (gui::output::LayerSpan const& span : out.layers) {
            if (span.layer.id == layer && span.end > span.begin)
                return true;
        }
        return false;
    }

    // --- Peek.

    TEST(PeekFootnoteText, DefinitionsReadLikeParagraphs)
    {
        struct Case {
            char const* name;
            char const* note;
            char const* text;
        };
        Case const cases[] = {
            { "one line", "[^a]:   Said here.  ", "Said here." },
            { "an indented line continues", "[^a]: One\n    two", "One two" },
            { "a tab continues", "[^a]: One\n\ttwo", "One two" },
            { "blank then indented is a new paragraph", "[^a]: One\n    two\n\n    three", "One two\n\nthree" },
            { "blank then unindented ends it", "[^a]: One\n\nAfter", "One" },
            { "lazy continuation", "[^a]: One\ntwo", "One two" },
            { "the next definition ends it", "[^a]: One\n[^b]: Two", "One" },
            { "a heading ends it", "[^a]: One\n# Head", "One" },
            { "a quote ends it", "[^a]: One\n> q", "One" },
            { "a table ends it", "[^a]: One\n| a |", "One" },
            { "a tilde fence ends it", "[^a]: One\n~~~", "One" },
            { "a backtick fence ends it", "[^a]: One\n```", "One" },
            { "a list item ends it", "[^a]: One\n- item", "One" },
            { "a numbered item ends it", "[^a]: One\n1. item", "One" },
            { "an indented list item continues", "[^a]: One\n    - item", "One - item" },
            { "empty first line then indented", "[^a]:\n    Below", "Below" },
            { "blank lines before the first text make no break", "[^a]:\n\n    Below", "Below" },
            { "ends at the note's end", "[^a]: One\n    two\n", "One two" },
        };
        for (Case const& c : cases)
            EXPECT_EQ(footnote_text(rope::Rope(c.note), 0), c.text) << c.name;
        EXPECT_EQ(footnote_text(rope::Rope("x"), 4), "");
        EXPECT_EQ(missing_footnote("7"), "There's no [^7]: under the note to say what this is");
    }

    TEST(PeekPlace, BelowThePointerInsideTheWindowOrAbove)
    {
        // The window the cards are kept inside. The expected places follow from its size, so
        // changing it means working out the table again.
        gui::Rect const c { { 0, 0 }, { 1280, 800 } };
        struct Case {
            char const* name;
            Pos2 rest;
            gui::Vec2 size;
            Pos2 at;
        };
        // The card goes 24 left of the pointer and 20 below it: (300, 200) gives (276, 220). It
        // keeps 8 from the window's edges, so at the right its left side stops at 1280 - 460 - 8 =
        // 812. With the pointer at 700 the card would reach 920, past the bottom, so it goes above
        // instead, at 700 - 20 - 200 = 480. At 572 it ends on 792, exactly the 8 that must stay
        // free, and still goes below.
        Case const cases[] = {
            { "below, a little left", { 300, 200 }, { 460, 200 }, { 276, 220 } },
            { "kept off the right edge", { 1200, 200 }, { 460, 200 }, { 812, 220 } },
            { "kept off the left edge", { 10, 200 }, { 460, 200 }, { 8, 220 } },
            { "above when it would pass the bottom", { 300, 700 }, { 460, 200 }, { 276, 480 } },
            { "just fits below", { 300, 572 }, { 460, 200 }, { 276, 592 } },
        };
        for (Case const& k : cases) {
            Pos2 const at = peek_place(k.rest, k.size, c);
            EXPECT_FLOAT_EQ(at.x, k.at.x) << k.name;
            EXPECT_FLOAT_EQ(at.y, k.at.y) << k.name;
        }
    }

    // The fixture for the peek tests: one editor and one screen, driven frame by frame with times
    // the tests choose. A peek depends on how long the pointer has rested, so a test needs at
    // least two frames to see one: the first starts the rest and a later one finds it long enough.
    struct PeekNote : ::testing::Test {
        // Line 0 holds an internal link at 4..13, a web link and a footnote
        // reference; the definition follows.
        Editor e = editor_on("See [[Other]] or [site](https://example.com) or this[^n] and[^none].\n\n"
                             "[^n]: Said\n    here.\n",
            0);
        Screen s;

        void SetUp() override
        {
            // Typing holds a peek back, so the last input is put ten seconds before the first
            // frame, where it can't delay the ones the tests wait for. The frame then lays the
            // note out, which glyph_at needs.
            e.last_input = 0.0;
            s.run(e, {}, 10.0);
        }
        // The points are functions and not fields because glyph_at reads lines that a frame has
        // placed, and none has run yet when the fixture is constructed. Calling them again also
        // follows the text if it has moved. Column 7 is the second letter of "Other".
        Pos2 link() { return glyph_at(e, s, 0, 7); }
        Pos2 web() { return glyph_at(e, s, 0, 19); }
        // Columns 53 and 61 are the carets of "[^n]" and "[^none]", so the pointer is inside the
        // references and not on a bracket at their edge.
        Pos2 note() { return glyph_at(e, s, 0, 53); }
        Pos2 undefined() { return glyph_at(e, s, 0, 61); }
        Pos2 empty() { return { 640.0f, 700.0f }; }
        // Runs one frame with the pointer moved to the point and tells whether the card was
        // painted in it. The time is the frame's absolute clock, not a step from the last frame.
        bool frame(Pos2 at, double t) { return peek_drawn(s.run(e, { moved(at) }, t), e); }
    };

    TEST_F(PeekNote, ShowsAfterARestAndNotWhileTyping)
    {
        struct Step {
            double t;
            bool drawn;
        };
        struct Case {
            char const* name;
            double typed;
            bool command;
            std::vector<Step> steps;
        };
        // In the first case the rest begins at 11.0, so 11.5 is too early and 11.61 is past the
        // 0.6 s. In the second the rest is long enough by 11.7, but the typing at 11.3 was 0.4 s
        // ago; 12.31 is just over a second after it. With the command key held neither wait
        // applies: the very first frame on the link draws the card, 0.01 s after typing.
        Case const cases[] = {
            { "rest of 0.6 s", 0.0, false, { { 11.0, false }, { 11.5, false }, { 11.61, true }, { 12.0, true } } },
            { "typing holds it back a second", 11.3, false, { { 11.0, false }, { 11.7, false }, { 12.31, true } } },
            { "with the command key at once", 10.99, true, { { 11.0, true }, { 11.1, true } } },
        };
        for (Case const& c : cases) {
            // The cases reuse the same times, so the clock goes back from 21 to 11 between them. A
            // peek left over from the case before would carry times from the future.
            e.peek.reset();
            s.modifiers.command = c.command;
            e.last_input = c.typed;
            for (Step const& step : c.steps)
                EXPECT_EQ(frame(link(), step.t), step.drawn) << c.name << " at " << step.t;
            s.modifiers.command = false;
            // Two frames are needed to drop the card: the first one off the link starts the
            // leaving, and the second, a second later, is past the time the card lingers.
            s.run(e, { moved(empty()) }, 20.0);
            s.run(e, { moved(empty()) }, 21.0);
            EXPECT_FALSE(e.peek) << c.name;
        }
    }

    TEST_F(PeekNote, LeavingDropsItUnlessThePointerReachesTheCard)
    {
        // The move onto the link only starts the rest, so nothing is drawn yet; a second later the
        // rest is long enough.
        ASSERT_FALSE(frame(link(), 11.0));
        ASSERT_TRUE(frame(link(), 12.0));
        gui::Rect const card = e.peek->card_rect;
        // Off the link and far from the card: drawn for a quarter second more.
        EXPECT_TRUE(frame(empty(), 12.1));
        // The leaving begins with the frame at 12.1. At 12.3 it has lasted 0.2 s and the card is
        // still drawn; at 12.36 it has lasted 0.26 s, over the quarter second, and the peek itself
        // is gone, not just its picture.
        EXPECT_TRUE(e.peek->leaving);
        EXPECT_TRUE(frame(empty(), 12.3));
        EXPECT_FALSE(frame(empty(), 12.36));
        EXPECT_FALSE(e.peek);

        // Back on the link, then within the margin beside the card and on it.
        ASSERT_FALSE(frame(link(), 13.0));
        ASSERT_TRUE(frame(link(), 14.0));
        Pos2 const beside { e.peek->card_rect.max.x + 20.0f, e.peek->card_rect.center().y };
        // The same rest on the same link puts the card in the same place, so the earlier rectangle
        // serves as the expected one.
        EXPECT_EQ(e.peek->card_rect, card);
        EXPECT_TRUE(frame(beside, 14.1));
        EXPECT_FALSE(e.peek->leaving);
        // By now the pointer has been off the link for far more than a quarter second, so it is
        // the pointer being on the card that keeps it open.
        EXPECT_TRUE(frame(e.peek->card_rect.center(), 15.0));
        EXPECT_TRUE(frame(e.peek->card_rect.center(), 16.0));
        EXPECT_FALSE(e.peek->leaving);
    }

    TEST_F(PeekNote, APressOrTheTextMovingPutsItAwayUntilThePointerLeaves)
    {
        using gui::input::MouseWheelEvent;
        using gui::input::MouseWheelUnit;
        struct Case {
            char const* name;
            std::vector<gui::Event> events;
        };
        // The points are taken while the table is built, from the frame SetUp ran. The right click
        // has a press and no release, since the press alone has to put the card away.
        Case const cases[] = {
            { "a click on the link", { press(link()), press(link(), false) } },
            { "a right click on it",
                { gui::input::PointerButtonEvent { link(), gui::input::PointerButton::Secondary, true, {} } } },
            { "the wheel", { MouseWheelEvent { MouseWheelUnit::Point, { 0.0f, -40.0f }, {} } } },
        };
        // The pointer comes to rest, and frames come with no input.
        auto rest = [&](double t) { return peek_drawn(s.run(e, {}, t), e); };
        double t = 11.0;
        for (Case const& c : cases) {
            ASSERT_FALSE(frame(link(), t)) << c.name;
            // A frame without events leaves the pointer where it was. Moving it again would blur
            // what is tested here: whether a pointer that merely stays put brings the card back.
            ASSERT_TRUE(rest(t + 1.5)) << c.name;
            EXPECT_FALSE(peek_drawn(s.run(e, c.events, t + 1.6), e)) << c.name;
            EXPECT_FALSE(rest(t + 1.7)) << c.name;
            EXPECT_FALSE(rest(t + 4.0)) << c.name << ": it stays away while the pointer rests there";
            // Off the link and back: it shows after a rest again.
            EXPECT_FALSE(frame(empty(), t + 4.1));
            // The pointer left at 4.1, so at 4.5 the quarter second is over. The peek that was
            // kept only to remember the dismissal is gone too, and the next case starts from
            // nothing.
            EXPECT_FALSE(rest(t + 4.5));
            EXPECT_FALSE(e.peek) << c.name;
            t += 10.0;
        }
        ASSERT_FALSE(frame(link(), t));
        EXPECT_TRUE(rest(t + 1.5));
        // A jump elsewhere in the note, with the pointer left where it was.
        e.top_line = 1;
        // The top line was set directly, with no wheel event in the frame, so the card has to go
        // because the text under the pointer moved and not because some input was seen.
        EXPECT_FALSE(rest(t + 1.6));
    }

    TEST_F(PeekNote, WhatPeeks)
    {
        struct Case {
            char const* name;
            Pos2 at;
            std::optional<Peek::Kind> kind;
            char const* target;
        };
        Case const cases[] = {
            { "an internal link", link(), Peek::Kind::Link, "Other" },
            { "a web address", web(), std::nullopt, "" },
            { "a footnote reference", note(), Peek::Kind::Footnote, "n" },
            { "empty space", empty(), std::nullopt, "" },
        };
        double t = 11.0;
        for (Case const& c : cases) {
            // Without this the peek of the case before would still be there, and a case that
            // expects none could find the old one.
            e.peek.reset();
            // The comma runs both frames in order and keeps the answer of the second: the first
            // starts the rest, the second is a full second into it.
            bool const drawn = (frame(c.at, t), frame(c.at, t + 1.0));
            t += 2.0;
            EXPECT_EQ(drawn, c.kind.has_value()) << c.name;
            // For a web address or empty space no peek may exist at all, not even one waiting to
            // be shown. This is also an assertion because the lines after it read through the
            // optional.
            ASSERT_EQ(e.peek.has_value(), c.kind.has_value()) << c.name;
            if (!c.kind)
                continue;
            EXPECT_EQ(e.peek->kind, *c.kind) << c.name;
            EXPECT_EQ(e.peek->target, c.target) << c.name;
        }
    }

    TEST_F(PeekNote, FootnoteCardsHoldTheDefinitionOrSayItIsMissing)
    {
        frame(note(), 11.0);
        ASSERT_TRUE(frame(note(), 12.0));
        ASSERT_TRUE(e.peek->doc);
        // The definition is written over two lines, "Said" and an indented "here."; the card's
        // document holds them joined into one paragraph, as footnote_text gives them.
        EXPECT_EQ(e.peek->doc->text.to_string(), "Said here.");
        float const with_text = e.peek->card_rect.height();

        // The pointer goes straight from one reference to the other without crossing empty space,
        // so the peek has to change its target and not keep the first footnote's card.
        frame(undefined(), 13.0);
        ASSERT_TRUE(frame(undefined(), 14.0));
        ASSERT_EQ(e.peek->kind, Peek::Kind::Footnote);
        EXPECT_EQ(e.peek->target, "none");
        // Built, yet without a document, is how a missing definition is told from one that hasn't
        // been looked up. The card is still drawn, at the usual width.
        EXPECT_TRUE(e.peek->doc_built);
        EXPECT_FALSE(e.peek->doc);
        EXPECT_FLOAT_EQ(e.peek->card_rect.width(), PEEK_WIDTH);
        EXPECT_GT(with_text, 0.0f);
    }

    TEST_F(PeekNote, CardsByWhatIsPeeked)
    {
        wendle_test::PictureStage stage(s.frame.images);
        stage.picture("garden.png", { 800, 400 });
        // The picture must be decoded before a card is asked for, because the card with an image
        // needs it ready. Waiting here keeps the result from depending on how fast the decoding
        // goes.
        ASSERT_TRUE(std::holds_alternative<wendle_ui::images::shown::Ready>(stage.settle("garden.png")));
        struct Case {
            char const* name;
            Peek::Kind kind;
            char const* target;
            bool picture;
            bool missing;
            char const* title;
            char const* icon;
            std::optional<std::string> message;
        };
        Case const cases[] = {
            { "a picture", Peek::Kind::Link, "garden.png", true, false, "garden.png", "image", std::nullopt },
            { "a note not in the vault", Peek::Kind::Link, "Other", false, true, "Other", "", std::nullopt },
            { "a defined footnote", Peek::Kind::Footnote, "n", false, false, "Footnote n", "quote", std::nullopt },
            { "a footnote without a definition", Peek::Kind::Footnote, "none", false, true, "Footnote none", "quote",
                "There's no [^none]: under the note to say what this is" },
        };
        layout::Layouter lay = s.frame.layouter(1.0f, 740.0f);
        // Picture targets are looked up from this folder, so without it "garden.png" would not be
        // found and its case would have no image.
        lay.picture_base = stage.root();
        for (Case const& c : cases) {
            // A fresh peek for each case, so that a document built for one footnote can't be taken
            // for the next one's. The cards are then built directly, without pointer, frames or
            // waiting.
            e.peek.emplace();
            e.peek->kind = c.kind;
            e.peek->target = c.target;
            std::optional<layout::EmbedBlock> const card = e.peek_card(lay, s.env());
            ASSERT_TRUE(card) << c.name;
            EXPECT_EQ(card->image.has_value(), c.picture) << c.name;
            EXPECT_EQ(card->missing, c.missing) << c.name;
            EXPECT_FLOAT_EQ(card->width, PEEK_WIDTH) << c.name;
            ASSERT_TRUE(card->title) << c.name;
            EXPECT_EQ(card->title->job.text, c.title) << c.name;
            // An empty icon in the table means the case makes no claim about the icon, not that
            // the card must have none.
            if (*c.icon) {
                EXPECT_EQ(card->icon, c.icon) << c.name;
            }
            EXPECT_EQ(card->message, c.message) << c.name;
        }
        // The definition is parsed once a peek.
        e.peek.emplace();
        e.peek->kind = Peek::Kind::Footnote;
        e.peek->target = "n";
        ASSERT_TRUE(e.peek_card(lay, s.env()));
        // Holding the pointer keeps the first document alive. If it were freed, a newly parsed one
        // could be put at the same address and the comparison of pointers below would pass by
        // accident.
        std::shared_ptr<embed::Doc const> const doc = e.peek->doc;
        ASSERT_TRUE(doc);
        ASSERT_TRUE(e.peek_card(lay, s.env()));
        EXPECT_EQ(e.peek->doc, doc);
    }

    TEST_F(PeekNote, NothingWhileReadOnlyInAMenuOrDragging)
    {
        struct Case {
            char const* name;
            std::function<void()> set;
        };
        Case const cases[] = {
            { "read-only", [&] { s.read_only = true; } },
            { "slash menu open", [&] { e.slash_menu = slash::MenuState {}; } },
            { "drag-selection",
                [&] {
                    // A press without a release leaves the drag going, so when the pointer later
                    // moves to the link it is selecting text and not resting.
                    Pos2 const from = glyph_at(e, s, 0, 1);
                    s.run(e, { moved(from), press(from) }, 10.5);
                } },
        };
        for (Case const& c : cases) {
            Editor fresh = editor_on(e.document.text().to_string(), 0);
            // The fixture's methods and the setters above refer to e itself, so the new editor is
            // swapped into it. The used one ends with this pass of the loop.
            std::swap(e, fresh);
            // Being read-only is kept by the screen and not by the editor, so the swap doesn't
            // undo it and it has to be cleared by hand before the next case.
            s.read_only = false;
            s.run(e, {}, 10.0);
            c.set();
            EXPECT_FALSE(frame(link(), 11.0)) << c.name;
            EXPECT_FALSE(frame(link(), 12.0)) << c.name;
            EXPECT_FALSE(frame(link(), 14.0)) << c.name;
        }
    }

    TEST_F(PeekNote, APressOnTheCardFollowsTheLinkOrGoesToTheDefinition)
    {
        frame(link(), 11.0);
        ASSERT_TRUE(frame(link(), 12.0));
        Pos2 const on = e.peek->card_rect.center();
        // The move reaches the card 0.1 s after the last frame on the link, within the time it
        // lingers. The press and the release come in frames of their own, and what the click asked
        // for is read after the release.
        s.run(e, { moved(on) }, 12.1);
        s.run(e, { press(on) }, 12.2);
        s.run(e, { press(on, false) }, 12.3);
        ASSERT_TRUE(s.output.link);
        EXPECT_EQ(*s.output.link, (std::pair<std::uint8_t, std::string> { 1, "Other" }));
        EXPECT_FALSE(e.peek);

        frame(note(), 13.0);
        ASSERT_TRUE(frame(note(), 14.0));
        Pos2 const card = e.peek->card_rect.center();
        s.run(e, { moved(card) }, 14.1);
        s.run(e, { press(card) }, 14.2);
        s.run(e, { press(card, false) }, 14.3);
        // The link from the first click is no longer in the output: it holds what the latest frame
        // asked for. A press on a footnote's card moves the caret instead of asking for a link.
        EXPECT_FALSE(s.output.link);
        rope::Rope const& text = e.document.text();
        std::size_t const head = e.document.selections()[e.document.primary()].head;
        EXPECT_EQ(text.line_of(head), 2u);
        // Column 6 is just behind "[^n]: ", so the caret stands before the first letter of the
        // definition's text and not at its marker.
        EXPECT_EQ(head - text.line_start(2), 6u);
    }

    // --- Scrollbar and minimap.

    std::string numbered(std::size_t count)
    {
        // The last line gets no newline, so the note has exactly count lines and the last one has
        // the number count - 1. The scroll tests rely on that when they name the last line.
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += "Line " + std::to_string(i) + (i + 1 < count ? "\n" : "");
        return text;
    }

    // A negative dy scrolls towards the end of the note.
    gui::Event wheel_by(float dy)
    {
        return gui::input::MouseWheelEvent { gui::input::MouseWheelUnit::Point, { 0.0f, dy }, {} };
    }

    TEST(MinimapRows, PictureRowsFollowTheShownHeight)
    {
        struct Case {
            char const* name;
            gui::Vec2 size;
            float line_width;
            float font_size;
            std::optional<float> row;
        };
        // A picture 1000 wide is shrunk to the line's 740, so its height becomes 0.74 * 2000 =
        // 1480. Text rows are 3 high on the map and stand for 23.2 points at font size 16, which
        // makes 1480 * 3 / 23.2, about 191.4. A 400 wide picture fits and isn't scaled. A height
        // of 5 would give about 0.65 and is raised to 3. NaN needs a case of its own because it
        // fails every ordered comparison, so a test for "not above zero" has to be written to
        // catch it.
        Case const cases[] = {
            { "a tall picture at 16 points", { 1000, 2000 }, 740, 16, 0.74f * 2000.0f * 3.0f / 23.2f },
            { "narrower than the line", { 400, 400 }, 740, 16, 400.0f * 3.0f / 23.2f },
            { "tiny pictures keep a text row", { 10, 5 }, 740, 16, 3.0f },
            { "a font size of 0 divides by 1", { 100, 100 }, 740, 0, 300.0f },
            { "no width is no known size", { 0, 500 }, 740, 16, std::nullopt },
            { "no height either", { 500, 0 }, 740, 16, std::nullopt },
            { "nor NaN", { NAN, 500 }, 740, 16, std::nullopt },
        };
        for (Case const& c : cases) {
            std::optional<float> const row = picture_row(c.size, c.line_width, c.font_size);
            ASSERT_EQ(row.has_value(), c.row.has_value()) << c.name;
            if (row) {
                EXPECT_NEAR(*row, *c.row, 0.01f) << c.name;
            }
        }
    }

    TEST(MinimapRows, BuiltFromLineTextsAndKnownPicturesAndKeptUntilEitherChanges)
    {
        Editor e = editor_on("# Head\ntext\n![[small.png]]\n![[big.png]]", 0);
        Screen s;
        s.minimap = true;
        gui::Color32 const red = gui::Color32::from_rgb(200, 10, 10);
        wendle_test::PictureStage stage(s.frame.images);
        s.picture_base = stage.root();
        stage.picture("big.png", { 1000, 2000 }, red);
        // This picture counts as decoded but has no size, so its line must fall back to an
        // ordinary text row.
        stage.picture("small.png", { 0, 0 });
        ASSERT_TRUE(std::holds_alternative<wendle_ui::images::shown::Ready>(stage.settle("big.png")));
        ASSERT_TRUE(std::holds_alternative<wendle_ui::images::shown::Ready>(stage.settle("small.png")));
        s.run(e, {}, 1.0);
        e.update_minimap(s.env());
        // Four lines give five tops: the extra one at the end is the height of the whole map, and
        // the height of a row is the next top less its own.
        ASSERT_EQ(e.minimap.tops.size(), 5u);
        float const big = 0.74f * 2000.0f * 3.0f / 23.2f;
        std::vector<float> const tops = { 0.0f, 3.0f, 6.0f, 9.0f, 9.0f + big };
        for (std::size_t i = 0; i < tops.size(); ++i)
            EXPECT_NEAR(e.minimap.tops[i], tops[i], 0.01f) << i;
        EXPECT_EQ(e.minimap.rows[3], (MinimapRow { true, red }));
        EXPECT_EQ(e.minimap.rows[2], MinimapRow {});

        // The same edit count and picture generation keep the rows as they are.
        e.minimap.tops[1] = 42.0f;
        e.update_minimap(s.env());
        EXPECT_EQ(e.minimap.tops[1], 42.0f);
        // The small picture's file changed and was decoded again.
        s.frame.images.forget(stage.root() / "small.png");
        stage.picture("small.png", { 100, 100 });
        ASSERT_TRUE(std::holds_alternative<wendle_ui::images::shown::Ready>(stage.settle("small.png")));
        e.update_minimap(s.env());
        EXPECT_NEAR(e.minimap.tops[1], 3.0f, 0.01f);
        // The small picture now takes 100 * 3 / 23.2, about 12.9, in place of its text row of 3.
        // The rows before it add up to 6, and the big picture's follows.
        EXPECT_NEAR(e.minimap.tops.back(), 6.0f + 100.0f * 3.0f / 23.2f + big, 0.01f);
        e.minimap.tops[1] = 42.0f;
        // Inserting one letter into the first line changes no row's height, so the top going back
        // to 3 shows that the edit alone causes a new build.
        ASSERT_TRUE(e.document.apply({ { "x", 0, 0 } }));
        e.update_minimap(s.env());
        EXPECT_NEAR(e.minimap.tops[1], 3.0f, 0.01f);
    }

    TEST(MinimapFade, ShownWhilePointedAtOrJustAfterAScroll)
    {
        struct Case {
            char const* name;
            bool setting;
            bool pointed;
            double since_scroll;
            bool wanted;
        };
        // Subtracting infinity puts the last scroll infinitely far back, which is how a note that
        // was not yet scrolled is expressed here.
        double const never = std::numeric_limits<double>::infinity();
        // A scroll keeps the map wanted at 1.0 s but no longer at 1.3 s. The setting outranks the
        // rest: with it off, neither the pointer nor a scroll 0.1 s ago brings the map up.
        Case const cases[] = {
            { "never scrolled", true, false, never, false },
            { "one second after a scroll", true, false, 1.0, true },
            { "1.3 seconds after", true, false, 1.3, false },
            { "pointed at", true, true, never, true },
            { "setting off", false, true, 0.1, false },
        };
        for (Case const& c : cases) {
            double const now = 100.0;
            EXPECT_EQ(minimap_wanted(c.setting, c.pointed, now, now - c.since_scroll), c.wanted) << c.name;
        }
    }

    TEST(MinimapFade, AWheelScrollShowsItForASecondAndAHalf)
    {
        for (bool setting : { true, false }) {
            Editor e = editor_on(numbered(400), 0);
            Screen s;
            s.minimap = setting;
            // The pointer is in the middle of the text, away from the strip at the right, so what
            // shows the map later can only be the scroll.
            s.run(e, { moved({ 640, 400 }) }, 1.0);
            EXPECT_EQ(e.minimap.shown, 0.0f);
            s.run(e, { moved({ 640, 400 }), wheel_by(-200.0f) }, 2.0);
            ASSERT_GT(e.top_line, 0u);
            s.run(e, {}, 2.5);
            gui::FullOutput const& at_one = s.run(e, {}, 3.0);
            EXPECT_EQ(e.minimap.shown, setting ? 1.0f : 0.0f) << setting;
            if (setting) {
                // The frame at 3.0 is one second after the scroll and asks to be woken 0.21 s
                // later. At 3.21 the map is no longer wanted, so the fade starts by itself though
                // no input comes.
                EXPECT_NEAR(at_one.repaint_delay, 0.21, 1e-6);
            }
            s.run(e, {}, 3.21);
            s.run(e, {}, 3.3);
            if (setting) {
                // The frame at 3.21 starts the fade and the one at 3.3 falls inside it, so the map
                // is partly shown. By 3.6 it is over.
                EXPECT_LT(e.minimap.shown, 1.0f);
                EXPECT_GT(e.minimap.shown, 0.0f);
            }
            s.run(e, {}, 3.6);
            EXPECT_EQ(e.minimap.shown, 0.0f);
        }
    }

    TEST(ScrollStrips, GrabsAndDragFractions)
    {
        gui::Rect const thumb { { 1268, 100 }, { 1280, 200 } };
        struct Case {
            char const* name;
            float y;
            float grab;
        };
        // The thumb covers 100 to 200. A press at 130 is on it and keeps 130 - 100 = 30; a press
        // anywhere off it takes half the thumb's height, 50, so the thumb jumps to have its middle
        // under the pointer.
        Case const cases[] = {
            { "on the thumb keeps the grabbed point", 130.0f, 30.0f },
            { "on the track below centres it", 500.0f, 50.0f },
            { "on the track above centres it", 20.0f, 50.0f },
        };
        for (Case const& c : cases)
            EXPECT_FLOAT_EQ(thumb_grab(thumb, c.y), c.grab) << c.name;
        EXPECT_FLOAT_EQ(box_grab(100.0f, 50.0f, 120.0f), 20.0f);
        EXPECT_FLOAT_EQ(box_grab(100.0f, 50.0f, 300.0f), 25.0f);

        // A map taller than the strip moves the box over the strip less the box.
        EXPECT_FLOAT_EQ(box_fraction(400.0f, 0.0f, 0.0f, 800.0f, 100.0f, 3000.0f), 400.0f / 700.0f);
        // A short map moves it over the map less the box.
        EXPECT_FLOAT_EQ(box_fraction(100.0f, 0.0f, 0.0f, 800.0f, 100.0f, 300.0f), 0.5f);
        // Past the end of the way the fraction is held at 1. In the next check the box is as tall
        // as the map, so it has no way to move at all, and the answer is 0 and not a division by
        // zero.
        EXPECT_FLOAT_EQ(box_fraction(900.0f, 0.0f, 0.0f, 800.0f, 100.0f, 300.0f), 1.0f);
        EXPECT_FLOAT_EQ(box_fraction(100.0f, 0.0f, 0.0f, 800.0f, 300.0f, 300.0f), 0.0f);
        // A map shorter than the strip isn't scrolled. One of 3000 in a strip of 800 with the box
        // at its very bottom, 2900 + 100, is scrolled by 3000 - 800 = 2200 so that its end meets
        // the strip's.
        EXPECT_FLOAT_EQ(minimap_scroll(0.0f, 100.0f, 300.0f, 800.0f), 0.0f);
        EXPECT_FLOAT_EQ(minimap_scroll(2900.0f, 100.0f, 3000.0f, 800.0f), 2200.0f);
        // The row is the last one whose top is not below the point: 5.9 is still in the row from 3
        // to 6, 150 is inside the tall row that starts at 6, and a point past the end gives the
        // last index.
        std::vector<float> const tops = { 0, 3, 6, 200, 203 };
        EXPECT_EQ(row_at(tops, 0.0f), 0u);
        EXPECT_EQ(row_at(tops, 5.9f), 1u);
        EXPECT_EQ(row_at(tops, 150.0f), 2u);
        EXPECT_EQ(row_at(tops, 999.0f), 4u);
    }

    TEST(ScrollStrips, DraggingTheThumb)
    {
        struct Case {
            char const* name;
            bool on_thumb;
        };
        for (Case const c : { Case { "from the track", false }, Case { "from the thumb", true } }) {
            Editor e = editor_on(numbered(400), 0);
            Screen s;
            s.run(e, {}, 1.0);
            // At the start of the note the thumb is at the top of its track, so 10 is on it and
            // 400 is on the bare track below.
            Pos2 const from { 1274.0f, c.on_thumb ? 10.0f : 400.0f };
            s.run(e, { moved(from), press(from) }, 1.1);
            Pos2 const to { 1274.0f, 420.0f };
            s.run(e, { moved(to) }, 1.2);
            // The pointer doesn't move in this frame, yet the drag still counts as scrolling:
            // last_scroll is expected to be this frame's time and not that of the move.
            s.run(e, { moved(to) }, 1.3);
            ASSERT_TRUE(e.scrollbar_grab) << c.name;
            float const thumb_height
                = e.thumb_rect(s.frame.layouter(1.0f, 740.0f), { { 1268, 0 }, { 1280, 800 } }, 1.3).height();
            EXPECT_FLOAT_EQ(*e.scrollbar_grab, c.on_thumb ? 10.0f : thumb_height / 2.0f) << c.name;
            EXPECT_GT(e.top_line, 0u) << c.name;
            EXPECT_EQ(e.last_scroll, 1.3) << c.name;
            gui::Rect const thumb = e.thumb_rect(s.frame.layouter(1.0f, 740.0f), { { 1268, 0 }, { 1280, 800 } }, 1.3);
            // What must hold during a drag is that the grabbed point of the thumb stays under the
            // pointer: 10 below its top if it was grabbed there, its middle if the press was on
            // the track.
            float const grabbed = c.on_thumb ? thumb.min.y + 10.0f : thumb.center().y;
            EXPECT_NEAR(grabbed, to.y, 1.5f) << c.name;
            s.run(e, { press(to, false) }, 1.4);
            s.run(e, {}, 1.5);
            EXPECT_FALSE(e.scrollbar_grab) << c.name;
        }
    }

    TEST(ScrollStrips, DraggingTheMinimapBoxToTheBottomStopsAtTheScrollLimit)
    {
        Editor e = editor_on(numbered(2000), 0);
        Screen s;
        s.minimap = true;
        // The map can only be pressed once it is shown, so the pointer first waits over the
        // scrollbar while it fades in. The assertion after these frames keeps a failed fade from
        // looking like a failed drag.
        s.run(e, { moved({ 1274, 400 }) }, 1.0);
        s.run(e, { moved({ 1274, 400 }) }, 1.3);
        s.run(e, { moved({ 1274, 400 }) }, 1.5);
        ASSERT_GT(e.minimap.shown, 0.05f);
        // At the start of the note the view's box is at the top of the map, so this point is on
        // the box and the press grabs it.
        Pos2 const on_map { 1200.0f, 5.0f };
        s.run(e, { moved(on_map) }, 1.55);
        s.run(e, { press(on_map) }, 1.6);
        ASSERT_TRUE(e.minimap.grab);
        for (double t = 1.7; t < 2.2; t += 0.1)
            s.run(e, { moved({ 1200.0f, 5000.0f }) }, t);
        // The box at the map's bottom brings the view to the scroll limit
        // itself, the note's end in the middle of the view, not half a view
        // short of it.
        ScrollPos const limit = e.max_scroll(s.frame.layouter(1.0f, 740.0f));
        // Makes sure the limit is really near the end of the 2000 lines; otherwise the comparisons
        // below could hold for a view that hardly moved.
        ASSERT_GT(limit.line, 1900u);
        EXPECT_EQ(e.top_line, limit.line);
        EXPECT_NEAR(e.top_offset, limit.offset, 0.01f);
        ASSERT_FALSE(e.visible.empty());
        EXPECT_EQ(e.visible.back().line, 1999u);
        // The box's bottom has to meet the end of the map, give or take one text row, so the map
        // and the text agree on where the end is.
        EXPECT_NEAR(e.minimap.view.top + e.minimap.view.height, e.minimap.view.total, 3.0f);
        // And back past the map's top: the note's start.
        for (double t = 2.2; t < 2.6; t += 0.1)
            s.run(e, { moved({ 1200.0f, -500.0f }) }, t);
        EXPECT_EQ(e.top_line, 0u);
        EXPECT_EQ(e.top_offset, 0.0f);
        // The release comes above the window, and the drag must end there too.
        s.run(e, { press({ 1200.0f, -500.0f }, false) }, 2.7);
        s.run(e, {}, 2.8);
        EXPECT_FALSE(e.minimap.grab);
    }

    // Finds rectangles by their exact fill colour, so a test can only tell two kinds of shapes
    // apart if the theme gives them different colours.
    std::vector<gui::Rect> filled(gui::FullOutput const& out, gui::Color32 fill)
    {
        std::vector<gui::Rect> rects;
        for (auto const& r : testing::rects_in(testing::flatten(out.shapes), fill))
            rects.push_back(r.rect);
        return rects;
    }

    TEST(ScrollStrips, TheThumbIsThinUnlessHot)
    {
        for (bool hot : { false, true }) {
            Editor e = editor_on(numbered(400), 0);
            Screen s;
            // The scrollbar's strip runs from 1268 to 1280: 1275 is on it and makes the thumb hot,
            // 640 is in the text.
            Pos2 const pointer { hot ? 1275.0f : 640.0f, 400.0f };
            s.run(e, { moved(pointer) }, 1.0);
            gui::FullOutput const& out = s.run(e, { moved(pointer) }, 1.1);
            wendle_ui::theme::Theme const& t = s.frame.theme;
            gui::Rect const thumb = e.thumb_rect(s.frame.layouter(1.0f, 740.0f), { { 1268, 0 }, { 1280, 800 } }, 1.1);
            std::vector<gui::Rect> const shapes = filled(out, scaled(hot ? t.text_muted : t.text_faint, 0.6f));
            ASSERT_EQ(shapes.size(), 1u) << hot;
            // The painted bar is narrower than the thumb that can be grabbed: it ends 3 from the
            // strip's right edge, is 4 wide or 6 when hot, and leaves 3 free at the top and the
            // bottom.
            testing::expect_rect(shapes[0],
                gui::Rect { { 1277.0f - (hot ? 6.0f : 4.0f), thumb.min.y + 3.0f }, { 1277.0f, thumb.max.y - 3.0f } },
                hot ? "hot" : "cold");
            EXPECT_GE(thumb.height(), 28.0f);
        }
    }

    TEST(ScrollStrips, MinimapBarsPicturesAndViewBox)
    {
        Editor e = editor_on("# Head\n  ab\n![[big.png]]\n```\ncode\n```\nplain text", 0);
        Screen s;
        s.minimap = true;
        wendle_ui::theme::Theme const& t = s.frame.theme;
        gui::Color32 const red = gui::Color32::from_rgb(200, 10, 10);
        wendle_test::PictureStage stage(s.frame.images);
        s.picture_base = stage.root();
        stage.picture("big.png", { 1000, 2000 }, red);
        ASSERT_TRUE(std::holds_alternative<wendle_ui::images::shown::Ready>(stage.settle("big.png")));
        Pos2 const strip { 1275.0f, 400.0f };
        // The pointer stays on the scrollbar until the map has faded in completely. The colours
        // looked for below are those of a fully shown map, so a partial fade would match none of
        // them.
        for (double time : { 1.0, 1.1, 1.5 })
            s.run(e, { moved(strip) }, time);
        ASSERT_EQ(e.minimap.shown, 1.0f);
        gui::FullOutput const& out = s.run(e, { moved(strip) }, 1.6);
        float const left = 1172.0f + 8.0f;
        float const right = 1268.0f - 6.0f;
        float const big = 0.74f * 2000.0f * 3.0f / 23.2f;
        struct Case {
            char const* name;
            gui::Color32 fill;
            gui::Rect rect;
        };
        // A character is 1.1 wide on the map: "# Head" has six and gives 6.6, and "  ab" starts
        // after two, at 2.2, and ends at 4.4. The bars are centred in rows of 3, a heading's 2.4
        // thick and a text's 1.6. The picture's row starts at 6 and is drawn 1 in from both ends.
        // Six text rows and the picture make the 18 + big that the view box spans.
        Case const cases[] = {
            { "a heading bar, thicker", t.accent, { { left, 0.3f }, { left + 6.6f, 2.7f } } },
            { "an indented line", scaled(t.text_muted, 0.55f), { { left + 2.2f, 3.7f }, { left + 4.4f, 5.3f } } },
            { "the picture in its colour", scaled(red, 0.38f), { { left, 7.0f }, { right, 5.0f + big } } },
            { "a fence", scaled(t.code_text, 0.7f),
                { { left, 6.0f + big + 0.7f }, { left + 3.3f, 6.0f + big + 2.3f } } },
            { "the view box", scaled(t.text, 0.07f), { { 1173.0f, 0.0f }, { 1267.0f, 18.0f + big } } },
        };
        for (Case const& c : cases) {
            std::vector<gui::Rect> const shapes = filled(out, c.fill);
            ASSERT_FALSE(shapes.empty()) << c.name;
            // Several rows may share a colour, as the fences do, so the first one painted is
            // compared.
            testing::expect_rect(shapes.front(), c.rect, c.name, 0.05f);
        }
        // The two are the indented line and the plain last line. The code line isn't among them,
        // so it must be drawn in another colour than ordinary text.
        EXPECT_EQ(filled(out, scaled(t.text_muted, 0.55f)).size(), 2u);
    }

    // --- Media.

    TEST(Media, FileSizes)
    {
        struct Case {
            std::uint64_t bytes;
            char const* text;
        };
        // Halves go to the even neighbour: 1536 is 1.5 KB and gives 2, and 2560 is 2.5 KB and
        // gives 2 as well. The unit is chosen before rounding, so one byte less than a megabyte
        // reads "1024 KB" and not "1.0 MB". Gigabytes are the largest unit, however big the file.
        Case const cases[] = {
            { 0, "0 bytes" },
            { 1023, "1023 bytes" },
            { 1024, "1 KB" },
            { 1536, "2 KB" },
            { 2560, "2 KB" },
            { 1048575, "1024 KB" },
            { 1048576, "1.0 MB" },
            { 2621440, "2.5 MB" },
            { 1073741823, "1024.0 MB" },
            { 1073741824, "1.00 GB" },
            { 5ull << 40, "5120.00 GB" },
        };
        for (Case const& c : cases)
            EXPECT_EQ(media::file_size(c.bytes), c.text) << c.bytes;
    }

    // Python formats the same quotients on its own: random sizes of every
    // magnitude and the exact halves each unit rounds to even must read alike.
    TEST(Media, FileSizesAgreeWithPythonsFormatting)
    {
        if (std::system("python3 -c pass >/dev/null 2>&1") != 0)
            WENDLE_MISSING("python3", "package python3 (scripts/setup)");
        std::mt19937_64 random(20261226);
        std::vector<std::uint64_t> sizes;
        // The shift is between 14 and 63, which leaves numbers of 50 bits down to a single one, so
        // small and large units both come up. It has to stay below 64, where shifting a 64-bit
        // value is undefined.
        for (int i = 0; i < 600; ++i)
            sizes.push_back(random() >> (14 + random() % 50));
        constexpr std::uint64_t KB = 1024;
        constexpr std::uint64_t MB = KB * KB;
        constexpr std::uint64_t GB = MB * KB;
        // These are the exact ties for the digits each unit shows: a half for whole kilobytes, a
        // quarter for megabytes with one decimal, and 1/8 and 3/8 for gigabytes with two. They are
        // exact in binary, so the rounding rule alone decides: 1.125 becomes 1.12 and 1.375
        // becomes 1.38.
        for (std::uint64_t k = 1; k < 40; ++k) {
            sizes.push_back(k * KB + KB / 2);
            sizes.push_back(k * MB + MB / 4);
            sizes.push_back(k * GB + GB / 8);
            sizes.push_back(k * GB + 3 * GB / 8);
        }
        // A folder of its own: test processes run side by side.
        wendle_test::TempDir const temp;
        std::filesystem::path const& dir = temp.path();
        std::filesystem::path const in = dir / "sizes.txt";
        std::filesystem::path const out = dir / "texts.txt";
        {
            // The stream lives in a block of its own so that it is flushed and closed before
            // Python reads the file.
            std::ofstream file(in);
            for (std::uint64_t n : sizes)
                file << n << '\n';
        }
        std::filesystem::path const script = wendle_test::source_path("tests/wendle_editor/file_size_format.py");
        std::string const command = "python3 '" + script.string() + "' '" + in.string() + "' '" + out.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream answers(out);
        for (std::uint64_t n : sizes) {
            std::string python;
            // Answers are matched to sizes by their order, one line each. If the script wrote too
            // few, the test stops at the first size without one.
            ASSERT_TRUE(std::getline(answers, python)) << n;
            EXPECT_EQ(media::file_size(n), python) << n;
        }
    }

    TEST(Media, StripsFollowThePlayersFile)
    {
        using media::PlayState;
        layout::MediaBlock song { .size = {}, .name = "song.mp3", .path = "music/song.mp3" };
        layout::MediaBlock twice = song;
        // The doubled slash has to be taken for the same file as the single one; the name is
        // unchanged.
        twice.path = "music//song.mp3";
        layout::MediaBlock other = song;
        other.path = "music/other.mp3";
        layout::MediaBlock lost = song;
        // A block without a path is one whose file wasn't found. It keeps its name, so the strip
        // can still show a title.
        lost.path.reset();
        // The player holds the same file at 1.5 of 90 seconds in each state, and only a failure
        // carries a message. What differs between the cases is thus the state and the block.
        auto held = [](PlayState state) {
            return media::PlayerState { .path = "music/song.mp3",
                .state = state,
                .message = state == PlayState::Failed ? "Can't decode this file" : "",
                .position = std::chrono::milliseconds(1500),
                .length = std::chrono::seconds(90) };
        };
        struct Case {
            char const* name;
            layout::MediaBlock const* block;
            std::optional<PlayState> state;
            bool playing, loaded;
            float position;
            std::optional<float> length;
            std::optional<std::string> message;
        };
        // Opening already counts as playing, though nothing is loaded and the position stays 0.
        // Position and length show once the file is loaded, also when paused or finished. A
        // failure is told only on the strip of the file that failed, and a block without a file
        // says "Not found" whatever the player is doing.
        Case const cases[] = {
            { "idle, no player", &song, std::nullopt, false, false, 0.0f, std::nullopt, std::nullopt },
            { "playing", &song, PlayState::Playing, true, true, 1.5f, 90.0f, std::nullopt },
            { "the same path written otherwise", &twice, PlayState::Playing, true, true, 1.5f, 90.0f, std::nullopt },
            { "another file", &other, PlayState::Playing, false, false, 0.0f, std::nullopt, std::nullopt },
            { "opening", &song, PlayState::Opening, true, false, 0.0f, std::nullopt, std::nullopt },
            { "paused", &song, PlayState::Paused, false, true, 1.5f, 90.0f, std::nullopt },
            { "finished", &song, PlayState::Finished, false, true, 1.5f, 90.0f, std::nullopt },
            { "the other state", &song, PlayState::Other, false, false, 0.0f, std::nullopt, std::nullopt },
            { "failed", &song, PlayState::Failed, false, false, 0.0f, std::nullopt, "Can't decode this file" },
            { "another file's failure", &other, PlayState::Failed, false, false, 0.0f, std::nullopt, std::nullopt },
            { "not found", &lost, PlayState::Playing, false, false, 0.0f, std::nullopt, "Not found" },
        };
        for (Case const& c : cases) {
            std::optional<media::PlayerState> const player
                = c.state ? std::optional<media::PlayerState>(held(*c.state)) : std::nullopt;
            media::Strip const strip = media::strip_of(*c.block, player ? &*player : nullptr);
            EXPECT_EQ(strip.view.playing, c.playing) << c.name;
            EXPECT_EQ(strip.playing, c.playing) << c.name;
            EXPECT_EQ(strip.view.started, c.loaded) << c.name;
            EXPECT_FLOAT_EQ(strip.view.position, c.position) << c.name;
            EXPECT_EQ(strip.view.duration, c.length) << c.name;
            EXPECT_EQ(strip.view.message ? std::optional<std::string>(*strip.view.message) : std::nullopt, c.message)
                << c.name;
            EXPECT_EQ(strip.view.found, c.block->path.has_value()) << c.name;
            EXPECT_EQ(strip.view.title, "song.mp3") << c.name;
        }
        // Only repeated slashes are evened out: a "." in the path or a different case makes it
        // another file.
        EXPECT_FALSE(media::same_file("music/./song.mp3", "music/song.mp3"));
        EXPECT_FALSE(media::same_file("music/Song.mp3", "music/song.mp3"));
    }

    TEST(Media, WhatTheStripAndCardAsk)
    {
        using Event = wendle_ui::widgets::PlayerEvent;
        layout::MediaBlock song { .size = {}, .name = "song.mp3", .path = "music/song.mp3" };
        layout::MediaBlock lost = song;
        lost.path.reset();
        struct Case {
            char const* name;
            Event event;
            bool playing;
            layout::MediaBlock const* block;
            std::optional<media::MediaAsk> ask;
        };
        // The same button event asks for play or pause depending on whether the strip is playing.
        // A pause names no file, the others do. Seeking to -3 or to NaN both become 0, so the
        // player isn't handed a position that makes no sense. A block without a path asks for
        // nothing.
        Case const cases[] = {
            { "play", { Event::Kind::Toggle, 0.0f }, false, &song, media::Play { "music/song.mp3" } },
            { "pause", { Event::Kind::Toggle, 0.0f }, true, &song, media::Pause {} },
            { "seek", { Event::Kind::Seek, 12.5f }, true, &song,
                media::Seek { "music/song.mp3", media::Seconds(12.5) } },
            { "seek before the start", { Event::Kind::Seek, -3.0f }, false, &song,
                media::Seek { "music/song.mp3", media::Seconds(0.0) } },
            { "seek to no number", { Event::Kind::Seek, NAN }, false, &song,
                media::Seek { "music/song.mp3", media::Seconds(0.0) } },
            { "restart", { Event::Kind::Restart, 0.0f }, false, &song, media::Restart { "music/song.mp3" } },
            { "no file, no ask", { Event::Kind::Toggle, 0.0f }, false, &lost, std::nullopt },
        };
        for (Case const& c : cases)
            EXPECT_EQ(media::ask_of(c.event, *c.block, c.playing), c.ask) << c.name;

        // 2621440 bytes are 2.5 * 1048576. The subtitle leaves the size out when it isn't known,
        // and once the path is gone it says so instead of naming a video.
        layout::MediaBlock video { .size = 2621440, .name = "clip.mp4", .path = "clip.mp4", .video = true };
        EXPECT_EQ(media::video_subtitle(video), "Video, 2.5 MB");
        video.size.reset();
        EXPECT_EQ(media::video_subtitle(video), "Video");
        video.path.reset();
        EXPECT_EQ(media::video_subtitle(video), "Not found");
    }

    TEST(Media, StripsAndCardsInTheEditor)
    {
        embed::Embeds embeds;
        Editor e = editor_on("Intro\n![[/music/song.mp3]]\n\n![[/music//song.mp3]]\n\n![[/film/clip.mp4]]\n", 0);
        Screen s;
        s.embeds = &embeds;
        media::PlayerState player;
        player.path = "/music/song.mp3";
        player.state = media::PlayState::Opening;
        // The screen keeps a pointer to this state, so changing it between frames below is enough
        // for the next frame to see it, and it has to outlive those frames.
        s.player = &player;
        s.run(e, {}, 1.0);
        TextColumn const c = text_column(s.rect, 16.0f, 740.0f, false, {});
        std::vector<gui::Rect> blocks;
        for (layout::Visible const& v : e.visible) {
            if (auto const& m = v.layout.media)
                blocks.push_back(gui::Rect::from_min_size(
                    { c.left + v.layout.indent, v.y + v.layout.top + m->offset_y }, { m->width, m->height }));
        }
        // The blocks are collected in the order of their lines: the two strips first, then the
        // video card. The clicks below pick them by that index.
        ASSERT_EQ(blocks.size(), 3u);

        // Pausing a file that is still opening asks for a pause.
        Pos2 const button { blocks[1].min.x + 32.0f, blocks[1].center().y };
        s.run(e, { moved(button) }, 1.1);
        s.run(e, { press(button) }, 1.2);
        s.run(e, { press(button, false) }, 1.3);
        // The button belongs to the second strip, whose path is written with a doubled slash, so
        // this also needs the path to match the player's. Otherwise the strip would ask to play
        // its own file.
        EXPECT_EQ(s.output.media, std::optional<media::MediaAsk>(media::Pause {}));

        // While it plays the strips repaint every tenth of a second.
        player.state = media::PlayState::Playing;
        EXPECT_NEAR(s.run(e, {}, 1.4).repaint_delay, 0.1, 1e-9);
        player.state = media::PlayState::Paused;
        // A paused strip has nothing that moves, so it must not keep the editor repainting. The
        // pause asked for earlier is gone from the output as well, so one click can't be acted on
        // twice.
        EXPECT_GT(s.run(e, {}, 1.5).repaint_delay, 0.1);
        EXPECT_FALSE(s.output.media);

        // The video card's button hands the file to the video player.
        Pos2 const open { blocks[2].max.x - 30.0f, blocks[2].center().y };
        s.run(e, { moved(open) }, 1.6);
        s.run(e, { press(open) }, 1.7);
        s.run(e, { press(open, false) }, 1.8);
        // The card asks with the block's own path and doesn't depend on the player, which still
        // holds the paused song.
        EXPECT_EQ(s.output.media, std::optional<media::MediaAsk>(media::Open { "/film/clip.mp4" }));
    }

} // namespace overlays_tests
} // namespace wendle_editor
