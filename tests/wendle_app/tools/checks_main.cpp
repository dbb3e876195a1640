// wendle_app_checks CHECK ARGS...: the checks in the real window, one program
// for all of them, so the application is linked once instead of once a check.
// Exits 2 on a check it doesn't know; else what the check gives.

#include <cstdio>
#include <string_view>

#include "wendle/works.hpp"
#include "wendle_ui/open_source.hpp"
#include "window_checks.hpp"

namespace wendle_check {
// Declared here rather than in window_checks.hpp, which every check includes.
int backdrop_studio_main(int argc, char** argv);
} // namespace wendle_check

namespace checks_main_parts {

// Picks one check by the first argument and runs it as if it were a program of its own. main looks
// the name up in a fixed table, hands over the program's path and the works table, then calls the
// check's entry function with the arguments moved along by one; what that returns becomes the exit
// status. The same table supplies the names in the usage line, so lookup and listing can't drift
// apart.
struct Check {
    // Compared whole and case-sensitively with the argument, so "board" doesn't also catch
    // "board_menus". It views a string literal, which lives as long as the program.
    std::string_view name;
    // Takes the same arguments as a main and returns an exit status, such as the 77 by which CTest
    // knows a skip.
    int (*run)(int argc, char** argv);
};

// A check can be started only through an entry here, and its function must be declared above.
// Names must differ: the search stops at the first match, so a second entry of the same name would
// never run. The order otherwise matters only to the usage line.
Check const CHECKS[] = {
    { "animation", wendle_check::animation_main },
    { "backdrop_studio", wendle_check::backdrop_studio_main },
    { "board", wendle_check::board_main },
    { "board_menus", wendle_check::board_menus_main },
    { "board_export", wendle_check::board_export_main },
    { "browse", wendle_check::browse_main },
    { "chrome", wendle_check::chrome_main },
    { "connect", wendle_check::connect_main },
    { "drawing", wendle_check::drawing_main },
    { "edit", wendle_check::edit_main },
    { "export", wendle_check::export_main },
    { "extract", wendle_check::extract_main },
    { "focus_walk", wendle_check::focus_walk_main },
    { "general", wendle_check::general_main },
    { "graph", wendle_check::graph_main },
    { "keys", wendle_check::keys_main },
    { "link", wendle_check::link_main },
    { "looks", wendle_check::looks_main },
    { "looks_pages", wendle_check::looks_pages_main },
    { "math", wendle_check::math_main },
    { "blocks", wendle_check::blocks_main },
    { "newuser", wendle_check::newuser_main },
    { "order", wendle_check::order_main },
    { "palette", wendle_check::palette_main },
    { "attach", wendle_check::attach_main },
    { "pictures", wendle_check::pictures_main },
    { "plugin_install", wendle_check::plugin_install_main },
    { "plugin_looks", wendle_check::plugin_looks_main },
    { "plugin_review", wendle_check::plugin_review_main },
    { "plugin_notices", wendle_check::plugin_notices_main },
    { "plugin_examples", wendle_check::plugin_examples_main },
    { "plugin_boards", wendle_check::plugin_boards_main },
    { "plugin_files", wendle_check::plugin_files_main },
    { "plugin_dialogs", wendle_check::plugin_dialogs_main },
    { "plugin_sections", wendle_check::plugin_sections_main },
    { "plugin_notes", wendle_check::plugin_notes_main },
    { "plugin_scripts", wendle_check::plugin_scripts_main },
    { "plugin_lifecycle", wendle_check::plugin_lifecycle_main },
    { "plugins_page", wendle_check::plugins_page_main },
    { "plugin_settings", wendle_check::plugin_settings_main },
    { "hostile_plugins", wendle_check::hostile_plugins_main },
    { "plugin_icons", wendle_check::plugin_icons_main },
    { "plugin_view", wendle_check::plugin_view_main },
    { "plugin_ui", wendle_check::plugin_ui_main },
    { "plugin_zones", wendle_check::plugin_zones_main },
    { "plugin_cards", wendle_check::plugin_cards_main },
    { "plugin_blocks", wendle_check::plugin_blocks_main },
    { "plugin_flow", wendle_check::plugin_flow_main },
    { "plugin_surfaces", wendle_check::plugin_surfaces_main },
    { "plugin_panels", wendle_check::plugin_panels_main },
    { "plugin_commands", wendle_check::plugin_commands_main },
    { "plugin_keys", wendle_check::plugin_keys_main },
    { "front_note", wendle_check::front_note_main },
    { "plugin_themes", wendle_check::plugin_themes_main },
    { "properties", wendle_check::properties_main },
    { "sidepanels", wendle_check::sidepanels_main },
    { "sound", wendle_check::sound_main },
    { "fetched", wendle_check::fetched_main },
    { "plugin_sign_in", wendle_check::plugin_sign_in_main },
    { "lightbox", wendle_check::lightbox_main },
    { "spelling", wendle_check::spelling_main },
    { "screen_reader", wendle_check::screen_reader_main },
    { "seams", wendle_check::seams_main },
    { "settings", wendle_check::settings_main },
    { "template", wendle_check::template_main },
    { "theme", wendle_check::theme_main },
    { "tour", wendle_check::tour_main },
    { "walk", wendle_check::walk_main },
    { "wake", wendle_check::wake_main },
    { "window", wendle_check::window_main },
    { "zoom", wendle_check::zoom_main },
};

} // namespace checks_main_parts

int main(int argc, char** argv)
{
    // Without a check's name argv[1] is null or absent, and comparing it with a string_view would
    // be undefined, so the search is skipped and the usage printed.
    if (argc >= 2) {
        for (checks_main_parts::Check const& check : checks_main_parts::CHECKS) {
            if (check.name == argv[1]) {
                // Done before the check runs, because the check is given argv from its own name on
                // and can't see the program's path there.
                wendle_check::set_program(argv[0]);
                // The windows the checks open show the build's works table, as the program does.
                wendle_ui::open_source::use_packages(wendle::works::packages());
                // For "wendle_app_checks browse out --theme dark" argc is 5; the check gets 4,
                // with "browse" as its argv[0] and "out" as its argv[1].
                return check.run(argc - 1, argv + 1);
            }
        }
    }
    // Reached both when no name was given and when none matched. The line is put together from
    // several prints, each name bringing its own leading space.
    std::fprintf(stderr, "usage: wendle_app_checks CHECK ARGS...; the checks:");
    for (checks_main_parts::Check const& check : checks_main_parts::CHECKS)
        std::fprintf(stderr, " %.*s", static_cast<int>(check.name.size()), check.name.data());
    std::fprintf(stderr, "\n");
    return 2;
}
