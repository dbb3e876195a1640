#pragma once

// The window's look as the application keeps it: which theme and icon pack
// show, what a picker preview replaced, the strengths a see-through look was
// shown with, and the appearance actions of the settings screen.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/icons/pack.hpp"
#include "wendle_ui/settings_page.hpp"
#include "wendle_ui/theme/palettes.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_ui::settings {
struct Settings;
} // namespace wendle_ui::settings

namespace wendle_app::app {

/// What a picker preview replaced; all empty while no preview runs.
struct LookBefore {
    /// The theme the first theme preview replaced.
    std::optional<wendle_ui::theme::Theme> theme;
    /// The icon pack the first icon-pack preview replaced.
    std::optional<wendle_ui::icons::IconPack> pack;
    /// The pack the latest preview put in.
    std::optional<std::string> previewed_pack;

    /// A preview holds the look: the frame leaves it alone.
    bool holds() const { return theme.has_value() || pack.has_value(); }
};

/// The looks sub-state of the application object.
struct Theming {
    /// The theme name last applied; the frame compares it with the wanted one.
    std::string theme_name;
    /// The icon pack last loaded; the frame compares it with the setting.
    std::string pack_name;
    /// The themes and icon packs the settings screen offers.
    std::vector<wendle_ui::theme::ThemeEntry> themes;
    std::vector<std::pair<std::string, std::string>> packs;
    /// What loading the current theme had to say about its file.
    std::optional<std::string> theme_note;
    /// The current pack's problems, worded by `pack_problem`.
    std::optional<std::string> pack_note;
    LookBefore look_before;
    /// Theme colours were changed in the settings screen and not saved.
    bool colors_edited = false;
};

/// The strengths a look shows with while something shows through the window,
/// each rounded to hundredths: page, sidebar and bars scale the theme's
/// colours; cards, fields and code are the surfaces' own opacities. All six
/// come from `strengths` and are compared together, so a look is applied again
/// only when one of them really changed.
struct Strengths {
    float page = 1.0f;
    float sidebar = 1.0f;
    float bars = 1.0f;
    float cards = 1.0f;
    float fields = 1.0f;
    float code = 1.0f;
    bool operator==(Strengths const&) const = default;
};

/// Times 100, rounded half away from zero, over 100, all in 32-bit floats
/// (0.835f widened to a double first would round down).
float hundredths(float value);

/// The strengths the settings and the theme ask for: the user's value, else
/// the theme's; page and sidebar 0.85 and bars 0.9 when neither says, cards,
/// fields and code as the settings' `opacity_of` gives them.
Strengths strengths(wendle_ui::settings::Settings const& settings, wendle_ui::theme::Theme const& theme);

/// "Icon pack “{}”: {}" with the pack's problems joined by "; "; none
/// without problems.
std::optional<std::string> pack_problem(wendle_ui::icons::IconPack const& pack);

/// Whether an icon's name can name a file in a pack's folder: one plain part
/// of a path, not empty, ".", "..", and without separators or control
/// characters. Names registered at run time come from plugins.
bool plain_icon_name(std::string_view name);

/// The text of a new pack's `pack.toml`.
std::string pack_toml();

/// The built-in icons' names in their declared order, then those only `pack`
/// has, one a line.
std::string icon_names(wendle_ui::icons::IconPack const& pack);

/// The appearance actions of the settings screen: the screen's own actions,
/// so it hands them over as they come.
namespace appearance {
    using wendle_ui::settings_page::action::CopyIconNames;
    using wendle_ui::settings_page::action::NewIconPack;
    using wendle_ui::settings_page::action::OpenIconsFolder;
    using wendle_ui::settings_page::action::OpenThemesFolder;
    using wendle_ui::settings_page::action::PickIcon;
    using wendle_ui::settings_page::action::ReloadIcons;
    using wendle_ui::settings_page::action::RemoveIcon;
    using wendle_ui::settings_page::action::RevertTheme;
    using wendle_ui::settings_page::action::SaveTheme;
    using wendle_ui::settings_page::action::SetIcon;
} // namespace appearance

using Appearance = std::variant<appearance::OpenThemesFolder, appearance::CopyIconNames, appearance::SaveTheme,
    appearance::RevertTheme, appearance::NewIconPack, appearance::ReloadIcons, appearance::OpenIconsFolder,
    appearance::SetIcon, appearance::PickIcon, appearance::RemoveIcon>;

/// Whether `A` is one of the appearance actions.
template<typename A>
inline constexpr bool IS_APPEARANCE = []<typename... T>(std::variant<T...> const*) {
    return (std::is_same_v<A, T> || ...);
}(static_cast<Appearance const*>(nullptr));

} // namespace wendle_app::app
