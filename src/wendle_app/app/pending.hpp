#pragma once

// Pieces of the application's pending dialogs that tests and other
// dialogs share.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "gui/ui.hpp"
#include "wendle_app/vault_state.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_app::app {

inline constexpr std::string_view KEEP_LABEL = "Open without asking on this computer";
inline constexpr std::string_view REFUSED = "That passphrase didn't open it.";
inline constexpr std::string_view NO_PASSPHRASE = "A vault with no passphrase would not be locked at all.";
inline constexpr std::string_view NOT_THE_SAME = "Those two aren't the same.";

/// Why a passphrase typed twice can't be taken: empty first, then unequal.
std::optional<std::string_view> passphrase_problem(std::string_view passphrase, std::string_view again);

/// A vault file's name in the dialogs' titles: its last component when that
/// is a plain name, else the whole path.
std::string vault_display_name(std::filesystem::path const& path);

/// The passphrase dialogs' row with the keep switch: 10 points down, the
/// full width, 28 high; `keep` changes only when the switch is clicked.
/// True when Enter reached the focused switch: that Enter answers the
/// dialog, as it does from the passphrase field, and toggles nothing.
bool keep_key_row(gui::ui::Ui& ui, wendle_ui::widgets::Kit const& kit, gui::Id id, bool& keep);

/// A template's questions in its dialog, each answer typed or picked into
/// `fill`: a prompt line, then a field or a select; the first field takes
/// the keyboard when the dialog first shows.
void fill_questions(gui::ui::Ui& ui, wendle_ui::widgets::Kit const& kit, pending::Fill& fill);

/// The option a choice shows as chosen: the one whose value is the answer,
/// else the first.
std::size_t chosen_option(wendle_core::templates::Suggester const& choice, std::string_view answer);

} // namespace wendle_app::app
