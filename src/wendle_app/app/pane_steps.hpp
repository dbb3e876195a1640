#pragma once

// Adding a line to the end of a note from a board's tray (app/pane.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

/// The `indent_width` setting as the editor takes it: rounded half away
/// from zero, kept between 1 and 8.
std::uint8_t indent_width(float setting);
/// How wide a view asking for `wanted` points is drawn in a body `body` wide.
float view_width(float wanted, float body);

struct Steps::PaneSteps {
    /// Adds `text` as a line at the end of the note, open or not; a note open
    /// only to read is left as it is, with the read-only notice.
    static void append_line(WendleApp& app, std::filesystem::path const& note, std::string_view text);
};
using PaneSteps = Steps::PaneSteps;

} // namespace wendle_app::app
