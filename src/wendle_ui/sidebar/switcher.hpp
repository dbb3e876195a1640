#pragma once
// The vault switcher: the popover under the sidebar's vault button with the
// open vault (where it lives and its notes or sync state), the recently
// opened vaults and the ways to open or make another. Each choice becomes
// one action and closes the popover.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_ui/sidebar/action.hpp"
#include "wendle_ui/sidebar/context.hpp"

namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_ui::sidebar {

/// The extension of a remote vault's record file.
inline constexpr std::string_view REMOTE_VAULT_EXTENSION = "wremote";
/// The switcher's popover and its width.
inline constexpr char const* VAULT_POPOVER = "vault-popover";
inline constexpr float VAULT_POPOVER_WIDTH = 280.0f;
inline constexpr float VAULT_ROW_HEIGHT = 46.0f;

/// The name shown for a vault: a remote vault's record without its
/// extension, anything else its last part (bad bytes replaced); the whole
/// path when it has no last part ("/", a path ending in "..").
std::string vault_name(std::filesystem::path const& path);

/// Where a vault lives: for a remote vault the server its record sits
/// under ("example:8443" for a folder "example_8443"), else the folder
/// holding it, as "~/…" inside the home folder.
std::string vault_place(std::filesystem::path const& path);

/// A synced vault's state in words; `kept` is how many pages wait offline.
std::string sync_words(wendle_fs::SyncState const& state, std::size_t kept);

/// The notes in the whole tree below `roots`.
std::size_t note_count(std::span<wendle_core::vault::Node const> roots);

/// Which of the seven tile colours a vault name gets, from a hash of its bytes.
std::size_t tile_slot(std::string_view name);
gui::Color32 tile_colour(theme::Theme const& theme, std::string_view name);
/// The name's first letter or digit of any script, upper-cased; "V" when it has none.
std::string tile_letter(std::string_view name);

/// The recent vaults the switcher lists, in order: each still a vault on
/// disk, and not the open one.
std::vector<std::filesystem::path> recent_shown(
    std::span<std::filesystem::path const> recent, std::optional<std::filesystem::path> const& open);

/// The open vault's second line: its place with its note count, or with
/// its sync state when it is synced.
std::string current_detail(SidebarContext const& context);

/// Whether a widget with the focus should show it: not after the pointer
/// pressed it, only once the keys moved the focus (the toolkit's rule for
/// its focus ring).
bool focus_shown(gui::Context& ctx, gui::Response const& response);

/// One vault's 46-point row; the open vault's row takes no clicks.
gui::Response vault_row(gui::ui::Ui& ui, SidebarContext const& context, std::filesystem::path const& path,
    std::string_view detail, bool is_current);

/// The popover's content for this frame; sets `close` when something was
/// chosen (its action is then in `actions`).
void vault_popover(gui::ui::Ui& ui, SidebarContext const& context, std::span<std::filesystem::path const> recent,
    Actions& actions, bool& close);

} // namespace wendle_ui::sidebar
