#pragma once

// The steps of following a link: addresses, files by kind, and targets that
// aren't there yet (app/follow.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::FollowSteps {
    // The steps of following a link (app/follow.cpp).
    /// Web and mail addresses open at once; another scheme asks first.
    static void follow_address(WendleApp& app, std::string const& text);
    /// A link that resolved to `file`: by the file's kind.
    static void follow_to_file(WendleApp& app, std::filesystem::path const& file, std::string_view link,
        std::optional<std::string> const& heading, double now);
    /// A link to nothing: a note, board or drawing made at the vault's top
    /// under the cleaned target; a missing picture or other media is told.
    static void make_missing(WendleApp& app, std::string_view target, double now);
};
using FollowSteps = Steps::FollowSteps;

} // namespace wendle_app::app
