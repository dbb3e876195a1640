#pragma once
// A multi-page wizard card: the welcome tour and plugins' wizards. Its Next
// and Done buttons are held back (faded, not clickable) until the caller
// reports the current page ready; the flag is read every frame, so the
// buttons come alive on the first frame the page is ready.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "gui/ui.hpp"
#include "wendle_ui/keymap.hpp"
#include "wendle_ui/widgets/fn_ref.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::wizard {

/// Runs `draw(gui::ui::Ui&)` in a nested scope of `ui`, disabled first when
/// `ready` is false so that nothing in it reacts and it is drawn faded;
/// gives what `draw` gave.
template<typename F> auto held_back(gui::ui::Ui& ui, bool ready, F&& draw)
{
    gui::ui::Ui scope = ui.child(ui.max_rect());
    if (!ready)
        scope.disable();
    if constexpr (std::is_void_v<std::invoke_result_t<F&, gui::ui::Ui&>>)
        draw(scope);
    else
        return draw(scope);
}

/// The id of a wizard's button: the wizard's id text with `button` ("next"
/// or "done").
gui::Id button_id(std::string_view wizard, std::string_view button);

/// The Next button: the kit's round primary button with `arrow-right` centred
/// on `centre`, tipped "Next (→)"; true when clicked. Held back unless `ready`.
bool next(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view wizard, gui::Pos2 centre, bool ready);

/// The Done button of the last page: the kit's soft button with `label` in
/// `rect`; true when clicked. Held back unless `ready`.
bool done(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view wizard, std::string_view label,
    gui::Rect const& rect, bool ready);

/// A command's shortcut as the window shows it; none when unbound.
using ShortcutLabel = std::function<std::optional<std::string>(keymap::Command)>;

/// What a wizard shows: how many pages, and how each is drawn in the card's
/// upper part. The page's time since it began lets slides move.
struct Pages {
    virtual ~Pages() = default;
    virtual std::size_t count() const = 0;
    virtual void draw(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Rect const& rect, std::size_t page, double elapsed,
        ShortcutLabel const& shortcut) const = 0;
};

/// A small icon and text at a wizard card's top left.
struct Badge {
    icons::Icon icon;
    std::string_view text;
};

/// What a wizard is this frame, built anew every frame by its owner.
struct Plan {
    /// Seconds after which the page moves on by itself; none keeps it.
    std::optional<double> advance;
    std::optional<Badge> badge;
    /// Names the card's area and layer, its backdrop and its controls' ids.
    std::string_view title;
    /// The last page's button.
    std::string_view finish;
    std::size_t pages = 0;
    std::optional<std::string_view> skip;
    std::string_view skip_tip;
    /// The page may be left forward.
    bool ready = true;
    /// Motion is off: time stands still and nothing fades.
    bool still = false;
    /// Nothing drawn above the wizard takes the keys this frame.
    bool keys = true;
};

/// How a wizard's frame ended.
enum Result : std::uint8_t { Open = 0, Finished = 1, Closed = 2 };

/// A paged card over a dimmed window, zoomed to suit the window: the page,
/// a close button, page dots that also pause the advance, Back and Next (or
/// the finish button on the last page) and a skip button.
struct Wizard {
    std::size_t page = 0;
    /// Seconds spent on this page while the wizard ran.
    double elapsed = 0.0;
    /// The input time of the last frame that showed it.
    double last = 0.0;
    /// The user stopped the automatic advance.
    bool paused = false;

    /// Draws it for this frame, `body` painting the page into its content
    /// rectangle; gives `Open`, `Finished` or `Closed`.
    Result show(gui::Context& ctx, widgets::Kit const& kit, Plan const& plan,
        widgets::FnRef<void(gui::ui::Ui&, gui::Rect const&)> body, double now);

    static constexpr float WIDTH = 640.0f;
    static constexpr float HEIGHT = 460.0f;
};

/// The zoom of the card in a window's content rectangle of `size`.
float zoom(gui::Vec2 size);

/// The layer the card's shapes are painted into once scaled.
gui::LayerId drawn_layer(std::string_view title);

} // namespace wendle_ui::wizard
