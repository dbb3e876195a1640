#pragma once

// What a script's change does to a drawing. As for boards, a change is first
// made ready (its JSON read and its elements built, so those failures come
// before the drawing is looked at), then applied to a copy of the drawing.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "wendle_core/excalidraw/drawing.hpp"
#include "wendle_core/json.hpp"
#include "wendle_plugin/store.hpp"
#include "wendle_script/question.hpp"

namespace wendle_app::app {

/// What a change to a drawing gave: the value to answer with, if any, or
/// the failure text.
using DrawingOutcome = tl::expected<std::optional<wendle_plugin::store::Value>, std::string>;

/// The change `WendleApp::edit_drawing` makes, on a copy of the drawing.
struct DrawingEdit {
    std::function<DrawingOutcome(wendle_core::excalidraw::Drawing&)> run;
};

/// A script may add at most this many elements in one call.
inline constexpr std::size_t MOST_ADDED = 2000;
/// A drawing a script writes holds at most this many elements.
inline constexpr std::size_t MOST_WRITTEN = 20000;

namespace ready_drawing {
    struct Add {
        std::vector<wendle_core::excalidraw::Element> elements;
        /// A list was given, so a list of ids is answered.
        bool list = false;
    };
    struct Update {
        std::string id;
        wendle_core::json::Value fields;
    };
    struct Remove {
        std::vector<std::string> ids;
    };
} // namespace ready_drawing
using ReadyDrawingChange = std::variant<ready_drawing::Add, ready_drawing::Update, ready_drawing::Remove>;

/// The change read as far as it can be without the drawing.
tl::expected<ReadyDrawingChange, std::string> ready_drawing_change(wendle_script::DrawingChange const& change);

/// Applies the change to `drawing`; an update marks its element changed at
/// `now_ms` (milliseconds since 1970). The drawing may be partly changed
/// after a failure: the caller applies changes to a copy.
DrawingOutcome apply_drawing_change(
    wendle_core::excalidraw::Drawing& drawing, ReadyDrawingChange const& change, std::uint64_t now_ms);

/// A drawing as a script writes it: its elements and its background.
struct ScriptDrawing {
    std::vector<wendle_core::excalidraw::Element> elements;
    std::optional<std::string> background;
};

/// Reads the JSON text of a drawing a script writes, #{ elements, background }.
tl::expected<ScriptDrawing, std::string> drawing_from_script(std::string_view text);

/// The change that puts a script's drawing in place of what a drawing holds.
DrawingEdit written(ScriptDrawing drawing);

/// A drawing as scripts read it: "elements", the shown ones as JSON, and
/// "background" when it has one; an empty table when it can't be given.
wendle_plugin::store::Value script_drawing(wendle_core::excalidraw::Drawing const& drawing);

} // namespace wendle_app::app
