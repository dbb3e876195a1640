/*
 * Registers icons by name, as pictures, animations or drawings, then checks both what the registry
 * stores and what a pack paints or chooses from it. The registry is shared by the whole process,
 * so tests that fill it empty it again with clear_registry. A name, once claimed, keeps its index
 * and fallback even when nothing is registered under it, which is why name counts are compared
 * with a value taken just before. Painting goes through one headless screen that outlives the
 * tests, and expected fallbacks are found by painting the built-in icon directly and comparing
 * descriptions. Uploaded textures are written back into the registry, so an entry has to be
 * fetched again after painting to see them.
 */
#include "wendle_ui/icons/registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "gui/headless.hpp"
#include "wendle_ui/anim/clock.hpp"
#include "wendle_ui/app_mark.hpp"
#include "wendle_ui/icons/pack.hpp"
#include "wendle_ui/paint_probe.hpp"
#include "wendle_ui/print.hpp"
#include "wendle_ui/svg_motion.hpp"

namespace registry_tests {

using gui::Color32;
using gui::Pos2;
using gui::Rect;
using gui::Shape;
using wendle_ui::icons::Icon;
using wendle_ui::icons::IconPack;
using wendle_ui::icons::Named;
using wendle_ui::icons::Registered;
namespace icons = wendle_ui::icons;
namespace registered = wendle_ui::icons::registered;
namespace drawing = wendle_plugin::drawing;

std::string svg_of(std::string_view fill)
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16" fill=")"
        + std::string(fill) + R"("/></svg>)";
}

// A 16-point square whose rect holds `animation`.
std::string moving_svg(std::string_view fill, std::string_view animation)
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16" fill=")"
        + std::string(fill) + "\">" + std::string(animation) + "</rect></svg>";
}

std::string png_of(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    std::vector<std::uint8_t> pixels;
    // Sixteen identical pixels for a 4 by 4 picture, so scaling it can't change the colour found
    // at the centre.
    for (int i = 0; i < 4 * 4; ++i)
        pixels.insert(pixels.end(), { r, g, b, a });
    auto png = wendle_ui::app_mark::png_rect(pixels, 4, 4);
    return { png->begin(), png->end() };
}

// A copy of the entry for `icon`, read under the lock.
std::optional<Registered> entry_of(Icon icon)
{
    // The entry is copied out while the lock is held, so callers can inspect it after the lock is
    // gone. The copy is a snapshot: a texture uploaded later doesn't appear in it. The icon has to
    // be a named one, as its index is read without a check.
    auto& table = registered::table();
    std::lock_guard lock(table.mutex);
    auto it = table.entries.find(icon.as_named()->index);
    if (it == table.entries.end())
        return std::nullopt;
    return it->second;
}

Color32 centre_pixel(Icon icon)
{
    // `entry` has to stay a local, because `picture` refers into it. An entry of another kind
    // makes std::get throw. Pixel (32, 32) is the middle of a picture fitted to 64 by 64.
    auto entry = entry_of(icon);
    auto const& picture = std::get<registered::Picture>(*entry);
    return picture.image.at(32, 32);
}

// Empties the registry but not the names: an icon value obtained earlier stays usable and paints
// its fallback.
void clear_registry()
{
    for (Icon icon : icons::registered_icons())
        icons::unregister(icon.name());
}

// A 16-unit square outline: painted, its rectangle is the drawing square.
wendle_ui::canvas::Canvas box(bool moving = false)
{
    wendle_ui::canvas::Canvas canvas;
    drawing::Part part { drawing::shape::Rect { { 0, 0 }, { 16, 16 }, 0.0f, false } };
    // The blink is what makes painting ask for another frame; without it the drawing is still.
    if (moving)
        part.motion = drawing::Motion { drawing::motions::Blink {}, 1.0f, 0.0f };
    canvas.parts.push_back(part);
    return canvas;
}

// What one frame produced, copied out of the screen so that it can still be compared after later
// frames have run.
struct Frame {
    std::vector<Shape> shapes;
    double repaint_delay = 0.0;
};

// Paints in a frame of a screen kept for the binary's life, so textures
// uploaded by one frame stay for the next.
Frame paint(std::function<void(gui::Painter&)> const& body, std::optional<Pos2> pointer = std::nullopt)
{
    static gui::headless::Headless screen({ 400.0f, 400.0f }, 1.0f);
    gui::input::RawInput raw;
    // The screen persists, so a frame without a pointer says so explicitly; otherwise a position
    // sent by an earlier frame could remain.
    if (pointer)
        raw.events.push_back(gui::input::PointerMovedEvent { *pointer });
    else
        raw.events.push_back(gui::input::PointerGoneEvent {});
    Frame frame;
    // The body runs inside this call, so painters and the context must not be kept beyond it.
    // Lambdas passed in may capture the caller's locals by reference.
    screen.run(raw, [&](gui::Context& ctx) {
        gui::Painter painter = ctx.layer_painter(gui::LayerId::background());
        body(painter);
    });
    for (gui::ClippedShape const& clipped : screen.output().shapes)
        frame.shapes.push_back(clipped.shape);
    frame.repaint_delay = screen.output().repaint_delay;
    return frame;
}

// Paints one icon through a pack. The two limits cap the side of the square used for pictures and
// for drawings; the defaults are the toolkit's own constants.
Frame paint_through(IconPack const& pack, Icon icon, Rect rect, Color32 color = Color32::WHITE,
    float picture_limit = icons::PICTURE_LIMIT, float drawing_limit = icons::DRAWING_LIMIT)
{
    return paint([&](gui::Painter& p) { pack.paint_up_to(p, icon, rect, color, picture_limit, drawing_limit); });
}

// Describes the icon's own vector drawing in the full rectangle, the expected value wherever a
// test says that a fallback must paint.
std::vector<std::string> vector_of(Icon icon, Rect rect)
{
    return paint_probe::describe(paint([&](gui::Painter& p) { icon.paint_vector(p, rect, Color32::WHITE); }).shapes);
}

// Returns a copy, since the frame is often a temporary. With no shapes `at` throws, and with a
// shape of another kind std::get does, so a wrong frame ends the test instead of giving a
// meaningless rectangle.
gui::shape::RectShape only_picture(Frame const& frame)
{
    EXPECT_EQ(frame.shapes.size(), 1u);
    return std::get<gui::shape::RectShape>(frame.shapes.at(0).value);
}

// An upper-case letter, a space, an empty name and a built-in name are each tried with both ways
// of registering. The two must give the same message and leave the name count alone, so a refusal
// happens before the name is claimed.
TEST(IconRegistry, NamesAreCheckedBeforeAnythingIsAdded)
{
    struct Case {
        std::string name;
        std::string message;
    };
    std::vector<Case> const cases {
        { "Bad", "\u201cBad\u201d can't name an icon: use lowercase letters, digits, dots and dashes" },
        { "a b", "\u201ca b\u201d can't name an icon: use lowercase letters, digits, dots and dashes" },
        { "", "\u201c\u201d can't name an icon: use lowercase letters, digits, dots and dashes" },
        { "plus", "\u201cplus\u201d is a built-in icon; icon packs are what replace those" },
    };
    for (Case const& c : cases) {
        // Taken anew for each case, because names claimed by other tests in the same process are
        // counted too.
        std::size_t before = icons::names::count();
        auto picture = icons::register_icon(c.name, svg_of("#f00"), false, Icon::Plugin);
        ASSERT_FALSE(picture) << c.name;
        EXPECT_EQ(picture.error().message(), c.message);
        auto drawn = icons::register_drawn(c.name, box(), Icon::Plugin);
        ASSERT_FALSE(drawn) << c.name;
        EXPECT_EQ(drawn.error().message(), c.message);
        EXPECT_EQ(icons::names::count(), before) << c.name;
    }
    EXPECT_FALSE(icons::is_registered(Icon::Plus));
}

TEST(IconRegistry, PicturesReplaceDecodeAndFallBack)
{
    auto first = icons::register_icon("acme.logo", svg_of("#ff0000"), false, Icon::Plugin);
    ASSERT_TRUE(first) << first.error().message();
    // Reuses the name with another size, colour and some leading blanks. The index must stay the
    // same while the stored picture turns from red to blue.
    auto second = icons::register_icon("acme.logo",
        "  \n\t<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" "
        "height=\"8\"><rect width=\"8\" height=\"8\" fill=\"#00f\"/></svg>",
        false, Icon::Plugin);
    ASSERT_TRUE(second);
    EXPECT_EQ(*first, *second) << "one name keeps its index";
    EXPECT_EQ(centre_pixel(*second), Color32::from_rgb(0, 0, 255)) << "blanks then < read as SVG; the second shows";

    auto raster = icons::register_icon("acme.raster", png_of(0, 255, 0, 255), false, Icon::Plugin);
    ASSERT_TRUE(raster);
    EXPECT_EQ(centre_pixel(*raster), Color32::from_rgb(0, 255, 0));

    // A tinted opaque picture becomes solid white.
    auto tinted = icons::register_icon("acme.tinted", png_of(200, 10, 30, 255), true, Icon::Plugin);
    ASSERT_TRUE(tinted);
    // The optional is kept in a variable because `picture` below is a reference into it.
    std::optional<Registered> picture_held = entry_of(*tinted);
    auto const& picture = std::get<registered::Picture>(*picture_held);
    EXPECT_TRUE(picture.tint);
    for (Color32 pixel : picture.image.pixels)
        ASSERT_EQ(pixel, Color32::WHITE);

    // Undecodable bytes leave the name, painting its fallback.
    auto broken = icons::register_icon("acme.x", "not a picture", false, Icon::Star);
    // Unlike a bad name, bad bytes are found after the name is claimed: registering fails, yet
    // Icon::find succeeds and the icon paints the star given as its fallback.
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().message(), "the image for \u201cacme.x\u201d isn't an SVG or PNG that can be read");
    std::optional<Icon> found = Icon::find("acme.x");
    ASSERT_TRUE(found);
    EXPECT_FALSE(icons::is_registered(*found));
    Rect rect = Rect::from_min_size({ 10, 10 }, { 16, 16 });
    EXPECT_EQ(
        paint_probe::describe(paint_through(IconPack::builtin(), *found, rect).shapes), vector_of(Icon::Star, rect));

    // Removing restores the fallback; registering again keeps the index.
    icons::unregister("acme.logo");
    // A built-in name and one that was never claimed have no entry to remove, so both calls must
    // pass without effect.
    icons::unregister("plus");
    icons::unregister("never.seen");
    EXPECT_FALSE(icons::is_registered(*first));
    EXPECT_EQ(
        paint_probe::describe(paint_through(IconPack::builtin(), *first, rect).shapes), vector_of(Icon::Plugin, rect));
    // The index survives removal, so the icon value held since the first registration means the
    // same icon again.
    auto again = icons::register_icon("acme.logo", svg_of("#000"), false, Icon::Plugin);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *first);
    clear_registry();
}

TEST(IconRegistry, AnimationsBecomeFramesOrStills)
{
    // 1.5 s for ever at 24 frames a second: 36 frames.
    std::string const moving
        = moving_svg("#f00", R"(<animate attributeName="x" values="0;4;0" dur="1.5s" repeatCount="indefinite"/>)");
    auto animation = icons::register_icon("acme.moving", moving, true, Icon::Plugin);
    ASSERT_TRUE(animation);
    std::optional<Registered> frames_held = entry_of(*animation);
    auto const& frames = std::get<registered::Moving>(*frames_held);
    EXPECT_EQ(frames.frames.size(), 36u);
    // There is one texture slot for each frame from the start; a slot is filled when its frame is
    // first shown.
    EXPECT_EQ(frames.textures.size(), 36u);
    EXPECT_EQ(frames.period, 1.5);
    EXPECT_TRUE(frames.loops);
    // One frame in, 1/24 s, the rectangle has moved about 0.22 of its 16 units (4 units in 0.75
    // s), so this pixel is still covered. Red turns white because the icon was registered with
    // tint.
    EXPECT_EQ(frames.frames[1].at(8, 8), Color32::WHITE) << "tinted frames are silhouettes";

    // An animation the frames don't take (a document type is refused) is the
    // whole SVG as a still.
    std::string const refused = "<!DOCTYPE svg>" + moving;
    // Registered without tint, so the still keeps its red and can be told apart from the
    // silhouettes above.
    auto still = icons::register_icon("acme.refused", refused, false, Icon::Plugin);
    ASSERT_TRUE(still);
    std::optional<Registered> picture_held = entry_of(*still);
    auto const& picture = std::get<registered::Picture>(*picture_held);
    EXPECT_EQ(picture.image.at(32, 32), Color32::from_rgb(255, 0, 0)) << "the whole SVG, as a still";
    clear_registry();
}

TEST(IconRegistry, DrawingsAreCheckedFirstAndSourcesNamed)
{
    std::size_t before = icons::names::count();
    wendle_ui::canvas::Canvas wide = box();
    // A stroke too wide for drawing::check. The error has to be that function's own message,
    // passed on unchanged.
    wide.parts[0].width = 21.0f;
    auto refused = icons::register_drawn("acme.wide", std::move(wide), Icon::Plugin);
    ASSERT_FALSE(refused);
    // A second drawing is built because the first was moved into the call.
    wendle_ui::canvas::Canvas same = box();
    same.parts[0].width = 21.0f;
    EXPECT_EQ(refused.error().message(), drawing::check(same.parts));
    EXPECT_EQ(icons::names::count(), before) << "a refused drawing claims nothing";

    icons::name_source("acme", "Acme Tools");
    // Naming a source twice keeps the later name.
    icons::name_source("acme", "Acme");
    // The source is the part before the last dot: "other.plugin.icon" gives "other.plugin", shown
    // as it is because no one named it, while "acme" becomes "Acme". No dot means no source, but a
    // leading dot gives an empty one.
    struct Case {
        std::string_view name;
        std::optional<std::string> source;
    };
    for (Case const& c : std::vector<Case> { { "acme.logo", "Acme" }, { "other.plugin.icon", "other.plugin" },
             { "nodot", std::nullopt }, { ".lead", "" } })
        EXPECT_EQ(icons::source_of(c.name), c.source) << c.name;
}

TEST(IconRegistry, StaysConsistentAcrossThreads)
{
    constexpr int THREADS = 8;
    constexpr int ROUNDS = 40;
    // Made once and shared by every thread, which only read it.
    std::string picture = png_of(1, 2, 3, 255);
    std::atomic<int> failures { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        // `t` is captured by value because the loop changes it while threads run; the rest is
        // captured by reference and outlives them thanks to the joins below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < ROUNDS; ++round) {
                std::string mine = "thread" + std::to_string(t) + ".icon";
                // Eight threads contend for four shared names, while the other name belongs to one
                // thread alone. Only a thread's own name is ever unregistered, so no thread
                // removes what another is checking.
                std::string shared = "shared.icon" + std::to_string(round % 4);
                auto a = icons::register_icon(mine, picture, round % 2 == 0, Icon::Plugin);
                auto b = icons::register_drawn(shared, box(), Icon::Plugin);
                // Problems are counted in an atomic and checked once after the joins. The results
                // are dereferenced only when both registrations succeeded, thanks to the order of
                // the tests.
                if (!a || !b || Icon::find(mine) != *a || Icon::find(shared) != *b)
                    ++failures;
                if (round % 3 == 1)
                    icons::unregister(mine);
                (void)icons::source_of(mine);
                (void)icons::registered_icons();
                auto const by_name = icons::registered_by_name();
                // The list must be in name order at any moment, even while other threads add and
                // remove icons.
                if (!std::ranges::is_sorted(*by_name, {}, &Icon::name))
                    ++failures;
            }
        });
    }
    // Every thread has to finish before the counter and the final registry are read.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    // The sorted list kept after the last change is the registry as it is.
    std::vector<Icon> now = icons::registered_icons();
    // Sorted here so that the comparison doesn't depend on the order in which registered_icons
    // lists them.
    std::ranges::sort(now, {}, &Icon::name);
    EXPECT_EQ(*icons::registered_by_name(), now);
    // Each thread's last round (39) registered its icon and did not remove it.
    for (int t = 0; t < THREADS; ++t)
        EXPECT_TRUE(icons::is_registered(*Icon::find("thread" + std::to_string(t) + ".icon")));
    clear_registry();
}

TEST(PaintingThroughThePack, SquaresLimitsAndPrecedence)
{
    // Claims the name without registering anything, so at first only the pack can supply a picture
    // for it.
    Icon named(*icons::claim("acme.both", Icon::Plugin));
    IconPack pack = IconPack::builtin();
    // Runs a frame just to reach a context, which is needed to create textures. The named icon
    // gets its picture without tint and the star with it, for the two colour checks below.
    paint([&](gui::Painter& p) {
        gui::ColorImage image(4, 4, Color32::WHITE);
        pack.pictures.insert_or_assign(named, icons::PackIcon { p.ctx().load_texture_handle("t", image), false });
        pack.pictures.insert_or_assign(Icon::Star, icons::PackIcon { p.ctx().load_texture_handle("s", image), true });
    });
    float const INF = std::numeric_limits<float>::infinity();
    // The side is the smallest of width, height and limit, centred in the rectangle. For 40x30
    // with limit 18 the corner is at ((40 - 18) / 2, (30 - 18) / 2) = (11, 6); for 10x30 the width
    // decides; with no limit the height of 30 does.
    struct Case {
        Rect rect;
        float limit;
        Rect square;
    };
    for (Case const& c : std::vector<Case> {
             { Rect::from_min_size({ 0, 0 }, { 40, 30 }), 18.0f, Rect::from_min_size({ 11, 6 }, { 18, 18 }) },
             { Rect::from_min_size({ 0, 0 }, { 10, 30 }), 18.0f, Rect::from_min_size({ 0, 10 }, { 10, 10 }) },
             { Rect::from_min_size({ 0, 0 }, { 40, 30 }), INF, Rect::from_min_size({ 5, 0 }, { 30, 30 }) },
         }) {
        // The same value goes in for both limits, so the case doesn't depend on which of them
        // governs a pack picture.
        gui::shape::RectShape picture
            = only_picture(paint_through(pack, Icon::Star, c.rect, Color32::WHITE, c.limit, c.limit));
        EXPECT_EQ(picture.rect, c.square);
        EXPECT_EQ(picture.brush->texture_id, pack.pictures.at(Icon::Star).texture.id());
        EXPECT_EQ(picture.brush->uv, Rect::from_min_max({ 0, 0 }, { 1, 1 }));
    }

    // Tint off: white at the colour's alpha. The pack picture wins over a
    // registered one, and only one paints.
    ASSERT_TRUE(icons::register_icon("acme.both", svg_of("#f00"), false, Icon::Plugin));
    // Premultiplied, with unequal colours, so white at its alpha (128 in every channel) can't be
    // confused with the colour itself.
    Color32 half = Color32::from_rgba_premultiplied(100, 50, 20, 128);
    gui::shape::RectShape picture
        = only_picture(paint_through(pack, named, Rect::from_min_size({ 0, 0 }, { 16, 16 }), half));
    EXPECT_EQ(picture.brush->texture_id, pack.pictures.at(named).texture.id());
    EXPECT_EQ(picture.fill, Color32::from_rgba_premultiplied(128, 128, 128, 128));
    // Tinted: the colour itself.
    EXPECT_EQ(
        only_picture(paint_through(pack, Icon::Star, Rect::from_min_size({ 0, 0 }, { 16, 16 }), half)).fill, half);
    clear_registry();
}

TEST(PaintingThroughThePack, RegisteredPicturesDrawingsAndFrames)
{
    IconPack const pack = IconPack::builtin();
    Rect const rect = Rect::from_min_size({ 100, 100 }, { 40, 30 });

    // A picture uploads on its first paint only.
    Icon still = *icons::register_icon("acme.still", svg_of("#f00"), true, Icon::Plugin);
    auto first = only_picture(paint_through(pack, still, rect));
    // Fetched after the first paint, since an entry copied earlier would hold no texture yet.
    auto texture = std::get<registered::Picture>(*entry_of(still)).texture;
    ASSERT_TRUE(texture);
    EXPECT_EQ(first.brush->texture_id, texture->id());
    EXPECT_EQ(first.rect, Rect::from_center_size(rect.center(), { 18, 18 }));
    auto later = only_picture(paint_through(pack, still, rect));
    EXPECT_EQ(later.brush->texture_id, texture->id());
    // The registry still holds the very same handle, so the second paint reused the upload.
    EXPECT_TRUE(std::get<registered::Picture>(*entry_of(still)).texture == texture);

    // A drawing gets a 20-point square; unregistered, the fallback gets the whole rect.
    Icon drawn = *icons::register_drawn("acme.drawn", box(), Icon::Plugin);
    // The rectangle is 40x30, so the limit of 20 decides the square, not the height. The box
    // outline spans its whole 16-unit drawing area, so its extent shows that square directly.
    Frame frame = paint_through(pack, drawn, rect);
    ASSERT_EQ(frame.shapes.size(), 1u);
    EXPECT_EQ(paint_probe::extent(frame.shapes), Rect::from_center_size(rect.center(), { 20, 20 }));
    EXPECT_EQ(frame.repaint_delay, gui::output::NO_REPAINT) << "a still drawing touches no clock";
    icons::unregister("acme.drawn");
    EXPECT_EQ(paint_probe::describe(paint_through(pack, drawn, rect).shapes), vector_of(Icon::Plugin, rect));

    // A moving drawing runs its clock (a burst, so a repaint is asked for).
    Icon blinking = *icons::register_drawn("acme.blinking", box(true), Icon::Plugin);
    // Only an upper bound is checked: the blink must ask for a frame within a second, whatever the
    // exact delay.
    EXPECT_LT(paint_through(pack, blinking, rect).repaint_delay, 1.0);

    // Frames: each uploads when first shown; with motion off a one-shot
    // shows its last frame, a loop its first, and nothing asks for a repaint.
    Icon once = *icons::register_icon("acme.once",
        moving_svg("#000", R"(<animate attributeName="fill" values="#100;#200;#300;#400" dur="2s" fill="freeze"/>)"),
        false, Icon::Plugin);
    Icon looping = *icons::register_icon("acme.looping",
        moving_svg("#000", R"(<animate attributeName="fill" values="#100;#300" dur="1s" repeatCount="indefinite"/>)"),
        false, Icon::Plugin);

    // This setting is global, and 0 turns motion off. It is put back to 1 right after the two
    // paints and before any check, so a failing check can't leave later tests without motion.
    wendle_ui::anim::SETTING = 0;
    Frame shown_once = paint_through(pack, once, rect);
    Frame shown_loop = paint_through(pack, looping, rect);
    wendle_ui::anim::SETTING = 1;
    // Read after painting so that the copies include the textures just uploaded. The optionals are
    // kept because the references below point into them.
    std::optional<Registered> once_entry_held = entry_of(once);
    auto const& once_entry = std::get<registered::Moving>(*once_entry_held);
    std::optional<Registered> loop_entry_held = entry_of(looping);
    auto const& loop_entry = std::get<registered::Moving>(*loop_entry_held);
    // The one-shot rests on its final state and the loop on its first. In both, a slot that wasn't
    // shown must still be empty.
    EXPECT_EQ(only_picture(shown_once).brush->texture_id, once_entry.textures.back()->id());
    EXPECT_FALSE(once_entry.textures[0]) << "frames not shown are not uploaded";
    EXPECT_EQ(only_picture(shown_loop).brush->texture_id, loop_entry.textures[0]->id());
    EXPECT_FALSE(loop_entry.textures[2]);
    EXPECT_EQ(shown_once.repaint_delay, gui::output::NO_REPAINT);
    EXPECT_EQ(shown_loop.repaint_delay, gui::output::NO_REPAINT);
    clear_registry();
}

TEST(PackChoices, FilesFoldersAndExtras)
{
    // Registered names such as "file-…" and "folder-…" take part in these choices, so anything
    // left over could change an answer.
    clear_registry();
    IconPack pack = IconPack::builtin();
    struct Case {
        std::string_view path;
        Icon icon;
    };
    // Covers case-insensitive extensions, a whole name without one (Makefile), and the two ways to
    // end at the attachment icon: an unknown extension and none at all.
    std::vector<Case> const files { { "scripts/run.sh", Icon::FileShell }, { "Notes/a.md", Icon::File },
        { "a.canvas", Icon::Canvas }, { "a.excalidraw", Icon::Pen }, { "x.png", Icon::Image },
        { "song.mp3", Icon::Music }, { "Makefile", Icon::FileCode }, { "README", Icon::Attachment },
        { "a.XYZ", Icon::Attachment }, { "clip.MOV", Icon::Film }, { "b.tar.gz", Icon::FileArchive } };
    for (Case const& c : files)
        EXPECT_EQ(pack.file(c.path), c.icon) << c.path;
    EXPECT_EQ(pack.folder("Work", false), Icon::Folder);
    EXPECT_EQ(pack.folder("Work", true), Icon::FolderOpen);

    // A colour-only look falls through; a look with an icon wins.
    pack.files["sh"] = icons::FileLook { std::nullopt, Color32::from_rgb(1, 2, 3) };
    pack.files["log"] = icons::FileLook { Icon::Clock, std::nullopt };
    // Looks are stored under lower-case extensions and found whatever the case of the path. The
    // "sh" look has only a colour, so the built-in shell icon still applies.
    EXPECT_EQ(pack.file("run.SH"), Icon::FileShell);
    EXPECT_EQ(pack.file("a.Log"), Icon::Clock);
    EXPECT_EQ(pack.files_look("SH"), pack.files["sh"]);
    // A path without an extension has no look, and asking for one is allowed.
    EXPECT_EQ(pack.files_look(std::nullopt), std::nullopt);

    // "file-{ext}" counts only when something supplies it.
    Icon rust = *icons::register_icon("file-rs", svg_of("#f00"), false, Icon::FileCode);
    EXPECT_EQ(pack.file("src/main.RS"), rust);
    EXPECT_EQ(pack.file("main.go"), Icon::FileCode);
    // The name stays claimed after removal, so this shows that a known name isn't enough: without
    // a picture behind it the choice returns to the built-in code icon.
    icons::unregister("file-rs");
    EXPECT_EQ(pack.file("src/main.rs"), Icon::FileCode);

    // Folders: a pack picture for folder-work serves open and closed.
    Icon work = Icon::named("folder-work", Icon::Folder);
    paint([&](gui::Painter& p) {
        pack.pictures.insert_or_assign(
            work, icons::PackIcon { p.ctx().load_texture_handle("w", gui::ColorImage(2, 2)), false });
    });
    // A folder's icon name comes from trimming, lower-casing and joining the words with dashes: "
    // Work " gives "folder-work" and "Daily Notes" gives "folder-daily-notes".
    EXPECT_EQ(pack.folder("  Work ", false), work);
    EXPECT_EQ(pack.folder("Work", true), work);
    Icon daily = *icons::register_icon("folder-daily-notes", svg_of("#f00"), false, Icon::Folder);
    Icon daily_open = *icons::register_icon("folder-daily-notes-open", svg_of("#0f0"), false, Icon::FolderOpen);
    // An open folder prefers the name ending in "-open", then the plain one, then the built-in
    // open folder; the checks below remove or omit them in that order.
    EXPECT_EQ(pack.folder("Daily Notes", true), daily_open);
    EXPECT_EQ(pack.folder("Daily Notes", false), daily);
    icons::unregister("folder-daily-notes-open");
    EXPECT_EQ(pack.folder("DAILY NOTES", true), daily);
    EXPECT_EQ(pack.folder("Elsewhere", true), Icon::FolderOpen);

    clear_registry();
    // The pack's own pictures also count as extras, so they are cleared together with the
    // registry.
    pack.pictures.clear();
    // Registered in reverse order, so the list below can only match if it is sorted by name.
    Icon b = *icons::register_icon("b.one", svg_of("#f00"), false, Icon::Plugin);
    Icon a = *icons::register_icon("a.two", svg_of("#f00"), false, Icon::Plugin);
    EXPECT_EQ(IconPack::builtin().extra(), (std::vector<Icon> { a, b }));
    // The sorted names are kept between calls: each registration or removal
    // shows in the next list, and a pack's own pictures of named icons join
    // it once each, in order.
    Icon const first = *icons::register_icon("a.one", svg_of("#f00"), false, Icon::Plugin);
    // A list was already made above, so this would fail if it were returned again without the new
    // name.
    EXPECT_EQ(IconPack::builtin().extra(), (std::vector<Icon> { first, a, b }));
    IconPack own = IconPack::builtin();
    // Only named, never registered: it can appear in the list solely through the pack's picture.
    // `b` is supplied by both the registry and the pack and must still appear once.
    Icon const packed = Icon::named("c.packed", Icon::Plugin);
    paint([&](gui::Painter& p) {
        for (Icon icon : { packed, b })
            own.pictures.insert_or_assign(
                icon, icons::PackIcon { p.ctx().load_texture_handle("x", gui::ColorImage(2, 2)), false });
    });
    EXPECT_EQ(own.extra(), (std::vector<Icon> { first, a, b, packed }));
    icons::unregister("a.two");
    icons::unregister("b.one");
    EXPECT_EQ(IconPack::builtin().extra(), (std::vector<Icon> { first }));
    // `b` is gone from the registry but remains here because this pack has its own picture for it;
    // `a` had no other supplier and disappears.
    EXPECT_EQ(own.extra(), (std::vector<Icon> { first, b, packed }));
    clear_registry();
    EXPECT_TRUE(IconPack::builtin().extra().empty());
}

TEST(AnimationClocks, FramesByTheRules)
{
    struct Case {
        double seconds;
        bool looped;
        std::size_t frame;
    };
    // Ten frames over 2 s. Played once, 0.1 s and 0.12 s lie on either side of 1/9 s, half a step
    // when frames 0 and 9 sit at the two ends, and times outside the range stick to the nearest
    // end. Looped, time wraps: 2.1 s counts as 0.1 s, and -0.1 s as 1.9 s, in the last fifth of a
    // second. NaN and infinity give frame 0 in both modes, though a finite 100 s gives 9.
    for (Case const& c :
        std::vector<Case> { { 0.0, false, 0 }, { 0.1, false, 0 }, { 0.12, false, 1 }, { 2.0, false, 9 },
            { 100.0, false, 9 }, { -3.0, false, 0 }, { 2.1, true, 0 }, { 1.99, true, 9 }, { -0.1, true, 9 },
            { std::nan(""), true, 0 }, { std::nan(""), false, 0 }, { INFINITY, false, 0 }, { INFINITY, true, 0 } })
        EXPECT_EQ(wendle_ui::anim::frame_at(c.seconds, 10, c.looped, 2.0), c.frame) << c.seconds << ' ' << c.looped;
    // A single frame or a period of zero leaves nothing to step through, so the answer is frame 0
    // whatever the time.
    EXPECT_EQ(wendle_ui::anim::frame_at(5.0, 1, true, 2.0), 0u);
    EXPECT_EQ(wendle_ui::anim::frame_at(5.0, 10, true, 0.0), 0u);
}

} // namespace registry_tests
