#pragma once
// The hover card of a sidebar entry: facts about the note, folder or file
// (re-read at most every 10 seconds while the card stays open), a notice with
// a way back when the entry is hidden, and the views plugins add to cards of
// its kind. The card takes its colour from the entry, or from a picture's
// main colour once it is known.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "gui/ui.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_ui/sidebar/action.hpp"
#include "wendle_ui/sidebar/card_data.hpp"
#include "wendle_ui/sidebar/context.hpp"
#include "wendle_ui/sidebar/sidebar.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::sidebar {

/// How long facts read for a card are shown before they are read again.
inline constexpr double CARD_FRESH_SECONDS = 10.0;
/// How long the pointer rests on a picture's row before it is decoded for its card.
inline constexpr double DECODE_REST = 0.15;
/// How long a card's colour takes to move to a picture's colour.
inline constexpr float TINT_SECONDS = 0.3f;
inline constexpr float CARD_WIDTH = 264.0f;
inline constexpr float CARD_MARGIN = 14.0f;

/// What an entry's card is drawn from, borrowed for the frame.
struct EntryCard {
    wendle_core::vault::Node const& entry;
    gui::Id id;
    gui::Color32 tint;
    /// The facts shown last, the sidebar's; replaced when stale or another entry's.
    std::optional<CardData>& card;
    SidebarContext const& context;
    Actions& actions;
};

/// The top of a card: whose it is, where it lies and its colour.
struct CardHead {
    wendle_core::vault::Node const& entry;
    /// Relative to the vault, "/" between parts.
    std::string_view path;
    gui::Color32 tint;
    gui::Id id;
};

/// The entry's path as the card shows it: relative to `root` when it lies
/// under it, else whole; "/" between parts, bad bytes replaced.
std::string card_path_text(std::filesystem::path const& path, std::optional<std::filesystem::path> const& root);

/// The kind word of an entry, as card hooks name kinds: "folder", "note" or "file".
std::string_view kind_word(wendle_core::vault::Node const& entry);

/// A picture's main colour made strong enough to tint a card: at least 0.35
/// saturated, and bright enough for the theme (at least 0.65 dark, 0.35 to
/// 0.8 light). Worked on straight channels; the alpha stays.
gui::Color32 picture_tint(gui::Color32 main, bool dark);

/// The card's colour this frame: the accent, or the colour the entry's note,
/// folder note or kind of file names; a picture's row asks the picture cache
/// once the pointer rested on it and then moves to the picture's colour.
/// Only `hovered` frames look anything up.
gui::Color32 card_tint(
    gui::ui::Ui& ui, wendle_core::vault::Node const& entry, gui::Id id, bool hovered, SidebarContext const& context);

/// The main body of the card for each kind of entry.
void note_card(gui::ui::Ui& ui, CardHead const& head, CardData const& data, SidebarContext const& context);
void file_card(gui::ui::Ui& ui, CardHead const& head, CardData const& data, SidebarContext const& context);
void folder_card(gui::ui::Ui& ui, CardHead const& head, CardData const& data, SidebarContext const& context);

/// The card's content in its content region.
void card_content(gui::ui::Ui& ui, widgets::Kit const& kit, EntryCard const& card);

/// The entry's card beside `row` while `hovered` (after the window's hover
/// delay), while no overlay is open. Called every frame by the rows that
/// have cards, under an id of their own.
void entry_card(gui::ui::Ui& ui, wendle_core::vault::Node const& entry, gui::Id id, gui::Rect const& row, bool hovered,
    Sidebar& sidebar, SidebarContext const& context, Actions& actions);

} // namespace wendle_ui::sidebar
