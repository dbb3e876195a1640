#pragma once
// What the application hands the sidebar each frame: borrowed, never kept.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "wendle_core/vault/meta.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_ui/sections.hpp"
#include "wendle_ui/sidebar/header_action.hpp"

namespace wendle_core::vault {
class NoteIndex;
} // namespace wendle_core::vault
namespace wendle_fs {
class Fs;
} // namespace wendle_fs
namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme
namespace wendle_ui::fonts {
struct FontSet;
} // namespace wendle_ui::fonts
namespace wendle_ui::images {
class Images;
} // namespace wendle_ui::images
namespace wendle_ui::plugin_view {
struct CardHook;
class HubCell;
} // namespace wendle_ui::plugin_view

namespace wendle_ui::sidebar {

struct SidebarContext {
    wendle_ui::theme::Theme const& theme;
    wendle_ui::fonts::FontSet const& fonts;
    /// The open vault's folder; none when no vault is open.
    std::optional<std::filesystem::path> vault = {};
    /// The path shown in the active tab.
    std::optional<std::filesystem::path> active = {};
    /// Shortcuts of `new_note` and `open_today` as shown to the user.
    std::optional<std::string> new_note_keys = {};
    std::optional<std::string> today_keys = {};
    /// The vault's storage; asked for a synced vault's state too.
    wendle_fs::Fs* fs = nullptr;
    /// The vault tree's top entries; empty for a vault without entries.
    std::span<wendle_core::vault::Node const> roots = {};
    /// Differs from every earlier value whenever `roots` or anything below
    /// them changed; 0 when unknown, which has the tree walk every row.
    std::uint64_t tree_generation = 0;
    /// Each tag with its number of notes.
    std::span<std::pair<std::string, std::size_t> const> tags = {};
    /// Sections plugins and scripts added, in registry order.
    std::span<wendle_ui::sections::Section const> sections = {};
    /// Plugins' buttons in section headers.
    std::span<HeaderAction const> header_actions = {};
    /// The favourites, shaped as the section "favourites"; none when there
    /// are none.
    wendle_ui::sections::Section const* favourites = nullptr;
    /// Recently opened vaults, newest first.
    std::span<std::filesystem::path const> recent = {};
    /// Titles, icons and colours of notes; none shows plain names.
    wendle_core::vault::NoteIndex const* index = nullptr;
    wendle_core::vault::PathSet const* favourite_paths = nullptr;
    /// Entries hidden from the sidebar.
    wendle_core::vault::PathSet const* hidden = nullptr;
    /// No palette, dialog, question, menu or other overlay is open.
    bool no_overlay = true;
    /// Hidden entries are drawn, dimmed, instead of skipped.
    bool show_hidden = false;
    /// The picture cache, for hover cards; none shows no previews.
    wendle_ui::images::Images* images = nullptr;
    /// What plugins add to hover cards, and the hub that draws it.
    std::span<wendle_ui::plugin_view::CardHook const> card_kinds = {};
    wendle_ui::plugin_view::HubCell* views = nullptr;
    /// The opener chosen per kind of file, by its choice key, named as the
    /// user knows it.
    std::map<std::string, std::string, std::less<>> const* openers = nullptr;
};

} // namespace wendle_ui::sidebar
