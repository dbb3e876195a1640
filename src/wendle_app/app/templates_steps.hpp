#pragma once

// Template runs filled and finished (app/templates.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::TemplatesSteps {
    /// The questions of run `run` were answered (none: cancelled, and the
    /// run goes).
    static void fill_answered(WendleApp& app, std::uint64_t run, std::optional<std::vector<std::string>> answers);
    /// Fills a finished run into its target.
    static void fill_template(WendleApp& app, TemplateRun run);
    /// A template's questions left unanswered for another question: its run
    /// goes, as a cancel would take it, rather than wait for ever.
    static void drop_unanswered_fill(WendleApp& app);
};
using TemplatesSteps = Steps::TemplatesSteps;

} // namespace wendle_app::app
