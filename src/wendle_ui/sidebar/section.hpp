#pragma once
// The sidebar's sections: a one-line header that folds each of them, with
// its buttons and menus, and the rows of a section's item tree (the
// favourites and the sections plugins add alike).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "gui/ui.hpp"
#include "wendle_ui/sections.hpp"
#include "wendle_ui/sidebar/action.hpp"
#include "wendle_ui/sidebar/context.hpp"
#include "wendle_ui/sidebar/sidebar.hpp"

namespace wendle_ui::sidebar {

inline constexpr float SECTION_HEADER_HEIGHT = 26.0f;

/// The buttons a header may have of its own, besides those plugins add.
enum class HeaderBuiltIn : std::uint8_t { NewNote, NewFolder, NewCanvas, Collapse };

/// The notes header's buttons, from the right.
inline constexpr std::array<HeaderBuiltIn, 4> NOTES_BUTTONS { HeaderBuiltIn::Collapse, HeaderBuiltIn::NewFolder,
    HeaderBuiltIn::NewCanvas, HeaderBuiltIn::NewNote };

/// Draws a section's header at the cursor; gives whether the section was
/// open as the frame began (a click shows its new folding the next frame).
bool section_header(gui::ui::Ui& ui, std::string_view id, std::string_view title, std::optional<std::string_view> count,
    std::span<HeaderBuiltIn const> buttons, Sidebar& sidebar, SidebarContext const& context, Actions& actions);

/// Draws `items` of `section` at `depth`, and below each open folder item its
/// children one level deeper. `inside_dragged`: the items lie in one being
/// dragged, so nothing can be dropped on them.
void items(gui::ui::Ui& ui, sections::Section const& section, std::span<sections::Item const> items,
    std::uint32_t depth, bool inside_dragged, Sidebar& sidebar, SidebarContext const& context, Actions& actions);

/// The key of a folder item's open state: "{section}/{item}".
std::string item_key(std::string_view section, std::string_view item);

} // namespace wendle_ui::sidebar
