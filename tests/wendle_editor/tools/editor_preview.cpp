// Opens a real window with a note in an editor, as a note tab shows it.
//   wendle_editor_preview [NOTE.md] [--theme dark|light] [--size WxH] [--card]
//                         [--scale N] [--screenshot OUT.png]
// Without a note it shows a sample with front matter, headings, lists, a
// callout, code and a table. With --screenshot it saves the window after a few
// frames and closes; otherwise it stays open until closed. Exits 77 (a skip
// for CTest) when there is no display, 2 on arguments it doesn't know.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "gui/app.hpp"
#include "gui/context.hpp"
#include "gui/tools/screenshot_tool.hpp"
#include "gui/ui.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

using gui::Vec2;
using wendle_ui::theme::Theme;

constexpr char const* USAGE = "usage: wendle_editor_preview [NOTE.md] [--theme dark|light] [--size WxH] [--card] "
                              "[--scale N] [--screenshot OUT.png]";

constexpr char const* SAMPLE = "---\n"
                               "title: Field notes\n"
                               "tags: [garden, log]\n"
                               "---\n"
                               "# Field notes\n"
                               "Notes from the **spring** planting, with *a few* `inline` bits and a "
                               "[[Seed list|link]] to the seed list. This paragraph runs long enough to wrap "
                               "onto a second row of the text column.\n"
                               "## Beds\n"
                               "- Tomatoes along the south fence\n"
                               "- [ ] Stake the beans\n"
                               "- [x] Turn the compost\n"
                               "1. Water in the morning\n"
                               "2. Mulch after rain\n"
                               "> [!tip] Watering\n"
                               "> Deep and rare beats shallow and often.\n"
                               "```python\n"
                               "def water(bed):\n"
                               "    return bed.dry()\n"
                               "```\n"
                               "| Bed | Crop | Sown |\n"
                               "| --- | --- | --- |\n"
                               "| 1 | Tomato | April |\n"
                               "| 2 | Beans | May |\n"
                               "### Next\n"
                               "Check the <span style=\"color:green\">seedlings</span> on Friday.\n";

struct Options {
    std::optional<std::string> note;
    std::optional<std::string> screenshot;
    Vec2 size { 1280.0f, 800.0f };
    float scale = 1.0f;
    bool light = false;
    bool card = false;
};

std::optional<Options> parse(int argc, char** argv)
{
    Options o;
    auto refuse = [](std::string const& what) -> std::optional<Options> {
        std::fprintf(stderr, "wendle_editor_preview: %s\n%s\n", what.c_str(), USAGE);
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        std::string_view const arg = argv[i];
        if (arg == "--card") {
            o.card = true;
            continue;
        }
        bool const valued = arg == "--theme" || arg == "--size" || arg == "--scale" || arg == "--screenshot";
        if (valued && i + 1 >= argc)
            return refuse(std::string(arg) + " needs a value");
        if (arg == "--theme") {
            std::string_view const v = argv[++i];
            if (v != "dark" && v != "light")
                return refuse("the theme is dark or light, not '" + std::string(v) + "'");
            o.light = v == "light";
        } else if (arg == "--size") {
            float w = 0.0f;
            float h = 0.0f;
            if (std::sscanf(argv[++i], "%fx%f", &w, &h) != 2 || !(w >= 100.0f && w <= 4000.0f)
                || !(h >= 100.0f && h <= 4000.0f))
                return refuse("the size is WxH, each 100 to 4000, not '" + std::string(argv[i]) + "'");
            o.size = { w, h };
        } else if (arg == "--scale") {
            char* end = nullptr;
            float const n = std::strtof(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || !std::isfinite(n) || !(n > 0.0f) || n > 8.0f)
                return refuse("the scale must be a number from 0 to 8, not '" + std::string(argv[i]) + "'");
            o.scale = n;
        } else if (arg == "--screenshot") {
            o.screenshot = std::string(argv[++i]);
        } else if (arg.starts_with("-")) {
            return refuse("unknown option " + std::string(arg));
        } else if (o.note) {
            return refuse("one note only, not also " + std::string(arg));
        } else {
            o.note = std::string(arg);
        }
    }
    return o;
}

class Preview : public gui::App {
public:
    Preview(Options options, std::string text)
        : m_options(std::move(options))
        , m_theme(m_options.light ? Theme::light() : Theme::dark())
        , m_editor(wendle_core::document::Document(text), 0x6564'6974'6f72ull)
    {
        m_editor.document.set_selection(wendle_core::document::Selection::caret(0));
    }

    int status = 0;

    void update(gui::Context& ctx) override
    {
        if (m_options.screenshot) {
            auto const w = static_cast<std::size_t>(std::lround(m_options.size.x * m_options.scale));
            auto const h = static_cast<std::size_t>(std::lround(m_options.size.y * m_options.scale));
            for (gui::Event const& e : ctx.input().events()) {
                if (std::holds_alternative<gui::input::ScreenshotEvent>(e))
                    status = gui_tools::save_delivered_screenshot(ctx, *m_options.screenshot, w, h) ? 0 : 1;
            }
        }
        if (m_frames == 0) {
            m_theme.apply(ctx);
            m_fonts = wendle_ui::fonts::install_picked(ctx, wendle_ui::fonts::SystemFonts::Used, {});
        }
        paint(ctx);
        ++m_frames;
        if (m_options.screenshot) {
            if (m_frames == 5)
                ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
            if (m_frames < 60)
                ctx.request_repaint();
            else
                ctx.send_viewport_cmd(gui::output::command::Close {});
        }
    }

private:
    void paint(gui::Context& ctx)
    {
        gui::Rect const screen = ctx.screen_rect();
        gui::Painter painter = ctx.layer_painter(gui::LayerId::background());
        painter.rect_filled(screen, {}, m_options.card ? m_theme.chrome : m_theme.bg);
        gui::Rect rect = screen;
        if (m_options.card) {
            // A board card: a small surface in the middle of the window.
            rect = gui::Rect::from_center_size(screen.center(), { 320.0f, 360.0f });
            m_theme.paint_card(painter, rect, 8, m_theme.raised, 1);
        }
        gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::Id { 1 }, rect);
        wendle_editor::EditorEnv const env {
            .theme = m_theme, .fonts = m_fonts, .images = m_images, .keys_free = true, .card = m_options.card
        };
        (void)m_editor.show(ui, rect, env);
    }

    Options m_options;
    Theme m_theme;
    wendle_ui::fonts::FontSet m_fonts;
    wendle_ui::images::Images m_images;
    wendle_editor::Editor m_editor;
    int m_frames = 0;
};

} // namespace

int main(int argc, char** argv)
{
    std::optional<Options> options = parse(argc, argv);
    if (!options)
        return gui_tools::USAGE;
    std::string text = SAMPLE;
    if (options->note) {
        std::ifstream in(*options->note, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "wendle_editor_preview: couldn't read %s\n", options->note->c_str());
            return 1;
        }
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    Vec2 const size = options->size;
    float const scale = options->scale;
    Preview app(std::move(*options), std::move(text));
    return gui_tools::run_in_window("wendle editor preview", size, scale, app);
}
