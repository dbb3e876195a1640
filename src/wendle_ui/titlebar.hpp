#pragma once
// The title bar across the top of the window: its leftmost 78 points left to
// the system's window buttons, then the sidebar button, the plugins' buttons
// around the search field that opens the palette, the pinned panels' buttons
// and the panels button. Everywhere no button lies, it moves the window when
// dragged and zooms it when double-clicked. It changes nothing itself: the
// user's requests come back as actions in the order met.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/widgets/hover_card.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::titlebar {

/// One button of the bar.
struct Tool {
    /// Shown in a small pill at the top-right corner when above 0.
    std::optional<std::uint32_t> badge;
    /// The accessible name and tooltip.
    std::string label;
    /// The icon's colour while neither active nor hovered.
    std::optional<gui::Color32> color;
    icons::Icon icon = icons::Icon::Plugin;
    /// A plugin's card, shown over the button instead of the plain tooltip.
    std::optional<widgets::CardContent> card;
    /// Shown as pressed.
    bool active = false;
};

/// What the application hands the bar each frame.
struct Bar {
    /// The palette command's shortcut written for display.
    std::optional<std::string> palette_keys;
    /// The sidebar command's shortcut written for display.
    std::optional<std::string> sidebar_keys;
    /// The side panels pinned to the bar, drawn at its right edge.
    std::vector<Tool> pinned;
    /// Plugin buttons just left of the search field.
    std::vector<Tool> left;
    /// Plugin buttons just right of the search field.
    std::vector<Tool> right;
    /// Absent: no panels button; present: whether the side panel is shown.
    std::optional<bool> panels;
    /// The counts of the panels not pinned, shown on the panels button.
    std::optional<std::uint32_t> panels_badge;
    bool picker_open = false;
    bool sidebar_shown = false;
    bool palette_open = false;
};

/// Which plugin row a button is in.
enum class Side : std::uint8_t { Left, Right };

namespace action {
    struct ToggleSidebar {
        bool operator==(ToggleSidebar const&) const = default;
    };
    struct OpenPalette {
        bool operator==(OpenPalette const&) const = default;
    };
    /// Show or hide the pinned panel at `index`.
    struct Tool {
        std::size_t index = 0;
        bool operator==(Tool const&) const = default;
    };
    /// Open the menu of the pinned button at `index` at `point`.
    struct ToolMenu {
        std::size_t index = 0;
        gui::Pos2 point;
        bool operator==(ToolMenu const&) const = default;
    };
    /// Open the panel picker anchored to `rect`, or close it.
    struct Panels {
        gui::Rect rect;
        bool operator==(Panels const&) const = default;
    };
    /// The plugin button at `index` of `side` was chosen.
    struct Slot {
        Side side = Side::Left;
        std::size_t index = 0;
        bool operator==(Slot const&) const = default;
    };
    /// Open the menu of the plugin button at `index` of `side` at `point`.
    struct SlotMenu {
        Side side = Side::Left;
        std::size_t index = 0;
        gui::Pos2 point;
        bool operator==(SlotMenu const&) const = default;
    };
} // namespace action

using Action = std::variant<action::ToggleSidebar, action::OpenPalette, action::Tool, action::ToolMenu, action::Panels,
    action::Slot, action::SlotMenu>;

/// Draws the bar in `rect` and gives the frame's requests in the order met.
/// The ids of its widgets derive from the region's id, as `ui.make_id` with
/// "titlebar-sidebar", "titlebar-palette" and so on; the search field's place
/// is published for the whole window.
std::vector<Action> show(gui::ui::Ui& ui, gui::Rect const& rect, Bar const& bar, widgets::Kit const& kit);

/// One button of the bar over `rect`; the caller tests its clicks.
gui::Response tool_button(
    gui::ui::Ui& ui, widgets::Kit const& kit, gui::Rect const& rect, gui::Id id, Tool const& tool);

/// The bar and its search field as the bar last drew them; nothing when the
/// bar has not drawn or had no room for the field.
std::optional<std::pair<gui::Rect, gui::Rect>> search_at(gui::Context& ctx);

/// Where everything of the bar goes.
struct Layout {
    /// The vertical centre of the row of buttons.
    float row_center = 0.0f;
    gui::Rect drag;
    gui::Rect sidebar;
    std::optional<gui::Rect> panels;
    /// In the order of `Bar::pinned`.
    std::vector<gui::Rect> pinned;
    std::optional<gui::Rect> search;
    /// Empty without the search field.
    std::vector<gui::Rect> left;
    std::vector<gui::Rect> right;
};

/// The layout of a bar over `rect` with the system's buttons centred at
/// `buttons_center` points from the window's top, when known.
Layout layout(gui::Rect const& rect, std::optional<float> buttons_center, bool panels, std::size_t pinned,
    std::size_t left, std::size_t right);
/// The same into `l`, whose lists keep their room from frame to frame.
void layout_into(Layout& l, gui::Rect const& rect, std::optional<float> buttons_center, bool panels, std::size_t pinned,
    std::size_t left, std::size_t right);

/// The badge's text for `count`: nothing for 0, "9+" above 9.
std::optional<std::string> badge_text(std::uint32_t count);

} // namespace wendle_ui::titlebar
