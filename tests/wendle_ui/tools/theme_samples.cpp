// Opens a window showing the twelve built-in themes side by side on one
// sample each (heading, text with a link, a tag, inline code, a selection and
// a highlight, a code block, callouts and a card); takes a screenshot and
// saves it.
//   wendle_ui_theme_samples OUT.png [--scale 2]
// Exits 77 (a skip for CTest) when there is no display.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "gui/app.hpp"
#include "gui/context.hpp"
#include "gui/tools/screenshot_tool.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/file.hpp"
#include "wendle_ui/theme/palettes.hpp"

namespace {

using gui::Color32;
using gui::CornerRadius;
using gui::Pos2;
using gui::Rect;
using gui::Stroke;
using gui::Vec2;
using wendle_ui::theme::Theme;

constexpr int COLUMNS = 4;
// The size paint_sample() is laid out for. Its content is placed by fixed steps and ends 258 below
// the panel's top, so a lower panel would cut off the card.
constexpr Vec2 PANEL { 300.0f, 270.0f };
constexpr float GAP = 8.0f;
// Four columns and three rows with a gap around each panel: 4 * 308 + 8 = 1240 wide and 3 * 278 +
// 8 = 842 high. The 3 is a fixed row count, so more than twelve themes need it raised.
constexpr Vec2 SCENE { COLUMNS * (PANEL.x + GAP) + GAP, 3 * (PANEL.y + GAP) + GAP };

gui::FontId font(float size)
{
    return { size, gui::FontFamily::proportional() };
}

gui::FontId mono(float size)
{
    return { size, gui::FontFamily::monospace() };
}

// A row of text runs, each with an optional wash behind it. Laid-out text
// drops trailing spaces, so the gap between words is the row's own.
class Row {
public:
    // Keeps a reference to the painter, which must outlive the row. The position is the top left
    // of the first run and moves right with each one.
    Row(gui::Painter& painter, Pos2 at, float space)
        : m_painter(painter)
        , m_at(at)
        , m_space(space)
    {
    }

    // Paints one run at the current position and moves past it. Returning the row lets calls be
    // chained on a temporary, which lives until the end of the full statement.
    Row& run(std::string text, gui::FontId font, Color32 color, std::optional<Color32> behind = std::nullopt,
        bool space = true)
    {
        // The wash has to lie under the text, but its size is known only once the text is laid
        // out. An empty transparent shape therefore holds its place in the paint order, and is
        // replaced below if a wash was asked for.
        std::size_t wash
            = m_painter.add(gui::Shape::rect_filled(Rect::nothing(), CornerRadius {}, Color32::TRANSPARENT));
        Rect taken = m_painter.text(m_at, std::move(text), font, color);
        if (behind)
            m_painter.set(wash,
                gui::Shape::rect_filled(Rect::from_min_max(taken.min - Vec2(2, 1), taken.max + Vec2(2, 1)),
                    CornerRadius::same(3), *behind));
        // The wash sticks out 2 past the text, so that much is added to keep the gap whole. With a
        // space of 4, washed text ending at x 100 has its wash end at 102 and the next run start
        // at 106.
        m_at.x = taken.max.x + (space ? m_space : 0.0f) + (behind ? 2.0f : 0.0f);
        return *this;
    }

    // Leaves no gap after the run, so the next one touches it, as "area" does "(r:" in the code
    // sample. The gap before it is set by the previous run.
    Row& glued(std::string text, gui::FontId font, Color32 color)
    {
        return run(std::move(text), font, color, std::nullopt, false);
    }

private:
    gui::Painter& m_painter;
    Pos2 m_at;
    float m_space;
};

// Draws one theme's sample using colours from t alone, so panels of different themes can share a
// frame. The panel must be PANEL in size, since the bar and the code block take their widths from
// that constant and not from the rectangle.
void paint_sample(gui::Painter& p, Rect panel, Theme const& t)
{
    p.rect(panel, CornerRadius::same(8), t.bg, Stroke { 1.0f, t.border });
    Rect bar = Rect::from_min_size(panel.min, { PANEL.x, 26 });
    // The radius of 8 repeats the panel's, so the bar does not poke out of its rounded corners.
    p.rect_filled(bar, CornerRadius { 8, 8, 0, 0 }, t.tab_bar);
    Rect tab = Rect::from_min_size(panel.min + Vec2(8, 4), { 132, 22 });
    // Filled with the page colour and ending at the bar's lower edge (4 + 22 = 26), so the open
    // tab runs into the page below it.
    p.rect_filled(tab, CornerRadius { 6, 6, 0, 0 }, t.bg);
    p.text(tab.min + Vec2(8, 4), t.name, font(12), t.text);
    p.hline(tab.min.x + 6, tab.max.x - 6, tab.max.y - 1, Stroke { 2.0f, t.accent });
    p.text({ panel.max.x - 46, panel.min.y + 7 }, t.is_dark ? "dark" : "light", font(11), t.text_faint);

    float x = panel.min.x + 14;
    float y = panel.min.y + 36;
    p.text({ x, y }, "Field notes", font(19), t.heading);
    // From here y is a cursor moved by fixed steps, not by measured text. Changing a font size
    // means checking the step after it.
    y += 28;
    constexpr float WORD = 4.0f;
    // The wider gap stands in for a space between monospace runs of size 12, as trailing spaces in
    // a run would be lost.
    constexpr float MONO_SPACE = 7.2f;
    Row(p, { x, y }, WORD)
        .run("Read the", font(13), t.text)
        .run("linked note", font(13), t.link)
        .run("and", font(13), t.text)
        .run("#tag", font(12), t.tag, t.tag_bg);
    y += 20;
    Row(p, { x, y }, WORD)
        .run("Run", font(13), t.text)
        .run("make all", mono(12), t.code_text, t.code_bg)
        .run("then", font(13), t.text)
        .run("selected", font(13), t.text, t.selection)
        .run("marked", font(13), t.text, t.highlight_bg);
    y += 20;
    Row(p, { x, y }, WORD).run("Muted text,", font(12), t.text_muted).run("and a faint hint", font(12), t.text_faint);

    y += 22;
    Rect code = Rect::from_min_size({ x, y }, { PANEL.x - 28, 48 });
    p.rect_filled(code, CornerRadius::same(6), t.code_bg);
    // Reads as "fn area(r: f32) { 3.14 }". It is cut into runs by syntax colour, and glued() is
    // used where the code has no space.
    Row(p, code.min + Vec2(8, 6), MONO_SPACE)
        .run("fn", mono(12), t.syntax_keyword)
        .glued("area", mono(12), t.syntax_function)
        .run("(r:", mono(12), t.syntax_punctuation)
        .glued("f32", mono(12), t.syntax_type)
        .run(") {", mono(12), t.syntax_punctuation)
        .run("3.14", mono(12), t.syntax_number)
        .run("}", mono(12), t.syntax_punctuation);
    Row(p, code.min + Vec2(8, 26), MONO_SPACE)
        .glued("log(", mono(12), t.syntax_punctuation)
        .glued("\"done\"", mono(12), t.syntax_string)
        .run(");", mono(12), t.syntax_punctuation)
        .run("// later", mono(12), t.syntax_comment);

    // Continues from the bottom of the code block, so a change to the block's height carries
    // through to the callouts and the card.
    y = code.max.y + 8;
    struct Callout {
        char const* title;
        Color32 color;
    };
    Callout const callouts[] = { { "Note", t.callout_note }, { "Tip", t.callout_tip }, { "Warning", t.callout_warning },
        { "Danger", t.callout_danger } };
    float cx = x;
    for (Callout const& callout : callouts) {
        Rect box = Rect::from_min_size({ cx, y }, { 64, 24 });
        // The box is tinted with a weakened form of the callout's own colour, so one colour per
        // callout serves the wash, the bar and the title.
        p.rect_filled(box, CornerRadius::same(4), wendle_ui::theme::scaled(callout.color, 0.14f));
        p.vline(box.min.x + 1, box.min.y, box.max.y, Stroke { 2.0f, callout.color });
        p.text(box.min + Vec2(8, 5), callout.title, font(11), callout.color);
        // Boxes of 64 at a step of 68 put the fourth one's right edge 268 past x, within the 272
        // the code block spans. A fifth would leave the panel.
        cx += 68;
    }

    y += 32;
    Rect card = Rect::from_min_size({ x, y }, { 150, 44 });
    t.paint_card(p, card, 6, t.raised, 1);
    p.text(card.min + Vec2(10, 6), "A card", font(12), t.heading);
    p.text(card.min + Vec2(10, 24), "raised and outlined", font(11), t.text_muted);
    // Centred beside the card: 10 above, 24 of button and 10 below make up the card's height of
    // 44.
    Rect button = Rect::from_min_size({ card.max.x + 12, y + 10 }, { 80, 24 });
    p.rect_filled(button, CornerRadius::same(6), t.accent);
    p.text(button.min + Vec2(14, 5), "Accent", font(12), t.on_accent);
}

class Samples : public gui::App {
public:
    Samples(std::vector<Theme> themes, std::string out, std::size_t expected_w, std::size_t expected_h)
        : m_themes(std::move(themes))
        , m_out(std::move(out))
        , m_expected { expected_w, expected_h }
    {
    }

    // Failure until proven otherwise: set to 0 when a delivered screenshot has been saved.
    int status = 1;

    void update(gui::Context& ctx) override
    {
        if (gui_tools::save_delivered_screenshot(ctx, m_out, m_expected[0], m_expected[1]))
            status = 0;
        // The context gets one fixed theme, whichever samples are shown. The panels do not depend
        // on it, as each is passed its own theme.
        if (m_frames == 0)
            Theme::dark().apply(ctx);
        gui::Painter p = ctx.layer_painter(gui::LayerId::background());
        p.rect_filled(ctx.screen_rect(), {}, Color32::from_gray(60));
        for (std::size_t i = 0; i < m_themes.size(); ++i) {
            // Panels fill row by row. Theme 5 goes to column 1 of row 1, at x = 8 + 308 = 316 and
            // y = 8 + 278 = 286.
            Pos2 at { GAP + (PANEL.x + GAP) * static_cast<float>(i % COLUMNS),
                GAP + (PANEL.y + GAP) * static_cast<float>(i / COLUMNS) };
            paint_sample(p, Rect::from_min_size(at, PANEL), m_themes[i]);
        }
        ++m_frames;
        // One request, in the third update; the later updates up to the 40th repaint the scene and
        // give the picture time to be delivered.
        if (m_frames == 3)
            ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
        if (m_frames < 40)
            ctx.request_repaint();
        else
            ctx.send_viewport_cmd(gui::output::command::Close {});
    }

private:
    std::vector<Theme> m_themes;
    std::string m_out;
    std::array<std::size_t, 2> m_expected;
    int m_frames = 0;
};

} // namespace

int main(int argc, char** argv)
{
    auto arguments = gui_tools::parse_arguments(argc, argv, "usage: wendle_ui_theme_samples OUT.png [--scale N]");
    if (!arguments)
        return gui_tools::USAGE;
    std::vector<Theme> themes;
    // The order of loading is the order of the panels: dark and light come first, then the
    // palettes as their table lists them.
    for (char const* name : { "dark", "light" })
        themes.push_back(wendle_ui::theme::load(name, std::nullopt).theme);
    for (auto const& palette : wendle_ui::theme::PALETTES)
        themes.push_back(wendle_ui::theme::load(palette.id, std::nullopt).theme);
    // The themes are moved into the app, leaving the local vector not to be used afterwards. At
    // scale 2 the expected picture is 2480 by 1684 pixels.
    Samples app(std::move(themes), arguments->out, static_cast<std::size_t>(SCENE.x * arguments->scale),
        static_cast<std::size_t>(SCENE.y * arguments->scale));
    return gui_tools::run_in_window("wendle theme samples", SCENE, arguments->scale, app);
}
