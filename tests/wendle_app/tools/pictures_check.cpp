// Starts wendle through its real start-up in a throwaway home folder set to
// the light look, on a vault whose two notes embed pictures side by side: a
// PNG, a JPEG, a WebP and a GIF in one; an AVIF, an SVG file, a drawing and a
// file that is not there in the other. Checks that each picture is decoded
// from its file at its own size and the missing one says so, then that the
// dark look draws only the drawing again, and saves screenshots:
// - "light": both notes once their pictures are in;
// - "dark": after the command theme.toggle_mode, with the drawing redrawn.
//   wendle_app_checks pictures OUT_PREFIX --vault FIXTURE
// Writes OUT_PREFIX_<name>.png. Exits 77 (a skip for CTest) without a
// display, 1 when a check fails.

#include <cstdio>
#include <string>
#include <vector>

#include <SDL.h>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/settings.hpp"
#include "window_checks.hpp"

namespace pictures_checks {

using namespace wendle_check;
using namespace wendle_ui::images;

namespace fs = std::filesystem;

// What each embedded file should come to, in pixels (one point each under
// the check's display), or the message shown in its place.
struct Expected {
    char const* file;
    gui::Vec2 size;
    char const* message = nullptr;
};

Expected const EXPECTED[] = {
    { "photo.png", { 300, 160 } },
    { "photo.jpg", { 240, 180 } },
    { "photo.webp", { 280, 140 } },
    { "photo.gif", { 220, 150 } },
    { "photo.avif", { 260, 170 } },
    // SVG files are no raster picture the decoders read.
    { "diagram.svg", {}, "Unsupported image format" },
    { "missing.png", {}, "Image not found" },
};

class Shooter final : public Wrapped {
public:
    Shooter(std::unique_ptr<gui::App> inner, SDL_Window*, fs::path notes, std::string prefix)
        : Wrapped(std::move(inner))
        , m_notes(std::move(notes))
        , m_prefix(std::move(prefix))
    {
    }

    void update(gui::Context& ctx) override
    {
        m_inner->update(ctx);
        if (ctx.current_pass_index() != 0)
            return;
        ++m_frames;
        for (gui::Event const& e : ctx.input().events()) {
            if (auto const* shot = std::get_if<gui::input::ScreenshotEvent>(&e)) {
                save_screenshot(*shot, m_prefix + "_" + m_names[shot->user_data] + ".png");
                m_shooting = false;
            }
        }
        ctx.request_repaint();
        if (give_up_if(ctx, !m_app || seconds_since(m_started) > STUCK, "the check got stuck"))
            return;
        if (m_shooting || m_frames < m_wait)
            return;
        switch (m_stage++) {
        case 0: {
            if (m_app->vault_path() != m_notes) {
                --m_stage;
                return;
            }
            m_app->open_looking(m_notes / "Rasters.md", true);
            m_app->open_looking(m_notes / "Others.md", true);
            std::uint64_t const second = m_app->front_tab()->id;
            m_app->split_at(m_app->tabs().groups.focused().id, wendle_app::groups::Side::Right, second);
            m_wait = m_frames + 3;
            return;
        }
        case 1:
            if (!settled()) {
                --m_stage;
                return;
            }
            check_pictures();
            m_drawing = texture_of("sketch.excalidraw");
            m_png = texture_of("photo.png");
            check(m_drawing.has_value(), "the drawing is drawn as a picture");
            m_wait = m_frames + 4;
            return;
        case 2:
            shoot(ctx, "light");
            return;
        case 3:
            check(m_app->run_id(ctx, "theme.toggle_mode", ctx.input().time), "theme.toggle_mode ran");
            m_toggled = m_frames;
            m_wait = m_frames + 3;
            return;
        case 4:
            // The look goes on in the frame's upkeep, and the drawing comes
            // back from a worker some frames later.
            if ((!m_app->theme().is_dark || !settled() || texture_of("sketch.excalidraw") == m_drawing)
                && m_frames - m_toggled < 600) {
                --m_stage;
                return;
            }
            check(m_app->theme().is_dark, "the dark look is on");
            check(texture_of("photo.png") == m_png, "the dark look keeps the PNG's texture");
            check(texture_of("sketch.excalidraw").has_value() && texture_of("sketch.excalidraw") != m_drawing,
                "the dark look draws the drawing again");
            m_wait = m_frames + 4;
            return;
        case 5:
            shoot(ctx, "dark");
            return;
        default:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

private:
    Shown shown(char const* file) { return m_app->images_mut().get_with(file, m_notes, m_notes); }

    // Every embedded picture has its answer: none is loading.
    bool settled()
    {
        for (Expected const& e : EXPECTED) {
            if (std::holds_alternative<shown::Loading>(shown(e.file)))
                return false;
        }
        return !std::holds_alternative<shown::Loading>(shown("sketch.excalidraw"));
    }

    std::optional<gui::TextureId> texture_of(char const* file)
    {
        Shown const answer = shown(file);
        if (auto const* ready = std::get_if<shown::Ready>(&answer))
            return ready->texture;
        return std::nullopt;
    }

    void check_pictures()
    {
        for (Expected const& e : EXPECTED) {
            Shown const answer = shown(e.file);
            if (e.message) {
                auto const* failed = std::get_if<shown::Failed>(&answer);
                check(failed && failed->message == e.message, std::string(e.file) + " says \"" + e.message + "\"");
                continue;
            }
            auto const* ready = std::get_if<shown::Ready>(&answer);
            check(ready && ready->size == e.size,
                std::string(e.file) + " is shown at its own size"
                    + (ready ? " (" + std::to_string(static_cast<int>(ready->size.x)) + " by "
                                + std::to_string(static_cast<int>(ready->size.y)) + ")"
                             : ""));
        }
    }

    void shoot(gui::Context& ctx, std::string name)
    {
        m_names.push_back(std::move(name));
        ctx.send_viewport_cmd(gui::output::command::Screenshot { m_names.size() - 1 });
        m_shooting = true;
        m_wait = m_frames + 2;
    }

    fs::path m_notes;
    std::string m_prefix;
    std::vector<std::string> m_names;
    std::optional<gui::TextureId> m_drawing;
    std::optional<gui::TextureId> m_png;
    int m_stage = 0;
    int m_frames = 0;
    int m_toggled = 0;
    Clock::time_point const m_started = Clock::now();
    int m_wait = 3;
    bool m_shooting = false;
};

int run_check(Arguments const& args)
{
    Home const home(args.get("--vault"), "mode\tlight\n");
    return run_checks(driven_by<Shooter>(home.notes, args.get("OUT_PREFIX")));
}

} // namespace pictures_checks

int wendle_check::pictures_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks pictures OUT_PREFIX --vault FIXTURE",
            .own_display = "WENDLE_PICTURES_CHECK_OWN_DISPLAY",
            .needs = {} },
        pictures_checks::run_check);
}
