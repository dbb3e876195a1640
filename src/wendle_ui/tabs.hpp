#pragma once
// A tab group's strip: the group's tabs with their icons, titles, unsaved
// marks and close buttons, shrunk together while they fit and shown as a
// scrolling window of equal tabs beside a "+N" button when they don't. The
// strip changes nothing itself: what the user asks for comes back as actions
// in the order met, for the application to carry out after drawing. What it
// must remember between frames (the window of shown tabs, where a dragged tab
// was grabbed) lives in the toolkit's temporary per-id memory.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::tabs {

/// One tab as the strip draws it; built by the application every frame, in
/// the group's order. The texts are borrowed for the call.
struct TabInfo {
    /// Replaces the accent in the tab's active look, its icon and its ghost.
    std::optional<gui::Color32> color;
    icons::Icon icon = icons::Icon::File;
    std::string_view title;
    /// The application's id of the tab, stable while the tab lives.
    std::uint64_t id = 0;
    /// The file's path, the second line of the tooltip.
    std::optional<std::string_view> detail;
    bool dirty = false;
    /// Drawn in italics until kept.
    bool preview = false;
};

/// The drag-and-drop payload of a dragged tab.
struct TabDrag {
    std::uint64_t id = 0;
    bool operator==(TabDrag const&) const = default;
};

namespace action {
    /// Make the tab at `index` active.
    struct Activate {
        std::size_t index = 0;
        bool operator==(Activate const&) const = default;
    };
    /// Close the tab at `index`, saving it first.
    struct Close {
        std::size_t index = 0;
        bool operator==(Close const&) const = default;
    };
    /// Swap the places of the tabs at `index` and `other`.
    struct Swap {
        std::size_t index = 0;
        std::size_t other = 0;
        bool operator==(Swap const&) const = default;
    };
    /// Move the tab `id` of another group into this one, in front of the tab
    /// now at `position` (at the end when there is none), and activate it.
    struct TakeIn {
        std::uint64_t id = 0;
        std::size_t position = 0;
        bool operator==(TakeIn const&) const = default;
    };
    /// Make the preview tab at `index` an ordinary tab.
    struct Keep {
        std::size_t index = 0;
        bool operator==(Keep const&) const = default;
    };
    /// Focus this group and create a new note in it.
    struct NewNote {
        bool operator==(NewNote const&) const = default;
    };
    /// Open the context menu of the tab at `index` at `point`.
    struct Menu {
        std::size_t index = 0;
        gui::Pos2 point;
        bool operator==(Menu const&) const = default;
    };
    /// Open the tab list of this group with its top-left corner at `point`,
    /// or close it when it is open for this group.
    struct ToggleList {
        gui::Pos2 point;
        bool operator==(ToggleList const&) const = default;
    };
    /// Move the open tab list of this group to `point`.
    struct ListAt {
        gui::Pos2 point;
        bool operator==(ListAt const&) const = default;
    };
} // namespace action

/// A request from the strip; indices are positions in the list passed in.
using Action = std::variant<action::Activate, action::Close, action::Swap, action::TakeIn, action::Keep,
    action::NewNote, action::Menu, action::ToggleList, action::ListAt>;

/// What a group hands its strip besides the tabs.
struct Group {
    /// The group's key: ids and memory of the strip derive from it.
    std::uint64_t key = 0;
    /// The index of the active tab; must be below the number of tabs.
    std::optional<std::size_t> active;
    /// The group holds the window's focus.
    bool focused = false;
    /// The tab list is open for this group.
    bool list_open = false;
};

/// Draws the strip of one group in `rect` and gives the frame's requests in
/// the order met.
std::vector<Action> show(
    gui::ui::Ui& ui, gui::Rect const& rect, std::span<TabInfo const> tabs, Group const& group, widgets::Kit const& kit);

// --- The pieces of the strip's geometry, apart so they can be checked alone.

/// Points kept free at the strip's left, and at its right for the buttons.
inline constexpr float STRIP_INSET = 8.0f;
inline constexpr float BUTTONS_ROOM = 44.0f;
/// Points of scrolling that move the window by one tab.
inline constexpr float SCROLL_STEP = 40.0f;

/// A tab's natural width from its title's measured width.
float natural_width(float title_width);

/// How the tabs share a strip.
struct Fit {
    /// Not every tab fits: `shown` equal tabs of `width` sit beside "+N".
    bool overflow = false;
    /// While all fit, each tab is its natural width times this.
    float scale = 1.0f;
    std::size_t shown = 0;
    /// The width of every shown tab while the strip overflows.
    float width = 0.0f;
};

/// Shares a strip `strip_width` wide between tabs of `natural` widths.
Fit fit(std::span<float const> natural, float strip_width);

/// True when `count` tabs overflow a strip `strip_width` wide whatever their
/// titles, so a long strip need not measure every title each frame.
bool surely_overflows(std::size_t count, float strip_width);

/// The share of an overflowing strip, which depends only on the count.
Fit overflowing(std::size_t count, float strip_width);

/// The first shown index of an overflowing strip of `count` tabs with `shown`
/// visible: brings a newly active tab into view, scrolls one tab per 40
/// points of this frame's scrolling while `pointer_over`, keeps the last
/// window full, and remembers all of it under the group's key.
std::size_t window_start(gui::Context& ctx, std::uint64_t group, std::size_t count, std::size_t shown,
    std::optional<std::size_t> active, std::optional<std::uint64_t> active_id, bool pointer_over);

/// The id of the tab `tab`'s widget; its close button and grab offset derive
/// from it.
gui::Id tab_id(std::uint64_t tab);

} // namespace wendle_ui::tabs
