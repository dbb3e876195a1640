#pragma once
// The settings overlay: a dialog card holding a navigation pane of pages
// (built-in pages, then plugin pages, and a short lower list), the open
// page's heading and its scrolling body, close and zoom buttons. The screen
// keeps the pages and which one is open; the application acts on the actions
// a frame returns.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::settings {
struct Settings;
} // namespace wendle_ui::settings

namespace wendle_ui::settings_page {

/// What a frame of the overlay asks of the application.
enum class Action : std::uint8_t {
    /// Close the overlay.
    Close,
    /// The settings record changed and is to be saved.
    Changed,
};

/// The size the overlay takes until the user gives it another.
inline constexpr gui::Vec2 DEFAULT_SIZE { 800.0f, 580.0f };

/// One page of the overlay.
class Page {
public:
    virtual ~Page() = default;

    /// The name other pages open this one by.
    virtual std::string_view id() const = 0;
    virtual std::string_view title() const = 0;
    virtual icons::Icon icon() const { return icons::Icon::Settings; }
    /// 0 for the main list, 1 for the lower list.
    virtual std::uint8_t place() const { return 0; }
    /// The name of the sub-page shown, if the page is not at its top level.
    virtual std::optional<std::string> subpage() const { return std::nullopt; }
    /// Returns the page to its top level.
    virtual void back() { }
    /// The user switches to another page.
    virtual void leave() { }
    /// The page reads the keyboard itself, so Escape does not close the overlay.
    virtual bool wants_keys() const { return false; }
    /// Draws the page's body into `ui`; gives the id of another page to open.
    virtual std::optional<std::string> body(gui::ui::Ui& ui, widgets::Kit const& kit, settings::Settings& settings) = 0;
};

/// The overlay's pages and which one is open.
struct SettingsPage {
    /// Built-in pages first, then plugin pages.
    std::vector<std::unique_ptr<Page>> pages;
    std::size_t builtin = 0;
    std::size_t open = 0;

    /// The indices of the pages whose place is `place`, in page order.
    std::vector<std::size_t> placed(std::uint8_t place) const;
    /// Of `indices`, the built-in pages' (`plugins` false) or the plugin pages'.
    std::vector<std::size_t> listed(std::span<std::size_t const> indices, bool plugins) const;
    /// Acts on a navigation row picked: the open page's own row returns it to
    /// its top level; another page's is left for that one. An index past the
    /// last page (the list changed) changes nothing.
    void pick(std::size_t index);
    /// Opens the page named `id`; an unknown name changes nothing.
    void open_page(std::string_view id);

    /// Draws the overlay as the dialog "settings" and gives this frame's
    /// actions: Escape (unless the open page takes keys) and a click on the
    /// scrim close it.
    std::vector<Action> show(gui::Context& ctx, widgets::Kit const& kit, settings::Settings& settings);
};

/// The overlay's size in a window of `content` size, from the user's
/// `wanted` size (the default when none), kept between the least and the
/// largest the window allows; and whether that is the largest.
struct Fit {
    gui::Vec2 size;
    bool zoomed = false;
};
Fit fit(gui::Vec2 content, std::optional<gui::Vec2> wanted);

/// Zooms the overlay to the largest size, keeping the size it had to restore
/// later, or restores that size (the default when none was kept).
void toggle_zoom(gui::Context& ctx, settings::Settings& settings, bool zoomed, gui::Vec2 size);

/// What the resize grips report in a frame.
struct Grips {
    std::optional<gui::Vec2> size;
    bool toggle_zoom = false;
    bool changed = false;
};

/// The overlay's resize grips along `card`'s edges.
Grips resize_grips(gui::ui::Ui& ui, gui::Rect const& card);

/// One navigation row per page of `indices`, the open one marked; gives the
/// index of a row clicked this frame.
std::optional<std::size_t> navigation_rows(
    gui::ui::Ui& ui, widgets::Kit const& kit, SettingsPage const& screen, std::span<std::size_t const> indices);

/// The frame inside the overlay's card: navigation, heading, close and zoom
/// buttons, the open page's body and the grips. Appends its actions.
void frame(gui::ui::Ui& ui, widgets::Kit const& kit, SettingsPage& screen, settings::Settings& settings, bool zoomed,
    gui::Rect const& card, std::vector<Action>& actions);

} // namespace wendle_ui::settings_page
