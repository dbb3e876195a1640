// What the frame paints under everything: the background picture, the
// look's translucency while it shows, the surfaces' opacities, the page
// around the tab strips and bars, and the formatting bar's wake-up.

#include <gtest/gtest.h>

#include <chrono>

#include "gui/png.hpp"
#include "opened.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/backdrop.hpp"

namespace backdrop_tests {

using wendle_ui::backdrop::Solid;
namespace shown = wendle_ui::images::shown;

// Drives the app one frame at a time on a clock of its own, so the tests decide exactly how much
// time lies between two frames.
struct Painted : wendle_test::Opened {
    double clock = 10.0;

    Painted()
        : Opened(wendle_test::Files { { "One.md", "# One\n" }, { "Two.md", "# Two\n" } })
    {
        // Opening the vault may already have been heard. Cleared here, so the counts below start
        // from zero.
        heard.clear();
    }

    // Moves the clock on by `step`, gives the raw input to the app's hook and then runs the update
    // in the headless frame. `after` runs inside that same frame once the update is done, so it
    // can still ask the context what the frame requested.
    void frame(std::vector<gui::input::Event> events = {}, double step = 0.1,
        std::function<void(gui::Context&)> const& after = {})
    {
        gui::input::RawInput raw;
        raw.time = (clock += step);
        raw.events = std::move(events);
        // Has to come before the run, which takes `raw` by move.
        app->raw_input_hook(headless.ctx(), raw);
        headless.run(std::move(raw), [&](gui::Context& ctx) {
            app->update(ctx);
            if (after)
                after(ctx);
        });
    }

    /// A picture file of `size` in the vault, decoded and uploaded.
    void picture(std::string const& name, gui::Vec2 size)
    {
        gui::texture::ColorImage const flat(
            static_cast<std::size_t>(size.x), static_cast<std::size_t>(size.y), gui::Color32::from_rgb(90, 140, 80));
        // A failed ASSERT returns from this function only; the calling test goes on.
        ASSERT_TRUE(gui::png::write(notes / name, flat));
        wendle_ui::images::Images& images = app->images_mut();
        // Each round asks again, then waits and polls, until the answer is Ready. The texture is
        // kept so that the tests can find the picture among the painted shapes.
        for (int round = 0; round < 64; ++round) {
            wendle_ui::images::Shown const shown = images.get_with(name, notes, notes);
            if (auto const* ready = std::get_if<shown::Ready>(&shown)) {
                texture = ready->texture;
                return;
            }
            // A bound only a hung worker reaches.
            images.wait_for_result(std::chrono::seconds(20));
            images.poll();
        }
        FAIL() << name << " never decoded";
    }
    /// The texture of the last picture made.
    gui::TextureId texture;

    int count(std::string_view line) const { return static_cast<int>(std::ranges::count(heard, line)); }
    std::optional<Solid> solid() { return wendle_ui::backdrop::get(headless.ctx()); }

    // The background layer's plain rectangles (and pictures) as painted.
    std::vector<gui::shape::RectShape> background() const
    {
        // Each span is a half-open range into the one shared list of shapes. The rectangles are
        // copied out, so the result stays good after the next frame.
        std::vector<gui::shape::RectShape> found;
        auto const& out = headless.output();
        for (gui::output::LayerSpan const& span : out.layers) {
            if (span.layer != gui::LayerId::background())
                continue;
            for (std::uint32_t i = span.begin; i < span.end; ++i)
                if (auto const* rect = std::get_if<gui::shape::RectShape>(&out.shapes[i].shape.value))
                    found.push_back(*rect);
        }
        return found;
    }
};

TEST(PageBackdrop, APictureMakesTheLookTranslucentOnceAndGoesBack)
{
    Painted p;
    p.picture("wide.png", { 400, 100 });
    // The blanks around the name are part of the case: the picture must still be found.
    p.app->settings_mut().backdrop = "  wide.png ";
    p.app->settings_mut().backdrop_opacity = 0.5f;
    p.app->settings_mut().opacity.set("page", 0.7f);
    p.frame();
    EXPECT_TRUE(p.app->backdrop_painted());
    EXPECT_FALSE(p.app->look_shown()) << "the look turns a frame later";
    // Only the page was set, to 0.7; the other four numbers are what unset surfaces get. The
    // record is there in the first painted frame, ahead of the look.
    EXPECT_EQ(p.solid(), (Solid { 0.7f, 0.9f, 0.9f, 0.9f, 0.85f }));

    // The picture covers the window, centred, at half strength.
    std::optional<gui::shape::RectShape> image;
    for (auto const& rect : p.background())
        if (rect.brush && rect.brush->texture_id == p.texture)
            image = rect;
    ASSERT_TRUE(image);
    EXPECT_EQ(image->rect, p.headless.ctx().screen_rect());
    // The window is 1.6 times as wide as high and the picture 4 times, so 1.6 / 4 = 0.4 of its
    // width is kept, from 0.3 to 0.7.
    float const kept = (1280.0f / 800.0f) / 4.0f;
    EXPECT_FLOAT_EQ(image->brush->uv.min.x, (1.0f - kept) / 2.0f);
    EXPECT_FLOAT_EQ(image->brush->uv.max.x, (1.0f + kept) / 2.0f);
    // White at 0.5, premultiplied: 255 * 0.5 = 127.5, which rounds to 128 in all four channels.
    EXPECT_EQ(image->fill, gui::Color32::from_rgba_premultiplied(128, 128, 128, 128));

    for (int i = 0; i < 100; ++i)
        p.frame();
    EXPECT_EQ(p.count("apply_look"), 1);
    ASSERT_TRUE(p.app->look_shown());
    EXPECT_EQ(p.app->look_shown()->page, 0.7f);

    // A change the rounding hides applies nothing; a real one applies again.
    p.app->settings_mut().opacity.set("cards", 0.851f);
    p.frame();
    EXPECT_EQ(p.count("apply_look"), 1);
    p.app->settings_mut().opacity.set("code", 0.86f);
    // Two frames, since the look follows a change one frame later.
    p.frame();
    p.frame();
    EXPECT_EQ(p.count("apply_look"), 2);

    // Without the picture the look goes back to opaque surfaces, once.
    p.app->settings_mut().backdrop = " ";
    for (int i = 0; i < 5; ++i)
        p.frame();
    EXPECT_FALSE(p.app->backdrop_painted());
    EXPECT_FALSE(p.app->look_shown());
    EXPECT_EQ(p.count("apply_look"), 3);
    // The record stays but holds the default values. An empty optional would not equal Solid {},
    // unlike the opaque window of the next test, which has no record at all.
    EXPECT_EQ(p.solid(), Solid {});
}

TEST(PageBackdrop, AMissingPictureIsLoggedOncePerValue)
{
    Painted p;
    p.app->settings_mut().backdrop = "missing.png";
    for (int i = 0; i < 5; ++i)
        p.frame();
    p.app->settings_mut().backdrop = "also-missing.png";
    for (int i = 0; i < 5; ++i)
        p.frame();
    EXPECT_EQ(p.count("Couldn't show the background picture: missing.png"), 1);
    EXPECT_EQ(p.count("Couldn't show the background picture: also-missing.png"), 1);
    EXPECT_FALSE(p.app->backdrop_painted());
    // An opaque window never needed a record of opacities.
    EXPECT_FALSE(p.solid());
    EXPECT_EQ(p.count("apply_look"), 0);
}

TEST(PageBackdrop, ATranslucentPageLiesUnderTheNotesOnly)
{
    Painted p;
    p.open("One.md");
    std::uint64_t const two = p.open("Two.md");
    p.frame();
    // Puts the second note in a group to the right of the first, which gives two bodies with a gap
    // between them.
    p.app->split_at(p.app->tabs().groups.focus(), wendle_app::groups::Side::Right, two);
    p.picture("tall.png", { 100, 400 });
    p.app->settings_mut().backdrop = "tall.png";
    p.frame();
    p.frame();
    ASSERT_EQ(p.app->placed().size(), 2u);

    gui::Color32 const page = wendle_ui::backdrop::page_fill(p.app->theme().bg, 0.75f);
    // The pieces are told apart by this fill, and only a translucent one makes painting a spot
    // twice visible.
    ASSERT_LT(page.a, 255);
    std::vector<gui::Rect> pieces;
    for (auto const& rect : p.background())
        if (!rect.brush && rect.fill == page)
            pieces.push_back(rect.rect);
    ASSERT_FALSE(pieces.empty());
    // Counts the pieces over a point. The tests want exactly 1 and not just some: two layers at
    // 0.75 would cover 1 - 0.25 * 0.25 = 0.9375 and show as a denser patch.
    auto painted_at = [&](gui::Pos2 at) {
        return std::ranges::count_if(pieces, [&](gui::Rect const& r) { return r.contains(at); });
    };
    auto const& left = p.app->placed()[0];
    auto const& right = p.app->placed()[1];
    ASSERT_LT(left.body.max.x, right.body.min.x + 0.5f);
    float const mid_y = left.body.center().y;
    EXPECT_EQ(painted_at(left.body.center()), 1);
    EXPECT_EQ(painted_at(right.body.center()), 1);
    EXPECT_EQ(painted_at({ (left.body.max.x + right.body.min.x) / 2.0f, mid_y }), 1) << "the gap";
    for (auto const& placed : p.app->placed()) {
        EXPECT_EQ(painted_at(placed.strip.center()), 0);
        // Without a bar the rectangle has no height, and its centre would lie on a neighbour's
        // edge.
        if (placed.tools.height() > 0.0f) {
            EXPECT_EQ(painted_at(placed.tools.center()), 0);
        }
        for (gui::Rect const& piece : pieces) {
            // Pieces may share an edge with the strip, so touching alone is no failure; the
            // overlap needs an area.
            EXPECT_FALSE(piece.intersects(placed.strip) && piece.intersect(placed.strip).area() > 0.0f);
        }
    }
    // A tall picture loses its top and bottom.
    for (auto const& rect : p.background()) {
        if (rect.brush && rect.brush->texture_id == p.texture) {
            EXPECT_EQ(rect.brush->uv.min.x, 0.0f);
            EXPECT_GT(rect.brush->uv.min.y, 0.0f);
        }
    }
}

TEST(PageBackdrop, TheFormattingBarIsWokenWhenTypingPauses)
{
    Painted p;
    p.app->settings_mut().formatting_bar = wendle_ui::settings::FormattingBar::WhileIdle;
    p.open("One.md");
    p.frame();
    // Changes the document directly, without key events. The next frame notices the edit and
    // stamps it with its own time.
    ASSERT_TRUE(p.app->front_tab_mut()->editor->document.replace_range(0, 0, "x"));
    p.frame();
    double const typed = p.clock;
    EXPECT_EQ(p.app->front_tab()->last_edit, typed);

    // Runs one frame at `after` seconds past the first edit by stepping over what is left: after
    // 0.1, asking for 0.36 steps 0.26.
    auto woken = [&](double after) {
        bool asked = false;
        p.frame({}, after - (p.clock - typed), [&](gui::Context& ctx) {
            // Other code may ask for repaints too, so the cause's file name picks out the request
            // meant here.
            for (auto const& cause : ctx.repaint_causes())
                asked |= std::string_view(cause.file_name()).ends_with("backdrop.cpp");
        });
        return std::pair(asked, p.headless.output().repaint_delay);
    };
    auto [asked, delay] = woken(0.1);
    EXPECT_TRUE(asked);
    // At 0.1 past the edit at most 0.25 is left, so the pause ends by 0.35; the 0.36 below lies
    // just beyond it.
    EXPECT_LE(delay, 0.25 + 1e-6);
    std::tie(asked, delay) = woken(0.36);
    EXPECT_FALSE(asked) << "the pause is long enough";

    p.app->settings_mut().formatting_bar = wendle_ui::settings::FormattingBar::Always;
    ASSERT_TRUE(p.app->front_tab_mut()->editor->document.replace_range(0, 0, "y"));
    p.frame();
    // `typed` is still the first edit's time, so this comes to a plain step of 0.1 after the frame
    // that saw the second edit.
    std::tie(asked, delay) = woken(p.clock - typed + 0.1);
    EXPECT_FALSE(asked);
}

} // namespace backdrop_tests
