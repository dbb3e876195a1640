#pragma once
// What a frame hands back to the platform: shapes to paint by layer, texture
// changes, and requests to the window and the system.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gui/accessibility.hpp"
#include "gui/layer.hpp"
#include "gui/math.hpp"
#include "gui/shape.hpp"
#include "gui/texture.hpp"

namespace gui::output {

using math::Pos2;
using math::Rect;
using math::Vec2;

enum class CursorIcon : std::uint8_t {
    Default,
    None,
    PointingHand,
    Text,
    Crosshair,
    Move,
    Grab,
    Grabbing,
    NotAllowed,
    Wait,
    Progress,
    Help,
    ResizeHorizontal,
    ResizeVertical,
    ResizeNeSw,
    ResizeNwSe,
    AllScroll,
    ZoomIn,
    ZoomOut,
};

/// Where text is being composed, so the platform can place the input method's window.
struct ImeOutput {
    /// The text field, in points.
    Rect rect;
    /// The caret, in points.
    Rect cursor_rect;
    constexpr bool operator==(ImeOutput const&) const = default;
};

struct PlatformOutput {
    CursorIcon cursor_icon = CursorIcon::Default;
    /// Text to put on the clipboard.
    std::optional<std::string> copied_text;
    /// Set while a text field takes input; none turns the input method off.
    std::optional<ImeOutput> ime;

    void clear()
    {
        cursor_icon = CursorIcon::Default;
        copied_text.reset();
        ime.reset();
    }
};

namespace command {
    struct Close { };
    /// Keeps the window open after the user asked to close it this frame.
    struct CancelClose { };
    struct Title {
        std::string title;
    };
    struct Minimized {
        bool minimized = true;
    };
    struct Maximized {
        bool maximized = true;
    };
    struct Fullscreen {
        bool fullscreen = true;
    };
    /// Brings the window to the front and gives it keyboard focus.
    struct Focus { };
    /// Asks for the user's attention once, the informational kind: a brief
    /// flash where the desktop offers one.
    struct Attention { };
    struct InnerSize {
        Vec2 size;
    };
    /// Moves the window so that the outer top-left corner of its frame is at
    /// `position`, in points on the desktop.
    struct OuterPosition {
        Pos2 position;
    };
    /// Hands the pointer to the system to move the window, as dragging its
    /// title bar would: the move ends when the button goes up, and that release
    /// is never reported to the window. Does nothing where no window manager
    /// offers it.
    struct StartMove { };
    /// Asks for the next rendered frame; it arrives as a screenshot event in the
    /// raw input of a later frame.
    struct Screenshot {
        std::uint64_t user_data = 0;
    };
    /// Asks for the clipboard's text; it arrives as a paste event in the raw
    /// input of the next frame (an empty one when the clipboard holds no text).
    struct RequestPaste { };
} // namespace command

using ViewportCommand = std::variant<command::Close, command::CancelClose, command::Title, command::Minimized,
    command::Maximized, command::Fullscreen, command::Focus, command::InnerSize, command::OuterPosition,
    command::Screenshot, command::StartMove, command::Attention, command::RequestPaste>;

/// The shapes of one layer: `shapes[begin, end)` of the output.
struct LayerSpan {
    layer::LayerId layer;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
};

inline constexpr double NO_REPAINT = std::numeric_limits<double>::infinity();

struct FullOutput {
    PlatformOutput platform_output;
    /// Apply before tessellating and painting `shapes`.
    texture::TexturesDelta textures_delta;
    /// Every shape of the frame in painting order, bottom layer first.
    std::vector<shape::ClippedShape> shapes;
    /// Which stretch of `shapes` each visible layer holds, bottom first.
    std::vector<LayerSpan> layers;
    float pixels_per_point = 1.0f;
    /// The font atlas's size in pixels, for normalising glyph texture coordinates
    /// (give it to the tessellator).
    std::array<std::size_t, 2> font_atlas_size { 1, 1 };
    /// Seconds until the next frame should run even without input: 0 for at
    /// once, NO_REPAINT for not until something happens.
    double repaint_delay = NO_REPAINT;
    std::vector<ViewportCommand> viewport_commands;
    /// How many passes this frame took (a pass may ask for a second).
    std::uint32_t passes = 1;
    /// The frame's accessibility tree, while one is asked for.
    std::optional<accessibility::Tree> accessibility;

    /// Empties the output, keeping its storage for the next frame.
    void clear()
    {
        platform_output.clear();
        textures_delta.clear();
        shapes.clear();
        layers.clear();
        pixels_per_point = 1.0f;
        repaint_delay = NO_REPAINT;
        viewport_commands.clear();
        passes = 1;
        if (accessibility) {
            accessibility->nodes.clear();
            accessibility->focus.reset();
        }
    }
};

} // namespace gui::output

namespace gui {
using output::CursorIcon;
using output::FullOutput;
using output::ViewportCommand;
} // namespace gui
