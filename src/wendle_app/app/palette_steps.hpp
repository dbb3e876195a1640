#pragma once

// Drawing the palette and the look previews it puts in and takes back
// (app/palette.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::PaletteSteps {
    static void show_palette(WendleApp& app, gui::Context& ctx);
    static void preview_look(WendleApp& app, gui::Context& ctx, std::string const& kind, std::string const& value);
    /// Puts back the look previews replaced once the palette closed or
    /// lost its picker.
    static void restore_look(WendleApp& app, gui::Context& ctx);
};
using PaletteSteps = Steps::PaletteSteps;

} // namespace wendle_app::app
