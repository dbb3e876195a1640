// The full-window viewer over stand-in caches: keys it takes and leaves,
// stepping through pictures, blocks and PDF pages, the fit, zoom about the
// pointer, double clicks, sharper parts of zoomed blocks, closing, titles.

#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

#include "support/picture_cache.hpp"
#include "support/picture_stage.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/lightbox.hpp"
#include "widgets/kit_screen.hpp"

namespace lightbox_tests {

using namespace wendle_ui;
using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using lightbox::Lightbox;
namespace page = images::pdf::page_shown;

// The tests expect an item to be fitted into this size less 112 across and 128 down, which leaves
// 888 by 572 points.
constexpr Vec2 WINDOW { 1000.0f, 700.0f };
constexpr gui::TextureId BLOCK = gui::TextureId::user(7);
constexpr gui::TextureId PAGE = gui::TextureId::user(9);

// The language and source together pick the state set by script_for_testing, so a test must use
// the same pair in both places.
lightbox::DiagramShown block(std::string lang, std::string source)
{
    return { std::nullopt, std::make_shared<std::string const>(std::move(lang)),
        std::make_shared<std::string const>(std::move(source)), 1.0f };
}

/// A window with a picture cache over stand-in pictures, a block registry
/// answering scripted states, and the viewer on top.
struct Viewer {
    // The order of these members matters, because they are built from top to bottom: images and
    // diagrams need the context of s, and stage needs images.
    kit_test::Screen s { false, theme::Theme::dark(), WINDOW };
    images::Images images { s.ctx() };
    wendle_test::PictureStage stage { images };
    diagrams::Diagrams diagrams { s.ctx() };
    Lightbox box;
    bool open = true;
    // Time moves only by the steps given to frame, so double clicks don't depend on how fast the
    // test runs.
    double time = 1.0;
    /// What the window under the viewer got of the keys.
    bool behind_escape = false;
    bool behind_ctrl_right = false;
    bool behind_right = false;

    explicit Viewer(Lightbox opened)
        : box(std::move(opened))
    {
        // At 200 by 100 these fit the window at full size, while large.png at 4000 by 2000 has to
        // be shrunk.
        for (char const* name : { "a.png", "b.png", "c.png" })
            stage.picture(name, { 200.0f, 100.0f });
        stage.picture("large.png", { 4000.0f, 2000.0f });
    }

    gui::FullOutput const& frame(std::vector<gui::input::Event> events = {}, double step = 0.02)
    {
        time += step;
        return s.frames.run(
            std::move(events),
            [&](gui::Context& ctx) {
                // The order inside the frame is the point of it. Loaded pictures are collected
                // first, then the viewer gets the keys, and the window behind asks for them last.
                // The behind flags are thus true just when the viewer left a key alone; asking
                // earlier would take keys away from the viewer.
                images.poll();
                // Once closed, the window drops the viewer.
                if (open)
                    open = box.show(ctx, { images, diagrams, s.theme, s.fonts, std::filesystem::path("/vault") });
                behind_escape = gui::consume_key(ctx, {}, gui::Key::Escape);
                gui::Modifiers ctrl;
                ctrl.ctrl = true;
                behind_ctrl_right = gui::consume_key(ctx, ctrl, gui::Key::ArrowRight);
                behind_right = gui::consume_key(ctx, {}, gui::Key::ArrowRight);
            },
            time);
    }
    /// Frames until the picture shown is drawn.
    bool settled()
    {
        // The first frame makes the viewer ask for its picture, settle waits for the cache, and
        // the last frame draws what arrived. Without that last frame drawn_rect could still be
        // empty.
        frame();
        bool const ok = wendle_test::settle(images);
        frame();
        return ok && box.drawn_rect().has_value();
    }
    gui::FullOutput const& key(gui::Key which, gui::Modifiers modifiers = {})
    {
        return frame({ gui::input::KeyEvent { which, true, false, modifiers } });
    }
    void click(Pos2 at, double gap = 0.02)
    {
        // Move, press and release go into separate frames. The gap is the time before the move:
        // 1.0 keeps this click apart from an earlier one, while the default 0.02 lets two clicks
        // in a row join into a double click.
        frame({ gui::input::PointerMovedEvent { at } }, gap);
        frame({ gui::input::PointerButtonEvent { at, gui::input::PointerButton::Primary, true, {} } }, 0.02);
        frame({ gui::input::PointerButtonEvent { at, gui::input::PointerButton::Primary, false, {} } }, 0.02);
    }
    void wheel(Pos2 at, float dy)
    {
        frame({ gui::input::PointerMovedEvent { at },
            gui::input::MouseWheelEvent { gui::input::MouseWheelUnit::Point, { 0.0f, dy }, {} } });
    }
    std::string title(gui::FullOutput const& out) const
    {
        // The title is recognised by its place, as the first text whose left edge is within half a
        // point of x = 24. Moving the title in the viewer would make this return an empty string.
        auto const texts = kit_test::texts_of(out);
        for (auto const& t : texts)
            if (std::abs(kit_test::text_rect(t).min.x - 24.0f) < 0.5f)
                return t.galley->job.text;
        return {};
    }
    /// Buttons of the given side painted this frame.
    static std::size_t buttons(gui::FullOutput const& out, float side)
    {
        std::size_t n = 0;
        // Buttons are told apart by size: a square without a brush, 38 points for the step arrows
        // and 30 for the close button. Another plain square of the same size would be counted too.
        for (auto const& r : kit_test::shapes_of<gui::shape::RectShape>(out))
            if (std::abs(r.rect.width() - side) < 0.01f && std::abs(r.rect.height() - side) < 0.01f && !r.brush)
                ++n;
        return n;
    }
};

Lightbox pictures(std::vector<std::string> names, std::size_t index)
{
    return Lightbox::of_pictures(std::move(names), index, std::filesystem::path("/vault"));
}

TEST(Lightbox, EscapeClosesBeforeAnythingIsDrawnAndKeysWithCtrlAreLeftToTheWindow)
{
    Viewer v(pictures({ "a.png", "b.png", "c.png" }, 0));
    ASSERT_TRUE(v.settled());
    gui::Modifiers ctrl;
    ctrl.ctrl = true;
    // The picture could step here, as the plain arrow below proves, so the unchanged index is due
    // to Ctrl and not to a lack of neighbours.
    v.key(gui::Key::ArrowRight, ctrl);
    EXPECT_TRUE(v.behind_ctrl_right);
    EXPECT_EQ(v.box.index(), 0u);
    v.key(gui::Key::Escape, ctrl);
    EXPECT_TRUE(v.open);
    v.key(gui::Key::ArrowRight);
    EXPECT_FALSE(v.behind_right) << "taken by the viewer";
    EXPECT_EQ(v.box.index(), 1u);

    gui::FullOutput const& out = v.key(gui::Key::Escape);
    EXPECT_FALSE(v.open);
    EXPECT_FALSE(v.behind_escape);
    EXPECT_TRUE(kit_test::texts_of(out).empty()) << "nothing of that frame drawn";
    EXPECT_TRUE(kit_test::shapes_of<gui::shape::RectShape>(out).empty());
}

TEST(Lightbox, OnePictureHasNoCounterOrArrowsAndThreeStepRoundClearingTheView)
{
    {
        Viewer v(pictures({ "a.png" }, 0));
        ASSERT_TRUE(v.settled());
        gui::FullOutput const& out = v.frame();
        EXPECT_EQ(v.title(out), "a.png");
        EXPECT_EQ(Viewer::buttons(out, 38.0f), 0u);
        EXPECT_EQ(Viewer::buttons(out, 30.0f), 1u) << "the close button";
        v.key(gui::Key::ArrowRight);
        EXPECT_EQ(v.box.index(), 0u);
    }
    Viewer v(pictures({ "a.png", "b.png", "c.png" }, 2));
    ASSERT_TRUE(v.settled());
    gui::FullOutput const& out = v.frame();
    EXPECT_EQ(v.title(out), "c.png   3 / 3");
    EXPECT_EQ(Viewer::buttons(out, 38.0f), 2u);
    // The pointer is away from the window's centre at (500, 350), so zooming about it must also
    // move the picture. That gives both zoom and pan a value for the step to clear.
    v.wheel({ 600.0f, 300.0f }, 200.0f);
    ASSERT_TRUE(v.box.zoom());
    EXPECT_NE(v.box.pan(), Vec2 {});
    v.key(gui::Key::ArrowRight);
    EXPECT_EQ(v.box.index(), 0u) << "past the last wraps to the first";
    EXPECT_EQ(v.box.zoom(), std::nullopt);
    EXPECT_EQ(v.box.pan(), Vec2 {});
    v.key(gui::Key::ArrowLeft);
    EXPECT_EQ(v.box.index(), 2u) << "and back";
    EXPECT_EQ(v.title(v.frame()), "c.png   3 / 3");
    // The arrow button steps as the key does.
    v.click({ WINDOW.x - 30.0f, WINDOW.y / 2.0f });
    EXPECT_EQ(v.box.index(), 0u);
    EXPECT_TRUE(v.open);
}

TEST(Lightbox, APdfStepsWithinItsPagesAndIsAskedAtTheWidthThatFits)
{
    Viewer v(Lightbox::of_pdf("docs/book.pdf", 1, std::filesystem::path("/vault")));
    // The page callback captures answer by reference, so assigning to it changes what the next
    // frame is told without installing another callback.
    std::optional<images::pdf::PageShown> answer = images::pdf::PageShown(page::Loading {});
    std::vector<std::pair<std::size_t, float>> asked;
    v.images.set_pdf_pages([&](std::filesystem::path const&, std::size_t p, float width) {
        asked.emplace_back(p, width);
        return *answer;
    });
    v.stage.file("docs/book.pdf", "%PDF-1.4");
    gui::FullOutput const& loading = v.frame();
    EXPECT_EQ(v.title(loading), "book.pdf") << "no count before the page list";
    ASSERT_TRUE(kit_test::text_starting(loading, "Loading"));
    v.key(gui::Key::ArrowRight);
    EXPECT_EQ(v.box.index(), 0u) << "before the count is known either arrow goes to the first page";

    // A US letter page, 612 points wide, taller than the window lets it be.
    answer = page::Ready { PAGE, 3, 1.5f, 612.0f };
    gui::FullOutput const& fitted = v.frame();
    float const ppp = v.s.ctx().pixels_per_point();
    // The height decides here: 572 / 1.5 is about 381.3 points, well below the 888 available
    // across. The page is then 572 points high, and 381.3 / 612 shows as 62%.
    float const w = std::min(WINDOW.x - 112.0f, (WINDOW.y - 128.0f) / 1.5f);
    ASSERT_GE(asked.size(), 2u);
    // The page's shape is unknown until it answers, so the viewer first asks at the full width
    // available and then, in the same frame, at the width that fits. Both widths are in pixels,
    // hence the factor ppp.
    EXPECT_EQ(asked[asked.size() - 2], std::pair(std::size_t { 0 }, (WINDOW.x - 112.0f) * ppp));
    EXPECT_EQ(asked.back(), std::pair(std::size_t { 0 }, w * ppp));
    ASSERT_TRUE(v.box.drawn_rect());
    EXPECT_NEAR(v.box.drawn_rect()->width(), w, 0.01f) << "a page fits";
    EXPECT_NEAR(v.box.drawn_rect()->height(), 1.5f * w, 0.01f);
    EXPECT_NEAR(v.box.drawn_scale(), w / 612.0f, 0.001f);
    EXPECT_TRUE(kit_test::text_starting(fitted, fmt::format("{:.0f}%", 100.0f * w / 612.0f)))
        << "the scale shown is the one drawn, of the page's own size";
    // Four steps are more than three pages allow. Pages stop at the last one, whereas pictures
    // wrap round.
    for (int i = 0; i < 4; ++i)
        v.key(gui::Key::ArrowRight);
    EXPECT_EQ(v.box.index(), 2u) << "stepping past the last page stays";
    EXPECT_EQ(v.title(v.frame()), "book.pdf   3 / 3");
    v.key(gui::Key::ArrowLeft);
    EXPECT_EQ(v.box.index(), 1u);

    // A page smaller than the window shows at its own size, 100%.
    answer = page::Ready { PAGE, 3, 1.5f, 200.0f };
    // At 200 points wide the page is 300 high and fits without shrinking. It is not enlarged to
    // fill the space.
    gui::FullOutput const& small = v.frame();
    EXPECT_NEAR(v.box.drawn_rect()->width(), 200.0f, 0.01f);
    EXPECT_TRUE(kit_test::text_starting(small, "100%"));

    answer = page::Failed { "PDF is locked with a password" };
    std::optional<gui::shape::TextShape> const locked = kit_test::text_starting(v.frame(), "PDF is locked");
    ASSERT_TRUE(locked);
    // In the middle of the window, as the row is painted.
    gui::Rect const row = locked->galley->rows.at(0).rect.translate(locked->pos);
    EXPECT_NEAR(row.center().x, WINDOW.x / 2.0f, 1.0f);
    EXPECT_NEAR(row.center().y, WINDOW.y / 2.0f, 1.0f);
}

TEST(Lightbox, SmallPicturesStayAtTheirSizeAndSmallBlocksDoubleLargeOnesFit)
{
    struct Case {
        char const* what;
        Lightbox box;
        float scale;
    };
    Viewer large(pictures({ "large.png" }, 0));
    ASSERT_TRUE(large.settled());
    // The two ratios are 888 / 4000 = 0.222 and 572 / 2000 = 0.286. The smaller one wins, so the
    // picture fills the width and is 444 points high.
    EXPECT_FLOAT_EQ(large.box.drawn_scale(), std::min((WINDOW.x - 112.0f) / 4000.0f, (WINDOW.y - 128.0f) / 2000.0f));

    Viewer small(pictures({ "a.png" }, 0));
    ASSERT_TRUE(small.settled());
    EXPECT_FLOAT_EQ(small.box.drawn_scale(), 1.0f);

    Viewer blocks(Lightbox::of_diagrams({ block("mermaid", "graph TD; A-->B") }, 0));
    blocks.diagrams.script_for_testing(
        "mermaid", "graph TD; A-->B", diagrams::diagram_state::Ready { BLOCK, false, 0.0, { 100.0f, 50.0f } });
    blocks.frame();
    // The block is 100 by 50 and would have room for more than twice its size, but a fitted block
    // stops at 2.
    EXPECT_FLOAT_EQ(blocks.box.drawn_scale(), 2.0f);
    EXPECT_EQ(blocks.title(blocks.frame()), "Mermaid");
}

TEST(Lightbox, TheWheelZoomsAboutThePointerWithinLimitsAndDoubleClicksToggle)
{
    Viewer v(pictures({ "a.png" }, 0));
    ASSERT_TRUE(v.settled());
    Pos2 const at { 560.0f, 330.0f };
    // Turns the pointer's place into the picture's own coordinates. At full size the picture
    // starts at (400, 300), so the pointer is over (160, 30) in it, and must still be after
    // zooming.
    auto under = [&] { return (at - v.box.drawn_rect()->min) / v.box.drawn_scale(); };
    Vec2 const before = under();
    v.wheel(at, 300.0f);
    // The zoom grows by an exponential of the wheel distance: 300 points give exp(0.45), about
    // 1.57. Equal turns up and down therefore cancel out.
    EXPECT_NEAR(*v.box.zoom(), std::exp(0.0015f * 300.0f), 1e-5f);
    v.frame();
    // Multiplying by the scale turns the difference back into screen points, so the tolerance is a
    // hundredth of a point at whatever zoom.
    EXPECT_NEAR(((under() - before) * v.box.drawn_scale()).length(), 0.0f, 0.01f) << "the point stays put";
    // A turn this long means an exponent of 150, far past both limits, so the exact limit values
    // are what show.
    v.wheel(at, 1e5f);
    EXPECT_FLOAT_EQ(*v.box.zoom(), 12.0f);
    v.wheel(at, -1e5f);
    EXPECT_FLOAT_EQ(*v.box.zoom(), 0.05f);

    // A fresh view fits at exactly 100%: a double click shows 200%, another fit.
    Viewer d(pictures({ "a.png" }, 0));
    ASSERT_TRUE(d.settled());
    Pos2 const centre { WINDOW.x / 2.0f, WINDOW.y / 2.0f };
    auto double_click = [&] {
        // The long gap starts a fresh click sequence, so the second double click is not read as a
        // third and fourth click of the first. The next click follows within 0.06 seconds.
        d.click(centre, 1.0);
        d.click(centre, 0.02);
        d.frame();
    };
    double_click();
    EXPECT_EQ(d.box.zoom(), std::optional(2.0f));
    EXPECT_TRUE(d.open) << "a click on the picture leaves it open";
    double_click();
    // An empty zoom means the view is fitted, which is different from a zoom of 1: a fitted item
    // follows its own scale rules.
    EXPECT_EQ(d.box.zoom(), std::nullopt);
    EXPECT_FLOAT_EQ(d.box.drawn_scale(), 1.0f);
}

TEST(Lightbox, ASharperPartIsAskedOnlyOnceTheViewIsStillAndTheLastOneStaysMeanwhile)
{
    Viewer v(Lightbox::of_diagrams({ block("mermaid", "a") }, 0));
    gui::Context& ctx = v.s.ctx();
    Rect const window = Rect::from_min_size({ 0.0f, 0.0f }, WINDOW);
    std::vector<lightbox::SharpAsk> asks;
    std::optional<lightbox::SharpAsk> ready;
    // Logs what the viewer asks for and hands out a texture for just the one part marked ready, so
    // the test decides when a sharper part arrives.
    auto get = [&](lightbox::SharpAsk const& ask) -> std::optional<gui::TextureId> {
        asks.push_back(ask);
        return ready && *ready == ask ? std::optional(BLOCK) : std::nullopt;
    };
    auto at = [&](double t, Rect const& drawn) {
        std::optional<std::pair<lightbox::SharpAsk, gui::TextureId>> part;
        v.s.frames.run(
            {}, [&](gui::Context&) { part = v.box.sharp_part(ctx, 4.0f, drawn, window, get); }, t);
        return part;
    };
    float const ppp = ctx.pixels_per_point();
    // At scale 4 the block starts at (-200, -100), so the window shows it from 200 / 4 = 50 to
    // 1200 / 4 = 300 across and from 100 / 4 = 25 to 400 / 4 = 100 down. On screen that part is
    // 1000 by 300 points, which gives the pixel size once multiplied by ppp.
    Rect const first = Rect::from_min_size({ -200.0f, -100.0f }, { 1600.0f, 400.0f });
    EXPECT_EQ(at(10.0, first), std::nullopt);
    EXPECT_EQ(at(10.1, first), std::nullopt);
    EXPECT_TRUE(asks.empty()) << "not still for 0.15 s yet";
    lightbox::SharpAsk const visible { { 50.0f, 25.0f, 300.0f, 100.0f },
        { static_cast<std::uint32_t>(std::lround(1000.0f * ppp)),
            static_cast<std::uint32_t>(std::lround(300.0f * ppp)) } };
    ready = visible;
    // The view has now been the same since 10.0, which is 0.2 seconds.
    auto const shown = at(10.2, first);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->first, visible) << "the window's part of the block, in its own points";

    // Panning: the last part stays and nothing new is asked for.
    asks.clear();
    for (int i = 1; i <= 5; ++i) {
        Rect const moved = first.translate({ 10.0f * static_cast<float>(i), 0.0f });
        auto const during = at(10.2 + 0.02 * i, moved);
        ASSERT_TRUE(during);
        EXPECT_EQ(during->first, visible);
    }
    // Asking for the old part again while panning is allowed, and so is not asking; asking for a
    // new part is not.
    for (auto const& ask : asks)
        EXPECT_EQ(ask, visible);
    // Still again: the new part is asked for, the old one shown until it's ready.
    Rect const last = first.translate({ 50.0f, 0.0f });
    // The last move was at 10.3 and ended at this same place, so the view has again been still for
    // 0.2 seconds. The part wanted now runs from 37.5 to 287.5 across.
    auto const waiting = at(10.5, last);
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->first, visible);
    ASSERT_TRUE(v.box.asked());
    EXPECT_NE(*v.box.asked(), visible);
    ready = *v.box.asked();
    auto const sharp = at(10.52, last);
    ASSERT_TRUE(sharp);
    EXPECT_EQ(sharp->first, *v.box.asked());
    EXPECT_EQ(at(10.54, Rect::from_min_size({ 2000.0f, 0.0f }, { 10.0f, 10.0f })), std::nullopt)
        << "nothing of it in the window";
}

TEST(Lightbox, ClicksBesideTheItemWhileLoadingOrOnTheCloseButtonClose)
{
    struct Case {
        char const* what;
        Lightbox box;
        std::optional<Pos2> at;
        bool settle;
        bool open;
    };
    Pos2 const beside { 100.0f, 600.0f };
    // The picture covers 400 to 600 across and 300 to 400 down, so (100, 600) is well outside it.
    // The last row clicks the same middle point as the first, but closes because nothing is drawn
    // there yet.
    Case cases[] = {
        { "on the picture", pictures({ "a.png" }, 0), Pos2 { 500.0f, 350.0f }, true, true },
        { "beside the picture", pictures({ "a.png" }, 0), beside, true, false },
        { "the close button", pictures({ "a.png" }, 0), Pos2 { WINDOW.x - 32.0f, 24.0f }, true, false },
        { "while loading", Lightbox::of_diagrams({ block("mermaid", "pending") }, 0), Pos2 { 500.0f, 350.0f }, false,
            false },
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Viewer v(std::move(c.box));
        // The pictures never look at this state; it matters to the loading row, which is why that
        // row can't wait for settled.
        v.diagrams.script_for_testing("mermaid", "pending", diagrams::diagram_state::Pending {});
        if (c.settle)
            ASSERT_TRUE(v.settled());
        else
            EXPECT_TRUE(kit_test::text_starting(v.frame(), "Loading"));
        v.click(*c.at, 1.0);
        EXPECT_EQ(v.open, c.open);
    }
}

TEST(Lightbox, TitlesAndMessages)
{
    struct Case {
        std::string_view lang;
        char const* title;
    };
    // The first character is raised as a whole UTF-8 sequence, not as a byte, and may grow: C3 9F
    // becomes the two letters SS. The rest of the name is left as it is, and an empty language
    // falls back to "Diagram".
    for (Case const& c : { Case { "mermaid", "Mermaid" }, Case { "typst", "Typst" },
             Case { "\xc3\x9f"
                    "x",
                 "SSx" },
             Case { "\xc3\xa9quation", "\xc3\x89quation" }, Case { "", "Diagram" } })
        EXPECT_EQ(lightbox::block_title(c.lang), c.title) << c.lang;
    EXPECT_EQ(lightbox::picture_title("attachments/2024/photo.png"), "photo.png");
    EXPECT_EQ(lightbox::picture_title("photo.png"), "photo.png");

    // The start index 5 is past the end and is already limited before a frame has run. From the
    // last block, the right arrow wraps to the failed one at index 0, which the title counts as 1.
    Viewer v(Lightbox::of_diagrams({ block("mermaid", "bad"), block("", "worse") }, 5));
    v.diagrams.script_for_testing("mermaid", "bad", diagrams::diagram_state::Failed {});
    EXPECT_EQ(v.box.index(), 1u) << "limited to the last block";
    v.key(gui::Key::ArrowRight);
    gui::FullOutput const& out = v.frame();
    EXPECT_EQ(v.title(out), "Mermaid   1 / 2");
    EXPECT_TRUE(kit_test::text_starting(out, "This diagram couldn't be drawn"));
}

} // namespace lightbox_tests
