#pragma once

// Pieces of the application's waiting questions that tests and other
// dialogs share: the passphrase dialogs' keep switch, and the confirmation
// questions' dialogs with the texts they are made of.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "gui/ui.hpp"
#include "wendle_app/vault_state.hpp"
#include "wendle_ui/dialog.hpp"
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
/// How long Recently deleted keeps an item, as the questions say it.
inline constexpr int KEPT_DAYS = 30;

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

/// An item's name in a question's title: a note's without its extension,
/// any other file's whole; bytes that aren't UTF-8 replaced.
std::string title_name(std::filesystem::path const& path);
/// "This folder and everything in it" for a folder, "This note" or "This
/// file".
std::string item_kind(std::filesystem::path const& path, bool folder);
/// A byte count as the unlinked-attachments question writes it: whole bytes
/// and kilobytes, megabytes with one decimal; exact halves go to the even
/// neighbour, as printf rounds them.
std::string size_text(std::uint64_t bytes);

/// The dialog of a question that has no fields of its own (the unsaved
/// changes, deletes, unlinked attachments and opening outside); none for the
/// others, which are drawn with their fields.
std::optional<wendle_ui::dialog::Dialog> confirmation(Pending const& pending);

} // namespace wendle_app::app
