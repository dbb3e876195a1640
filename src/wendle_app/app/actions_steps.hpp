#pragma once

// The sidebar's menu entries and the section rows it hands back, carried out
// on the application (app/actions.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::ActionsSteps {
    /// Carries out an entry of the sidebar's menus that the sidebar itself never asks for.
    static void sidebar_entry(WendleApp& app, gui::Context& ctx, menu_action::Item const& item, double now);
    /// The path inside the open vault as plugins are told it ("/"-joined).
    static std::optional<std::string> vault_relative_text(WendleApp const& app, std::filesystem::path const& path);
    static void section_item(WendleApp& app, wendle_ui::sections::Open const& target, std::string const& section,
        std::string const& item, double now);
    // Seams for operations other work brings (app/actions.cpp).
    static void run_command_id(WendleApp& app, std::string_view id, double now);
    static void ask_trash(WendleApp& app, std::vector<std::filesystem::path> const& paths);
    static void ask_delete_now(WendleApp& app, std::vector<std::filesystem::path> const& paths);
};
using ActionsSteps = Steps::ActionsSteps;

} // namespace wendle_app::app
