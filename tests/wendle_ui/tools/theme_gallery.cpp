// Opens a window showing a built-in theme: every colour slot as a labelled
// swatch on the theme's page, cards at elevations 0, 1 and 2, and a popup
// frame; takes a screenshot and saves it.
//   wendle_ui_theme_gallery OUT.png [--scale 2] [--theme dark|light]
// Exits 77 (a skip for CTest) when there is no display.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gui/app.hpp"
#include "gui/context.hpp"
#include "gui/tools/screenshot_tool.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

using gui::Color32;
using gui::CornerRadius;
using gui::Pos2;
using gui::Rect;
using gui::Stroke;
using gui::Vec2;
using wendle_ui::theme::FIELDS;
using wendle_ui::theme::Theme;

// Window size before scaling. Seven columns of 132 starting at x 24 end at 948, so another column
// or wider cells would need a wider scene.
constexpr Vec2 SCENE { 960.0f, 560.0f };
constexpr int COLUMNS = 7;
constexpr float CELL_WIDTH = 132.0f;
constexpr float CELL_HEIGHT = 30.0f;

gui::FontId font(float size)
{
    return { size, gui::FontFamily::proportional() };
}

// Paints the same static scene in each update while a frame counter drives the run: apply the
// theme, request the picture, wait for it, close.
class Gallery : public gui::App {
public:
    Gallery(Theme theme, std::string out, std::size_t expected_w, std::size_t expected_h)
        : m_theme(std::move(theme))
        , m_out(std::move(out))
        , m_expected { expected_w, expected_h }
    {
    }

    // Becomes 0 once the save call reports success; closing the window does not change it.
    int status = 1;

    void update(gui::Context& ctx) override
    {
        // Checked before painting and in each update, because the picture arrives some frames
        // after the request and that number is not fixed here.
        if (gui_tools::save_delivered_screenshot(ctx, m_out, m_expected[0], m_expected[1]))
            status = 0;
        if (m_frames == 0)
            m_theme.apply(ctx);
        paint(ctx);
        ++m_frames;
        // Equality, not a lower bound, keeps this to a single request. It goes out in the third
        // update, and the 40th closes the window whether or not a picture came.
        if (m_frames == 3)
            ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
        if (m_frames < 40)
            ctx.request_repaint();
        else
            ctx.send_viewport_cmd(gui::output::command::Close {});
    }

private:
    void paint(gui::Context& ctx)
    {
        // The shapes share one background layer and are painted in the order they are added, so
        // the page fill has to come first and each label after its box.
        Theme const& t = m_theme;
        gui::Painter p = ctx.layer_painter(gui::LayerId::background());
        p.rect_filled(ctx.screen_rect(), {}, t.bg);
        p.text({ 24, 16 }, t.name + (t.is_dark ? " (dark)" : " (light)"), font(16), t.heading);

        // Every slot over the page, so translucent ones show as the washes they are.
        for (std::size_t i = 0; i < FIELDS.size(); ++i) {
            // Slots fill row by row. Slot 9 falls in column 2 of row 1, at x = 24 + 264 = 288 and
            // y = 48 + 30 = 78.
            float x = 24.0f + CELL_WIDTH * static_cast<float>(i % COLUMNS);
            float y = 48.0f + CELL_HEIGHT * static_cast<float>(i / COLUMNS);
            Rect swatch = Rect::from_min_size({ x, y }, { 22, 22 });
            // The slot is a pointer to a Theme member, so the table drives the grid: a field added
            // to FIELDS shows up here with no change to this loop.
            p.rect(swatch, CornerRadius::same(5), t.*FIELDS[i].slot, Stroke { 1.0f, t.border });
            p.text({ x + 28, y + 4 }, std::string(FIELDS[i].key), font(11), t.text_muted);
        }

        // Room for 8 rows of swatches, or 56 slots, plus a gap, which puts top at 316. A 57th slot
        // would start at y 288 and run into the captions at 294, so the 8 must grow with the
        // table.
        float top = 48.0f + CELL_HEIGHT * 8 + 28.0f;
        p.text({ 24, top - 22 }, "Cards by elevation", font(13), t.text);
        for (std::uint8_t elevation = 0; elevation < 3; ++elevation) {
            // Cards start at x 40, 230 and 420. The step of 190 leaves 40 between them, room for a
            // shadow to show without touching the next card.
            Rect card = Rect::from_min_size({ 40.0f + 190.0f * elevation, top + 8 }, { 150, 96 });
            t.paint_card(p, card, 8, t.raised, elevation);
            // The uint8_t is promoted to int by to_string, so this prints a digit and not a
            // character.
            p.text(card.min + Vec2(14, 12), "Elevation " + std::to_string(elevation), font(13), t.heading);
            p.text(card.min + Vec2(14, 36), "raised, border", font(11), t.text_muted);
        }

        // A popup frame around a small menu, with the accent wash on one row.
        Rect content = Rect::from_min_size({ 640, top + 8 }, { 220, 92 });
        p.text({ 628, top - 22 }, "Popup frame", font(13), t.text);
        // Painted before the rows, which are drawn inside the content rectangle and would
        // otherwise be covered.
        t.popup(1, t.raised, 9, 8).paint(p, content);
        char const* rows[] = { "Open in new tab", "Rename", "Move to trash" };
        for (int i = 0; i < 3; ++i) {
            // Rows are 28 high at a step of 30, so the third ends at 88, inside the content height
            // of 92.
            Rect row
                = Rect::from_min_size({ content.min.x, content.min.y + 30.0f * static_cast<float>(i) }, { 220, 28 });
            if (i == 1)
                p.rect_filled(row, CornerRadius::same(6), t.accent_soft);
            p.text(row.min + Vec2(10, 6), rows[i], font(13), i == 2 ? t.danger : t.text);
        }
    }

    Theme m_theme;
    std::string m_out;
    std::array<std::size_t, 2> m_expected;
    int m_frames = 0;
};

} // namespace

int main(int argc, char** argv)
{
    auto arguments = gui_tools::parse_arguments(
        argc, argv, "usage: wendle_ui_theme_gallery OUT.png [--scale N] [--scene dark|light]", { "dark", "light" });
    if (!arguments)
        return gui_tools::USAGE;
    // Without a scene argument the dark theme is shown. The sizes passed are in pixels: at scale 2
    // the picture is expected to be 1920 by 1120.
    Gallery app(arguments->scene == "light" ? Theme::light() : Theme::dark(), arguments->out,
        static_cast<std::size_t>(SCENE.x * arguments->scale), static_cast<std::size_t>(SCENE.y * arguments->scale));
    return gui_tools::run_in_window("wendle theme gallery", SCENE, arguments->scale, app);
}
