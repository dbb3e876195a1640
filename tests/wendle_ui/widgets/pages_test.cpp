/*
 * Checks the kit's audio player, page dots, page bar, enlarge button, progress bar and sparkline
 * by painting each on a headless Screen and reading the frame back. Expected coordinates are
 * worked out from the rectangle or centre given to the control, and shapes are often picked by
 * index, so the painting order is part of what is tested. Controls that take clicks return an
 * optional event for the frame at hand; the bodies store it in a local that each run overwrites.
 * Tests of hover and motion depend on the order of their frames, and some also set the clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace pages_tests {

using gui::Color32;
using gui::Id;
using gui::Pos2;
using gui::Rect;
using gui::Ui;
using gui::shape::RectShape;
using wendle_ui::icons::Icon;
using wendle_ui::widgets::AutoplayState;
using wendle_ui::widgets::DotsAutoplay;
using wendle_ui::widgets::DotsEvent;
using wendle_ui::widgets::PageBar;
using wendle_ui::widgets::PagePart;
using wendle_ui::widgets::PlayerEvent;
using wendle_ui::widgets::PlayerView;
using namespace kit_test;
using namespace gui_test;

// Keeps the painting order, which the callers compare along with the words.
std::vector<std::string> texts(gui::FullOutput const& out)
{
    std::vector<std::string> found;
    for (auto const& t : texts_of(out))
        found.push_back(t.galley->job.text);
    return found;
}

// --- Audio player.

TEST(Player, TimesReadAsMinutesOrHours)
{
    struct Case {
        float seconds;
        char const* text;
    };
    // Fractions of a second are cut, not rounded, and a negative time or NAN reads as zero. Huge
    // times stop at 277777777:46:40, which is exactly 1,000,000,000,000 seconds. The nearest float
    // to that is 4,096 less, so the limit has to be applied in a wider type for these digits to
    // come out.
    Case const cases[] = {
        { 75, "1:15" },
        { 3599, "59:59" },
        { 3600, "1:00:00" },
        { 3725, "1:02:05" },
        { 59.9f, "0:59" },
        { -4, "0:00" },
        { NAN, "0:00" },
        { 1e30f, "277777777:46:40" },
        { INFINITY, "277777777:46:40" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(wendle_ui::widgets::player_time(c.seconds), c.text) << c.seconds;
}

TEST(Player, FourStatesAndTheirRequests)
{
    Rect const r = box(20, 20, 400, 84); // middle 62, lower row at 83
    Id const id = gui::id::make("player");
    Id const play = gui::id::child(id, "play"), seek = gui::id::child(id, "seek"),
             restart = gui::id::child(id, "restart");
    struct Case {
        char const* name;
        PlayerView view;
        std::vector<std::string> texts;
        Color32 time_color;
        bool button, slider, restart;
        float bar_end; ///< the static bar's right end; 0 for none
    };
    Screen s(true);
    auto const& t = s.theme;
    PlayerView missing { std::nullopt, "song.mp3", "Not found", 0, false, false, false };
    PlayerView fresh { 190.0f, "song.mp3", std::nullopt, 0, false, false, true };
    PlayerView open_ended { std::nullopt, "stream.mp3", std::nullopt, 12, true, true, true };
    PlayerView zero_length { 0.0f, "stream.mp3", std::nullopt, 12, true, true, true };
    PlayerView playing { 190.0f, "song.mp3", std::nullopt, 42.7f, true, true, true };
    // The slider needs a duration above zero, so a length of 0 behaves like an unknown one:
    // elapsed time alone, a static bar and a restart button. That bar ends at 376 to leave room
    // for the button, while the bar of a sound not yet started runs on to 404, which is 16 inside
    // the card.
    Case const cases[] = {
        { "missing", missing, { "song.mp3", "Not found" }, t.text_faint, false, false, false, 0 },
        { "not started", fresh, { "song.mp3" }, t.text_muted, true, false, false, 404 },
        { "no duration", open_ended, { "0:12", "stream.mp3" }, t.text_muted, true, false, true, 376 },
        { "zero duration", zero_length, { "0:12", "stream.mp3" }, t.text_muted, true, false, true, 376 },
        { "playing", playing, { "0:42 / 3:10", "song.mp3" }, t.text_muted, true, true, false, 0 },
    };
    for (Case const& c : cases) {
        std::optional<PlayerEvent> event;
        auto body = [&](Ui& ui) { event = s.kit.player(ui, r, id, c.view); };
        s.run(body);
        auto const& out = s.run(body);
        EXPECT_EQ(texts(out), c.texts) << c.name;
        auto shown = texts_of(out);
        // The message is painted last, so it is the back of the list. In the other states the
        // title is last, and a time, when there is one, comes first and ends at the card's inner
        // right edge.
        if (c.view.message) {
            // The message on the lower row, where the track would be.
            EXPECT_EQ(shown.back().fallback_color, c.time_color) << c.name;
            EXPECT_FLOAT_EQ(shown.back().pos.x, 82.0f) << c.name;
            EXPECT_NEAR(text_rect(shown.back()).center().y, 83.0f, 1.0f) << c.name;
        } else {
            if (c.texts.size() == 2) {
                EXPECT_EQ(shown[0].fallback_color, c.time_color) << c.name;
                EXPECT_FLOAT_EQ(text_rect(shown[0]).max.x, 404.0f) << c.name;
            }
            EXPECT_FLOAT_EQ(shown.back().pos.x, 82.0f) << c.name;
        }
        // For an id that is not in the tree, node gives back a blank node, so an empty label here
        // stands for a button that was not drawn.
        EXPECT_EQ(node(out, play).label, c.button ? (c.view.playing ? "Pause" : "Play") : "") << c.name;
        EXPECT_EQ(node(out, seek).role == gui::accessibility::Role::Slider, c.slider) << c.name;
        EXPECT_EQ(node(out, restart).label, c.restart ? "Back to the start" : "") << c.name;
        bool bar = false;
        // The static bar is recognised by its fill, its height and its left end, since no id leads
        // to a painted shape.
        for (RectShape const& rect : shapes_of<RectShape>(out)) {
            if (c.slider)
                break; // its track would pass for the bar
            if (rect.fill == t.active && rect.rect.height() == 4.0f && rect.rect.min.x == 82.0f) {
                bar = true;
                EXPECT_FLOAT_EQ(rect.rect.max.x, c.bar_end) << c.name;
            }
        }
        EXPECT_EQ(bar, c.bar_end > 0) << c.name;

        // Clicks on the button and the lower row.
        s.run(body, click_at({ 52, 62 }));
        EXPECT_EQ(event.has_value(), c.button) << c.name;
        // This point is where the restart button sits in the states that have one. With a slider
        // the same spot belongs to its track, so what a click does there is left unchecked; in the
        // remaining states it must do nothing.
        s.run(body, click_at({ 394, 83 }));
        if (c.restart) {
            EXPECT_EQ(event, (PlayerEvent { PlayerEvent::Kind::Restart, 0 })) << c.name;
        } else if (!c.slider) {
            EXPECT_FALSE(event) << c.name;
        }
    }

    // Dragging the seek slider to the middle of its track asks for the middle.
    std::optional<PlayerEvent> event;
    auto body = [&](Ui& ui) { event = s.kit.player(ui, r, id, playing); };
    s.run(body, { moved({ 100, 83 }) });
    s.run(body, { pressed({ 100, 83 }) });
    // The track runs from 82 to 404, so 243 is its middle, and half of 190 seconds is 95. The
    // press comes earlier and elsewhere on the track, so the value has to follow the drag.
    s.run(body, { moved({ 243, 83 }) });
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, PlayerEvent::Kind::Seek);
    EXPECT_FLOAT_EQ(event->seconds, 95.0f);
    // Lets go of the button so that the clicks below do not begin in the middle of a drag.
    s.run(body, { released({ 243, 83 }) });

    // A toggle and a restart in one frame: the restart wins.
    s.run([&](Ui& ui) { event = s.kit.player(ui, r, id, open_ended); });
    auto both = click_at({ 52, 62 });
    for (auto const& e : click_at({ 394, 83 }))
        both.push_back(e);
    s.run([&](Ui& ui) { event = s.kit.player(ui, r, id, open_ended); }, both);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, PlayerEvent::Kind::Restart);
}

// A narrow card gives what keeps the sound from playing its whole lower
// row, and tells it whole when it is cut.
TEST(Player, AMessageHasTheLowerRowAndItsTooltip)
{
    Screen s(true);
    Id const id = gui::id::make("player");
    std::string const said = "No sound output here: this computer's audio device couldn't be opened";
    PlayerView const stopped { std::nullopt, "song.mp3", said, 0, false, false, true };
    for (float width : { 600.0f, 240.0f }) {
        SCOPED_TRACE(width);
        Rect const r = box(20, 20, width, 84);
        auto body = [&](Ui& ui) { (void)s.kit.player(ui, r, id, stopped); };
        s.run(body);
        auto const& out = s.run(body);
        auto const shown = texts_of(out);
        // Found by its first eight characters because the text may be cut further along. The title
        // differs from the message within those eight, so it cannot be taken for it.
        auto const message = std::ranges::find_if(
            shown, [&](auto const& t) { return std::string_view(said).starts_with(t.galley->job.text.substr(0, 8)); });
        ASSERT_NE(message, shown.end());
        Rect const at = text_rect(*message);
        EXPECT_FLOAT_EQ(at.min.x, 82.0f);
        EXPECT_LE(at.max.x, r.max.x - 16.0f + 0.5f);
        EXPECT_EQ(node(out, gui::id::child(id, "message")).label, said);
        bool const cut = message->galley->elided;
        EXPECT_EQ(cut, width < 400.0f) << "cut only when the card is narrow";
        if (!cut)
            continue;
        // The clock is set by hand so that the pointer can rest on the message without real
        // waiting: twelve frames of 0.1 cover 1.2 seconds. The card goes on painting its cut text
        // meanwhile, so a text that is both complete and not elided has to be the tooltip's.
        double clock = 100.0;
        s.run(body, { moved(at.center()) }, clock);
        bool whole = false;
        for (int i = 0; i < 12; ++i) {
            clock += 0.1;
            for (auto const& t : texts_of(s.run(body, {}, clock)))
                whole = whole || (t.galley->job.text == said && !t.galley->elided);
        }
        EXPECT_TRUE(whole) << "the tooltip tells it whole";
    }
}

// --- Page dots.

TEST(PageDots, ThreePagesTheSecondCurrent)
{
    Screen s(true);
    Id const id = gui::id::make("dots");
    std::optional<DotsEvent> event;
    DotsAutoplay off;
    auto body = [&](Ui& ui) { event = s.kit.page_dots(ui, id, 3, 1, off, 300, 200); };
    s.run(body);
    auto const& out = s.run(body);
    auto rects = shapes_of<RectShape>(out);
    ASSERT_EQ(rects.size(), 3u);
    // Drawn dots 6 + 30 + 6 with gaps of 8: 58 across, centred on 300.
    std::vector<Rect> const want
        = { Rect({ 271, 197 }, { 277, 203 }), Rect({ 285, 197 }, { 315, 203 }), Rect({ 323, 197 }, { 329, 203 }) };
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rects[i].rect, want[i]) << i;
        EXPECT_EQ(rects[i].corner_radius.nw, 3.0f);
    }
    EXPECT_EQ(rects[1].fill, s.theme.accent);
    EXPECT_EQ(rects[0].fill, s.theme.border);
    for (std::size_t i = 0; i < 3; ++i) {
        // A dot's id comes from its index under a shared "dot" id. The same derivation is needed
        // in the tests that look up one dot.
        auto const& n = node(out, gui::id::child(gui::id::child(id, "dot"), std::uint64_t { i }));
        EXPECT_EQ(n.label, "Page " + std::to_string(i + 1) + " of 3");
        EXPECT_EQ(n.role, gui::accessibility::Role::RadioButton);
        EXPECT_EQ(n.selected, i == 1);
        // The widgets reach 4 beyond each end: 66 across in all.
        EXPECT_FLOAT_EQ(n.bounds.width(), want[i].width() + 8.0f);
    }

    s.run(body, click_at({ 274, 200 }));
    EXPECT_EQ(event, (DotsEvent { DotsEvent::Kind::Go, 0 }));
    s.run(body, click_at({ 300, 200 }));
    EXPECT_FALSE(event) << "the current dot ignores clicks without an advance";

    // With no pages, the current index 0 is already out of range; the control must cope by
    // painting nothing and reporting nothing.
    auto const& none = s.run([&](Ui& ui) { event = s.kit.page_dots(ui, id, 0, 0, off, 300, 200); });
    EXPECT_FALSE(event);
    EXPECT_TRUE(none.shapes.empty());
}

TEST(PageDots, TheAdvanceShowsItsRunAndToggles)
{
    Id const id = gui::id::make("dots");
    Id const current = gui::id::child(gui::id::child(id, "dot"), std::uint64_t { 1 });
    struct Case {
        AutoplayState state;
        float progress;
        std::optional<std::string_view> hint;
        float run;
        char const* tip;
    };
    // The run covers its share of the current dot's 30 points but never less than the dot's height
    // of 6: 0.5 gives 15 and 0 gives 6. A progress of 2 is held at the full 30, and NAN counts as
    // no progress.
    Case const cases[] = {
        { AutoplayState::Playing, 0.0f, std::nullopt, 6, "Pause" },
        { AutoplayState::Playing, 0.5f, "Space", 15, "Pause (Space)" },
        { AutoplayState::Paused, 2.0f, std::nullopt, 30, "Play" },
        { AutoplayState::Paused, NAN, std::nullopt, 6, "Play" },
    };
    for (Case const& c : cases) {
        Screen s(true);
        std::optional<DotsEvent> event;
        DotsAutoplay autoplay { c.hint, c.progress, c.state };
        auto body = [&](Ui& ui) { event = s.kit.page_dots(ui, id, 3, 1, autoplay, 300, 200); };
        s.run(body);
        auto const& out = s.run(body);
        auto rects = shapes_of<RectShape>(out);
        // The current dot now takes two shapes, a track in the border colour and the run on top of
        // it, so the run is at index 2 and the third dot at index 3.
        ASSERT_EQ(rects.size(), 4u) << c.tip;
        EXPECT_EQ(rects[1].fill, s.theme.border);
        EXPECT_EQ(rects[2].rect, Rect({ 285, 197 }, { 285 + c.run, 203 })) << c.tip;
        EXPECT_EQ(rects[2].fill, c.state == AutoplayState::Playing ? s.theme.accent : s.theme.text_muted);
        auto const& n = node(out, current);
        EXPECT_EQ(n.label, "Page 2 of 3");
        EXPECT_EQ(n.description, c.tip);
        s.run(body, click_at({ 300, 200 }));
        EXPECT_EQ(event, (DotsEvent { DotsEvent::Kind::Toggle, 0 })) << c.tip;
    }
}

TEST(PageDots, WidthsGlideToTheNewPageWhileTheRowStaysCentred)
{
    Screen s;
    Id const id = gui::id::make("dots");
    std::size_t page = 0;
    auto body = [&](Ui& ui) { s.kit.page_dots(ui, id, 3, page, DotsAutoplay {}, 300, 200); };
    s.run(body, {}, 5.0);
    page = 1;
    // Run at the same clock time as the frame before, so the glide from page 0 to page 1 starts at
    // 5.0 and the next frame sees it 0.11 seconds in.
    s.run(body, {}, 5.0);
    auto const& mid = s.run(body, {}, 5.11);
    auto rects = shapes_of<RectShape>(mid);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_GT(rects[0].rect.width(), 6.0f);
    EXPECT_LT(rects[0].rect.width(), 30.0f);
    // One dot gives up exactly what the other gains, 6 + 30 = 36 at each moment. The row's total
    // width therefore holds still, and its centre stays on 300.
    EXPECT_NEAR(rects[0].rect.width() + rects[1].rect.width(), 36.0f, 0.01f);
    EXPECT_NEAR((rects[0].rect.min.x + rects[2].rect.max.x) / 2.0f, 300.0f, 0.01f);
    auto const& end = s.run(body, {}, 5.3);
    EXPECT_FLOAT_EQ(shapes_of<RectShape>(end)[1].rect.width(), 30.0f);
}

// --- Page bar and enlarge button.

TEST(PageBar, PartsFollowTheirPresenceAndEnabledRules)
{
    Screen s;
    auto const& t = s.theme;
    Rect const r = box(100, 100, 400, 36); // mid 118
    Pos2 const previous { 118, 118 }, next { 144, 118 }, open { 460, 118 };
    struct Case {
        char const* name;
        PageBar bar;
        std::optional<Pos2> pointer;
        std::vector<std::string> texts;
        float text_x;
        std::optional<PagePart> at_previous, at_next, at_open;
        std::vector<Color32> icons; ///< in painting order
    };
    Color32 const faded = wendle_ui::theme::scaled(t.text_faint, 0.6f);
    // With a single page the arrows are left out and the count moves to 114, 14 from the bar's
    // left edge; with more pages an arrow that leads nowhere is still drawn, but faded, and the
    // count starts at 166. A faded arrow neither brightens under the pointer nor answers part_at.
    // A bar that is not paged shows no count, so its `text_x` goes unread.
    Case const cases[] = {
        { "one page", { true, 1, r, 0 }, std::nullopt, { "Open", "Page 1 of 1" }, 114, std::nullopt, std::nullopt,
            PagePart::Open, { t.text_muted } },
        { "first of three", { true, 3, r, 0 }, previous, { "Open", "Page 1 of 3" }, 166, std::nullopt, PagePart::Next,
            PagePart::Open, { faded, t.text_muted, t.text_muted } },
        { "last of three, Open hovered", { true, 3, r, 2 }, open, { "Open", "Page 3 of 3" }, 166, PagePart::Previous,
            std::nullopt, PagePart::Open, { t.text_muted, faded, t.text } },
        { "not paged", { false, 5, r, 1 }, next, { "Open" }, 0, std::nullopt, std::nullopt, PagePart::Open,
            { t.text_muted } },
    };
    for (Case const& c : cases) {
        std::vector<Color32> icons;
        wendle_ui::widgets::testing::WatchIcons watch([&](auto const& call) { icons.push_back(call.color); });
        auto const& out = s.run([&](Ui& ui) {
            gui::Painter p = ui.painter();
            c.bar.paint(p, t, c.pointer);
        });
        EXPECT_EQ(texts(out), c.texts) << c.name;
        if (c.texts.size() == 2) {
            EXPECT_FLOAT_EQ(texts_of(out)[1].pos.x, c.text_x) << c.name;
        }
        EXPECT_EQ(icons, c.icons) << c.name;
        auto lines = shapes_of<gui::shape::LineSegmentShape>(out);
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_EQ(lines[0].points[0], Pos2(100, 100)) << "the top line comes first";
        EXPECT_EQ(lines[0].points[1], Pos2(500, 100));
        EXPECT_EQ(lines[0].stroke, (gui::Stroke { 1.0f, t.border }));
        EXPECT_EQ(c.bar.part_at(previous.x, previous.y), c.at_previous) << c.name;
        EXPECT_EQ(c.bar.part_at(next.x, next.y), c.at_next) << c.name;
        EXPECT_EQ(c.bar.part_at(open.x, open.y), c.at_open) << c.name;
        // The point (422, 106) lies on the corner of the Open button.
        EXPECT_EQ(c.bar.part_at(422, 106), PagePart::Open) << "edges count";
        EXPECT_EQ(c.bar.part_at(300, 118), std::nullopt);
    }

    wendle_ui::widgets::EnlargeButton const button { box(10, 10, 24, 24) };
    for (bool hot : { false, true }) {
        std::vector<Color32> icons;
        wendle_ui::widgets::testing::WatchIcons watch([&](auto const& call) { icons.push_back(call.color); });
        auto const& out = s.run([&](Ui& ui) {
            gui::Painter p = ui.painter();
            // The pointer is on the button's far corner, 10 + 24 = 34 both ways, so hovering takes
            // in the edge as well. It adds a second fill between the base and the outline, whose
            // own fill is transparent.
            button.paint(p, t, hot ? std::optional<Pos2>({ 34, 34 }) : std::nullopt);
        });
        auto rects = shapes_of<RectShape>(out);
        std::vector<Color32> fills;
        for (auto const& rect : rects)
            fills.push_back(rect.fill);
        std::vector<Color32> want = { t.raised };
        if (hot)
            want.push_back(t.hover);
        want.push_back(Color32::TRANSPARENT);
        EXPECT_EQ(fills, want);
        EXPECT_EQ(icons, std::vector<Color32>({ hot ? t.text : t.text_muted }));
    }
}

// --- Progress.

TEST(Progress, FillsAtLeastSixPointsOnceAboveZero)
{
    Screen s;
    struct Case {
        float fraction;
        float filled; ///< 0 for none
    };
    // On a bar 300 wide, 0.001 would fill 0.3, so it is raised to 6, the bar's own height. Zero, a
    // negative fraction and NAN paint no fill at all, and 7 is held at the full width.
    Case const cases[] = { { 0.001f, 6 }, { 0, 0 }, { NAN, 0 }, { -1, 0 }, { 0.5f, 150 }, { 7, 300 } };
    for (Case const& c : cases) {
        auto const& out = s.run([&](Ui& ui) {
            Ui row = ui.child(box(10, 10, 300, 100));
            s.kit.progress(row, c.fraction, s.theme.success);
        });
        auto rects = shapes_of<RectShape>(out);
        ASSERT_EQ(rects.size(), c.filled > 0 ? 2u : 1u) << c.fraction;
        EXPECT_EQ(rects[0].rect, Rect({ 10, 14 }, { 310, 20 }));
        EXPECT_EQ(rects[0].fill, s.theme.hover);
        if (c.filled > 0) {
            EXPECT_FLOAT_EQ(rects[1].rect.width(), c.filled) << c.fraction;
            EXPECT_EQ(rects[1].fill, s.theme.success);
        }
    }
}

// --- Sparkline.

TEST(Sparkline, CaptionsGiveTheLargestValueAndItsUnit)
{
    Screen s;
    struct Case {
        std::vector<double> values;
        char const* unit;
        char const* caption;
    };
    // Whole numbers are shown without decimals, but one value that is not whole gives the caption
    // two. NAN and INFINITY count as not whole, yet are passed over when the largest is sought: 1,
    // NAN and 2 read "2.00 ms". A percent sign follows the number directly, an empty unit leaves
    // no trailing space, and the largest value is never taken as less than 0.
    Case const cases[] = {
        { { 1, 2, 3 }, "ms", "3 ms" },
        { { 1.5, 2 }, "ms", "2.00 ms" },
        { { 1, 2, 3 }, "%", "3%" },
        { {}, "ms", "0 ms" },
        { { 1, NAN, 2 }, "ms", "2.00 ms" },
        { { 1, INFINITY, 2 }, "MB", "2.00 MB" },
        { { 4 }, "\u00b5s", "4 \u00b5s" },
        { { 4 }, "\u0661x", "4 \u0661x" },
        { { 4 }, "", "4" },
        { { -3, -1 }, "ms", "0 ms" },
    };
    for (Case const& c : cases) {
        auto const& out = s.run([&](Ui& ui) { s.kit.sparkline(ui, c.values, c.unit, 70); });
        auto shown = texts_of(out);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].galley->job.text, c.caption);
        EXPECT_FLOAT_EQ(text_rect(shown[0]).max.x, 586.0f);
        EXPECT_FLOAT_EQ(shown[0].pos.y, 7.0f);
    }
}

TEST(Sparkline, LinesThroughBucketMaximaOrNone)
{
    Screen s;
    // 1,000 values on a 200-point plot: buckets of five, bucket a peaking at a + 1.
    std::vector<double> many(1000, 0.0);
    // The peak sits at a different place from one bucket to the next, so a reduction that took the
    // first or last value of each would fail. Bucket 0 peaks at index 0 with 1, and bucket 1 at
    // index 6 with 2.
    for (std::size_t a = 0; a < 200; ++a)
        many[5 * a + (a % 5)] = static_cast<double>(a + 1);
    struct Case {
        char const* name;
        std::vector<double> values;
        std::size_t points; ///< 0 for no line
    };
    // A line needs at least two usable values and a largest one above zero. A list short enough
    // not to be reduced keeps its negatives, while a value that is not a number is left out and
    // the rest still span the whole plot.
    Case const cases[] = {
        { "reduced", many, 200 },
        { "all zero or below", { 0, -1, 0, -5 }, 0 },
        { "one value", { 3 }, 0 },
        { "empty", {}, 0 },
        { "unreduced with a negative", { 2, -1, 4 }, 3 },
        { "not numbers skipped", { 2, NAN, 4 }, 2 },
    };
    for (Case const& c : cases) {
        auto const& out = s.run([&](Ui& ui) {
            // Margins of 14 on both sides leave 200 of the 228 points for the plot, hence one
            // bucket per point for 1,000 values.
            Ui area = ui.child(box(0, 0, 228, 100));
            s.kit.sparkline(area, c.values, "ms", 110);
        });
        auto baseline = shapes_of<gui::shape::LineSegmentShape>(out);
        ASSERT_EQ(baseline.size(), 1u) << c.name;
        EXPECT_EQ(baseline[0].points[0], Pos2(14, 98));
        EXPECT_EQ(baseline[0].points[1], Pos2(214, 98));
        auto lines = shapes_of<gui::shape::PathShape>(out);
        ASSERT_EQ(lines.size(), c.points > 0 ? 1u : 0u) << c.name;
        if (c.points == 0)
            continue;
        auto const& points = lines[0].points;
        ASSERT_EQ(points.size(), c.points) << c.name;
        EXPECT_EQ(lines[0].stroke, (gui::Stroke { 1.25f, s.theme.accent }));
        EXPECT_FLOAT_EQ(points.front().x, 14.0f);
        EXPECT_FLOAT_EQ(points.back().x, 214.0f);
        EXPECT_FLOAT_EQ(points.back().y, 24.0f) << "the largest value reaches the top";
        if (c.points == 200) {
            // The plot is 74 high, from the baseline at 98 up to 24, and the largest value is 200.
            // Bucket 37 peaks at 38 and so belongs at 98 - 38 / 200 × 74 = 83.94. Steps of 37
            // sample the line along its length.
            for (std::size_t a = 0; a < 200; a += 37)
                EXPECT_NEAR(points[a].y, 98.0f - (a + 1) / 200.0f * 74.0f, 0.001f) << a;
        }
        if (c.points == 3) {
            // The baseline stands for zero, so -1 against a largest value of 4 lands a quarter of
            // the plot's height under it, at 116.5.
            EXPECT_GT(points[1].y, 98.0f) << "below the baseline";
        }
    }
}

} // namespace pages_tests
