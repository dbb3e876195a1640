#pragma once

// Sample content for the preview screens: the notes, boards and drawings
// written into a fresh sample vault, and the sample views a plugin would add.
// Each writer puts its files straight into the folder and gives, in order,
// the files the screen shows; a file that can't be written is left out.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_plugin/store.hpp"
#include "wendle_shared/result.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/views.hpp"

namespace wendle_app::demo {

using Paths = std::vector<std::filesystem::path>;

/// Three notes of a launch: "Roadmap.md", "Pricing.md", "Launch plan.md".
Paths write_panels_sample(std::filesystem::path const& folder);
/// A few linked notes with tags and properties, in two folders.
Paths write_sample_notes(std::filesystem::path const& folder);
Paths write_markdown_sample(std::filesystem::path const& folder);
Paths write_math_sample(std::filesystem::path const& folder);
/// A note whose table has the cell "Kindred".
Paths write_table_sample(std::filesystem::path const& folder);
/// A note, then a template with questions.
Paths write_template_sample(std::filesystem::path const& folder);
Paths write_canvas_sample(std::filesystem::path const& folder);
/// A drawing, then the note that embeds it.
Paths write_drawing_sample(std::filesystem::path const& folder);
Paths write_toggles_sample(std::filesystem::path const& folder);
Paths write_history_sample(std::filesystem::path const& folder);

/// A spinner as a plugin's script would draw it for its status item: a ring
/// with a gap that turns once every 1.5 seconds about a still dot.
wendle_plugin::store::Value spinner_drawing();

/// `drawing`, a plugin's value, read and registered as the run-time icon
/// `name` with `fallback`; the reader's or the registry's reason when it
/// can't be, and the name then keeps whatever it had.
wendle_shared::Result<wendle_ui::icons::Icon> drawn_icon(
    std::string_view name, wendle_plugin::store::Value const& drawing, wendle_ui::icons::Icon fallback);

/// The sample dashboard a plugin might add as a kind of tab.
class Dashboard final : public wendle_ui::views::View {
public:
    std::string title() const override { return "Sample dashboard"; }
    wendle_ui::icons::Icon icon() const override { return wendle_ui::icons::Icon::Graph; }
    std::string state() const override { return {}; }
};

} // namespace wendle_app::demo
