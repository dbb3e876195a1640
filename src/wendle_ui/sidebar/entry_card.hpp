#pragma once
// The hover card of a sidebar entry: facts about the note, folder or file
// (re-read at most every 10 seconds while the card stays open), a notice with
// a way back when the entry is hidden, and the views plugins add to cards of
// its kind.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "gui/ui.hpp"
#include "wendle_core/vault/meta.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/widgets/fn_ref.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::sidebar {

/// How long facts read for a card are shown before they are read again.
inline constexpr double CARD_FRESH_SECONDS = 10.0;

/// The facts a card shows about an entry.
struct CardData {
    enum class Kind : std::uint8_t { Folder, File, Failed };
    Kind kind = Kind::File;
    /// A folder's direct entries.
    std::size_t entries = 0;
    /// A file's size in bytes.
    std::uint64_t size = 0;
    std::optional<wendle_fs::Time> modified;
    /// Why nothing could be read (`Failed`).
    std::string failure;
};

/// The last facts read for a card, kept per sidebar from one hover to the next.
struct CardSlot {
    std::optional<CardData> data;
    /// The entry they were read for.
    std::filesystem::path path;
    /// The frame's input time of the read, in seconds.
    double read_at = 0.0;
};

/// Reads the facts of `entry` (a folder's entry count, a file's size and
/// date); a failure to read is given as `Failed` data with the reason.
std::optional<CardData> read_card(
    wendle_fs::Fs const& fs, std::optional<std::filesystem::path> const& root, wendle_core::vault::Node const& entry);

/// The main body of the card for each kind of entry: its name, where it lies
/// (`path`, relative to the vault with "/" between parts) and its facts.
void folder_card(gui::ui::Ui& ui, wendle_core::vault::Node const& entry, std::string_view path, widgets::Kit const& kit,
    gui::Id id, CardData const& data);
void note_card(gui::ui::Ui& ui, wendle_core::vault::Node const& entry, std::string_view path, widgets::Kit const& kit,
    gui::Id id, CardData const& data);
void file_card(gui::ui::Ui& ui, wendle_core::vault::Node const& entry, std::string_view path, widgets::Kit const& kit,
    gui::Id id, CardData const& data);

/// What an entry's card is drawn from, borrowed for the frame.
struct EntryCard {
    wendle_core::vault::Node const& entry;
    std::optional<std::filesystem::path> const& root;
    wendle_fs::Fs const& fs;
    CardSlot& slot;
    /// The sidebar's hidden entries; none or empty shows no notice.
    wendle_core::vault::PathSet const* hidden = nullptr;
    std::span<plugin_view::CardHook const> hooks;
    /// Without a hub no plugin views are drawn.
    plugin_view::ViewHub* hub = nullptr;
    gui::Id id;
    /// Asks the sidebar to show a hidden entry (or hidden folder) again.
    widgets::FnRef<void(std::filesystem::path const&)> unhide;
};

/// The entry's path as the card shows it: relative to `root` when it lies
/// under it, else whole; "/" between parts, bad bytes replaced.
std::string card_path_text(std::filesystem::path const& path, std::optional<std::filesystem::path> const& root);

/// The kind word of an entry, as card hooks name kinds: "folder", "note" or "file".
std::string_view kind_word(wendle_core::vault::Node const& entry);

/// The card's content in its content region.
void card_content(gui::ui::Ui& ui, widgets::Kit const& kit, EntryCard const& card);

/// Shows the entry's card to the right of `target` while `hovered` (after
/// the window's hover delay), with a glow along its top.
void entry_card(gui::Context& ctx, widgets::Kit const& kit, gui::Rect const& target, bool hovered, gui::Color32 glow,
    bool enabled, EntryCard const& card);

} // namespace wendle_ui::sidebar
