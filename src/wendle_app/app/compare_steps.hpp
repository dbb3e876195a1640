#pragma once

// The version comparison screen and putting an older version back
// (app/compare.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::CompareSteps {
    static void show_history_compare(WendleApp& app, gui::Context& ctx);
    /// Puts the note's text back to `text`, a version kept at `time`: the
    /// text it has now is kept as a version first, and the change is one
    /// undo step. A closed note is opened.
    static void restore_version(
        WendleApp& app, std::filesystem::path const& path, std::string const& text, std::uint64_t time, double now);
};
using CompareSteps = Steps::CompareSteps;

} // namespace wendle_app::app
