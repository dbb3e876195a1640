// The colour picker: its colour conversions against an outside reference,
// and the swatch, popover and body driven by scripted input.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "gui/ui_state.hpp"
#include "pick_screen.hpp"
#include "support/skips.hpp"
#include "wendle_ui/widgets/popover.hpp"

namespace color_picker_tests {

using namespace pick_test;
using namespace gui_test;
using wendle_ui::widgets::Hsv;
using wendle_ui::widgets::to_hsv;
using wendle_ui::widgets::to_rgb;

// Python's colorsys on 1,000 random colours each way, one line per colour.
std::string colorsys_reference()
{
    // The seed is fixed, so repeated runs on the same Python check the same colours. A line holds
    // a byte colour with its HSV, then a random HSV with its RGB as fractions; repr keeps the full
    // precision. Errors are thrown away, so a system without python3 gives an empty string.
    char const* script = "python3 -c '\n"
                         "import colorsys, random\n"
                         "random.seed(46)\n"
                         "for _ in range(1000):\n"
                         "    r, g, b = (random.randrange(256) for _ in range(3))\n"
                         "    h, s, v = colorsys.rgb_to_hsv(r / 255, g / 255, b / 255)\n"
                         "    H, S, V = random.random(), random.random(), random.random()\n"
                         "    R, G, B = colorsys.hsv_to_rgb(H, S, V)\n"
                         "    print(r, g, b, repr(h), repr(s), repr(v), repr(H), repr(S), repr(V), R, G, B)\n"
                         "' 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(script, "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe))
            out.append(buf, n);
        pclose(pipe);
    }
    return out;
}

TEST(ColorMaths, HsvAgreesWithColorsysAndEveryByteTripleRoundTrips)
{
    std::string reference = colorsys_reference();
    if (reference.empty())
        WENDLE_MISSING("python3", "package python3 (scripts/setup)");
    std::istringstream lines(reference);
    int r, g, b, count = 0;
    double h, s, v, H, S, V, R, G, B;
    // Twelve fields make up a line; the loop stops at the first one that can't be read, so the
    // count below catches a short or garbled answer.
    while (lines >> r >> g >> b >> h >> s >> v >> H >> S >> V >> R >> G >> B) {
        ++count;
        Hsv got = to_hsv(Color32::from_rgb(
            static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)));
        EXPECT_NEAR(got.h, h, 1e-5) << r << " " << g << " " << b;
        EXPECT_NEAR(got.s, s, 1e-5) << r << " " << g << " " << b;
        EXPECT_NEAR(got.v, v, 1e-5) << r << " " << g << " " << b;
        Color32 rgb = to_rgb({ static_cast<float>(H), static_cast<float>(S), static_cast<float>(V) });
        EXPECT_EQ(rgb.a, 255);
        double const want[] = { R * 255, G * 255, B * 255 };
        std::uint8_t const have[] = { rgb.r, rgb.g, rgb.b };
        // Half a step is the most that rounding to a byte can add: 127.5 may give 127 or 128. The
        // rest of the tolerance allows for float error.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(have[c], want[c], 0.5 + 1e-5) << H << " " << S << " " << V << " channel " << c;
    }
    EXPECT_EQ(count, 1000);

    int failures = 0;
    // Goes through all 16,777,216 opaque colours. The counter goes up on a mismatch alone, and the
    // first five are named, so a broken conversion doesn't flood the log.
    for (int rr = 0; rr < 256; ++rr)
        for (int gg = 0; gg < 256; ++gg)
            for (int bb = 0; bb < 256; ++bb) {
                Color32 c = Color32::from_rgb(
                    static_cast<std::uint8_t>(rr), static_cast<std::uint8_t>(gg), static_cast<std::uint8_t>(bb));
                if (to_rgb(to_hsv(c)) != c && ++failures <= 5)
                    ADD_FAILURE() << rr << " " << gg << " " << bb << " does not round-trip";
            }
    EXPECT_EQ(failures, 0);
}

TEST(ColorMaths, HueWrapsAndChannelsClamp)
{
    struct Case {
        char const* name;
        Hsv hsv;
        Color32 want;
    };
    // Adding a full turn to -1e-9 gives exactly 1 in float, so a wrapped hue can still land on 1
    // and must read as red. Half of 255 is 127.5, which rounds up to the grey 128.
    Case const cases[] = {
        { "red", { 0, 1, 1 }, Color32::RED },
        { "a full turn is red", { 1, 1, 1 }, Color32::RED },
        { "a hair under zero", { -1e-9f, 1, 1 }, Color32::RED },
        { "minus a quarter is three quarters", { -0.25f, 1, 1 }, to_rgb({ 0.75f, 1, 1 }) },
        { "green", { 1.0f / 3, 1, 1 }, Color32::GREEN },
        { "over-bright clamps", { 0, 0, 2 }, Color32::WHITE },
        { "negative value is black", { 0, 0, -1 }, Color32::BLACK },
        { "grey", { 0.4f, 0, 0.5f }, Color32::from_gray(128) },
    };
    for (Case const& c : cases)
        EXPECT_EQ(to_rgb(c.hsv), c.want) << c.name;
    EXPECT_EQ(to_hsv(Color32::BLACK), (Hsv { 0, 0, 0 }));
    Hsv translucent = to_hsv(Color32::from_rgba_premultiplied(100, 0, 0, 128));
    // 100 / 255 is about 0.39; dividing by the alpha of 128 first would give about 0.78.
    EXPECT_NEAR(translucent.v, 100.0 / 255, 1e-6) << "read from the premultiplied channels";
}

// --- The picker.

gui::input::Event typed(std::string text)
{
    return gui::input::TextEvent { std::move(text) };
}

gui::input::Event select_all()
{
    gui::Modifiers m;
    m.ctrl = true;
    m.command = true;
    return gui::input::KeyEvent { gui::Key::A, true, false, m };
}

std::optional<Hsv> picking(Context& ctx, Id id)
{
    // The picker keeps the colour being chosen here while its popover is open and drops it on
    // closing, so the tests also read it as the sign of being open.
    return gui::memory_of(ctx).get_copy<Hsv>(gui::id::child(id, "picking"));
}

Rect popup_rect(Context& ctx, Id id)
{
    // Builds a popover with the picker's id and parent just to learn its layer, then looks up the
    // area that layer had. If either differed from what the picker uses, another layer would be
    // asked about. The result is Rect::nothing() when there is no such layer or area.
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::widgets::Popover popover { .theme = theme, .id = gui::id::child(id, "popup") };
    // The screens draw on the background layer, which the popover opens above.
    popover.parent = gui::LayerId::background();
    auto const* info = gui::state(ctx).previous_layer_info(popover.layer());
    return info && info->area_rect ? *info->area_rect : Rect::nothing();
}

// Runs a picker at `centre` and keeps what it reported.
struct Picker {
    // A commit leaves value as it was, since nothing here writes it back. got is replaced by each
    // frame's answer, so a report has to be checked right after the frame that made it.
    Screen& s;
    Id id;
    std::optional<Color32> value;
    Pos2 centre { 100, 40 };
    std::optional<Color32> got {};

    void frame(std::vector<gui::input::Event> events = {})
    {
        s.run([&](Ui& ui) { got = s.kit.color_picker(ui, id, value, centre); }, std::move(events));
    }
    void click(Pos2 at) { frame(click_at(at)); }
};

TEST(ColorPicker, CommitsOnlyAChangeAndAlwaysOpaque)
{
    Screen s;
    Color32 const translucent = Color32::from_rgba_premultiplied(100, 0, 0, 128);
    struct Case {
        char const* name;
        std::optional<Color32> value;
        Hsv opens_at;
        std::optional<Color32> reported;
    };
    Case const cases[] = {
        { "no value opens at accent and reports it", std::nullopt, to_hsv(s.theme.accent), s.theme.accent },
        { "an unchanged value reports nothing", Color32::from_rgb(18, 171, 52), to_hsv(Color32::from_rgb(18, 171, 52)),
            std::nullopt },
        { "a translucent value opens premultiplied, commits opaque", translucent, to_hsv(translucent),
            Color32::from_rgb(100, 0, 0) },
    };
    for (Case const& c : cases) {
        // An id of its own per case keeps one case's stored state from the next, as they share the
        // screen.
        Picker p { s, gui::id::make(c.name), c.value };
        p.frame();
        p.click(p.centre);
        ASSERT_TRUE(picking(s.ctx(), p.id)) << c.name;
        EXPECT_EQ(*picking(s.ctx(), p.id), c.opens_at) << c.name;
        EXPECT_EQ(p.got, std::nullopt) << c.name << ": nothing while open";
        p.frame();
        p.click(p.centre);
        // The second click on the swatch closes the popover, and that frame carries the report.
        // Without a value even the untouched accent is a change; the translucent colour is
        // reported because its alpha goes from 128 to 255 while its channels stay 100, 0, 0.
        EXPECT_EQ(p.got, c.reported) << c.name;
        EXPECT_FALSE(picking(s.ctx(), p.id)) << c.name;
    }
}

TEST(ColorPicker, HexFieldEscapeAndOutsidePress)
{
    Screen s;
    Picker p { s, gui::id::make("tint"), Color32::from_rgb(200, 10, 10) };
    Id hex = gui::id::child(p.id, "hex");
    p.frame();
    p.click(p.centre);
    p.frame();

    struct Case {
        char const* text;
        std::optional<Color32> becomes;
    };
    // "zz" is no colour and leaves the choice as it was. Spaces around the text and a 0x in front
    // are accepted, and three digits are doubled: A, B, C become aa, bb, cc.
    Case const cases[] = { { "#12ab34", Color32::from_rgb(0x12, 0xab, 0x34) }, { "zz", std::nullopt },
        { "  0xABC ", Color32::from_rgb(0xaa, 0xbb, 0xcc) } };
    for (Case const& c : cases) {
        Hsv before = *picking(s.ctx(), p.id);
        gui::request_focus(s.ctx(), hex);
        // The request gets a frame before any typing; then the old text is selected so that the
        // typed one replaces it.
        p.frame();
        p.frame({ select_all(), typed(c.text) });
        p.frame({ key(gui::Key::Enter) });
        ASSERT_TRUE(picking(s.ctx(), p.id)) << c.text << ": the popover stays open";
        EXPECT_EQ(to_rgb(*picking(s.ctx(), p.id)), c.becomes.value_or(to_rgb(before))) << c.text;
        EXPECT_EQ(p.got, std::nullopt);
    }

    p.frame({ key(gui::Key::Escape) });
    EXPECT_FALSE(picking(s.ctx(), p.id)) << "Escape cancels";
    EXPECT_EQ(p.got, std::nullopt);

    p.click(p.centre);
    p.frame();
    Rect popup = popup_rect(s.ctx(), p.id);
    // This is (114, 81) from the popup's corner, within the square that starts 12 in and is 216 by
    // 150.
    Pos2 square = popup.min + Vec2(12 + 216, 12 + 150) * 0.5f;
    p.frame({ moved(square), pressed(square) });
    p.frame({ moved(square + Vec2(20, 0)), released(square + Vec2(20, 0)) });
    Hsv dragged = *picking(s.ctx(), p.id);
    p.frame({ moved({ 500, 350 }), pressed({ 500, 350 }) });
    EXPECT_EQ(p.got, to_rgb(dragged)) << "a press outside commits";
    EXPECT_FALSE(picking(s.ctx(), p.id));
}

TEST(ColorPicker, DraggingPastTheSquarePinsSaturationAndValue)
{
    Screen s;
    Picker p { s, gui::id::make("drag"), Color32::from_rgb(90, 120, 200) };
    p.frame();
    p.click(p.centre);
    p.frame();
    Rect popup = popup_rect(s.ctx(), p.id);
    Rect square = Rect::from_min_size(popup.min + Vec2(12, 12), { 216, 150 });
    struct Case {
        Vec2 past;
        float s, v;
    };
    // Saturation grows to the right and value falls downwards, so past the lower right corner they
    // are 1 and 0, past the upper left 0 and 1.
    Case const cases[] = { { { 400, 400 }, 1, 0 }, { { -400, -400 }, 0, 1 } };
    for (Case const& c : cases) {
        Pos2 start = square.center();
        p.frame({ moved(start), pressed(start) });
        p.frame({ moved(start + c.past) });
        Hsv now = *picking(s.ctx(), p.id);
        EXPECT_EQ(now.s, c.s);
        EXPECT_EQ(now.v, c.v);
        p.frame({ released(start + c.past) });
    }
    // The hue strip lies 12 below the square, and 7 more is a point inside it. The press has to
    // land on the strip before the pointer leaves it to the left, where hue stays at 0.
    Pos2 hue { square.min.x - 50, square.max.y + 12 + 7 };
    p.frame({ moved({ square.min.x + 20, hue.y }), pressed({ square.min.x + 20, hue.y }) });
    p.frame({ moved(hue) });
    EXPECT_EQ(picking(s.ctx(), p.id)->h, 0.0f);
    p.frame({ released(hue) });
}

TEST(ColorPicker, PopoverPlacementAndTheSwatch)
{
    struct Case {
        char const* name;
        Vec2 screen;
        Pos2 centre;
        float left;
    };
    // The popup is 240 wide: 300 - 120 = 180 when it fits, else it stops 8 from the edge. With
    // both margins it needs 256, and in a narrower window the left margin wins.
    Case const cases[] = {
        { "centred under the swatch", { 600, 400 }, { 300, 40 }, 180 },
        { "kept 8 inside the right edge", { 600, 400 }, { 590, 40 }, 600 - 248 },
        { "kept 8 inside the left edge", { 600, 400 }, { 20, 40 }, 8 },
        { "a window under 256 wide", { 200, 400 }, { 100, 40 }, 8 },
    };
    for (Case const& c : cases) {
        Screen s(false, c.screen);
        Picker p { s, gui::id::make("place"), Color32::RED, c.centre };
        p.frame();
        p.click(c.centre);
        p.frame();
        Rect popup = popup_rect(s.ctx(), p.id);
        EXPECT_EQ(popup.min.x, c.left) << c.name;
        EXPECT_EQ(popup.min.y, c.centre.y + 12 + 8) << c.name;
        EXPECT_EQ(popup.width(), 240.0f) << c.name;
    }

    Screen s(true);
    Picker unset { s, gui::id::make("unset"), std::nullopt };
    auto const out = s.run([&](Ui& ui) { s.kit.color_picker(ui, unset.id, std::nullopt, unset.centre); });
    auto arcs = shapes_of<gui::shape::PathShape>(out);
    ASSERT_EQ(arcs.size(), 6u);
    Color32 const order[] = { s.theme.callout_danger, s.theme.callout_warning, s.theme.callout_question,
        s.theme.callout_success, s.theme.callout_info, s.theme.callout_example };
    // Arc k starts at k * 60 degrees on a radius of 6.5: for k = 1 that is 3.25 right of the
    // centre and about 5.63 below it, as y grows downwards. The order of the callout colours
    // around the ring is part of the check.
    for (int k = 0; k < 6; ++k) {
        ASSERT_EQ(arcs[k].points.size(), 5u);
        EXPECT_EQ(arcs[k].stroke, (gui::Stroke { 3.0f, order[k] }));
        float a = static_cast<float>(k) * 60.0f * std::numbers::pi_v<float> / 180.0f;
        EXPECT_NEAR(arcs[k].points[0].x, unset.centre.x + 6.5f * std::cos(a), 1e-4);
        EXPECT_NEAR(arcs[k].points[0].y, unset.centre.y + 6.5f * std::sin(a), 1e-4);
    }
    auto const& n = node(out, unset.id);
    EXPECT_TRUE(n.label == "Custom color" || n.description == "Custom color");
}

} // namespace color_picker_tests
