#pragma once
// The twelve themes that ship: Midnight and Paper, and ten palettes after
// well-known published ones, kept as theme-file texts. And the list of every
// theme the pickers offer.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/color.hpp"
#include "wendle_ui/theme/looks.hpp"

namespace wendle_ui::theme {

/// A built-in palette: its theme name and its theme file's text.
struct Palette {
    std::string_view id;
    std::string_view text;
};

/// In picker order: the five dark palettes, then the five light ones.
extern std::array<Palette, 10> const PALETTES;

/// The text of a palette by its theme name.
std::optional<std::string_view> palette_text(std::string_view name);

/// One of the twelve built-in theme names exactly ("tokyo-night", not "Tokyo Night").
bool is_builtin(std::string_view name);

/// One theme of the pickers.
struct ThemeEntry {
    /// The theme name the settings keep.
    std::string id;
    /// The loaded theme's display name.
    std::string name;
    /// `bg`, `chrome`, `accent` and `text`.
    std::array<gui::Color32, 4> swatch;
    /// From the loaded theme's `bg`, not the file's `base`.
    bool dark = true;

    bool operator==(ThemeEntry const&) const = default;
};

/// Every theme to choose from: the twelve built-ins, the user's files in
/// "{config}/themes" (one named like a palette takes its place in the list),
/// then the plugins' themes. Loads each, so call it on demand, not per frame.
std::vector<ThemeEntry> available(ConfigDir const& config);

/// The entries a picker of one mode offers, in list order.
std::vector<ThemeEntry> for_mode(std::span<ThemeEntry const> entries, bool dark);

} // namespace wendle_ui::theme
