#pragma once
// The one floating panel that every dropdown, menu and picker opens from a
// widget. It keeps no open state: the opening widget calls `show` on every
// frame while it wants it open, and closes it when its content reports a
// choice or `show` reports a press outside it or Escape.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "gui/ui.hpp"
#include "wendle_ui/widgets/fn_ref.hpp"

namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_ui::widgets {

/// What a popover's frame reported, with its content's result.
template<typename T> struct Popped {
    T inner;
    /// The popover's outer rectangle this frame, frame and margin included.
    gui::Rect rect;
    /// A pointer button was pressed outside the popover and its anchor.
    bool clicked_outside = false;
    /// Escape was pressed this frame.
    bool escaped = false;
};

/// The same for content that gives nothing back.
template<> struct Popped<void> {
    gui::Rect rect;
    bool clicked_outside = false;
    bool escaped = false;
};

struct Popover {
    theme::Theme const& theme;
    /// The identity of its floating area; its scroll area's id derives from it.
    gui::Id id;
    /// Where the pivot point goes, in screen points.
    gui::Pos2 pos {};
    /// Which point of the popover sits at `pos`.
    gui::Align2 pivot = gui::Align2::left_top();
    /// The layer of the widget that opened it: the popover takes its order and
    /// is drawn right above it. Without one it opens on the foreground order.
    std::optional<gui::LayerId> parent {};
    /// The opening widget's rectangle: a press there is not outside.
    std::optional<gui::Rect> anchor {};
    /// A fixed content width.
    std::optional<float> width {};
    /// The content scrolls within this height, and once it scrolls the
    /// popover is exactly this tall.
    std::optional<float> max_height {};
    /// Between the content's items, down; none across.
    float gap = 0.0f;
    std::uint8_t margin = 6;
    std::uint8_t radius = 10;
    /// Moved back inside the window when it would stick out; off, it stays
    /// where it was put.
    bool constrain = true;

    /// Draws the popover this frame with `content(gui::ui::Ui&)` inside, and
    /// gives back what the content returned, where the popover is, and
    /// whether it was pressed outside of or escaped from. Closes nothing.
    template<typename F> auto show(gui::Context& ctx, F&& content) const
    {
        using R = std::invoke_result_t<F&, gui::ui::Ui&>;
        if constexpr (std::is_void_v<R>) {
            Frame f = show_frame(ctx, content);
            return Popped<void> { f.rect, f.clicked_outside, f.escaped };
        } else {
            std::optional<R> inner;
            Frame f = show_frame(ctx, [&](gui::ui::Ui& ui) { inner.emplace(content(ui)); });
            return Popped<R> { std::move(*inner), f.rect, f.clicked_outside, f.escaped };
        }
    }

    /// The layer the popover draws in.
    gui::LayerId layer() const;

private:
    struct Frame {
        gui::Rect rect;
        bool clicked_outside = false;
        bool escaped = false;
    };
    Frame show_frame(gui::Context& ctx, FnRef<void(gui::ui::Ui&)> content) const;
};

} // namespace wendle_ui::widgets
