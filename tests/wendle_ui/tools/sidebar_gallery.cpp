// Opens a window with the sidebar over a small vault written to a temporary
// folder, puts it in one state, takes a screenshot and saves it:
//   switcher      the vault popover open, the pointer on a recent vault
//   card-note     a note's hover card, with tags
//   card-folder   a folder's card, with its recently edited notes and tags
//   card-picture  a picture's card, with its preview and colours
//   empty         an empty vault's view at rest
//   empty-hover   the same 0.3 s after the pointer came onto its picture
//   sections      the list with favourites, tag groups and a plugin's section
//   drag          a note carried onto a closed folder
//   drag-line     the same note carried to a row's top edge
//   wendle_ui_sidebar_gallery OUT.png [--scene NAME] [--theme dark|light] [--scale N]
// Exits 77 (a skip for CTest) when there is no display.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/app.hpp"
#include "gui/tools/screenshot_tool.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/sidebar/frame.hpp"
#include "wendle_ui/sidebar/row.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/tools/sidebar_scene.hpp"

namespace {

namespace fs = std::filesystem;
using gui::Pos2;
using wendle_ui::theme::Theme;

constexpr char const* USAGE = "usage: wendle_ui_sidebar_gallery OUT.png "
                              "[--scene switcher|card-note|card-folder|card-picture|empty|empty-hover|sections|drag|"
                              "drag-line] "
                              "[--theme dark|light] [--scale N]";
constexpr gui::Vec2 SIZE { 640.0f, 520.0f };
constexpr float WIDTH = 260.0f;

/// The scenes of the sidebar's list, drawn from a vault of their own.
bool list_scene(std::string const& scene)
{
    return scene == "sections" || scene == "drag" || scene == "drag-line";
}

gui::Vec2 size_of(std::string const& scene)
{
    return list_scene(scene) ? sidebar_scene::SIZE : SIZE;
}

// Rows of the tree with Garden open: Garden, Beds, Seeds, sunset.png,
// Journal, notes.pdf, Welcome.
Pos2 row(int index)
{
    return { 120.0f, 76.0f + 28.0f * static_cast<float>(index) + 14.0f };
}

/// A folder of its own under the system's temporary folder, gone at the end.
class Scratch {
public:
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "wendle-sidebar-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data()))
            m_path = made;
    }
    ~Scratch()
    {
        std::error_code ignored;
        if (!m_path.empty())
            fs::remove_all(m_path, ignored);
    }
    Scratch(Scratch const&) = delete;
    Scratch& operator=(Scratch const&) = delete;
    fs::path const& path() const { return m_path; }

    void write(fs::path const& relative, std::string const& text, int minutes_ago) const
    {
        fs::path const at = m_path / relative;
        fs::create_directories(at.parent_path());
        std::ofstream(at, std::ios::binary) << text;
        auto const when = std::chrono::system_clock::now() - std::chrono::minutes(minutes_ago);
        fs::last_write_time(at, std::chrono::file_clock::from_sys(when));
    }

private:
    fs::path m_path;
};

// A sunset over hills, for the picture card: made here, so the gallery
// needs no picture file.
gui::ColorImage sunset(std::size_t w, std::size_t h)
{
    gui::ColorImage image(w, h);
    for (std::size_t y = 0; y < h; ++y) {
        float const fy = static_cast<float>(y) / static_cast<float>(h);
        for (std::size_t x = 0; x < w; ++x) {
            float const fx = static_cast<float>(x) / static_cast<float>(w);
            float const hill = 0.62f + 0.08f * std::sin(fx * 7.0f) + 0.04f * std::sin(fx * 17.0f + 1.0f);
            float const sun = std::hypot(fx - 0.66f, (fy - 0.48f) * 0.7f);
            gui::Color32 c;
            if (fy > hill)
                c = gui::Color32::from_rgb(static_cast<std::uint8_t>(40 + 30 * fy), 60, 72);
            else if (sun < 0.09f)
                c = gui::Color32::from_rgb(255, 226, 150);
            else
                c = gui::Color32::from_rgb(static_cast<std::uint8_t>(236 - 60 * (1 - fy)),
                    static_cast<std::uint8_t>(110 + 40 * fy), static_cast<std::uint8_t>(150 - 70 * fy));
            image.pixels[y * w + x] = c;
        }
    }
    return image;
}

std::string paragraph(std::size_t words)
{
    std::string text;
    char const* some[] = { "soil", "water", "light", "seed", "row", "bed", "shade", "mulch" };
    for (std::size_t i = 0; i < words; ++i)
        text += std::string(some[i % 8]) + (i % 11 == 10 ? ".\n" : " ");
    return text;
}

class Gallery : public gui::App {
public:
    Gallery(Theme theme, std::string scene, std::string out, std::size_t w, std::size_t h)
        : m_theme(std::move(theme))
        , m_scene(std::move(scene))
        , m_out(std::move(out))
        , m_expected { w, h }
    {
        fs::path const vault = m_dir.path() / "Notes";
        if (!empty_scene() && !list_scene(m_scene)) {
            m_dir.write("Notes/Garden/Garden.md",
                "---\ntitle: The garden\ncolor: green\n---\n# The garden\n\nWhat grows where, and when to sow it: "
                "beds, seeds and the jobs of each season.\n",
                300);
            m_dir.write("Notes/Garden/Beds.md", paragraph(420), 12);
            m_dir.write("Notes/Garden/Seeds.md", paragraph(160), 95);
            m_dir.write("Notes/Garden/sunset.png", "", 2000);
            m_dir.write("Notes/Journal/Ideas.md", paragraph(60), 3000);
            m_dir.write("Notes/Welcome.md", "# Welcome\n\n" + paragraph(1240), 40);
            m_dir.write("Notes/notes.pdf", std::string(181234, 'p'), 9000);
            (void)gui::png::write(vault / "Garden/sunset.png", sunset(320, 200));
        }
        fs::create_directories(m_dir.path() / "Work");
        fs::create_directories(m_dir.path() / "Recipes");
        m_files = std::make_shared<wendle_fs::disk::DiskFs>(vault);
        fs::create_directories(vault);
        m_roots = wendle_core::vault::scan_in(*m_files).tree;
        m_vault = vault;
        m_recent = { vault, m_dir.path() / "Work", m_dir.path() / "gone", m_dir.path() / "Recipes" };
        m_sidebar.open_folders.insert(vault / "Garden");

        auto meta = [&](char const* path, std::vector<std::string> tags, std::optional<std::string> colour,
                        std::optional<std::string> title) {
            wendle_core::vault::NoteMeta m;
            m.tags = std::move(tags);
            m.color = std::move(colour);
            m.title = std::move(title);
            m_index.put(vault / path, std::move(m));
        };
        meta("Garden/Garden.md", { "garden" }, "green", "The garden");
        meta("Garden/Beds.md", { "garden", "todo", "spring" }, std::nullopt, std::nullopt);
        meta("Garden/Seeds.md", { "garden", "spring" }, std::nullopt, std::nullopt);
        meta("Welcome.md", { "start", "guide", "vault" }, "purple", "Welcome to the garden");
        meta("Journal/Ideas.md", { "ideas" }, std::nullopt, std::nullopt);
    }

    int status = 1;

    // A clock that runs a tenth of a second a frame, so cards are open and
    // settled by the screenshot; the empty view's pointer comes onto the
    // picture at frame 17 and then the clock stands 0.3 s later.
    void raw_input_hook(gui::Context&, gui::input::RawInput& raw) override
    {
        if (list_scene(m_scene)) {
            list_input(raw);
            return;
        }
        raw.time = 100.0 + 0.1 * m_frames;
        if (m_scene == "switcher") {
            Pos2 const button { 60, 20 };
            if (m_frames == 2)
                raw.events.push_back(
                    gui::input::PointerButtonEvent { button, gui::input::PointerButton::Primary, true, {} });
            else if (m_frames == 3)
                raw.events.push_back(
                    gui::input::PointerButtonEvent { button, gui::input::PointerButton::Primary, false, {} });
            raw.events.push_back(gui::input::PointerMovedEvent { m_frames < 5 ? button : Pos2 { 110, 190 } });
            return;
        }
        if (m_scene == "empty-hover") {
            raw.time = m_frames < 17 ? 100.0 : m_frames == 17 ? 101.0 : 101.3;
            raw.events.push_back(
                gui::input::PointerMovedEvent { m_frames < 17 ? Pos2 { 400, 400 } : Pos2 { 150, 150 } });
            return;
        }
        Pos2 at { 400, 400 };
        if (m_scene == "card-note")
            at = row(6);
        else if (m_scene == "card-folder")
            at = row(0);
        else if (m_scene == "card-picture")
            at = row(3);
        raw.events.push_back(gui::input::PointerMovedEvent { at });
    }

    void update(gui::Context& ctx) override
    {
        if (gui_tools::save_delivered_screenshot(ctx, m_out, m_expected[0], m_expected[1]))
            status = 0;
        m_images.poll();
        if (m_frames == 0) {
            m_theme.apply(ctx);
            m_fonts = wendle_ui::fonts::install_picked(ctx, wendle_ui::fonts::SystemFonts::Used, {});
            picture(ctx);
        }
        ctx.layer_painter(gui::LayerId::background()).rect_filled(ctx.screen_rect(), {}, m_theme.bg);
        gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("sidebar-gallery"), ctx.screen_rect());
        if (list_scene(m_scene)) {
            sidebar_scene::sidebar(ui, wendle_ui::widgets::Kit { m_theme, m_fonts }, m_list, m_list_sidebar, m_actions);
            next_frame(ctx);
            return;
        }
        gui::Rect const rect = gui::Rect::from_min_size({ 0, 0 }, { WIDTH, SIZE.y });
        wendle_ui::sidebar::SidebarContext const context { .theme = m_theme,
            .fonts = m_fonts,
            .vault = m_vault,
            .new_note_keys = std::string("Ctrl+N"),
            .today_keys = std::string("Ctrl+Shift+D"),
            .fs = m_files.get(),
            .roots = m_roots,
            .recent = m_recent,
            .index = &m_index,
            .images = &m_images };
        m_actions.clear();
        wendle_ui::sidebar::show(ui, rect, m_sidebar, context, m_actions);
        next_frame(ctx);
    }

private:
    void next_frame(gui::Context& ctx)
    {
        // The picture card is shot once its picture is there.
        if (m_frames == 19 && m_images.loading() > 0) {
            ctx.request_repaint();
            return;
        }
        if (ctx.current_pass_index() == 0)
            ++m_frames;
        if (m_frames == 20)
            ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
        if (m_frames < 60)
            ctx.request_repaint();
        else
            ctx.send_viewport_cmd(gui::output::command::Close {});
    }

    // The list scenes' clock moves a hundredth of a second a frame, so a drag
    // resting on a closed folder does not open it before the screenshot.
    void list_input(gui::input::RawInput& raw) const
    {
        raw.time = 100.0 + 0.01 * m_frames;
        if (m_scene == "sections") {
            raw.events.push_back(gui::input::PointerMovedEvent { sidebar_scene::ON_SEEDS });
            return;
        }
        using sidebar_scene::DRAG_FROM;
        Pos2 const to = m_scene == "drag" ? sidebar_scene::ONTO_FOLDER : sidebar_scene::NEAR_EDGE;
        if (m_frames <= 3) {
            raw.events.push_back(gui::input::PointerMovedEvent { DRAG_FROM });
            if (m_frames == 3)
                raw.events.push_back(
                    gui::input::PointerButtonEvent { DRAG_FROM, gui::input::PointerButton::Primary, true, {} });
            return;
        }
        float const f = std::min(1.0f, static_cast<float>(m_frames - 3) / 8.0f);
        raw.events.push_back(gui::input::PointerMovedEvent { DRAG_FROM + (to - DRAG_FROM) * f });
    }

    bool empty_scene() const { return m_scene == "empty" || m_scene == "empty-hover"; }

    // The window's picture cache over the scratch vault: the sunset is
    // decoded from its file like any picture.
    void picture(gui::Context& ctx)
    {
        m_images = wendle_ui::images::Images(ctx);
        m_images.set_vault(m_files);
    }

    Theme m_theme;
    std::string m_scene;
    std::string m_out;
    std::array<std::size_t, 2> m_expected;
    Scratch m_dir;
    std::shared_ptr<wendle_fs::disk::DiskFs> m_files;
    std::vector<wendle_core::vault::Node> m_roots;
    std::optional<fs::path> m_vault;
    std::vector<fs::path> m_recent;
    wendle_core::vault::NoteIndex m_index;
    wendle_ui::images::Images m_images;
    wendle_ui::sidebar::Sidebar m_sidebar;
    sidebar_scene::Vault m_list;
    wendle_ui::sidebar::Sidebar m_list_sidebar = sidebar_scene::state();
    wendle_ui::sidebar::Actions m_actions;
    wendle_ui::fonts::FontSet m_fonts;
    int m_frames = 0;
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    bool light = false;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--theme") == 0) {
            if (i + 1 >= argc || (std::strcmp(argv[i + 1], "light") != 0 && std::strcmp(argv[i + 1], "dark") != 0)) {
                std::fprintf(stderr, "wendle_ui_sidebar_gallery: the theme is dark or light\n%s\n", USAGE);
                return gui_tools::USAGE;
            }
            light = std::strcmp(argv[++i], "light") == 0;
            continue;
        }
        rest.push_back(argv[i]);
    }
    auto args = gui_tools::parse_arguments(static_cast<int>(rest.size()), rest.data(), USAGE,
        { "switcher", "card-note", "card-folder", "card-picture", "empty", "empty-hover", "sections", "drag",
            "drag-line" });
    if (!args)
        return gui_tools::USAGE;
    gui::Vec2 const size = size_of(args->scene);
    Gallery app(light ? Theme::light() : Theme::dark(), args->scene, args->out,
        static_cast<std::size_t>(size.x * args->scale), static_cast<std::size_t>(size.y * args->scale));
    return gui_tools::run_in_window("wendle sidebar gallery", size, args->scale, app);
}
