// Opens a window showing how files and folders look through the built-in pack
// and through the fixture pack (tinted and in its own colours), run-time
// icons (a picture, an animation and a moving drawing), and the application
// mark's release files, which it writes next to the screenshot first.
//   wendle_ui_pack_gallery OUT.png [--scale 2] [--theme dark|light]
// Exits 77 (a skip for CTest) when there is no display.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gui/app.hpp"
#include "gui/context.hpp"
#include "gui/png.hpp"
#include "gui/tools/screenshot_tool.hpp"
#include "wendle_ui/app_mark.hpp"
#include "wendle_ui/canvas.hpp"
#include "wendle_ui/icons/pack.hpp"
#include "wendle_ui/icons/registry.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

using gui::Color32;
using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using wendle_ui::icons::Icon;
using wendle_ui::icons::IconPack;
using wendle_ui::theme::Theme;
namespace fs = std::filesystem;
namespace drawing = wendle_plugin::drawing;

// In points, not pixels; main multiplies it by the scale to get the expected picture size.
constexpr Vec2 SCENE { 1200.0f, 820.0f };

// Each column lists these 14 names and then three folders, 24 points apart from y 70, ending at
// 478. The next section starts at 540, so there is room for about two more names.
char const* const FILES[] = { "run.sh", "Journal.md", "Plan.canvas", "Sketch.excalidraw", "photo.png", "song.mp3",
    "Makefile", "main.rs", "table.csv", "notes.log", "clip.mp4", "backup.zip", "README", "book.epub" };

gui::FontId font(float size)
{
    return { size, gui::FontFamily::proportional() };
}

// Builds a 16 by 16 SVG by ending each raw literal inside an open attribute quote. With "#2563eb"
// and 4 the circle gets r 4 and that fill. The fill goes in unescaped, so pass a plain colour; a
// radius up to 7 stays inside the square.
std::string disc(char const* fill, int radius)
{
    return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)")
        + R"(<rect x="1" y="1" width="14" height="14" rx="3" fill="#f59e0b"/><circle cx="8" cy="8" r=")"
        + std::to_string(radius) + R"(" fill=")" + fill + R"("/></svg>)";
}

// Every part is centred on 8, 8, the middle of a 16 by 16 icon. The hand starts at that point and
// is 5 long, so as it spins about it the tip stays inside the ring of radius 6.5.
wendle_ui::canvas::Canvas moving_drawing()
{
    namespace shape = drawing::shape;
    namespace motion = drawing::motions;
    wendle_ui::canvas::Canvas canvas;
    canvas.parts.push_back({ shape::Circle { { 8, 8 }, 6.5f, false } });
    drawing::Part hand { shape::Line { { 8, 8 }, { 8, 3 } } };
    hand.motion = drawing::Motion { motion::Spin { { 8, 8 } }, 3.0f, 0.0f };
    canvas.parts.push_back(hand);
    drawing::Part dot { shape::Circle { { 8, 8 }, 1.2f, true } };
    dot.motion = drawing::Motion { motion::Pulse { { 8, 8 }, 0.6f }, 1.0f, 0.0f };
    canvas.parts.push_back(dot);
    return canvas;
}

// Runs by counting frames: the first loads everything, the twentieth asks for the screenshot, and
// from the sixtieth on it asks the window to close.
class Gallery : public gui::App {
public:
    Gallery(Theme theme, std::string out, std::size_t expected_w, std::size_t expected_h)
        : m_theme(std::move(theme))
        , m_out(std::move(out))
        , m_expected { expected_w, expected_h }
    {
    }

    // Starts as failure and turns to 0 only once a screenshot has been saved, so a run that closes
    // without one leaves 1.
    int status = 1;

    void update(gui::Context& ctx) override
    {
        // The picture asked for in one frame arrives in a later one, so each frame looks for it
        // first.
        if (gui_tools::save_delivered_screenshot(ctx, m_out, m_expected[0], m_expected[1]))
            status = 0;
        // Loading packs and textures needs the context, which the constructor doesn't have. It
        // must come before paint, which uses what it loads.
        if (m_frames == 0)
            prepare(ctx);
        paint(ctx);
        ++m_frames;
        // The counter has just gone up, so this is true once, during the twentieth call.
        if (m_frames == 20)
            ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
        // Without a repaint request an idle window could stop drawing and the count would stall.
        // The screenshot has 40 frames to arrive before the close is sent.
        if (m_frames < 60)
            ctx.request_repaint();
        else
            ctx.send_viewport_cmd(gui::output::command::Close {});
    }

private:
    void prepare(gui::Context& ctx)
    {
        m_theme.apply(ctx);
        // Without the variable, the fixtures are looked up from the current directory.
        char const* source = std::getenv("WENDLE_SOURCE_DIR");
        fs::path root = source ? source : ".";
        m_tinted = IconPack::load(ctx, root / "tests/wendle_ui/fixtures/pack");
        // The same pack told to keep its pictures' own colours.
        fs::path own = fs::path(m_out).replace_extension("") += "_pack";
        // For shot.png the folder is shot_pack beside it. One left by an earlier run has to go
        // first, as a plain copy fails on files that already exist.
        fs::remove_all(own);
        fs::copy(root / "tests/wendle_ui/fixtures/pack", own);
        {
            // The whole file is read before the output stream opens, because opening it for
            // writing empties it. The extra parentheses keep the text line from being parsed as a
            // function declaration.
            std::ifstream in(own / "pack.toml");
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The key goes on the first line because in TOML anything after a table header belongs
            // to that table. The fixture must not set its own top-level tint, as a key may not
            // appear twice.
            std::ofstream(own / "pack.toml") << "tint = false\n" << text;
        }
        // Loaded only after the block above has closed both streams, so the edited file is
        // complete on disk.
        m_own_colours = IconPack::load(ctx, own);

        m_picture = *wendle_ui::icons::register_icon("gallery.picture", disc("#2563eb", 4), false, Icon::Plugin);
        // An animated SVG: a disc that grows.
        m_animation = *wendle_ui::icons::register_icon("gallery.animation",
            std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)")
                + R"(<rect x="1" y="1" width="14" height="14" rx="3" fill="#f59e0b"/><circle cx="8" cy="8" r="1")"
                + R"( fill="#dc2626"><animate attributeName="r" values="1;6" dur="1.2s" repeatCount="indefinite"/>)"
                + "</circle></svg>",
            false, Icon::Plugin);
        // Made from parts instead of SVG text, yet it yields the same Icon type, so paint can
        // treat all three in one loop.
        m_drawing = *wendle_ui::icons::register_drawn("gallery.drawing", moving_drawing(), Icon::Plugin);

        fs::path marks = fs::path(m_out).replace_extension("") += "_marks";
        if (auto written = wendle_ui::app_mark::write_all(marks)) {
            // The order matters: paint shows the first four as square tiles and takes the fifth as
            // the disk image's background. The files are read back from disk, so the gallery shows
            // what was really written.
            for (char const* name : { "wendle.png", "wendle-macos.png", "wendle.icon/Assets/w-light.png",
                     "wendle.icon/Assets/w-dark.png", "dmg-background.png" }) {
                if (auto image = gui::png::read(marks / name))
                    m_marks.push_back(ctx.load_texture_handle(name, *image));
            }
        }
    }

    void file_column(gui::Painter& p, IconPack const& pack, float x, char const* title) const
    {
        Theme const& t = m_theme;
        p.text({ x, 44 }, title, font(13), t.text);
        float y = 70.0f;
        for (char const* file : FILES) {
            pack.paint_up_to(p, pack.file(file), Rect::from_min_size({ x, y }, { 16, 16 }), t.text);
            p.text({ x + 24, y + 1 }, file, font(12), t.text_muted);
            y += 24.0f;
        }
        // Only the first element names std::pair; the list's type is deduced from it and the
        // others convert to it. The y position carries on from the files, so folders start at 406.
        for (auto [name, open] : { std::pair { "Work", false }, { "Work", true }, { "Daily Notes", false } }) {
            pack.paint_up_to(p, pack.folder(name, open), Rect::from_min_size({ x, y }, { 16, 16 }), t.text);
            p.text({ x + 24, y + 1 }, std::string(name) + (open ? " (open)" : ""), font(12), t.text_muted);
            y += 24.0f;
        }
    }

    void paint(gui::Context& ctx)
    {
        Theme const& t = m_theme;
        gui::Painter p = ctx.layer_painter(gui::LayerId::background());
        p.rect_filled(ctx.screen_rect(), {}, t.bg);
        p.text({ 24, 14 }, std::string("Icons through packs, run-time icons and the mark: ") + t.name, font(15),
            t.heading);
        IconPack const builtin = IconPack::builtin();
        file_column(p, builtin, 24, "Built-in pack");
        file_column(p, m_tinted, 214, "Fixture pack, tinted");
        file_column(p, m_own_colours, 404, "Fixture pack, own colours");

        p.text({ 24, 540 }, "Registered at run time, at 16, 20 and 32 points", font(13), t.text);
        float x = 24.0f;
        // Each icon is drawn at three sizes with gaps of 8: from x 24 they start at 24, 48 and 76
        // and end at 108, inside the step of 140.
        for (auto [icon, label] :
            { std::pair { m_picture, "picture" }, { m_animation, "animation" }, { m_drawing, "moving drawing" } }) {
            float left = x;
            for (float side : { 16.0f, 20.0f, 32.0f }) {
                Rect rect = Rect::from_min_size({ left, 566 }, { side, side });
                p.rect_filled(rect, {}, t.hover);
                builtin.paint_up_to(
                    p, icon, rect, t.text, wendle_ui::icons::PICTURE_LIMIT * 2, wendle_ui::icons::DRAWING_LIMIT * 2);
                left += side + 8.0f;
            }
            p.text({ x, 606 }, label, font(12), t.text_muted);
            x += 140.0f;
        }

        p.text({ 620, 44 }, "The mark: full, shadowed, light and dark letter layers", font(13), t.text);
        // Texture coordinates from corner to corner, so images are shown uncropped.
        Rect const whole { { 0, 0 }, { 1, 1 } };
        float left = 620.0f;
        for (std::size_t i = 0; i < m_marks.size() && i < 4; ++i) {
            Rect rect = Rect::from_min_size({ left, 70 }, { 128, 128 });
            p.rect_filled(rect, {}, t.hover);
            p.image(m_marks[i].id(), rect, whole, Color32::WHITE);
            left += 140.0f;
        }
        // Shown only when all five images were read, since index 4 is the background only then.
        if (m_marks.size() == 5) {
            p.text({ 620, 220 }, "The disk image's window", font(13), t.text);
            p.image(m_marks[4].id(), Rect::from_min_size({ 620, 246 }, { 495, 315 }), whole, Color32::WHITE);
        }
    }

    Theme m_theme;
    std::string m_out;
    std::array<std::size_t, 2> m_expected;
    IconPack m_tinted;
    IconPack m_own_colours;
    // Placeholders until prepare stores the registered icons.
    Icon m_picture = Icon::Plugin;
    Icon m_animation = Icon::Plugin;
    Icon m_drawing = Icon::Plugin;
    std::vector<gui::TextureHandle> m_marks;
    int m_frames = 0;
};

} // namespace

int main(int argc, char** argv)
{
    auto arguments = gui_tools::parse_arguments(
        argc, argv, "usage: wendle_ui_pack_gallery OUT.png [--scale N] [--scene dark|light]", { "dark", "light" });
    if (!arguments)
        return gui_tools::USAGE;
    // The scene name picks the theme, dark unless it is "light". At scale 2 the expected picture
    // is 2400 by 1640 pixels.
    Gallery app(arguments->scene == "light" ? Theme::light() : Theme::dark(), arguments->out,
        static_cast<std::size_t>(SCENE.x * arguments->scale), static_cast<std::size_t>(SCENE.y * arguments->scale));
    return gui_tools::run_in_window("wendle pack gallery", SCENE, arguments->scale, app);
}
