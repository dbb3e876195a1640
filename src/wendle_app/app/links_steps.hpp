#pragma once

// Turning a mention in the links panel into a link (app/links.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::LinksSteps {
    static void link_mention(WendleApp& app, wendle_ui::links_panel::action::Link const& ask,
        std::filesystem::path const& shown, double now);
};
using LinksSteps = Steps::LinksSteps;

} // namespace wendle_app::app
