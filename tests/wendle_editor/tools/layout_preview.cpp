// Opens a window showing a sample note laid out line by line: each line's
// text where the editor puts it, its side text, its widget and the outlines
// of its line box and blocks; takes a screenshot and saves it.
//   wendle_editor_layout_preview OUT.png [--scale 2] [--theme dark|light] [--caret LINE]
// Without --caret every line is concealed; with it, that line shows its source.
// Exits 77 (a skip for CTest) when there is no display.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gui/app.hpp"
#include "gui/context.hpp"
#include "gui/tools/screenshot_tool.hpp"
#include "rope/rope.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_editor/layout/layouter.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

using gui::Color32;
using gui::CornerRadius;
using gui::Pos2;
using gui::Rect;
using gui::Stroke;
using gui::Vec2;
using wendle_ui::theme::Theme;
namespace layout = wendle_editor::layout;
namespace md = wendle_core::markdown;

// At scale 1 the column runs from x = 60 to 660, which leaves 100 units free on its right for
// anything that sticks out of the line box.
constexpr Vec2 SCENE { 760.0f, 760.0f };
constexpr float LEFT = 60.0f;
constexpr float COLUMN = 600.0f;

constexpr char const* NOTE = "# A sample note\n"
                             "Text with **bold**, *italic*, `code`, ~~struck~~ and ==marked== words.\n"
                             "A [link](https://example.com), a [[Wiki page|wiki link]] and https://bare.example "
                             "wrapping onto a second row of the column.\n"
                             "## Tasks\n"
                             "- [ ] Write the layout\n"
                             "- [x] Test the maps\n"
                             "- A plain item\n"
                             "1. Numbered item\n"
                             "> [!tip]- Folded tip\n"
                             "> Inside the callout, #tag and a footnote[^1].\n"
                             "<span style=\"color:red\">Red words</span> and <mark style=\"background:blue\">a blue "
                             "wash</mark>.\n"
                             "::: center\n"
                             "A centred line\n"
                             ":::\n"
                             "### \n"
                             "> > Quoted twice\n";

// Draws the same note on every frame, asks for one screenshot, saves it when it arrives and then
// closes the window. The rope and the parsed lines are made once, in the constructor, and never
// change; the layout is worked out again in each paint().
class Preview : public gui::App {
public:
    Preview(Theme theme, std::string out, int caret, std::size_t expected_w, std::size_t expected_h)
        : m_theme(std::move(theme))
        , m_out(std::move(out))
        , m_caret(caret)
        , m_expected { expected_w, expected_h }
        , m_rope(NOTE)
        , m_lines(md::parse::parse_with(NOTE, m_syntaxes))
    {
    }

    int status = 1;

    void update(gui::Context& ctx) override
    {
        // Comes first on every frame, because the picture asked for further down is delivered with
        // a later frame.
        if (gui_tools::save_delivered_screenshot(ctx, m_out, m_expected[0], m_expected[1]))
            status = 0;
        if (m_frames == 0)
            m_theme.apply(ctx);
        paint(ctx);
        ++m_frames;
        // The count has just gone up, so this holds only in the third frame, after its painting;
        // equality keeps the request to a single one.
        if (m_frames == 3)
            ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
        // Frames 1 to 39 each ask for another, so the picture has 37 frames after the request to
        // arrive before the 40th closes the window.
        if (m_frames < 40)
            ctx.request_repaint();
        else
            ctx.send_viewport_cmd(gui::output::command::Close {});
    }

private:
    // Lays out and draws the lines from top to bottom, with y as the top of the current line's
    // box. Each box starts where the one before it ended: heights of 30 and 24 put the first three
    // boxes at 0, 30 and 54.
    void paint(gui::Context& ctx)
    {
        Theme const& t = m_theme;
        gui::Painter p = ctx.layer_painter(gui::LayerId::background());
        p.rect_filled(ctx.screen_rect(), {}, t.bg);
        layout::Layouter const lay {
            .ctx = ctx, .theme = t, .fonts = m_fonts, .images = m_images, .width = COLUMN, .top_inset = 20.0f
        };
        Stroke const line_box { 1.0f, t.border };
        Stroke const widget_box { 1.0f, t.accent };
        float y = 0.0f;
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            // The index is cast to int rather than the caret to an unsigned type, so that a caret
            // of -1 matches no line and all of them stay concealed.
            bool const concealed = static_cast<int>(i) != m_caret;
            layout::LineLayout const l = lay.line_hiding(m_rope, m_lines, i, concealed, {});
            Rect const box = Rect::from_min_size({ LEFT, y }, { COLUMN, l.height() });
            p.rect_stroke(box, {}, line_box);
            if (!concealed)
                p.rect_filled(box, {}, t.hover);
            // Where the text starts inside the box; the side text and the widget are placed from
            // this point too. With y = 100, an indent of 20, a top of 4 and a shift of 2, it is
            // (80, 106).
            Pos2 const origin { LEFT + l.indent, y + l.top + l.shift_y };
            // Only the low byte of the role decides. When it is 16 the side text stands before the
            // text and ends at origin.x, so one 18 wide with its origin at 80 starts at 62; for
            // other roles it follows the text's right edge.
            bool const side_first = (l.role & 0xFF) == 16;
            float const side_w = l.side_text ? l.side_text->size().x : 0.0f;
            p.galley(side_first ? Pos2 { origin.x, origin.y } : origin, l.text, t.text);
            if (l.side_text) {
                Pos2 const at = side_first ? Pos2 { origin.x - side_w, origin.y }
                                           : Pos2 { origin.x + l.text->size().x, origin.y };
                p.galley(at, l.side_text, t.text_faint);
            }
            if (l.widget)
                paint_widget(p, *l.widget, origin, widget_box);
            // The line's index in the free strip left of the column, the same number that --caret
            // takes.
            p.text({ 8, y + l.top + l.shift_y }, std::to_string(i), { 10, gui::FontFamily::monospace() }, t.text_faint);
            y += l.height();
        }
    }

    // The widget holds one alternative at a time and get_if gives null for the others, so at most
    // one of these branches draws. A kind without a branch here leaves no mark.
    void paint_widget(gui::Painter& p, layout::Widget const& w, Pos2 origin, Stroke stroke)
    {
        // Widget positions are relative to the text's origin, so the origin serves as the offset
        // added to each.
        Vec2 const o = origin;
        if (auto const* b = std::get_if<layout::widget::Bullet>(&w))
            p.circle_filled(b->center + o, 3.0f, m_theme.text_muted);
        // A ticked box is filled with the accent colour, an open one shows just its outline.
        if (auto const* task = std::get_if<layout::widget::Task>(&w))
            p.rect(task->rect.translate(o), CornerRadius::same(4),
                task->checked ? m_theme.accent : Color32::TRANSPARENT, stroke);
        if (auto const* c = std::get_if<layout::widget::Callout>(&w)) {
            p.circle_stroke(c->icon + o, 7.0f, stroke);
            if (c->foldable)
                p.circle_stroke(c->chevron + o, 5.0f, stroke);
        }
        if (auto const* f = std::get_if<layout::widget::Fold>(&w))
            p.circle_stroke(f->center + o, 5.0f, stroke);
    }

    Theme m_theme;
    std::string m_out;
    int m_caret;
    std::array<std::size_t, 2> m_expected;
    // Must stay declared above m_lines: members are initialised in the order of declaration, and
    // the parse that fills m_lines reads this registry.
    md::syntax::SyntaxRegistry m_syntaxes;
    rope::Rope m_rope;
    // Parsed from the same NOTE as m_rope, so one index names the same line in both; line_hiding()
    // is given both with a single index.
    std::vector<md::LineInfo> m_lines;
    wendle_ui::fonts::FontSet m_fonts;
    wendle_ui::images::Images m_images;
    int m_frames = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(
            stderr, "usage: wendle_editor_layout_preview OUT.png [--scale N] [--theme dark|light] [--caret LINE]\n");
        return 2;
    }
    float scale = 1.0f;
    bool light = false;
    int caret = -1;
    // Starts after the output path and stops while a value can still follow, so argv[i + 1]
    // exists; an option at the very end without its value is ignored.
    for (int i = 2; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") == 0)
            scale = std::strtof(argv[i + 1], nullptr);
        if (std::strcmp(argv[i], "--theme") == 0)
            light = std::strcmp(argv[i + 1], "light") == 0;
        // atoi gives 0 for text that isn't a number, which puts the caret on the first line.
        if (std::strcmp(argv[i], "--caret") == 0)
            caret = std::atoi(argv[i + 1]);
    }
    // Written as a negation so that NaN is caught as well. "--scale abc" reads as 0 and falls back
    // to 1, as does anything above 8.
    if (!(scale > 0.0f) || scale > 8.0f)
        scale = 1.0f;
    // The expected picture size is in pixels: 760 at scale 2 gives 1520 each way.
    Preview app(light ? Theme::light() : Theme::dark(), argv[1], caret, static_cast<std::size_t>(SCENE.x * scale),
        static_cast<std::size_t>(SCENE.y * scale));
    return gui_tools::run_in_window("wendle layout preview", SCENE, scale, app);
}
