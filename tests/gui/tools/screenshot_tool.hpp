#pragma once

// What the screenshot programs share: the skip code CTest reads, saving the
// screenshot a frame delivers with its checks, and opening the window when
// there is a display.

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "gui/context.hpp"
#include "gui/platform/sdl.hpp"
#include "gui/png.hpp"
#include "support/missing.hpp"

namespace gui_tools {

/// The exit code of a tool that couldn't open a window: a skip for CTest, a
/// failure under CI=true.
inline int const SKIP = wendle_test::in_ci() ? 1 : wendle_test::SKIP_STATUS;
/// The exit code of a command line the tool doesn't understand.
constexpr int USAGE = 2;

/// What a screenshot tool was asked to do.
struct Arguments {
    std::string out;
    float scale = 1.0f;
    std::string scene;
};

/// Reads `OUT.png [--scale N] [--scene NAME]` (`--scene` only when `scenes`
/// is not empty; the first scene is the default). On a flag, scene or scale it
/// doesn't know, prints one line saying so and the usage to stderr and gives
/// none, so nothing is rendered or saved under a wrong name.
inline std::optional<Arguments> parse_arguments(
    int argc, char** argv, char const* usage, std::initializer_list<std::string_view> scenes = {})
{
    std::string program = argc > 0 ? argv[0] : "gui tool";
    program.erase(0, program.rfind('/') + 1);
    auto refuse = [&](std::string const& what) -> std::optional<Arguments> {
        std::fprintf(stderr, "%s: %s\n%s\n", program.c_str(), what.c_str(), usage);
        return std::nullopt;
    };
    Arguments arguments;
    if (scenes.size() > 0)
        arguments.scene = std::string(*scenes.begin());
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        bool scale = arg == "--scale";
        bool scene = arg == "--scene" && scenes.size() > 0;
        if (scale || scene) {
            if (i + 1 >= argc)
                return refuse(std::string(arg) + " needs a value");
            std::string_view value = argv[++i];
            if (scene) {
                bool known = false;
                for (std::string_view s : scenes)
                    known = known || s == value;
                if (!known)
                    return refuse("unknown scene '" + std::string(value) + "'");
                arguments.scene = std::string(value);
                continue;
            }
            char* end = nullptr;
            float n = std::strtof(argv[i], &end);
            if (end == argv[i] || *end != '\0' || !std::isfinite(n) || !(n > 0.0f) || n > 8.0f)
                return refuse("the scale must be a number from 0 to 8, not '" + std::string(value) + "'");
            arguments.scale = n;
            continue;
        }
        if (arg.starts_with("-"))
            return refuse("unknown option " + std::string(arg));
        if (!arguments.out.empty())
            return refuse("one output file only, not also " + std::string(arg));
        arguments.out = std::string(arg);
    }
    if (arguments.out.empty())
        return refuse("the output file is missing");
    return arguments;
}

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
        return wendle_test::missing_exit("a display", "xvfb-run, as scripts/test runs the tests,");
    }
    gui::platform::sdl::NativeOptions options;
    options.title = title;
    options.inner_size = size * scale;
    options.resizable = false;
    options.vsync = false;
    options.pixels_per_point = scale;
    if (auto ran = gui::platform::sdl::run(options, app); !ran) {
        return wendle_test::missing_exit("a window (" + ran.error().message() + ")",
            "a display with OpenGL (xvfb-run, as scripts/test runs the tests)");
    }
    return app.status;
}

} // namespace gui_tools
