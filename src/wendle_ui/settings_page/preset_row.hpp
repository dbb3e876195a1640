#pragma once
// What the pages that edit lists and formats share: the settings row with a
// list of named presets and a field for a format of one's own, and the one
// line a text field may store.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::settings_page {

struct PresetRow {
    icons::Icon icon;
    std::string_view label;
    std::string_view help;
    /// The codes the field understands; shown only while it is in use.
    std::string_view hint;
    /// (label, value) of each named preset, in order.
    std::vector<std::pair<std::string_view, std::string_view>> presets;
    /// The field's placeholder.
    std::string_view example;
    gui::Id id;
};

/// A row choosing among the presets or "Custom". The field shows while the
/// value matches no preset or "Custom" was picked, and stays until a preset
/// is picked again. Gives a value picked or typed this frame.
std::optional<std::string> preset_row(
    gui::ui::Ui& ui, widgets::Kit const& kit, PresetRow const& row, std::string_view current);

/// The settings file is read line by line, a tab between key and value, so
/// a one-line value keeps no line break, tab or other control character;
/// the rest is trimmed.
std::string one_line(std::string_view text);

} // namespace wendle_ui::settings_page
