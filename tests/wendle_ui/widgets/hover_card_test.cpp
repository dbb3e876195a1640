// The hover card and tooltips over whole headless frames, with a scripted
// clock and pointer: what is drawn, at which opacity and place, and which
// repaints are asked for.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/area.hpp"
#include "gui/interact_support.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/hover_card.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace hover_card_tests {

using gui::Context;
using gui::Id;
using gui::Pos2;
using gui::Rect;
using gui::Ui;
using gui::Vec2;
using gui::accessibility::Role;
using wendle_ui::theme::Theme;
using wendle_ui::widgets::card_layer;
using wendle_ui::widgets::card_live;
using wendle_ui::widgets::CardSide;
using wendle_ui::widgets::HoverCard;
using wendle_ui::widgets::Kit;
using wendle_ui::widgets::Tip;
using namespace gui_test;

// A frame that asked for no repaint reports this value, so a test can tell an idle card from one
// that asks for the next frame at once (0.0).
constexpr double NONE = gui::output::NO_REPAINT;

Rect box(float x, float y, float w, float h)
{
    return Rect::from_min_size({ x, y }, { w, h });
}

// What a frame showed of the window's card.
struct Shot {
    bool drawn = false;
    std::optional<CardSide> side;
    // Stays 0 when no card layer was painted, so a value below 1 alone does not tell a fading card
    // from a missing one; `drawn` settles that.
    float alpha = 0.0f;
    Rect rect;
    double repaint = NONE;
};

// Drives one headless gui with a clock and pointer set by the test. State carries over between
// calls of `run`, so the order and spacing of the times make up the script; a test that needs a
// fresh start builds another Screen.
class Screen {
public:
    explicit Screen(Vec2 size = { 600, 400 })
        : frames(size)
    {
    }
    Frames frames;
    Theme theme = Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    // Built from `theme` and `fonts`, and members are initialised in declaration order, so it has
    // to stay declared below both.
    Kit kit { theme, fonts };
    Context& ctx() { return frames.ctx(); }

    /// One frame at `time` with the pointer at `pointer` (gone when none).
    Shot run(double time, std::optional<Pos2> pointer, std::function<void(Ui&)> const& body,
        std::vector<gui::input::Event> extra = {})
    {
        // The pointer event goes in ahead of `extra`, so a press in the same frame arrives with
        // the pointer already in place. With no position the frame reports the pointer as gone
        // instead of leaving it where it was.
        std::vector<gui::input::Event> events;
        if (pointer)
            events.push_back(moved(*pointer));
        else
            events.push_back(gui::input::PointerGoneEvent {});
        for (auto& e : extra)
            events.push_back(e);
        auto const& out = frames.run(
            events,
            [&](Context& ctx) {
                Ui ui(ctx, gui::LayerId::background(), gui::id::make("screen"), ctx.screen_rect());
                body(ui);
            },
            time);
        Shot shot;
        shot.repaint = out.repaint_delay;
        // Interactive flag and side together select the card's layer, so the layer that holds
        // shapes reveals the side that was chosen. Were several painted in one frame, the last one
        // visited here would fill the Shot.
        for (bool interactive : { false, true }) {
            for (CardSide side : { CardSide::Right, CardSide::Left, CardSide::Below, CardSide::Above }) {
                gui::LayerId layer = card_layer(interactive, side);
                for (auto const& span : out.layers) {
                    // A layer can be listed with an empty span, which means nothing was painted on
                    // it; that counts as no card.
                    if (span.layer != layer || span.begin == span.end)
                        continue;
                    // The frame has ended by now, so the "previous" layer info is that of the
                    // frame just run. Reading it inside the body would give older values.
                    auto const* info = gui::state(ctx()).previous_layer_info(layer);
                    shot.drawn = true;
                    shot.side = side;
                    shot.alpha = info ? info->opacity : 1.0f;
                    shot.rect = info && info->area_rect ? *info->area_rect : Rect {};
                }
            }
        }
        return shot;
    }

    // Gives the two shapes the tests expect: an interactive card 264 wide with a margin of 14, and
    // a plain one 120 wide with a margin of 8. The expected widths and the 36-point height further
    // down rest on these numbers.
    HoverCard card(Id id, Rect target, CardSide side = CardSide::Below, bool interactive = false)
    {
        return HoverCard { std::nullopt, kit, id, target, interactive ? 264.0f : 120.0f, interactive ? 14.0f : 8.0f,
            interactive, true, side };
    }
};

// A card with 20 points of content over `target`, hovered as the script says.
std::function<void(Ui&)> card_body(HoverCard card, bool hovered, int* calls = nullptr)
{
    // The card and the flag are captured by value, so the function may outlive the caller's
    // copies, but `calls` is a bare pointer and its counter must live as long as the function.
    // `hovered` is what the script claims; it is not worked out from the pointer.
    return [card, hovered, calls](Ui& ui) {
        card.show_in(ui.ctx(), hovered, [&](Ui& inner) {
            if (calls)
                ++*calls;
            inner.allocate_space({ 40, 20 });
        });
    };
}

// Expected opacity `elapsed` seconds after the claim: nothing until 0.45, then a cubic ease-out
// over 0.14. At 0.52, t is 0.5 and the result 1 - 0.125 = 0.875; from 0.59 on it is 1. There is no
// lower clamp, so times before 0.45 give negative values.
float ease(double elapsed)
{
    auto t = static_cast<float>(std::min(1.0, (elapsed - 0.45) / 0.14));
    float u = 1.0f - t;
    return 1.0f - u * u * u;
}

// Spans x 100 to 160 and y 100 to 124 with its centre at (130, 112); the literal pointer positions
// in the tests are chosen around these edges.
Rect const TARGET = box(100, 100, 60, 24);
Id const OWNER = gui::id::make("owner");

TEST(HoverCard, WaitsRestsFadesInAndForgetsAShortRest)
{
    Screen s;
    HoverCard c = s.card(OWNER, TARGET);
    int calls = 0;
    // A 0.3 s rest draws nothing, asks for one repaint at the end of the delay,
    // and is forgotten the moment the pointer leaves.
    Shot a = s.run(10.0, TARGET.center(), card_body(c, true, &calls));
    EXPECT_FALSE(a.drawn);
    EXPECT_DOUBLE_EQ(a.repaint, 0.45);
    Shot b = s.run(10.2, TARGET.center(), card_body(c, true, &calls));
    EXPECT_FALSE(b.drawn);
    // 0.45 less the 0.2 s already rested. The comparison has a tolerance because 10.2 - 10.0 is
    // not exact in binary.
    EXPECT_NEAR(b.repaint, 0.25, 1e-9);
    Shot c3 = s.run(10.3, Pos2 { 400, 300 }, card_body(c, false, &calls));
    EXPECT_FALSE(c3.drawn);
    EXPECT_FALSE(card_live(s.ctx(), OWNER));
    EXPECT_EQ(calls, 0) << "content runs only in frames that draw the card";

    // The next rest waits the full delay again (times are whole binary
    // fractions of a second from here, so the edges are exact).
    EXPECT_DOUBLE_EQ(s.run(11.0, TARGET.center(), card_body(c, true)).repaint, 0.45);
    Shot waiting = s.run(11.25, TARGET.center(), card_body(c, true));
    EXPECT_FALSE(waiting.drawn);
    EXPECT_DOUBLE_EQ(waiting.repaint, 0.2);
    // These two times straddle the delay: 0.4375 s is just short of 0.45 and draws nothing,
    // 0.46875 s is just past it and draws at an opacity of about 0.35.
    EXPECT_FALSE(s.run(11.4375, TARGET.center(), card_body(c, true)).drawn);
    Shot open = s.run(11.46875, TARGET.center(), card_body(c, true, &calls));
    EXPECT_TRUE(open.drawn);
    EXPECT_EQ(open.side, CardSide::Below);
    EXPECT_FLOAT_EQ(open.alpha, ease(0.46875));
    Shot mid = s.run(11.52, TARGET.center(), card_body(c, true));
    EXPECT_FLOAT_EQ(mid.alpha, ease(0.52));
    EXPECT_DOUBLE_EQ(mid.repaint, 0.0) << "every frame of the fade-in";
    // The card starts 4 points below its resting place and the offset shrinks with the opacity: at
    // 0.875 it is 4 * 0.125 = 0.5, so the top is at 124 + 6 + 0.5 = 130.5.
    EXPECT_NEAR(mid.rect.min.y, TARGET.max.y + 6 + 4 * (1 - ease(0.52)), 1e-3) << "slides up as it fades in";
    Shot full = s.run(11.7, TARGET.center(), card_body(c, true));
    EXPECT_FLOAT_EQ(full.alpha, 1.0f);
    EXPECT_EQ(full.repaint, NONE) << "an open card asks for nothing";
    EXPECT_FLOAT_EQ(full.rect.min.y, TARGET.max.y + 6);
    EXPECT_FLOAT_EQ(full.rect.center().x, TARGET.center().x);
    EXPECT_FLOAT_EQ(full.rect.width(), 120.0f);
    // The counter was still 0 after the short rest, and of the later frames the one at 11.46875
    // alone was given it, so this shows that the opening frame ran the content.
    EXPECT_GT(calls, 0);
}

TEST(HoverCard, FadesOutFromWhereItIsAndComesBackWithoutANewDelay)
{
    Screen s;
    HoverCard c = s.card(OWNER, TARGET);
    s.run(0.0, TARGET.center(), card_body(c, true));
    Shot before = s.run(0.49, TARGET.center(), card_body(c, true));
    ASSERT_TRUE(before.drawn);
    // Leaving 0.5 s after the claim: the card goes on from min(e, f), never
    // jumping to full opacity, and only keeps approaching its target.
    Shot left = s.run(0.5, Pos2 { 400, 300 }, card_body(c, false));
    ASSERT_TRUE(left.drawn);
    // Here e is the opening curve, which keeps running after the pointer has left, and f the
    // fade-out, which starts at 1. At 0.5 s, e is about 0.73 and wins, so the opacity does not
    // jump on leaving.
    EXPECT_FLOAT_EQ(left.alpha, ease(0.5));
    EXPECT_NEAR(left.alpha, 0.73f, 0.01f);
    EXPECT_DOUBLE_EQ(left.repaint, 0.0);
    Shot later = s.run(0.55, Pos2 { 400, 300 }, card_body(c, false));
    // Half way through the 0.1 s fade f is 0.25, while the opening curve has climbed to about
    // 0.98, so f now decides.
    EXPECT_FLOAT_EQ(later.alpha, std::min(ease(0.55), 0.25f));
    EXPECT_FLOAT_EQ(later.rect.center().x, before.rect.center().x);
    // Leaving does not reverse the slide: the top may still move up towards its resting place at y
    // 130, but neither back down nor past it.
    EXPECT_LE(later.rect.min.y, left.rect.min.y);
    EXPECT_GE(later.rect.min.y, TARGET.max.y + 6);
    EXPECT_FALSE(s.run(0.625, Pos2 { 400, 300 }, card_body(c, false)).drawn) << "0.1 s of fading is the end";
    EXPECT_FALSE(card_live(s.ctx(), OWNER));

    // Back in the middle of a fade-out: no new delay, the fade stops.
    s.run(1.0, TARGET.center(), card_body(c, true));
    ASSERT_TRUE(s.run(1.7, TARGET.center(), card_body(c, true)).drawn);
    s.run(1.75, Pos2 { 400, 300 }, card_body(c, false));
    EXPECT_LT(s.run(1.78, Pos2 { 400, 300 }, card_body(c, false)).alpha, 1.0f);
    // 0.05 s into the fade and 0.8 s after the claim. With the fade dropped what remains is the
    // opening curve, long finished, so full opacity returns within this one frame.
    Shot back = s.run(1.8, TARGET.center(), card_body(c, true));
    EXPECT_TRUE(back.drawn);
    EXPECT_FLOAT_EQ(back.alpha, 1.0f);
    EXPECT_EQ(back.repaint, NONE);
}

TEST(HoverCard, DisablingRemovesItAndTwoClaimantsNeverOpenIt)
{
    Screen s;
    HoverCard c = s.card(OWNER, TARGET);
    s.run(0.0, TARGET.center(), card_body(c, true));
    ASSERT_TRUE(s.run(1.0, TARGET.center(), card_body(c, true)).drawn);
    HoverCard off = c;
    off.enabled = false;
    // The claim still says hovered, so the cleared flag alone takes the card away. A normal fade
    // begun at this frame would still be drawn.
    EXPECT_FALSE(s.run(1.02, TARGET.center(), card_body(off, true)).drawn) << "gone that frame, no fade";
    EXPECT_FALSE(card_live(s.ctx(), OWNER));

    Screen two;
    HoverCard a = two.card(gui::id::make("a"), TARGET);
    HoverCard b = two.card(gui::id::make("b"), box(300, 100, 60, 24));
    // Both cards claim in the same frame, a and then b, so each claim displaces the other and the
    // rest starts afresh. No rest reaches 0.45 s even though the loop runs for about 1.5 s.
    auto both = [&](Ui& ui) {
        card_body(a, true)(ui);
        card_body(b, true)(ui);
    };
    for (double t = 0.0; t < 1.5; t += 0.05)
        ASSERT_FALSE(two.run(t, TARGET.center(), both).drawn) << t;
    // Live covers a claim still waiting out its delay, not just a drawn card: nothing was drawn in
    // this whole loop.
    EXPECT_TRUE(card_live(two.ctx(), b.id)) << "the last claim of a frame holds it";
}

TEST(HoverCard, InteractiveCardBridgesTheGapAndKeepsAShortGrace)
{
    Screen s;
    HoverCard c = s.card(OWNER, TARGET, CardSide::Right, true);
    // Tells the card about the target alone. Keeping it open over the gap or over the card itself
    // therefore has to come from the card's own look at the pointer.
    auto hovered_if_on_target = [&](Pos2 p) { return card_body(c, TARGET.contains(p)); };
    s.run(0.0, TARGET.center(), hovered_if_on_target(TARGET.center()));
    Shot open = s.run(0.7, TARGET.center(), hovered_if_on_target(TARGET.center()));
    ASSERT_TRUE(open.drawn);
    EXPECT_FLOAT_EQ(open.rect.min.x, TARGET.max.x + 8);
    EXPECT_FLOAT_EQ(open.rect.min.y, TARGET.min.y - 6);
    EXPECT_FLOAT_EQ(open.rect.width(), 264.0f);

    // Across the 8-point gap and onto the card, the target is not hovered.
    for (Pos2 p : { Pos2 { 164, 110 }, Pos2 { 175, 110 }, Pos2 { 300, 110 } }) {
        Shot on = s.run(0.8, p, hovered_if_on_target(p));
        EXPECT_TRUE(on.drawn);
        EXPECT_FLOAT_EQ(on.alpha, 1.0f) << p.x;
    }
    // Off both: the grace keeps it for 0.15 s and asks to look again then.
    Pos2 away { 50, 350 };
    Shot grace = s.run(0.9, away, hovered_if_on_target(away));
    EXPECT_FLOAT_EQ(grace.alpha, 1.0f);
    EXPECT_DOUBLE_EQ(grace.repaint, 0.15);
    // The card was last engaged at 0.8, so 0.94 is 0.14 s later and inside the grace, while 0.96
    // is 0.16 s later and outside it.
    EXPECT_FLOAT_EQ(s.run(0.94, away, hovered_if_on_target(away)).alpha, 1.0f);
    Shot leaving = s.run(0.96, away, hovered_if_on_target(away));
    EXPECT_DOUBLE_EQ(leaving.repaint, 0.0) << "0.16 s after it was last engaged it fades";
    EXPECT_LT(s.run(1.0, away, hovered_if_on_target(away)).alpha, 1.0f);

    // A press outside the target ends the grace at once.
    Screen p;
    HoverCard pc = p.card(OWNER, TARGET, CardSide::Right, true);
    p.run(0.0, TARGET.center(), card_body(pc, true));
    ASSERT_TRUE(p.run(0.7, TARGET.center(), card_body(pc, true)).drawn);
    // Just 0.02 s after the last hover, so without the press the grace would still hold the card
    // and no immediate repaint would be asked for. At 0.85 the fade is 0.13 s old and over.
    Shot pressed_away = p.run(0.72, away, card_body(pc, false), { pressed(away) });
    EXPECT_TRUE(pressed_away.drawn);
    EXPECT_DOUBLE_EQ(pressed_away.repaint, 0.0) << "fading, not held by grace";
    EXPECT_FALSE(p.run(0.85, away, card_body(pc, false)).drawn);
}

TEST(HoverCard, ClickingOrScrollingTheTargetPutsItAwayUntilThePointerLeaves)
{
    using gui::input::MouseWheelEvent;
    using gui::input::MouseWheelUnit;
    struct Case {
        char const* name;
        bool interactive;
        std::vector<gui::input::Event> events;
    };
    Pos2 const on = TARGET.center();
    std::vector<Case> const cases = {
        { "a click on the target", false, { pressed(on), released(on) } },
        { "a right click (a menu opens over it)", false, { pressed(on, gui::input::PointerButton::Secondary) } },
        { "the wheel", false, { MouseWheelEvent { MouseWheelUnit::Point, { 0.0f, -40.0f }, {} } } },
        { "a click on an interactive card's target", true, { pressed(on), released(on) } },
    };
    // Hover is claimed throughout the event and the long wait after it, so what keeps the card
    // away is the dismissal and not a lost hover.
    for (Case const& c : cases) {
        Screen s;
        HoverCard card = s.card(OWNER, TARGET, CardSide::Below, c.interactive);
        ASSERT_FALSE(s.run(10.0, on, card_body(card, true)).drawn) << c.name;
        ASSERT_TRUE(s.run(10.7, on, card_body(card, true)).drawn) << c.name;
        EXPECT_FALSE(s.run(10.8, on, card_body(card, true), c.events).drawn) << c.name;
        EXPECT_FALSE(card_live(s.ctx(), OWNER)) << c.name;
        // 1.2 s after the dismissal, far beyond the delay: time alone does not bring the card
        // back. One unhovered frame clears the dismissal, after which a full rest is needed again.
        EXPECT_FALSE(s.run(12.0, on, card_body(card, true)).drawn) << c.name << ": away while the pointer stays";
        // Off the target and back: a rest shows it again.
        EXPECT_FALSE(s.run(12.1, Pos2 { 500, 350 }, card_body(card, false)).drawn) << c.name;
        EXPECT_FALSE(s.run(13.0, on, card_body(card, true)).drawn) << c.name;
        EXPECT_TRUE(s.run(13.7, on, card_body(card, true)).drawn) << c.name;
    }
}

TEST(HoverCard, PicksTheSideThatFitsAndRemembersItsSizePerOwner)
{
    struct Case {
        char const* name;
        Rect target;
        CardSide side;
        bool interactive;
        CardSide want;
        std::function<void(Rect const&)> check;
    };
    // On the 600 by 400 screen the first target would put a 264-wide card at 568 to 832, so it
    // goes left and ends at 500 - 8 = 492. For the second, right would end at 622 and left would
    // start at -22, so the wanted side stays and the card is shifted inside. The last, centred at
    // 585, would reach 645 and is likewise shifted; sideways overflow does not change a choice
    // between above and below.
    std::vector<Case> const cases = {
        { "right flips left, top-right pinned", box(500, 100, 60, 24), CardSide::Right, true, CardSide::Left,
            [](Rect const& r) {
                EXPECT_FLOAT_EQ(r.max.x, 492);
                EXPECT_FLOAT_EQ(r.min.y, 94);
            } },
        { "right stays right when neither fits", box(250, 100, 100, 24), CardSide::Right, true, CardSide::Right,
            [](Rect const& r) { EXPECT_LE(r.max.x, 600); } },
        { "below near the bottom goes above", box(100, 370, 60, 24), CardSide::Below, false, CardSide::Above,
            [](Rect const& r) {
                EXPECT_FLOAT_EQ(r.max.y, 364);
                EXPECT_FLOAT_EQ(r.center().x, 130);
            } },
        { "below at the right edge stays below", box(570, 100, 30, 24), CardSide::Below, false, CardSide::Below,
            [](Rect const& r) { EXPECT_FLOAT_EQ(r.max.x, 600); } },
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.name);
        Screen s;
        HoverCard c = s.card(OWNER, k.target, k.side, k.interactive);
        s.run(0.0, k.target.center(), card_body(c, true));
        Shot shot = s.run(1.0, k.target.center(), card_body(c, true));
        ASSERT_TRUE(shot.drawn);
        EXPECT_EQ(shot.side, k.want);
        k.check(shot.rect);
    }

    // The first fit test takes the width and 200 points; later ones the size
    // drawn, which outlives the card.
    Screen s;
    Rect target = box(100, 250, 60, 20);
    HoverCard c = s.card(OWNER, target);
    // Records the layer at each run of the content, which shows the side before and after the
    // card's size is known.
    std::vector<gui::LayerId> layers;
    auto body = [&](Ui& ui) {
        c.show_in(ui.ctx(), true, [&](Ui& inner) {
            layers.push_back(inner.layer_id());
            inner.allocate_space({ 40, 20 });
        });
    };
    s.run(0.0, target.center(), body);
    s.run(0.5, target.center(), body);
    // The frame at 0.0 is still waiting and runs no content, so both entries come from the single
    // call at 0.5: the content can run more than once per call. That is why call counters in this
    // suite are checked with "greater than" and not exact numbers.
    ASSERT_GE(layers.size(), 2u);
    // With the target's bottom at 270, a card assumed 200 high would end at 476, past the screen's
    // 400, while above there is room. At its real height of 36 it ends at 312, so it moves below.
    EXPECT_EQ(layers.front(), card_layer(false, CardSide::Above)) << "200 points do not fit below";
    EXPECT_EQ(layers.back(), card_layer(false, CardSide::Below)) << "the drawn height does";
    // Drops the card but not the size, which is stored under a child of the owner's id and so is
    // there for the owner's next card.
    wendle_ui::widgets::forget_card(s.ctx());
    auto const* size = gui::memory_of(s.ctx()).get<Vec2>(gui::id::child(OWNER, "card-size"));
    ASSERT_NE(size, nullptr);
    EXPECT_FLOAT_EQ(size->x, 120.0f);
    EXPECT_FLOAT_EQ(size->y, 36.0f) << "20 of content and 8 of margin above and below";
}

TEST(HoverCard, RestedNeedsEveryFrameOfItsDelay)
{
    Screen s;
    Id timer = gui::id::make("timer");
    struct Step {
        double time;
        bool hovered;
        bool want;
    };
    // The flag drops at 0.25, so the rest restarts from zero at 0.3.
    Step const steps[] = { { 0.0, true, false }, { 0.2, true, false }, { 0.25, false, false }, { 0.3, true, false },
        { 0.5, true, false }, { 0.6, true, true }, { 0.9, true, true } };
    for (Step const& step : steps) {
        bool got = true;
        auto const& out = s.frames.run(
            {}, [&](Context& ctx) { got = wendle_ui::widgets::rested(ctx, timer, step.hovered, 0.3); }, step.time);
        EXPECT_EQ(got, step.want) << step.time;
        // A pointer at rest sends no events, so a waiting timer has to ask for a later frame
        // itself, or its end would go unnoticed.
        if (step.hovered && !step.want) {
            EXPECT_GT(out.repaint_delay, 0.0) << step.time;
        }
    }
}

// --- Tooltips.

struct TipScreen : Screen {
    /// A button at `rect` with tooltip `text`, drawn with `tip`.
    std::function<void(Ui&)> button(Rect rect, std::string text, Id id = gui::id::make("button"))
    {
        // Hover comes from the gui's own interaction here, not from a scripted flag, so the
        // pointer position matters. The function keeps `this` and must not outlive the screen; the
        // text is copied.
        return [this, rect, text, id](Ui& ui) { Tip::tip(ui.interact(rect, id, gui::Sense::click_only()), kit, text); };
    }
};

TEST(Tooltips, MeasureTwoLinesAndGoAboveNearTheBottom)
{
    TipScreen s;
    std::string text = "Bold\nMakes the selected text stand out, or the next words typed";
    Rect b = box(100, 100, 40, 24);
    s.run(0.0, b.center(), s.button(b, text));
    s.run(0.25, b.center(), s.button(b, text));
    // Whether the hover is first seen at 0.0 or at 0.25, the rest is at least 0.75 s long by now,
    // past the delay and the fade-in (0.59 s). Other tooltip tests use the same three frames.
    Shot shot = s.run(1.0, b.center(), s.button(b, text));
    ASSERT_TRUE(shot.drawn);
    EXPECT_EQ(shot.side, CardSide::Below);
    // Lays the two parts out again with the tooltip's sizes and a 300-point wrap width to get the
    // expected width. `substr(5)` skips "Bold" and the line break; the wider part, rounded up,
    // plus 18 must be the card's width.
    Ui probe(s.ctx(), gui::LayerId::background(), gui::id::make("probe"), s.ctx().screen_rect());
    float w1 = wendle_ui::paragraph(probe, "Bold", 12.5f, 300, s.theme.text)->size().x;
    float w2 = wendle_ui::paragraph(probe, text.substr(5), 11.5f, 300, s.theme.text_faint)->size().x;
    EXPECT_FLOAT_EQ(shot.rect.width(), std::ceil(std::max(w1, w2)) + 18.0f);

    struct Case {
        float bottom;
        CardSide want;
    };
    // Pins the exact switch on a 400-high screen: 120 points left under the button still count as
    // enough, 119 do not. A one-word tooltip is far shorter than that, so the choice does not rest
    // on its drawn height.
    for (Case k : { Case { 300, CardSide::Above }, Case { 280, CardSide::Below }, Case { 281, CardSide::Above } }) {
        TipScreen t;
        Rect r = box(100, k.bottom - 24, 40, 24);
        t.run(0.0, r.center(), t.button(r, "Save"));
        t.run(0.25, r.center(), t.button(r, "Save"));
        Shot got = t.run(1.0, r.center(), t.button(r, "Save"));
        ASSERT_TRUE(got.drawn) << k.bottom;
        EXPECT_EQ(got.side, k.want) << k.bottom;
        if (k.want == CardSide::Above) {
            EXPECT_FLOAT_EQ(got.rect.max.y, r.min.y - 6) << k.bottom;
        }
    }
}

TEST(Tooltips, NoneWhileAContextMenuShowsAndAnOpenOneFades)
{
    TipScreen s;
    Rect b = box(100, 100, 40, 24);
    bool menu = false;
    // Reads `menu` by reference, so setting the flag between frames makes the menu appear in the
    // next one. The painted area uses the context menu's own layer id, which is what marks a menu
    // as showing.
    auto body = [&](Ui& ui) {
        if (menu) {
            gui::Area(wendle_ui::widgets::context_menu_layer().id)
                .order(gui::Order::Foreground)
                .fixed_pos({ 300, 200 })
                .show(ui.ctx(), [](gui::Painter& p, Rect r) { p.rect_filled(r.expand(20), {}, gui::Color32::WHITE); });
        }
        s.button(b, "Save")(ui);
    };
    s.run(0.0, b.center(), body);
    s.run(0.25, b.center(), body);
    ASSERT_FLOAT_EQ(s.run(1.0, b.center(), body).alpha, 1.0f);
    menu = true;
    s.run(1.1, b.center(), body);
    Shot fading = s.run(1.15, b.center(), body);
    EXPECT_TRUE(fading.drawn);
    EXPECT_LT(fading.alpha, 1.0f);
    EXPECT_FALSE(s.run(1.25, b.center(), body).drawn);
    // The pointer has stayed on the button since the fade, long enough for a new rest, so it is
    // the menu that holds the tooltip back.
    EXPECT_FALSE(s.run(3.0, b.center(), body).drawn) << "no tooltip while the menu shows";
}

TEST(Tooltips, TipWithBuildsItsTextOnlyWhenWantedAndLeavesTheWidgetUnnamed)
{
    TipScreen s;
    // Switched on before the first frame so that the frames produce the tree which is searched at
    // the end.
    gui::set_accessibility(s.ctx(), true);
    Rect b = box(100, 100, 40, 24);
    Id id = gui::id::make("lazy");
    int built = 0;
    auto body = [&](Ui& ui) {
        Tip::tip_with(ui.interact(b, id, gui::Sense::click_only()), s.kit, [&] {
            ++built;
            return std::string("Later");
        });
    };
    for (double t = 0.0; t < 1.0; t += 0.1)
        s.run(t, Pos2 { 400, 300 }, body);
    EXPECT_EQ(built, 0);
    s.run(1.0, b.center(), body);
    s.run(1.25, b.center(), body);
    // At most 0.25 s of rest has passed, less than the delay, so the text is already built while
    // the tooltip waits and not first when it is drawn.
    EXPECT_GT(built, 0);
    Shot open = s.run(2.0, b.center(), body);
    EXPECT_TRUE(open.drawn);
    // Moving onto where the tooltip shows leaves the widget: the tooltip takes
    // no pointer, so it fades, and it still builds its text while it fades.
    int before = built;
    s.run(2.0625, open.rect.center(), body);
    // 0.0625 s after the pointer moved, inside the 0.1 s fade; a later time would find the tooltip
    // gone and no text being built.
    Shot on_card = s.run(2.125, open.rect.center(), body);
    EXPECT_LT(on_card.alpha, 1.0f);
    EXPECT_GT(built, before);
    auto const* node = s.frames.headless().output().accessibility->find({ id.value });
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->label, "");
}

TEST(Tooltips, NameWidgetsForAssistiveTechnology)
{
    struct Case {
        char const* name;
        Role role;
        char const* label;
        char const* value;
        bool clicks;
        char const* text;
        Role want_role;
        char const* want_label;
        char const* want_value;
        char const* want_description;
    };
    // clang-format off
    Case const cases[] = {
        { "unnamed button", Role::Unknown, "", "", true, "Close tab", Role::Button, "Close tab", "", "" },
        { "unnamed label", Role::Unknown, "", "", false, "Words", Role::Label, "", "Words", "" },
        { "label equal to it", Role::Label, "", "Words", false, "Words", Role::Label, "", "Words", "" },
        { "named button", Role::Button, "Close", "", true, "Close tab\nCtrl+W", Role::Button, "Close", "",
          "Close tab\nCtrl+W" },
        { "empty text", Role::Unknown, "", "", true, "", Role::Button, "", "", "" },
    };
    // clang-format on
    for (Case const& k : cases) {
        SCOPED_TRACE(k.name);
        TipScreen s;
        gui::set_accessibility(s.ctx(), true);
        Rect b = box(100, 100, 40, 24);
        Id id = gui::id::make("widget");
        auto body = [&](Ui& ui) {
            gui::Response r = ui.interact(b, id, k.clicks ? gui::Sense::click_only() : gui::Sense::hover());
            // The role and words are set before the tip runs, since what the tip adds depends on
            // what the widget already says.
            if (auto* n = gui::access_node(ui.ctx(), id)) {
                n->role = k.role;
                n->label = k.label;
                n->value = k.value;
            }
            gui::Response back = Tip::tip(r, s.kit, k.text);
            // The response comes back for the same widget, so a call to `tip` can be chained
            // around an interaction.
            EXPECT_EQ(back.id, r.id);
        };
        s.run(0.0, b.center(), body);
        s.run(0.25, b.center(), body);
        Shot shot = s.run(1.0, b.center(), body);
        auto const* n = s.frames.headless().output().accessibility->find({ id.value });
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->role, k.want_role);
        EXPECT_EQ(n->label, k.want_label);
        EXPECT_EQ(n->value, k.want_value);
        EXPECT_EQ(n->description, k.want_description);
        EXPECT_EQ(shot.drawn, std::string(k.text) != "");
    }
}

TEST(Tooltips, SweepingAlongAToolbarOpensNothingAndARestOpensOneCard)
{
    TipScreen s;
    std::vector<Rect> buttons;
    for (int i = 0; i < 8; ++i)
        buttons.push_back(box(20 + 34.0f * static_cast<float>(i), 12, 28, 28));
    auto toolbar = [&](Ui& ui) {
        for (std::size_t i = 0; i < buttons.size(); ++i)
            s.button(buttons[i], "Tool " + std::to_string(i), gui::id::child(gui::id::make("tool"), i))(ui);
    };
    // A tenth of a second on each button, then a rest on the last one.
    double t = 0.0;
    for (int pass = 0; pass < 2; ++pass) {
        for (Rect const& b : buttons) {
            // Six frames of 1/60 s make 0.1 s per button. Each button has its own id, so moving on
            // starts a new rest, and none comes near 0.45 s even though the sweep as a whole lasts
            // 1.6 s.
            for (int k = 0; k < 6; ++k, t += 1.0 / 60.0)
                ASSERT_FALSE(s.run(t, b.center(), toolbar).drawn) << t;
        }
    }
    int shown = 0;
    // One more second on the last button, enough for the delay and the fade-in.
    for (int k = 0; k < 60; ++k, t += 1.0 / 60.0) {
        Shot shot = s.run(t, buttons.back().center(), toolbar);
        if (shot.drawn)
            ++shown;
    }
    EXPECT_GT(shown, 0);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // Tooltips claim the card under an id derived from the widget's, hence `tip_id`. Just the
        // last button's may be live; the claims of those swept over must be gone.
        EXPECT_EQ(card_live(s.ctx(), wendle_ui::widgets::tip_id(gui::id::child(gui::id::make("tool"), i))),
            i + 1 == buttons.size());
    }
}

} // namespace hover_card_tests
