// Opens a window, paints one of each kind of shape, takes a screenshot
// through the toolkit's screenshot command and saves it as a PNG.
//   gui_showcase OUT.png [--scale 2] [--scene shapes|text]
// Exits 77 (a skip for CTest) when there is no display, 2 on arguments it
// doesn't know.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "gui/app.hpp"
#include "gui/context.hpp"
#include "gui/platform/sdl.hpp"
#include "gui/png.hpp"
#include "screenshot_tool.hpp"

namespace {

using gui::Color32;
using gui::CornerRadius;
using gui::Pos2;
using gui::Rect;
using gui::Stroke;
using gui::StrokeKind;
using gui::Vec2;

// Scene sizes are in points; main multiplies them by the scale for the expected pixels, so 560x380
// at scale 2 must give a 1120x760 screenshot.
constexpr Vec2 SHAPES_SCENE { 560.0f, 380.0f };
constexpr Vec2 TEXT_SCENE { 600.0f, 460.0f };

// Each pixel is decided in layers, where a later test overrides an earlier one: sky or hill, then
// sun, then the transparent corner.
gui::ColorImage make_picture()
{
    // A small landscape: sky gradient, sun, hills, and a transparent corner to
    // show that the picture's own alpha survives.
    constexpr std::size_t W = 96, H = 64;
    gui::ColorImage image(W, H);
    for (std::size_t y = 0; y < H; ++y) {
        for (std::size_t x = 0; x < W; ++x) {
            // Stays below 1 (at most 63/64), so red ends at 188 and green at 209, both within a
            // byte.
            float fy = static_cast<float>(y) / H;
            auto sky = Color32::from_rgb(
                static_cast<std::uint8_t>(90 + 100 * fy), static_cast<std::uint8_t>(150 + 60 * fy), 235);
            // The ridge waves between rows 32 and 48. Rows count downwards, so a y greater than
            // this is ground.
            float hill = 40.0f + 8.0f * std::sin(static_cast<float>(x) * 0.12f);
            Color32 c = static_cast<float>(y) > hill ? Color32::from_rgb(60, 140, 70) : sky;
            float dx = static_cast<float>(x) - 70.0f, dy = static_cast<float>(y) - 18.0f;
            // Compares squared distances: a disc of radius 10 about (70, 18). Its lowest row is
            // 27, so it never touches the hills.
            if (dx * dx + dy * dy < 100.0f)
                c = Color32::from_rgb(250, 210, 60);
            // Cuts a triangle from the top left: 14 pixels in row 0, 13 in row 1, down to one in
            // row 13.
            if (x + y < 14)
                c = Color32::TRANSPARENT;
            image.at(x, y) = c;
        }
    }
    return image;
}

// Paints the chosen scene every frame and uses a frame counter to ask for one screenshot. The shot
// comes back as an input event in a later frame, where it is saved and the window is told to
// close.
class Showcase : public gui::App {
public:
    Showcase(std::string out, std::size_t expected_w, std::size_t expected_h, bool text)
        : m_out(std::move(out))
        , m_expected { expected_w, expected_h }
        , m_text(text)
    {
    }

    // Starts as a failure and turns 0 only once a screenshot is saved, so a run that closes
    // without one exits with 1. run_in_window returns it after the window loop ends.
    int status = 1;

    std::array<float, 4> clear_color() const override { return { 0.96f, 0.95f, 0.93f, 1.0f }; }

    void update(gui::Context& ctx) override
    {
        // Looks at this frame's events before painting. The status is only ever set to 0 here, so
        // later frames without a screenshot leave a success in place.
        if (gui_tools::save_delivered_screenshot(ctx, m_out, m_expected[0], m_expected[1]))
            status = 0;
        // Builds and loads the picture on the first frame only; later frames reuse the id. This
        // has to come before paint, which dereferences m_picture unchecked.
        if (!m_picture) {
            m_picture = ctx.load_texture("picture", make_picture());
        }
        if (m_text)
            paint_text(ctx);
        else
            paint(ctx);
        ++m_frames;
        // Let a couple of frames pass so textures are uploaded, then ask once.
        if (m_frames == 3)
            ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
        // Asks for another frame even without user input, otherwise the counter might stop before
        // the screenshot is requested or delivered. Frame 50 is the limit that keeps a run from
        // hanging.
        if (m_frames < 50)
            ctx.request_repaint();
        else
            ctx.send_viewport_cmd(gui::output::command::Close {}); // the screenshot never came
    }

private:
    // Coordinates are fixed points within the 560x380 scene, and later shapes cover earlier ones,
    // so the order of calls matters wherever shapes overlap.
    void paint(gui::Context& ctx)
    {
        gui::Painter p = ctx.layer_painter(gui::LayerId::background());
        const Color32 ink = Color32::from_rgb(40, 44, 52);
        const Color32 accent = Color32::from_rgb(70, 110, 220);

        // Row 1: four rectangles, one with four different corner radii.
        p.rect_filled(Rect::from_min_size({ 20, 20 }, { 100, 70 }), CornerRadius { 0, 8, 16, 30 }, accent);
        p.rect_filled(Rect::from_min_size({ 135, 20 }, { 100, 70 }), CornerRadius::same(4), ink);
        p.rect_filled(
            Rect::from_min_size({ 250, 20 }, { 100, 70 }), CornerRadius::same(14), Color32::from_rgb(220, 90, 60));
        // The radius is half the 70-point side, so this rectangle should come out as a full
        // circle.
        p.rect_filled(
            Rect::from_min_size({ 365, 20 }, { 70, 70 }), CornerRadius::same(35), Color32::from_rgb(60, 160, 110));

        // Row 2: strokes inside, in the middle of and outside the edge (the thin
        // red outline marks the edge itself).
        const Stroke thick { 6.0f, accent };
        const Stroke edge { 1.0f, Color32::from_rgb(220, 40, 40) };
        StrokeKind kinds[] = { StrokeKind::Inside, StrokeKind::Middle, StrokeKind::Outside };
        // Boxes start at x 30, 150 and 270 and are 90 wide. The gaps of 30 leave room for the
        // 6-point stroke that lies wholly outside its edge.
        for (int i = 0; i < 3; ++i) {
            Rect r = Rect::from_min_size({ 30.0f + 120.0f * static_cast<float>(i), 120 }, { 90, 60 });
            p.rect_stroke(r, CornerRadius::same(10), thick, kinds[i]);
            // Drawn after the thick stroke, which would otherwise hide it.
            p.rect_stroke(r, CornerRadius::same(10), edge, StrokeKind::Middle);
        }
        // Soft shadow under a card.
        Rect card = Rect::from_min_size({ 400, 115 }, { 130, 70 });
        // Painted before the card, so that the card covers the middle and the shadow shows only
        // around it.
        p.shadow(card, CornerRadius::same(10),
            gui::Shadow { { 0, 6 }, 18, 0, Color32::from_rgba_unmultiplied(0, 0, 0, 90) });
        p.rect(card, CornerRadius::same(10), Color32::WHITE, Stroke { 1.0f, Color32::from_gray(210) });

        // Row 3: lines of several widths, dashed lines, curves.
        float widths[] = { 0.5f, 1.0f, 2.0f, 4.0f };
        // Each line drops 6 points over its 110-point length, so the widths are seen on slanted
        // edges, where smoothing matters.
        for (int i = 0; i < 4; ++i) {
            float y = 215.0f + 12.0f * static_cast<float>(i);
            p.line_segment({ 20, y }, { 130, y + 6 }, Stroke { widths[i], ink });
        }
        Pos2 dash_a[] = { { 150, 215 }, { 290, 215 } };
        p.dashed_line(dash_a, Stroke { 2.0f, ink }, 10.0f, 5.0f);
        // A zigzag, so the dash pattern has to carry on around corners.
        Pos2 dash_b[] = { { 150, 235 }, { 200, 265 }, { 250, 235 }, { 290, 265 } };
        p.dashed_line(dash_b, Stroke { 1.5f, accent }, 6.0f, 4.0f);

        gui::shape::CubicBezierShape cubic;
        // The first and last points are the ends. The control points pull up (y 190) and then down
        // (y 300), which gives an S-shaped bend.
        cubic.points = { Pos2 { 310, 270 }, Pos2 { 330, 190 }, Pos2 { 400, 300 }, Pos2 { 420, 215 } };
        cubic.stroke = Stroke { 3.0f, Color32::from_rgb(200, 60, 140) };
        p.add(cubic);
        gui::shape::QuadraticBezierShape quad;
        quad.points = { Pos2 { 440, 270 }, Pos2 { 490, 180 }, Pos2 { 540, 270 } };
        // Joins the last point back to the first, giving the fill a bounded area under the arch.
        quad.closed = true;
        quad.fill = Color32::from_rgba_unmultiplied(60, 160, 110, 120);
        quad.stroke = Stroke { 2.0f, Color32::from_rgb(30, 110, 70) };
        p.add(quad);

        // Row 4: a textured picture, and translucent shapes over others.
        p.image(*m_picture, Rect::from_min_size({ 20, 290 }, { 144, 80 }), Rect { { 0, 0 }, { 1, 1 } }, Color32::WHITE);
        p.rect_filled(
            Rect::from_min_size({ 190, 295 }, { 110, 70 }), CornerRadius::same(6), Color32::from_rgb(220, 90, 60));
        // Spans x 256 to 324 while the rectangle before it ends at 300, so the blending shows over
        // both the rectangle and the background.
        p.circle_filled({ 290, 330 }, 34, Color32::from_rgba_unmultiplied(70, 110, 220, 128));
        p.circle_filled({ 370, 330 }, 34, Color32::from_rgba_unmultiplied(255, 255, 255, 160));
        p.circle({ 470, 330 }, 30, Color32::from_rgba_unmultiplied(250, 200, 40, 200), Stroke { 2.0f, ink });
        p.circle_stroke({ 470, 330 }, 40, Stroke { 1.0f, ink });
    }

    // Lays out blocks from top to bottom, with y as the running cursor. Each block advances it by
    // its measured height, so positions follow the fonts in use. The final value is handed to
    // paint_more_text.
    void paint_text(gui::Context& ctx)
    {
        gui::Painter p = ctx.layer_painter(gui::LayerId::background());
        const Color32 ink = Color32::from_rgb(30, 32, 38);
        using gui::FontFamily;
        using gui::FontId;
        using gui::galley::TextFormat;
        float y = 8.0f;
        // Sizes in regular, bold and italic: the bold and italic families are the
        // font's own faces; the last column is the regular face made bold and
        // slanted by the rasteriser.
        for (float size : { 11.0f, 14.0f, 22.0f, 40.0f }) {
            // One job per size puts all the styles on a shared row. The format f is edited between
            // appends, and each section takes it as it stands at that moment.
            gui::LayoutJob job;
            TextFormat f;
            f.font_id = FontId { size, FontFamily::proportional() };
            f.color = ink;
            // The 40-point row leaves out the word "Regular", which keeps it shorter. The cast
            // makes the label read 11 rather than 11.000000.
            job.append((size < 30 ? "Regular " : "") + std::to_string(static_cast<int>(size)) + " ", 0, f);
            f.font_id.family = FontFamily::named("bold");
            job.append("Bold ", 0, f);
            f.font_id.family = FontFamily::named("italic");
            job.append("Italic ", 0, f);
            // Back to the regular family before weight and slant are set; with the bold or italic
            // family still selected, this would not show the synthetic style.
            f.font_id.family = FontFamily::proportional();
            f.weight = 700;
            f.italic = true;
            f.color = Color32::from_rgb(70, 110, 220);
            job.append("Synthetic", 0, f);
            auto g = ctx.layout_job(std::move(job));
            p.galley({ 10, y }, g, ink);
            y += g->size().y + 2;
        }
        // Draws one unwrapped line, as the infinite width leaves nothing to break at, and moves y,
        // captured by reference, below it.
        auto line = [&](char const* text, float size, Color32 color) {
            auto g = ctx.layout_job(gui::LayoutJob::simple(
                text, FontId { size, FontFamily::proportional() }, color, std::numeric_limits<float>::infinity()));
            p.galley({ 10, y }, g, ink);
            y += g->size().y + 2;
        };
        line("CJK: 日本語のテキスト、中文文本，한국어 텍스트", 16, ink);
        // Several of these are sequences of code points that should appear as one glyph: the skin
        // tone, the joined family and the flags, each made of two regional indicators.
        line("Emoji: 😀 👍🏽 👨‍👩‍👧 🇯🇵 🇫🇷 ❤️ ✅ 🎉", 16, ink);
        // Some, such as x̃, have no precomposed character in Unicode, so the mark must be
        // positioned over its base letter.
        line("Marks: é ñ ü ạ̈ ǘ x̃ o͂ Å ṩ", 16, ink);
        // Mixes directions within one line, so the Arabic run must be reordered while the English
        // still reads left to right.
        line("Arabic: مرحبا بالعالم — and back to English", 16, ink);

        // A wrapped paragraph with underline, strike-through and a background.
        gui::LayoutJob para;
        TextFormat f;
        f.font_id = FontId { 13, FontFamily::proportional() };
        f.color = ink;
        para.append("A wrapped paragraph breaks between words to fit its width; ", 0, f);
        // Each decorated section starts from a copy of f, so no decoration leaks into the next
        // one.
        TextFormat u = f;
        u.underline = gui::Stroke { 1, Color32::from_rgb(70, 110, 220) };
        para.append("underlined words, ", 0, u);
        TextFormat st = f;
        st.strikethrough = gui::Stroke { 1, Color32::from_rgb(200, 40, 40) };
        para.append("struck words ", 0, st);
        TextFormat bg = f;
        bg.background = Color32::from_rgb(250, 230, 120);
        para.append("and a highlight", 0, bg);
        para.append(" keep their look across the rows.", 0, f);
        para.wrap.max_width = 280;
        auto pg = ctx.layout_job(std::move(para));
        // The frame is the galley's own rectangle moved to the drawing position, so it fits the
        // wrapped text whatever its height.
        p.rect_stroke(pg->rect.translate({ 10, y }).expand(2), gui::CornerRadius::same(2),
            gui::Stroke { 1, Color32::from_gray(200) });
        p.galley({ 10, y }, pg, ink);

        // An elided label: one row, cut with an ellipsis at 220 points.
        gui::LayoutJob label = gui::LayoutJob::simple(
            "An elided label that is far too long for its place", FontId { 14, FontFamily::proportional() }, ink, 220);
        // One row alone would cut the text at a word boundary; break_anywhere lets the cut fall
        // inside a word, closer to the width limit.
        label.wrap.max_rows = 1;
        label.wrap.break_anywhere = true;
        auto lg = ctx.layout_job(std::move(label));
        // The box is the 220-point limit plus 2 on each side. It starts at x 320, clear of the
        // paragraph, whose frame ends by about 292.
        p.rect_stroke(Rect::from_min_size({ 320, y - 2 }, { 224, lg->size().y + 4 }), {},
            gui::Stroke { 1, Color32::from_gray(200) });
        p.galley({ 322, y }, lg, ink);
        p.text({ 322, y + 30 }, "Monospace 0O1lI", FontId { 13, FontFamily::monospace() }, ink);
        // Only the paragraph's height moves the cursor. The label and monospace line beside it are
        // not measured, so that column must stay shorter than the paragraph.
        y = pg->rect.translate({ 10, y }).max.y + 10;
        paint_more_text(p, y, ink);
    }

    // Scripts the fixed fallback list lacks, paragraph direction, tabs and
    // small sizes: the places where text most often looks wrong.
    void paint_more_text(gui::Painter& p, float y, Color32 ink)
    {
        using gui::FontFamily;
        using gui::FontId;
        // Takes the job by value so that callers can pass a temporary or move one in, and reaches
        // the context through the painter.
        auto layout = [&](gui::LayoutJob job) { return p.ctx().layout_job(std::move(job)); };
        auto scripts = layout(gui::LayoutJob::simple("Thai: ภาษาไทย  Georgian: ქართული  Ethiopic: ኢትዮጵያ  Khmer: ខ្មែរ",
            FontId { 15, FontFamily::proportional() }, ink, std::numeric_limits<float>::infinity()));
        p.galley({ 10, y }, scripts, ink);
        y += scripts->size().y + 6;

        // Right-to-left paragraphs: the default alignment follows the text.
        float const top = y;
        for (char const* text : { "שלום עולם! זוהי פסקה בעברית שנשברת לכמה שורות כדי להראות את היישור.",
                 "مرحبا بالعالم، هذه فقرة عربية طويلة تلتف على عدة أسطر." }) {
            auto g = layout(gui::LayoutJob::simple(text, FontId { 13, FontFamily::proportional() }, ink, 280));
            // Framed at the full wrap width (280 plus 2 on each side) rather than the text's own
            // width, so that rows aligned to the right can be judged against the edge.
            p.rect_stroke(Rect::from_min_size({ 8, y - 2 }, { 284, g->size().y + 4 }), {},
                gui::Stroke { 1, Color32::from_gray(200) });
            p.galley({ 10, y }, g, ink);
            y += g->size().y + 8;
        }

        // Tab stops line up the columns of a small table (stops 110 points apart).
        gui::LayoutJob table
            = gui::LayoutJob::simple("Name\tSize\tKind\nnotes.md\t12 KB\tnote\nLonger name.png\t1.4 MB\t"
                                     "picture\nx\t0\t\u2014",
                FontId { 13, FontFamily::proportional() }, ink, std::numeric_limits<float>::infinity());
        // Columns start 0, 110 and 220 points into the table, which leaves the last one about 60
        // points of the 282-point frame.
        table.tab_width = 110.0f;
        auto tg = layout(std::move(table));
        // Uses the saved top to sit beside the right-to-left paragraphs, from x 314 to 596 of the
        // 600-point scene. It doesn't advance y, so it must stay no taller than they are.
        p.rect_stroke(Rect::from_min_size({ 314, top - 2 }, { 282, tg->size().y + 4 }), {},
            gui::Stroke { 1, Color32::from_gray(200) });
        p.galley({ 316, top }, tg, ink);

        for (float size : { 9.0f, 10.0f, 11.0f }) {
            auto g = layout(gui::LayoutJob::simple(std::to_string(static_cast<int>(size))
                    + " pt: Small print stays dark and crisp, like the rest of the desktop.",
                FontId { size, FontFamily::proportional() }, ink, std::numeric_limits<float>::infinity()));
            p.galley({ 10, y }, g, ink);
            y += g->size().y + 2;
        }
    }

    std::string m_out;
    // Width and height in pixels, compared with the screenshot before it is written.
    std::array<std::size_t, 2> m_expected;
    bool m_text = false;
    // Empty until the first update, which is how that method knows the picture is still to be
    // loaded.
    std::optional<gui::TextureId> m_picture;
    // Counted after painting: the screenshot is requested at 3, and the window closes from 50 on.
    int m_frames = 0;
};

} // namespace

int main(int argc, char** argv)
{
    // The first listed scene is the default, so without --scene this gives "shapes". Other names
    // are refused, which is why a single comparison with "text" is enough below.
    auto arguments = gui_tools::parse_arguments(
        argc, argv, "usage: gui_showcase OUT.png [--scale N] [--scene shapes|text]", { "shapes", "text" });
    if (!arguments)
        return gui_tools::USAGE;
    bool const text = arguments->scene == "text";
    const Vec2 scene = text ? TEXT_SCENE : SHAPES_SCENE;
    float const scale = arguments->scale;
    // The scale used here must be the one given to run_in_window, since save_screenshot rejects an
    // image whose size differs from the expected one.
    Showcase app(
        arguments->out, static_cast<std::size_t>(scene.x * scale), static_cast<std::size_t>(scene.y * scale), text);
    return gui_tools::run_in_window("gui showcase", scene, scale, app);
}
