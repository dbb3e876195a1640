#pragma once

// What the screenshot programs share: the skip code CTest reads, saving the
// screenshot a frame delivers with its checks, and opening the window when
// there is a display.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "gui/context.hpp"
#include "gui/platform/sdl.hpp"
#include "gui/png.hpp"

namespace gui_tools {

/// The exit code CTest counts as a skip.
constexpr int SKIP = 77;

/// Writes the screenshot to `out` when it has the expected size and reads it
/// back; says on stderr what went wrong otherwise.
inline bool save_screenshot(gui::ColorImage const& image, std::string const& out, std::size_t width, std::size_t height)
{
    if (image.width() != width || image.height() != height) {
        std::fprintf(stderr, "screenshot is %zux%zu, expected %zux%zu\n", image.width(), image.height(), width, height);
        return false;
    }
    if (auto written = gui::png::write(out, image); !written) {
        std::fprintf(stderr, "couldn't save %s: %s\n", out.c_str(), written.error().message().c_str());
        return false;
    }
    auto back = gui::png::read(out);
    if (!back || back->size != image.size) {
        std::fprintf(stderr, "the written PNG doesn't read back at the same size\n");
        return false;
    }
    return true;
}

/// Saves a screenshot found among this frame's events as `save_screenshot`
/// does, and closes the window; true when one was saved.
inline bool save_delivered_screenshot(gui::Context& ctx, std::string const& out, std::size_t width, std::size_t height)
{
    bool saved = false;
    for (gui::Event const& e : ctx.input().events()) {
        if (auto* shot = std::get_if<gui::input::ScreenshotEvent>(&e)) {
            ctx.send_viewport_cmd(gui::output::command::Close {});
            saved = save_screenshot(*shot->image, out, width, height) || saved;
        }
    }
    return saved;
}

/// Runs `app` in a window of `size` points at `scale`; SKIP without a display
/// or a window, else the app's own status.
template<typename App> int run_in_window(char const* title, gui::Vec2 size, float scale, App& app)
{
    char const* display = std::getenv("DISPLAY");
    char const* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) {
        std::fprintf(stderr, "no display: skipped\n");
        return SKIP;
    }
    gui::platform::sdl::NativeOptions options;
    options.title = title;
    options.inner_size = size * scale;
    options.resizable = false;
    options.vsync = false;
    options.pixels_per_point = scale;
    if (auto ran = gui::platform::sdl::run(options, app); !ran) {
        std::fprintf(stderr, "no window: %s: skipped\n", ran.error().message().c_str());
        return SKIP;
    }
    return app.status;
}

} // namespace gui_tools
