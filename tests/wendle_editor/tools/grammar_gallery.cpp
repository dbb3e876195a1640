// Opens a window with a short text in each of the thirteen built-in languages,
// coloured by the highlighter's worker with the languages' grammars and drawn
// through the kit's code view, and saves a screenshot once every text is
// coloured (or after a few seconds, with the rest plain).
//   wendle_editor_grammar_gallery OUT.png [--scene dark|light] [--scale N]
// Exits 77 (a skip for CTest) when there is no display, 2 on arguments it
// doesn't know, 1 when a text stayed uncoloured.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../highlight/grammar_fixtures.hpp"
#include "gui/app.hpp"
#include "gui/context.hpp"
#include "gui/tools/screenshot_tool.hpp"
#include "gui/ui.hpp"
#include "wendle_editor/highlight/blocks.hpp"
#include "wendle_editor/highlight/highlighter.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace {

namespace hl = wendle_editor::highlight;
using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using wendle_ui::theme::Theme;

constexpr char const* USAGE = "usage: wendle_editor_grammar_gallery OUT.png [--scene dark|light] [--scale N]";
constexpr Vec2 SIZE { 1280.0f, 800.0f };
constexpr int COLUMNS = 3;
constexpr float MARGIN = 24.0f;
constexpr float GAP = 16.0f;
constexpr float CELL_W = (SIZE.x - 2.0f * MARGIN - (COLUMNS - 1) * GAP) / COLUMNS;
constexpr float CELL_H = 152.0f;

class Gallery : public gui::App {
public:
    Gallery(Theme theme, std::string out, std::size_t w, std::size_t h)
        : m_theme(std::move(theme))
        , m_out(std::move(out))
        , m_expected { w, h }
    {
        // Without the closing line break, which would show as an empty
        // numbered line.
        for (auto const& fixture : grammar_fixtures::fixtures()) {
            std::string_view text = fixture.text;
            if (text.ends_with('\n'))
                text.remove_suffix(1);
            m_texts.push_back(std::make_shared<std::string const>(text));
        }
        m_lines.resize(m_texts.size());
    }

    int status = 1;

    void update(gui::Context& ctx) override
    {
        if (gui_tools::save_delivered_screenshot(ctx, m_out, m_expected[0], m_expected[1]))
            status = m_all_coloured ? 0 : 1;
        if (m_frames == 0) {
            m_theme.apply(ctx);
            m_fonts = wendle_ui::fonts::install_picked(ctx, wendle_ui::fonts::SystemFonts::Used, {});
            auto made = hl::Highlighter::create(ctx);
            if (made)
                m_highlighter = std::make_unique<hl::Highlighter>(std::move(*made));
        }
        if (m_highlighter)
            m_highlighter->poll();

        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("grammar-gallery"), ctx.screen_rect());
        wendle_ui::widgets::Kit kit { m_theme, m_fonts };
        ui.painter().rect_filled(ui.max_rect(), {}, m_theme.bg);
        Pos2 const origin = ui.max_rect().min;
        bool all = true;
        auto const& fixtures = grammar_fixtures::fixtures();
        for (std::size_t i = 0; i < fixtures.size(); ++i) {
            if (m_highlighter && !m_lines[i])
                m_lines[i] = m_highlighter->get(hl::key(fixtures[i].lang, *m_texts[i]), fixtures[i].lang, m_texts[i]);
            all = all && m_lines[i];
            float x = MARGIN + static_cast<float>(i % COLUMNS) * (CELL_W + GAP);
            float y = 14.0f + static_cast<float>(i / COLUMNS) * CELL_H;
            auto title = wendle_ui::styled_label(
                ui, m_fonts, fixtures[i].lang.display(), 11.5f, 600.0f, INFINITY, m_theme.text_faint, false);
            ui.painter().galley(origin + Vec2(x, y), title, m_theme.text_faint);
            gui::Ui cell = ui.child(Rect::from_min_size(origin + Vec2(x, y + 20.0f), { CELL_W, CELL_H - 28.0f }));
            kit.code(cell, *m_texts[i], m_lines[i], true);
        }
        m_all_coloured = all;

        if (ctx.current_pass_index() == 0)
            ++m_frames;
        // The shot waits for the worker (each language's queries compile on
        // first use), but never for long.
        if (!m_shot && ((all && m_frames >= 5) || m_frames >= 600)) {
            ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
            m_shot = true;
            m_shot_frame = m_frames;
        }
        if (!m_shot || m_frames < m_shot_frame + 30)
            ctx.request_repaint();
        else
            ctx.send_viewport_cmd(gui::output::command::Close {});
    }

private:
    Theme m_theme;
    std::string m_out;
    std::size_t m_expected[2];
    wendle_ui::fonts::FontSet m_fonts;
    std::unique_ptr<hl::Highlighter> m_highlighter;
    std::vector<hl::SharedText> m_texts;
    std::vector<wendle_ui::theme::SharedLineSpans> m_lines;
    int m_frames = 0;
    int m_shot_frame = 0;
    bool m_shot = false;
    bool m_all_coloured = false;
};

} // namespace

int main(int argc, char** argv)
{
    auto arguments = gui_tools::parse_arguments(argc, argv, USAGE, { "dark", "light" });
    if (!arguments)
        return gui_tools::USAGE;
    auto w = static_cast<std::size_t>(SIZE.x * arguments->scale + 0.5f);
    auto h = static_cast<std::size_t>(SIZE.y * arguments->scale + 0.5f);
    Gallery app(arguments->scene == "light" ? Theme::light() : Theme::dark(), arguments->out, w, h);
    int code = gui_tools::run_in_window("wendle grammar gallery", SIZE, arguments->scale, app);
    return code != 0 ? code : app.status;
}
