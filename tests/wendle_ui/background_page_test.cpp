// The Background page, drawn headless: the preview's size and the shapes of
// its miniature window, the picture's crop and tint or the gradient, the
// picture row's buttons and help, and what the opacity sliders store.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "paint_probe.hpp"
#include "settings_page_screen.hpp"
#include "support/temp_dir.hpp"
#include "wendle_ui/settings_page/background.hpp"
#include "wendle_ui/theme/color.hpp"

namespace background_page_tests {

namespace sp = wendle_ui::settings_page;
namespace sa = sp::action;
using gui::Color32;
using gui::CornerRadius;
using gui::Rect;
using wendle_ui::theme::scaled;

// Counts the Changed actions and ignores other kinds. The slider tests use it to require exactly
// one report for each stored change.
std::size_t changes(page_test::Actions const& actions)
{
    std::size_t n = 0;
    for (sp::Action const& a : actions)
        n += std::holds_alternative<sa::Changed>(a) ? 1 : 0;
    return n;
}

// Draws the page alone inside the shared test screen. The body captures this object's address, so
// a copy would go on drawing the first object's page.
struct Screen : page_test::PageScreen {
    sp::BackgroundPage page;
    Screen()
    {
        body = [this](gui::Ui& ui, sp::PageContext& context) {
            // Only the vertical gap is set to zero; the horizontal one is kept as the screen had
            // it.
            ui.set_item_spacing({ ui.item_spacing().x, 0.0f });
            page.show(ui, context);
        };
    }
    // Clicks the centre of a widget found by its id and returns the actions left by that run. A
    // widget that isn't drawn has bounds of zero width.
    page_test::Actions click(gui::Id id)
    {
        Rect const r = bounds(id);
        // ASSERT_GT can't be used here, since it returns without a value and this method returns
        // one.
        EXPECT_GT(r.width(), 0.0f) << "not drawn";
        run(gui_test::click_at(r.center()));
        return actions;
    }
};

// What the preview alone paints into a box at the origin.
std::vector<gui::Shape> preview_shapes(wendle_ui::theme::Theme const& theme,
    wendle_ui::settings::Settings const& settings, sp::SettingsEnv const& env, gui::Vec2 size)
{
    // The window is larger than the largest box drawn in it, 720 by 340.
    kit_test::Screen screen(false, theme, { 800, 400 });
    std::vector<gui::Shape> out;
    gui::FullOutput const& frame = screen.run([&](gui::Ui& ui) {
        sp::paint_backdrop_preview(ui, screen.kit, settings, env, Rect::from_min_size({ 0, 0 }, size));
    });
    // Shapes are copied out in paint order without their clip rectangles, so the result doesn't
    // depend on the local screen once the function returns.
    for (auto const& clipped : frame.shapes)
        out.push_back(clipped.shape);
    return out;
}

// Keeps the paint order but drops meshes, text and other kinds, so an index into the result counts
// rectangles only. The tests below rely on this to skip the gradient.
std::vector<gui::shape::RectShape> rects_of(std::vector<gui::Shape> const& shapes)
{
    std::vector<gui::shape::RectShape> out;
    for (gui::Shape const& s : shapes)
        if (auto const* r = std::get_if<gui::shape::RectShape>(&s.value))
            out.push_back(*r);
    return out;
}

TEST(BackgroundPage, PreviewSizeFollowsTheColumn)
{
    // The width stops at 720, and the height is half the width held between 220 and 340. A column
    // of 300 would give 150 and gets 220; one of 720 would give 360 and gets 340.
    struct Case {
        float width;
        gui::Vec2 size;
    };
    for (Case c : { Case { 500, { 500, 250 } }, Case { 1000, { 720, 340 } }, Case { 300, { 300, 220 } },
             Case { 720, { 720, 340 } }, Case { 600, { 600, 300 } } })
        EXPECT_EQ(sp::backdrop_preview_size(c.width), c.size) << c.width;

    // The page takes the box from its column.
    Screen p;
    p.width = 500;
    gui::FullOutput const& out = p.run();
    // The preview's box is recognised by its outline: a stroke of 1, corners of 12 and a clear
    // fill.
    std::vector<gui::shape::RectShape> const outlines = [&] {
        std::vector<gui::shape::RectShape> found;
        for (auto const& s : out.shapes)
            if (auto const* r = std::get_if<gui::shape::RectShape>(&s.shape.value);
                r && r->stroke.width == 1.0f && r->corner_radius == CornerRadius::same(12) && r->fill.a == 0)
                found.push_back(*r);
        return found;
    }();
    ASSERT_FALSE(outlines.empty());
    // The box is 500 by 250 as in the table, and starts 20 points in from the left of the test
    // screen.
    EXPECT_EQ(outlines.front().rect, Rect::from_min_size({ 20, 0 }, { 500, 250 }));
}

TEST(BackgroundPage, TheMiniatureWindowIsPaintedFromTheThemeAtEachSurfacesOpacity)
{
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    // The theme sets the sidebar's opacity and the settings set the code's, so the table covers
    // both sources as well as the defaults.
    theme.opacity.set("sidebar", 0.6f);
    // A see-through look keeps its raised, hover and code colours unscaled
    // beside the scaled ones; the miniature starts from the unscaled.
    theme.see_through(0.5f, 0.5f, 0.5f);
    ASSERT_TRUE(theme.see_through_state);
    wendle_ui::theme::SeeThrough const kept = *theme.see_through_state;
    // If the kept and current raised colours were equal, the table couldn't tell which of them the
    // miniature had used.
    ASSERT_NE(kept.raised, theme.raised);
    wendle_ui::settings::Settings settings;
    settings.opacity.set("code", 0.4f);
    sp::SettingsEnv env { .theme = theme, .fonts = wendle_ui::fonts::FontSet {} };
    std::vector<gui::shape::RectShape> const rects = rects_of(preview_shapes(theme, settings, env, { 720, 340 }));

    // At 720 wide every scale is 1: the window bar ends at 22, the page runs
    // from 144 to 576 and from 44 to 340 - 17.6.
    auto at = [](float x0, float y0, float x1, float y1) { return Rect::from_min_max({ x0, y0 }, { x1, y1 }); };
    // With no value set for them, the page stands at 0.75 and the bars at 0.9.
    Color32 const page = scaled(theme.bg, 0.75f);
    Color32 const bars = scaled(theme.tab_bar, 0.9f);
    // The page is 432 wide and its content starts 18 in, at 162. The card takes 0.42 of the page
    // width, so it ends at 162 + 181.44 = 343.44.
    float const card_right = 162.0f + 0.42f * 432.0f;
    // One painted rectangle. The stroke defaults to none, so only the to-do row has to give one.
    struct Expected {
        char const* what;
        Rect rect;
        CornerRadius radius;
        Color32 fill;
        float stroke = 0.0f;
    };
    // The rows stand in paint order, since each is compared with the rectangle at the same index.
    // The page's height is 322.4 - 44 = 278.4, and the card's 139.2 is half of that. The active
    // tab has the page's fill and only its upper corners rounded.
    std::vector<Expected> const table {
        { "page", at(144, 44, 576, 322.4f), {}, page },
        { "sidebar", at(0, 22, 144, 340), {}, scaled(theme.sidebar, 0.6f) },
        { "panel", at(576, 22, 720, 340), {}, scaled(theme.chrome, 0.9f) },
        { "window bar", at(0, 0, 720, 22), {}, bars },
        { "tab bar", at(144, 22, 576, 44), {}, bars },
        { "status bar", at(144, 322.4f, 576, 340), {}, bars },
        { "active tab", at(152, 25, 242, 44), { 6, 6, 0, 0 }, page },
        { "card", at(162, 110, card_right, 110 + 139.2f), CornerRadius::same(9), scaled(theme.chrome, 0.85f) },
        { "to-do", at(170, 140, card_right - 8, 170), CornerRadius::same(6), scaled(kept.raised, 0.85f), 1.0f },
        { "search", at(card_right + 16, 110, 558, 136), CornerRadius::same(6), scaled(kept.hover, 0.85f) },
        { "code", at(card_right + 16, 148, 558, 192), CornerRadius::same(6), scaled(kept.code_bg, 0.4f) },
    };
    // One more than the table because the outline follows the rows. Stopping here also keeps the
    // indexing below within the list.
    ASSERT_GE(rects.size(), table.size() + 1);
    // The gradient comes first as a mesh; the rectangles follow in order.
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].what);
        // Edges such as 322.4 and 343.44 come from float arithmetic, so they are compared within a
        // small tolerance; colours, corners and strokes must match exactly.
        EXPECT_NEAR(rects[i].rect.min.x, table[i].rect.min.x, 1e-3f);
        EXPECT_NEAR(rects[i].rect.min.y, table[i].rect.min.y, 1e-3f);
        EXPECT_NEAR(rects[i].rect.max.x, table[i].rect.max.x, 1e-3f);
        EXPECT_NEAR(rects[i].rect.max.y, table[i].rect.max.y, 1e-3f);
        EXPECT_EQ(rects[i].corner_radius, table[i].radius);
        EXPECT_EQ(rects[i].fill, table[i].fill);
        EXPECT_EQ(rects[i].stroke.width, table[i].stroke);
        // A stroke of zero width paints nothing, so its colour is left unchecked.
        if (table[i].stroke > 0.0f) {
            EXPECT_EQ(rects[i].stroke.color, theme.border);
        }
    }
    // The menu: a card at elevation 1 in the current raised colour, made opaque.
    Rect const menu = Rect::from_min_size({ card_right + 36, 202 }, { 0.6f * (558 - card_right - 16), 58 });
    bool found = false;
    // The menu is searched for among the rectangles after the table, by fill, corners, left edge
    // and foot, so its exact index doesn't matter.
    for (std::size_t i = table.size(); i < rects.size(); ++i)
        if (rects[i].fill == wendle_ui::theme::opaque(theme.raised) && rects[i].corner_radius == CornerRadius::same(9)
            && std::abs(rects[i].rect.min.x - menu.min.x) < 1e-3f && std::abs(rects[i].rect.max.y - menu.max.y) < 1e-3f)
            found = true;
    EXPECT_TRUE(found) << "no menu card";
    // Last, the outline inside the box's edge with the window's corners.
    EXPECT_EQ(rects.back().rect, at(0, 0, 720, 340));
    EXPECT_EQ(rects.back().corner_radius, CornerRadius::same(12));
    EXPECT_EQ(rects.back().stroke, (gui::Stroke { 1.0f, theme.border }));
}

TEST(BackgroundPage, TheMenuIsLeftOutWhenItWouldPassTheBox)
{
    wendle_ui::theme::Theme const theme = wendle_ui::theme::Theme::dark();
    wendle_ui::settings::Settings settings;
    sp::SettingsEnv env { .theme = theme, .fonts = wendle_ui::fonts::FontSet {} };
    // Counts menu cards by their opaque raised fill and corners of 9, wherever they lie.
    auto menus = [&](gui::Vec2 size) {
        std::size_t n = 0;
        for (gui::shape::RectShape const& r : rects_of(preview_shapes(theme, settings, env, size)))
            n += r.fill == wendle_ui::theme::opaque(theme.raised) && r.corner_radius == CornerRadius::same(9) ? 1 : 0;
        return n;
    };
    // The large box comes first to show that the matching finds a menu at all; without that the
    // zero below would prove little.
    EXPECT_EQ(menus({ 720, 340 }), 1u);
    // 300 by 220: the menu would end at 208, below the page's foot at 207.68.
    EXPECT_EQ(menus({ 300, 220 }), 0u);
}

TEST(BackgroundPage, APictureCoversTheBoxOverBlackElseTheGradientShows)
{
    wendle_ui::theme::Theme const theme = wendle_ui::theme::Theme::light();
    wendle_ui::settings::Settings settings;
    sp::SettingsEnv env { .theme = theme, .fonts = wendle_ui::fonts::FontSet {} };
    gui::TextureId const texture = gui::TextureId::user(7);

    struct Case {
        char const* what;
        gui::Vec2 picture;
        gui::Vec2 box;
        Rect uv;
    };
    // The wide picture is scaled by 0.5, so 1000 of its 2000 points show, from 0.25 to 0.75. The
    // tall one is scaled by 1, so 250 of 2000 show, an eighth, from 0.4375 to 0.5625. A missing
    // picture size or box falls back to the whole picture.
    for (Case const& c : {
             Case { "wide", { 2000, 500 }, { 500, 250 }, Rect::from_min_max({ 0.25f, 0 }, { 0.75f, 1 }) },
             Case { "tall", { 500, 2000 }, { 500, 250 }, Rect::from_min_max({ 0, 0.4375f }, { 1, 0.5625f }) },
             Case { "no size", { 0, 0 }, { 500, 250 }, Rect::from_min_max({ 0, 0 }, { 1, 1 }) },
             Case { "no box", { 2000, 500 }, { 0, 0 }, Rect::from_min_max({ 0, 0 }, { 1, 1 }) },
         }) {
        SCOPED_TRACE(c.what);
        settings.backdrop = "/pictures/lake.png";
        settings.backdrop_opacity = 0.5f;
        // The preview paints the texture and size given here; the path in the settings only has to
        // be more than spaces.
        env.backdrop_picture = std::pair(texture, c.picture);
        std::vector<gui::shape::RectShape> const rects = rects_of(preview_shapes(theme, settings, env, c.box));
        ASSERT_GE(rects.size(), 2u);
        // Black lies under the picture across the whole box, so a lower opacity darkens the
        // picture and lets nothing else through.
        EXPECT_EQ(rects[0].fill, Color32::BLACK);
        EXPECT_EQ(rects[0].rect, Rect::from_min_size({ 0, 0 }, c.box));
        // The brush is checked before it is used, since a plain rectangle has none.
        ASSERT_TRUE(rects[1].brush);
        EXPECT_EQ(rects[1].brush->texture_id, texture);
        EXPECT_NEAR(rects[1].brush->uv.min.x, c.uv.min.x, 1e-6f);
        EXPECT_NEAR(rects[1].brush->uv.min.y, c.uv.min.y, 1e-6f);
        EXPECT_NEAR(rects[1].brush->uv.max.x, c.uv.max.x, 1e-6f);
        EXPECT_NEAR(rects[1].brush->uv.max.y, c.uv.max.y, 1e-6f);
        // An opacity of 0.5 becomes white premultiplied at alpha 128, which fades the picture
        // without changing its hue.
        EXPECT_EQ(rects[1].fill, Color32::from_rgba_premultiplied(128, 128, 128, 128));
    }

    // Without a loaded picture, or with only spaces set, the gradient: blue
    // at the top-left and bottom-right, pink at the others.
    Color32 const blue = Color32::from_rgb(64, 96, 200);
    Color32 const pink = Color32::from_rgb(200, 80, 140);
    // Each pass takes away one of the two things a picture needs: first the path is set but no
    // texture is loaded, then the texture is there but the path is only spaces.
    for (bool loaded : { false, true }) {
        settings.backdrop = loaded ? "   " : "/pictures/lake.png";
        env.backdrop_picture = loaded ? std::optional(std::pair(texture, gui::Vec2 { 10, 10 })) : std::nullopt;
        std::vector<gui::Shape> const shapes = preview_shapes(theme, settings, env, { 500, 250 });
        ASSERT_FALSE(shapes.empty());
        // The gradient has to be the very first shape, as a later one would cover the miniature
        // window.
        auto const* mesh = std::get_if<gui::shape::MeshShape>(&shapes.front().value);
        ASSERT_TRUE(mesh) << "no gradient first";
        ASSERT_EQ(mesh->mesh->vertices.size(), 4u);
        // The corners run clockwise from the top-left.
        std::vector<gui::Pos2> const corners { { 0, 0 }, { 500, 0 }, { 500, 250 }, { 0, 250 } };
        std::vector<Color32> const colours { blue, pink, blue, pink };
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(mesh->mesh->vertices[i].pos, corners[i]) << i;
            EXPECT_EQ(mesh->mesh->vertices[i].color, colours[i]) << i;
        }
        // The two triangles share the edge from corner 0 to corner 2. Both its ends are blue, so
        // that diagonal is blue all along and the pink fades in toward the other corners.
        EXPECT_EQ(mesh->mesh->indices, (std::vector<std::uint32_t> { 0, 1, 2, 0, 2, 3 }));
        for (gui::shape::RectShape const& r : rects_of(shapes))
            EXPECT_FALSE(r.brush) << "a picture painted";
    }
}

TEST(BackgroundPage, ThePictureRowFollowsTheSettingAndTheFile)
{
    wendle_test::TempDir dir;
    std::filesystem::path const picture = dir.path() / "lake.png";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // page looks for it. Its content is no real image: the row depends on the file being there,
    // not on its decoding.
    std::ofstream(picture) << "png";

    Screen p;
    // Nothing set, or only spaces: one button, no Remove, no opacity row.
    for (std::string blank : { "", "   " }) {
        // Spaces count as nothing set, the same as in the preview.
        p.settings.backdrop = blank;
        EXPECT_TRUE(p.shown("Choose\u2026"));
        EXPECT_FALSE(p.shown("Remove"));
        EXPECT_FALSE(p.shown("Picture opacity"));
        EXPECT_TRUE(p.shown("None: the theme's own colors."));
        EXPECT_TRUE(p.shown("Nothing's behind the window yet"));
    }
    // With no picture set, the see-through window alone is enough to change the caption.
    p.settings.see_through_window = true;
    EXPECT_TRUE(p.shown("As it'll look: words and icons stay solid"));
    p.settings.see_through_window = false;

    // Spaces around the path are trimmed before the file is looked up and its name shown.
    p.settings.backdrop = " " + picture.string() + " ";
    EXPECT_TRUE(p.shown("Another\u2026"));
    EXPECT_TRUE(p.shown("Remove"));
    EXPECT_TRUE(p.shown("Picture opacity"));
    EXPECT_TRUE(p.shown("lake.png, behind everything, the window covered."));
    EXPECT_TRUE(p.shown("As it'll look"));
    // A folder or a missing file: the row stays, saying so.
    for (std::filesystem::path const& gone : { dir.path() / "gone.jpg", dir.path() }) {
        p.settings.backdrop = gone.string();
        EXPECT_TRUE(p.shown(gone.filename().string() + " isn't there any more: choose another."))
            << gone.filename().string();
        EXPECT_TRUE(p.shown("Remove"));
    }

    p.settings.backdrop = picture.string();
    // Choosing only reports PickBackdrop and leaves the setting alone, while Remove empties the
    // setting itself and reports Changed.
    EXPECT_EQ(p.click(gui::id::make("backdrop-choose")), (page_test::Actions { sa::PickBackdrop {} }));
    EXPECT_EQ(p.settings.backdrop, picture.string()) << "choosing is the application's";
    EXPECT_EQ(p.click(gui::id::make("backdrop-remove")), (page_test::Actions { sa::Changed {} }));
    EXPECT_EQ(p.settings.backdrop, "");
    EXPECT_TRUE(p.shown("Choose\u2026"));
}

TEST(BackgroundPage, SlidersStoreOverridesInWholeHundredthsAndResetPutsTheThemesBack)
{
    Screen p;
    gui::Id const page_slider = gui::id::make("opacity-page");
    // Each reset button's id is a child of one shared id, told apart by the surface's name.
    gui::Id const back = gui::id::child(gui::id::make("opacity-back"), "page");
    EXPECT_TRUE(p.shown("75%"));
    EXPECT_TRUE(p.shown("The page's own color, where notes and tabs of their own are. Words stay solid."));
    // Bounds of zero width mean that the widget wasn't drawn in the frame.
    EXPECT_EQ(p.bounds(back).width(), 0.0f) << "a reset button without an override";

    // A click at 4/7 of the track (8 points in from each end) is 0.7.
    Rect const track = p.bounds(page_slider);
    ASSERT_GT(track.width(), 0.0f);
    // The track runs from 0.3 to 1, a span of 0.7, so the fraction for a value is (value - 0.3) /
    // 0.7. For 0.7 that is 0.4 / 0.7.
    float const x = track.min.x + 8.0f + (track.width() - 16.0f) * (0.4f / 0.7f);
    p.run(gui_test::click_at({ x, track.center().y }));
    EXPECT_EQ(changes(p.actions), 1u);
    ASSERT_TRUE(p.settings.opacity.get("page"));
    // The comparison is exact on purpose: the stored float must be the one nearest 0.7, so that
    // the settings text reads 0.7 and not a longer fraction.
    EXPECT_EQ(*p.settings.opacity.get("page"), 0.7f);
    EXPECT_NE(p.settings.to_text().find("opacity_page\t0.7\n"), std::string::npos) << p.settings.to_text();

    // Another frame is run so that the row is drawn from the value the click stored.
    gui::FullOutput const& out = p.run();
    EXPECT_TRUE(kit_test::text_starting(out, "70%"));
    EXPECT_TRUE(kit_test::text_starting(out,
        "The page's own color, where notes and tabs of their own are. Words stay "
        "solid. Yours; the button puts back the theme's."));
    gui::accessibility::Node const& reset = kit_test::node(out, back);
    EXPECT_GT(reset.bounds.width(), 0.0f);
    // The hint may sit in the node's description or, when that is empty, in its label.
    EXPECT_EQ(reset.description.empty() ? reset.label : reset.description, "Back to the theme's");

    EXPECT_EQ(p.click(back), (page_test::Actions { sa::Changed {} }));
    // Resetting removes the override instead of storing 0.75, so the row follows the theme again.
    EXPECT_FALSE(p.settings.opacity.get("page"));
    EXPECT_TRUE(p.shown("75%"));

    // A theme's own value shows as the theme's.
    p.theme.opacity.set("code", 0.5f);
    EXPECT_TRUE(p.shown("50%"));
    EXPECT_TRUE(p.shown("Code blocks and inline code. As the theme has it."));
}

TEST(BackgroundPage, ThePictureOpacitySnapsWithinItsRange)
{
    Screen p;
    // The opacity row needs a path that isn't blank, though the file itself may be missing.
    p.settings.backdrop = "/pictures/lake.png";
    gui::Id const slider = gui::id::make("backdrop-opacity");
    Rect const track = p.bounds(slider);
    ASSERT_GT(track.width(), 0.0f);
    // Turns a fraction of the track into a point, leaving out the 8 points at each end. Fractions
    // below 0 or above 1 give points past the ends.
    auto at = [&](float fraction) {
        return gui::Pos2 { track.min.x + 8.0f + (track.width() - 16.0f) * fraction, track.center().y };
    };
    // Between steps a click takes the nearer one.
    p.run(gui_test::click_at(at(0.52f)));
    EXPECT_EQ(p.settings.backdrop_opacity, 0.65f);
    EXPECT_EQ(changes(p.actions), 1u);
    // Dragged past either end it stays within 0.3 to 1.
    struct Case {
        float to;
        float stored;
    };
    // Unclamped, the two drags would store -0.05 and 1.35.
    for (Case c : { Case { -0.5f, 0.3f }, Case { 1.5f, 1.0f } }) {
        // Press, two moves and release each get a frame of their own, so the slider sees a drag
        // that starts on the track and then leaves it.
        p.run({ gui_test::moved(at(0.5f)), gui_test::pressed(at(0.5f)) });
        p.run({ gui_test::moved(at((0.5f + c.to) / 2.0f)) });
        p.run({ gui_test::moved(at(c.to)) });
        p.run({ gui_test::released(at(c.to)) });
        EXPECT_EQ(p.settings.backdrop_opacity, c.stored) << c.to;
    }
    p.settings.backdrop_opacity = 0.3f;
    EXPECT_NE(p.settings.to_text().find("backdrop_opacity\t0.3\n"), std::string::npos);
}

TEST(BackgroundPage, ArrowsMoveAFocusedSliderByAStep)
{
    Screen p;
    gui::Id const slider = gui::id::make("opacity-page");
    Rect const track = p.bounds(slider);
    ASSERT_GT(track.width(), 0.0f);
    // A click where it already stands gives it the keys and changes nothing.
    float const x = track.min.x + 8.0f + (track.width() - 16.0f) * (0.45f / 0.7f);
    p.run(gui_test::click_at({ x, track.center().y }));
    ASSERT_TRUE(gui::has_focus(p.frames.ctx(), slider));
    // The first press steps down from the theme's 0.75 and so creates the override; later ones
    // step from the stored value. Exact equality shows that rounding errors don't build up over
    // the steps.
    for (float expected : { 0.7f, 0.65f, 0.6f }) {
        p.run({ gui_test::key(gui::Key::ArrowLeft) });
        // get() gives an optional, so a missing override fails this comparison without being
        // dereferenced.
        EXPECT_EQ(p.settings.opacity.get("page"), expected);
        EXPECT_EQ(changes(p.actions), 1u);
    }
    p.run({ gui_test::key(gui::Key::ArrowRight) });
    EXPECT_EQ(p.settings.opacity.get("page"), 0.65f);
    // The preview's page shows the value stored in the frame before.
    gui::FullOutput const& out = p.run();
    bool page = false;
    for (auto const& s : out.shapes)
        if (auto const* r = std::get_if<gui::shape::RectShape>(&s.shape.value))
            page |= r->fill == scaled(p.theme.bg, 0.65f) && r->corner_radius == CornerRadius {};
    EXPECT_TRUE(page);
    EXPECT_TRUE(kit_test::text_starting(out, "65%"));
}

TEST(BackgroundPage, TheSeeThroughSwitchStoresAtOnce)
{
    Screen p;
    // The switch's id is made from its label, so rewording the label also changes the id this test
    // needs.
    EXPECT_EQ(p.click(gui::id::child(gui::id::make("switch-row"), "See through the window")),
        (page_test::Actions { sa::Changed {} }));
    EXPECT_TRUE(p.settings.see_through_window);
}

} // namespace background_page_tests
