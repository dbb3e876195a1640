#pragma once
// The small pieces of the editor's frame that read or write the toolkit's
// shared state: the frame's input taken in one go, a PDF block's page
// buttons, the tooltip of a formula that failed to draw and the caret area
// handed to the system's input method.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/id.hpp"
#include "gui/input.hpp"
#include "gui/math.hpp"
#include "gui/output.hpp"
#include "gui/transform.hpp"

namespace gui::context {
class Context;
} // namespace gui::context

namespace wendle_editor {

/// What the editor's frame reads of the toolkit's input, copied at once so
/// that every step of the frame sees the same input.
struct InputSnapshot {
    /// The frame's input time, in seconds.
    double time = 0.0;
    std::vector<gui::Event> events;
    gui::Modifiers modifiers;
    gui::Vec2 scroll_delta;
    /// A press of the primary button is among the frame's events.
    bool primary_pressed = false;
    bool primary_down = false;
    std::optional<gui::Pos2> pointer;
    /// Where a press held now began, else the pointer.
    std::optional<gui::Pos2> interact_pointer;

    /// Copies the frame's input of `ctx`, keeping this snapshot's storage.
    void take(gui::context::Context const& ctx);
};

/// The page a PDF block shows after its previous-page button: one before
/// `shown`, never below the first.
constexpr std::size_t previous_page(std::size_t shown)
{
    return shown > 0 ? shown - 1 : 0;
}

/// After its next-page button: one after `shown`, with no limit; the block
/// draws its last page for an index past it.
constexpr std::size_t next_page(std::size_t shown)
{
    return shown + 1;
}

/// Keeps `page` as the page the PDF block of `page_id` shows from the next frame on.
void store_page(gui::context::Context& ctx, gui::Id page_id, std::size_t page);

/// The tooltip of an inline formula the renderer gave `error` for.
std::string formula_tip(std::string_view error);

/// The input method's area: the editor's rectangle and the caret's, both
/// taken from the editor layer's space to the screen's by `to_screen`.
gui::output::ImeOutput ime_area(gui::TSTransform const& to_screen, gui::Rect editor, gui::Rect caret);

} // namespace wendle_editor
