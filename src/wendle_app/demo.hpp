#pragma once

// Sample content for the preview screens: the notes, boards and drawings
// written into a fresh sample vault, and what a plugin would add to the
// window (commands, a sidebar section, a drawn icon, a code language, plugins
// with the sites they reached, log lines). Each writer puts its files straight
// into the folder and gives, in order, the files the screen shows; a file that
// can't be written keeps its place in the list and the rest are written.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_editor/highlight/lexicon.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_plugin/manifest.hpp"
#include "wendle_plugin/store.hpp"
#include "wendle_shared/result.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/sections.hpp"

namespace wendle_app::logging {
class Logger;
} // namespace wendle_app::logging

namespace wendle_ui::schema {
class PropertyRegistry;
} // namespace wendle_ui::schema

namespace wendle_app::demo {

using Paths = std::vector<std::filesystem::path>;

/// Three notes of a launch: "Roadmap.md", "Pricing.md", "Launch plan.md".
Paths write_panels_sample(std::filesystem::path const& folder);
/// Twenty one-line notes, then "Launch plan.md" with a property of each
/// common type.
Paths write_sample_notes(std::filesystem::path const& folder);
/// "Reading log.md": a mention, "{{today}}", a table, a "bars" block, tasks,
/// a "ledger" block and a diagram.
Paths write_markdown_sample(std::filesystem::path const& folder);
/// "Orbits.md", with a note-level macro and a formula that doesn't parse.
Paths write_math_sample(std::filesystem::path const& folder);
/// "Reading list.md", whose first table has the cell "Kindred".
Paths write_table_sample(std::filesystem::path const& folder);
/// "Standup.md", then the template "Templates/Meeting.md".
Paths write_template_sample(std::filesystem::path const& folder);
/// The board "Plans.canvas", then the note it shows, "Roadmap.md".
Paths write_canvas_sample(std::filesystem::path const& folder);
/// "Ideas.md", then the drawing it embeds; the board it also embeds,
/// "Steps.canvas", is written but not listed.
Paths write_drawing_sample(std::filesystem::path const& folder);
/// "Trip.md", with nested lists and two toggles to fold.
Paths write_toggles_sample(std::filesystem::path const& folder);
/// Five kept versions of "Weekend in Eryri.md" over four days, then the note
/// itself as the newest; `now` in seconds since 1970.
Paths write_history_sample(std::filesystem::path const& folder, std::uint64_t now);
Paths write_history_sample(std::filesystem::path const& folder);

/// The five texts the history sample keeps, oldest first, with their ages
/// in seconds.
struct Version {
    std::string text;
    std::uint64_t age = 0;
};
std::vector<Version> history_versions();

/// A spinner as a plugin's script would draw it for its status item: a ring
/// with a gap that turns once every 1.5 seconds about a still dot.
wendle_plugin::store::Value spinner_drawing();

/// `drawing`, a plugin's value, read and registered as the run-time icon
/// `name` with `fallback`; the reader's or the registry's reason when it
/// can't be, and the name then keeps whatever it had.
wendle_shared::Result<wendle_ui::icons::Icon> drawn_icon(
    std::string_view name, wendle_plugin::store::Value const& drawing, wendle_ui::icons::Icon fallback);

// --- What a plugin would add.

/// The sample API host, the same in the manifest, the site visits and the
/// log lines; the file host the same in the manifest and the visits.
inline constexpr std::string_view API_HOST = "api.example.com";
inline constexpr std::string_view FILE_HOST = "files.example.net";

/// The manifest texts of the two sample plugins.
std::string_view sync_manifest_text();
std::string_view tasks_manifest_text();

/// The manifest of "Sync", the sample plugin that asks for much; a failure
/// to read it is the text's own fault and is given back, never hidden.
wendle_shared::Result<wendle_plugin::manifest::Manifest> sample_plugin();
/// "Sync" from a signed package and "Tasks" linked from a development
/// folder, with relative folders; nothing is made on disk. Empty when a
/// manifest doesn't read.
std::vector<wendle_plugin::installed::Installed> sample_plugins();
/// Four visits of "Sync" to its hosts in the process's site log, the last
/// one failed; `now` in seconds since 1970.
void site_activity(std::uint64_t now);
void site_activity();
/// Nine lines of the application and of the two sample plugins, through
/// `to`'s level gate.
void log_lines(logging::Logger& to);

/// Three "Demo" commands owned by "demo": two with shortcuts, one that types
/// a snippet in the editor.
std::vector<wendle_ui::commands::CommandSpec> command_specs();
void commands(wendle_ui::commands::CommandRegistry& registry);
/// The "Pinned" section's items: a "Notes" folder of `paths`, then "Settings".
std::vector<wendle_ui::sections::Item> pinned(Paths const& paths);
/// The drawn chart icon "demo.chart", falling back on `list`.
void register_chart_icon();
/// Two properties a plugin declares: "stage", a choice, and "rating", a
/// number.
void property_specs(wendle_ui::schema::PropertyRegistry& registry);
/// The "ledger" code language.
wendle_editor::highlight::Lexicon ledger();

} // namespace wendle_app::demo
