#pragma once

// Pieces of the application's pending dialogs that tests and other
// dialogs share.

#include <string_view>

#include "gui/ui.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_app::app {

inline constexpr std::string_view KEEP_LABEL = "Open without asking on this computer";
inline constexpr std::string_view REFUSED = "That passphrase didn't open it.";

/// The passphrase dialogs' row with the keep switch: 10 points down, the
/// full width, 28 high; `keep` changes only when the switch is clicked.
/// True when Enter reached the focused switch: that Enter answers the
/// dialog, as it does from the passphrase field, and toggles nothing.
bool keep_key_row(gui::ui::Ui& ui, wendle_ui::widgets::Kit const& kit, gui::Id id, bool& keep);

} // namespace wendle_app::app
