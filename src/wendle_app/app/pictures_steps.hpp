#pragma once

// Inserting the link of a picked picture (app/pictures.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::PicturesSteps {
    static void picture_picked(WendleApp& app, std::filesystem::path const& picked);
};
using PicturesSteps = Steps::PicturesSteps;

} // namespace wendle_app::app
