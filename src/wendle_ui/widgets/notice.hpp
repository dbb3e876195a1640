#pragma once
// Pieces that present a message rather than data: the empty state of a panel
// with nothing to list, and the notice card of the notice centre.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::widgets {

/// An empty state laid out for one width.
struct LaidEmptyState {
    GalleyRef title {};
    GalleyRef message {};
    float height = 0.0f;
};

struct EmptyState {
    Kit kit;
    icons::Icon icon;
    std::string_view title {};
    std::optional<std::string_view> message {};
    /// The label of a button under the message.
    std::optional<std::string_view> action {};
    /// None uses the theme's `accent`.
    std::optional<gui::Color32> icon_color {};

    /// The texts laid out for `width` and the height they need.
    LaidEmptyState laid(gui::ui::Ui const& ui, float width) const;
    /// Paints `laid` centred on `centre_x` from `top`; true when its button was clicked.
    bool paint(gui::ui::Ui& ui, LaidEmptyState const& laid, float centre_x, float top) const;
    /// As the region's next item, at its full width.
    bool show(gui::ui::Ui& ui) const;
    /// Centred in `rect` (12 points above true centre), taking no space.
    bool show_in(gui::ui::Ui& ui, gui::Rect const& rect) const;
};

/// What the user did to a notice card this frame.
struct NoticeEvents {
    /// The action button clicked (a later one in the frame wins).
    std::optional<std::size_t> action {};
    gui::Rect rect {};
    bool hovered = false;
    /// The close button was clicked, or the card while `clickable`.
    bool dismissed = false;
};

struct NoticeCard {
    Kit kit;
    gui::Id id {};
    icons::Icon icon;
    gui::Color32 icon_color {};
    /// The message.
    std::string_view detail {};
    /// Labels of the action buttons, in order.
    std::vector<std::string_view> actions {};
    /// A bar along the left edge in the notice's kind, over a faint wash of it.
    std::optional<gui::Color32> stripe {};
    std::optional<std::string_view> title {};
    /// A short text at the top right (how long ago).
    std::optional<std::string_view> when {};
    float width = 360.0f;
    /// The close button shows only while the pointer is over the card.
    bool close_on_hover = false;
    /// A click on the card dismisses it, like the close button.
    bool clickable = false;

    NoticeCard with_actions(std::vector<std::string_view> labels) &&;
    /// The height `show` will take, for callers that place the card first.
    float height(gui::ui::Ui const& ui) const;
    /// Draws the card as the region's next item.
    NoticeEvents show(gui::ui::Ui& ui) &&;

private:
    struct Laid;
    Laid lay_out(gui::ui::Ui const& ui) const;
};

} // namespace wendle_ui::widgets
