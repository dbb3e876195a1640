// Opens a window showing the installed fonts: interface text at weights 400,
// 600 and 800, upright and italic; code arrows in the monospace font with its
// ligatures and without; note text in DejaVu Serif. Takes a screenshot and
// saves it.
//   wendle_ui_font_specimen OUT.png [--scale N] [--scene dark|light]
// Exits 77 (a skip for CTest) when there is no display.

#include <cstdio>
#include <string>

#include "gui/app.hpp"
#include "gui/context.hpp"
#include "gui/tools/screenshot_tool.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

namespace fonts = wendle_ui::fonts;
using gui::Color32;
using gui::FontFamily;
using gui::Pos2;
using gui::Vec2;
using wendle_ui::theme::Theme;

// Both the window's size and, times the scale, the size expected of the screenshot.
constexpr Vec2 SCENE { 760.0f, 350.0f };
constexpr char const* ARROWS = "=> != -> <= >= === |> <!-- www";

// Runs for a fixed 40 updates and then closes its window. The first update installs the fonts and
// the later ones paint with them; the fourth asks for a screenshot, and each update looks for its
// arrival before doing anything else.
class Specimen : public gui::App {
public:
    Specimen(Theme theme, std::string out, std::size_t expected_w, std::size_t expected_h)
        : m_theme(std::move(theme))
        , m_out(std::move(out))
        , m_expected { expected_w, expected_h }
    {
    }

    // The result of the run, a failure until a screenshot has been saved. If none arrives before
    // the window closes, it stays 1.
    int status = 1;

    void update(gui::Context& ctx) override
    {
        // Checked on every update because a screenshot is delivered some time after it was asked
        // for, not in the same update.
        if (gui_tools::save_delivered_screenshot(ctx, m_out, m_expected[0], m_expected[1]))
            status = 0;
        // Nothing is painted on the first update: the font families that paint() names have to be
        // installed first.
        if (m_frames == 0)
            install(ctx);
        else
            paint(ctx);
        ++m_frames;
        // The counter has just gone up, so this holds at the end of the fourth update, after three
        // painted ones.
        if (m_frames == 4)
            ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
        // Asking for a repaint keeps the updates coming without any input. The wait up to 40 gives
        // the screenshot time to arrive; after that the window closes either way.
        if (m_frames < 40)
            ctx.request_repaint();
        else
            ctx.send_viewport_cmd(gui::output::command::Close {});
    }

private:
    // The fonts as the application installs them, plus the monospace font
    // without its ligatures under a name of its own, to show both at once.
    void install(gui::Context& ctx)
    {
        m_theme.apply(ctx);
        auto installed = fonts::prepare(fonts::SystemFonts::Used, { "DejaVu Serif", "", false });
        auto& definitions = installed.definitions;
        if (auto mono = definitions.font_data.find("mono"); mono != definitions.font_data.end()) {
            definitions.font_data["mono-plain"] = fonts::unligatured(mono->second);
            // A copy, so the monospace family itself keeps its ligatures. In the copy "mono-plain"
            // takes the place of "mono" at the front and the fallback fonts keep their order: {
            // mono, a, b } becomes { mono-plain, a, b }.
            auto list = definitions.families[FontFamily::monospace()];
            std::erase(list, "mono");
            list.insert(list.begin(), "mono-plain");
            definitions.families[FontFamily::named("mono-plain")] = list;
        }
        // `definitions` refers into `installed` and is moved from here, so changes to the fonts
        // have to come before this line.
        ctx.set_fonts(std::move(definitions));
        m_set = std::move(installed.set);
    }

    // Lays out one line of text and returns its height, so that the caller can place the next one.
    // The set picks the family for the slant and weight, and both also go into the format.
    float line(gui::Painter& p, gui::Context& ctx, Pos2 at, std::string const& text, fonts::FontSet const& set,
        float size, float weight, bool italic)
    {
        auto const pick = set.family(italic, weight);
        gui::TextFormat format;
        format.font_id = { size, pick.family };
        format.color = m_theme.text;
        format.weight = weight;
        format.italic = italic;
        // Set only when the font has an optical size axis; otherwise the format keeps its default.
        if (set.has_size_axis)
            format.optical_size = size;
        gui::LayoutJob job;
        job.append(text, 0.0f, format);
        auto galley = ctx.layout_job(std::move(job));
        // Read before the galley is moved into the painter on the next line.
        float const height = galley->rect.height();
        p.galley(at, std::move(galley), m_theme.text);
        return height;
    }

    void caption(gui::Painter& p, Pos2 at, std::string const& text)
    {
        p.text(at, text, { 11.0f, FontFamily::proportional() }, m_theme.text_muted);
    }

    void paint(gui::Context& ctx)
    {
        Theme const& t = m_theme;
        gui::Painter p = ctx.layer_painter(gui::LayerId::background());
        p.rect_filled(ctx.screen_rect(), {}, t.bg);
        p.text({ 24, 16 }, std::string("Fonts (") + (t.is_dark ? "dark" : "light") + ")",
            { 16, FontFamily::proportional() }, t.heading);

        // Runs down the window as the y of the next thing to draw; each section moves it on by
        // what it has used.
        float y = 48.0f;
        caption(p, { 24, y }, "Interface text: 400, 600 and 800, upright and italic");
        y += 18.0f;
        for (float weight : { 400.0f, 600.0f, 800.0f }) {
            std::string const label = std::to_string(static_cast<int>(weight));
            // The upright line alone sets the step down. The italic one shares its y in a second
            // column at x = 390, so its height is not used.
            float const h = line(p, ctx, { 24, y }, label + " The quick brown fox jumps", m_set, 15, weight, false);
            line(p, ctx, { 390, y }, label + " The quick brown fox jumps", m_set, 15, weight, true);
            y += h + 6.0f;
        }

        y += 14.0f;
        caption(p, { 24, y }, "Code: ligatures on, then off");
        y += 18.0f;
        p.text({ 24, y }, ARROWS, { 16, FontFamily::monospace() }, t.text);
        p.text({ 390, y }, ARROWS, { 16, FontFamily::named("mono-plain") }, t.text);
        y += 34.0f;

        caption(p, { 24, y }, m_set.note ? "Note text: DejaVu Serif" : "Note text: DejaVu Serif is not installed");
        y += 18.0f;
        // Without the note font the caption above says so and no samples are drawn, so the
        // specimen still works on a system that lacks it.
        if (m_set.note) {
            struct Style {
                char const* name;
                float weight;
                bool italic;
            };
            for (Style s : { Style { "Regular", 400, false }, Style { "Italic", 400, true },
                     Style { "Bold", 700, false }, Style { "Bold italic", 700, true } }) {
                // `y` is read for the position before the line's height and a gap of 6 are added
                // to it.
                y += line(p, ctx, { 24, y }, std::string(s.name) + ": Sphinx of black quartz, judge my vow.",
                         *m_set.note, 17, s.weight, s.italic)
                    + 6.0f;
            }
        }
    }

    Theme m_theme;
    std::string m_out;
    std::array<std::size_t, 2> m_expected;
    fonts::FontSet m_set;
    int m_frames = 0;
};

} // namespace

int main(int argc, char** argv)
{
    auto arguments = gui_tools::parse_arguments(
        argc, argv, "usage: wendle_ui_font_specimen OUT.png [--scale N] [--scene dark|light]", { "dark", "light" });
    if (!arguments)
        return gui_tools::USAGE;
    // Any scene but "light", including none given, means dark. The expected size is cut to whole
    // pixels: at a scale of 1.5 it is 1140 by 525.
    Specimen app(arguments->scene == "light" ? Theme::light() : Theme::dark(), arguments->out,
        static_cast<std::size_t>(SCENE.x * arguments->scale), static_cast<std::size_t>(SCENE.y * arguments->scale));
    return gui_tools::run_in_window("wendle font specimen", SCENE, arguments->scale, app);
}
