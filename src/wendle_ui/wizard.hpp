#pragma once
// Wizard pacing: a multi-page wizard shows its Next and Done buttons held
// back (faded, not clickable) until the caller reports the current page
// ready. The flag is read every frame, so the buttons come alive on the
// first frame the page is ready.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "gui/ui.hpp"
#include "wendle_ui/keymap.hpp"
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

/// What one showing of a wizard is told besides its pages.
struct Options {
    std::string_view id;
    std::string_view finish;
    std::string_view skip;
    /// A faint line under the card.
    std::string_view hint;
    /// How long the page shows before the next comes by itself; none keeps it.
    std::optional<double> length;
    ShortcutLabel shortcut;
    /// The keys are the wizard's: nothing lies above it that takes them.
    bool keys = true;
};

/// A paged card over a dimmed window: the page, dots for the pages, Next (or
/// the finish button on the last page) and a skip button. The arrows step
/// back and forth; Escape skips.
struct Wizard {
    std::size_t page = 0;
    /// The time, in seconds, the page began.
    double began = 0.0;
    /// The last showing that ended did so from the last page's finish
    /// button or Enter there, not by skipping.
    bool finished = false;

    /// Draws it for this frame; true when it ended (finished or skipped).
    bool show(gui::Context& ctx, widgets::Kit const& kit, Pages const& pages, Options const& options, double now);
    /// Moves to `page`, which begins at `now`.
    void go_to(std::size_t to, double now)
    {
        page = to;
        began = now;
    }

    static constexpr float WIDTH = 560.0f;
    static constexpr float HEIGHT = 420.0f;
};

} // namespace wendle_ui::wizard
