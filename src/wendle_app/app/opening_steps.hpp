#pragma once

// The lightbox, read-only openers and board or drawing tabs
// (app/opening.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::OpeningSteps {
    /// The lightbox over the whole window, while one is open and nothing is
    /// asked above it; it goes when it says it closed.
    static void show_lightbox(WendleApp& app, gui::Context& ctx);
    /// The full-window view's keys, taken before the window beneath is
    /// drawn: one Escape closes it wherever the keyboard's focus was.
    static void lightbox_keys(WendleApp& app, gui::Context& ctx);
    /// Whether the plugin that opens this kind of file opens it read-only.
    static bool read_only_opener(WendleApp const& app, std::filesystem::path const& path);
    /// Opens a board or drawing tab, or brings its tab forward.
    static void open_canvas(WendleApp& app, std::filesystem::path const& path, bool board);
    /// Says that the file couldn't be read and why, by its name in the
    /// vault, in the status bar; the notifications panel keeps the whole.
    static void tell_unread(WendleApp& app, std::filesystem::path const& path, std::string const& why);
};
using OpeningSteps = Steps::OpeningSteps;

} // namespace wendle_app::app
