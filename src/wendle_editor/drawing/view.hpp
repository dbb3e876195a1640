#pragma once

// The editor of one open drawing: the drawing with its whole-drawing JSON
// snapshots for undo, the tool and style new elements take, the selection,
// the gesture under way, the text being written, the camera and the cache of
// painted primitives. The tab calls `show_with` once a frame, saves when
// `revision` moved past what it wrote, and hands in drawings read from disk
// (`replace`) and changes scripts ask for (`edit`).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "gui/color.hpp"
#include "gui/galley.hpp"
#include "gui/id.hpp"
#include "gui/kept.hpp"
#include "gui/math.hpp"
#include "wendle_core/excalidraw/drawing.hpp"
#include "wendle_core/excalidraw/paint.hpp"

namespace gui::context {
class Context;
} // namespace gui::context
namespace gui::ui {
class Ui;
} // namespace gui::ui
namespace gui::painter {
class Painter;
} // namespace gui::painter
namespace gui::response {
struct Response;
} // namespace gui::response
namespace wendle_ui::fonts {
class FontSet;
} // namespace wendle_ui::fonts
namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme
namespace wendle_editor::board {
struct TrayButton;
} // namespace wendle_editor::board

namespace wendle_editor::drawing {

using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using wendle_core::excalidraw::Drawing;
using wendle_core::excalidraw::Element;

/// What new elements look like, and what the style panel shows with nothing
/// selected.
struct Style {
    std::string stroke = "#1e1e1e";
    std::string background = "transparent";
    std::string fill = "solid";
    std::string stroke_style = "solid";
    float width = 2.0f;
    float roughness = 1.0f;
    /// Percent; 100 is opaque.
    float opacity = 100.0f;
    float font_size = 20.0f;

    /// The style a new view starts with.
    static Style defaults() { return Style {}; }
    bool operator==(Style const&) const = default;
};

/// The tools, by the number `tool` holds.
enum class Tool : std::uint8_t {
    Select = 0,
    Hand = 1,
    Rectangle = 2,
    Diamond = 3,
    Ellipse = 4,
    Arrow = 5,
    Line = 6,
    Draw = 7,
    Text = 8,
    Eraser = 9,
};

/// The pointer gesture under way; points are in drawing units.
namespace gesture {
    struct Create {
        /// Of the new element in the element list.
        std::size_t index = 0;
        Pos2 start;
        bool operator==(Create const&) const = default;
    };
    struct Freehand {
        std::size_t index = 0;
        Pos2 start;
        bool operator==(Freehand const&) const = default;
    };
    struct Origin {
        std::size_t index = 0;
        float x = 0.0f;
        float y = 0.0f;
        bool operator==(Origin const&) const = default;
    };
    struct Move {
        /// Each moving element where it stood at the start.
        std::vector<Origin> origins;
        Pos2 start;
        bool operator==(Move const&) const = default;
    };
    struct Resize {
        /// The element as it was at the start.
        Element before;
        std::size_t index = 0;
        /// 0 top-left, then clockwise to 7 left middle.
        std::uint8_t handle = 0;
        bool operator==(Resize const&) const = default;
    };
    struct Marquee {
        Pos2 start;
        bool operator==(Marquee const&) const = default;
    };
    struct Pan {
        /// Screen point where the drag began.
        Pos2 from;
        /// The view's pan then.
        Vec2 pan;
        bool operator==(Pan const&) const = default;
    };
    struct Erase {
        bool operator==(Erase const&) const = default;
    };
} // namespace gesture

using Gesture = std::variant<gesture::Create, gesture::Freehand, gesture::Move, gesture::Resize, gesture::Marquee,
    gesture::Pan, gesture::Erase>;

/// The text element being written and what was typed into it so far.
struct Writing {
    std::string id;
    std::string text;
    bool operator==(Writing const&) const = default;
};

/// The primitives of the drawing's looks, kept while their hash stays.
struct Painted {
    std::uint64_t hash = 0;
    std::vector<wendle_core::excalidraw::Prim> prims;
    /// The view's own memo beside the primitives: their screen colours in
    /// the look last painted, so steady frames read no colour texts, and the
    /// bytes the looks are hashed from, kept for their room. Painting is the
    /// same without them (they are made again whenever they don't fit).
    std::vector<gui::Color32> colors;
    bool colors_dark = false;
    std::string looks;
    /// The shapes the primitives last made on screen, painted again while
    /// the primitives, colours, place and zoom are as they were.
    gui::KeptPaint shapes;
};

/// A ready-made group of elements a plugin's library offers, placed into a
/// drawing with one click.
struct Stamp {
    std::string name;
    /// The heading it is listed under.
    std::string group;
    /// In the stamp's own coordinates.
    std::vector<Element> elements;
};

/// What the application lends a frame beyond the theme and fonts.
struct DrawingExtras {
    /// The buttons plugins put on drawings.
    std::span<board::TrayButton const> buttons = {};
    std::span<Stamp const> stamps = {};
};

/// What a frame reports.
struct DrawingOutput {
    /// The plugin button pressed (its index in the extras' buttons) and
    /// whether for its menu (a secondary click or a long touch).
    std::optional<std::pair<std::size_t, bool>> plugin_tool;
    /// The drawing changed in this frame.
    bool changed = false;
};

/// The screen colour of a drawing colour text: "transparent" is fully
/// transparent; in a dark look the text is first mapped for dark
/// backgrounds; a "#" colour the toolkit reads gives its red, green and blue
/// fully opaque (a written alpha is ignored); anything else is grey #a0a0a0.
gui::Color32 color_of(std::string_view color, bool dark);

/// The size text is drawn at for `size` screen points: a size that is not
/// finite is 1, otherwise clamped so that no glyph outgrows the font atlas.
float font_points(gui::context::Context const& ctx, float size);

/// Paints one primitive at `zoom` with drawing point (0, 0) at `origin`.
void paint_prim(gui::painter::Painter& painter, wendle_core::excalidraw::Prim const& prim, bool dark, Pos2 origin,
    float zoom, wendle_ui::fonts::FontSet const& fonts);

/// What the eight resize handles of an element are drawn on: its box on the
/// screen grown by 4 points.
Rect handle_frame(Element const& element, Pos2 origin, float zoom);
/// The centre of handle `handle` (0 top-left, clockwise to 7 left middle).
Pos2 handle_point(Rect const& frame, std::uint8_t handle);

/// Now as "updated" stamps take it: milliseconds since the Unix epoch, 0
/// for a clock set before it.
std::uint64_t now_millis();

/// Where the toolbar lies in a view, with `plugin_buttons` buttons of
/// plugins and the stamps button when there are stamps.
Rect toolbar_rect(Rect const& view, std::size_t plugin_buttons, bool stamps);
/// Where the style panel lies in a view; shorter for a text.
Rect panel_rect(Rect const& view, bool text_mode);
/// Where the stamps panel lies in a view.
Rect stamps_rect(Rect const& view);

/// Paints the stamp's elements fitted into the middle of a 64-point `box`,
/// never enlarged.
void thumbnail(gui::painter::Painter& painter, Stamp const& stamp, Rect const& box, bool dark,
    wendle_ui::fonts::FontSet const& fonts);

/// The words an empty drawing shows.
inline constexpr std::string_view EMPTY_HINT
    = "Pick a tool above and draw, or press R for a rectangle, P to draw by hand, T for text";

class DrawingView {
public:
    /// A view of `drawing`; `id` keys its widget and those of its parts, and
    /// must differ between open views.
    DrawingView(Drawing drawing, gui::Id id);

    gui::Id id() const { return m_id; }

    /// Where the drawing is shown and takes the pointer in a view at `rect`:
    /// all of it, or, while the style panel shows, the part beside the
    /// panel's column, which the panel has to itself.
    Rect canvas_rect(Rect const& rect) const;

    /// One frame of the view in `rect` (screen points).
    DrawingOutput show_with(gui::ui::Ui& ui, Rect const& rect, wendle_ui::theme::Theme const& theme,
        wendle_ui::fonts::FontSet const& fonts, DrawingExtras const& extras);

    /// Keeps a snapshot of the drawing as it is for undo and forgets what
    /// could be redone. The oldest snapshots go past 200 of them, or past
    /// HISTORY_BYTES of text (the newest always stays).
    void remember();
    /// Steps back to the newest snapshot; a snapshot that no longer reads is
    /// dropped and nothing else happens. True when the drawing changed.
    bool undo_last();
    bool redo_last();

    /// A change a script asked for: one undo step, the gesture ended, the
    /// selection and any text being written kept.
    void edit(Drawing changed);
    /// Shows a drawing read from disk in place of this one; a text being
    /// typed stays, the selection empties. Neither history nor `revision`
    /// moves, so the drawing is not written back.
    void replace(Drawing fresh);
    /// Selects the listed ids that name a live element, in the given order.
    void set_selected(std::span<std::string const> ids);
    /// Whether the view or its field for writing has the keyboard.
    bool has_focus(gui::context::Context& ctx) const;
    /// Gives the view the keyboard.
    void focus(gui::context::Context& ctx) const;
    /// `element` in the view's style; only rectangles get curved corners.
    Element styled(Element element) const;

    /// The topmost element under `at` within `tolerance` (drawing units),
    /// turned elements hit inside their turned outline; a label's hit is its
    /// live container (none when that is locked). Deleted and locked
    /// elements are never hit.
    static std::optional<std::size_t> hit(std::span<Element const> elements, Pos2 at, float tolerance);
    /// Marks the element under `at` and its labels deleted.
    void erase(Pos2 at, float tolerance);
    /// Copies the selection with its labels 10 right and down, selecting
    /// the copies but their labels. One undo step.
    void duplicate();
    /// Marks the selection and its labels deleted. One undo step.
    void delete_selected();
    /// Selects every live element that is no label.
    void select_all();
    /// Ends writing: the typed text goes into its element, sized to it, or
    /// a blank text removes the element. One undo step when anything changed.
    void commit_text(gui::ui::Ui& ui, DrawingOutput& out);
    /// Places a new text element with its top-left corner at `at` and opens it.
    void place_text(gui::ui::Ui& ui, Pos2 at, DrawingOutput& out);
    /// Places fresh copies of the stamp's elements in the middle of what the
    /// view shows, selected, as one undo step.
    void stamp(Stamp const& chosen);
    /// Opens the text element `index` for writing.
    void open_text(gui::ui::Ui& ui, std::size_t index, DrawingOutput& out);

    /// The screen point of a drawing point in a view whose corner is `corner`.
    Pos2 to_screen(Pos2 corner, Pos2 p) const { return corner + pan + p * zoom; }
    /// The drawing point under a screen point.
    Pos2 to_drawing(Pos2 corner, Pos2 s) const { return (s - corner - pan) / zoom; }

    static constexpr std::size_t HISTORY_STEPS = 200;
    /// What the kept snapshots may hold in all: drawings with pictures in
    /// them run to megabytes a snapshot.
    static constexpr std::size_t HISTORY_BYTES = std::size_t { 64 } << 20;

    Drawing drawing;
    Style style;
    /// Selected ids in the order they were added; may name elements gone.
    std::vector<std::string> selected;
    /// Snapshots, oldest first.
    std::vector<std::string> undo;
    /// Snapshots, newest last.
    std::vector<std::string> redo;
    Painted painted;
    std::optional<Writing> writing;
    std::optional<Gesture> gesture;
    /// Screen points from the view's corner to drawing point (0, 0).
    Vec2 pan;
    /// One up for every change the view makes to the drawing.
    std::uint64_t revision = 0;
    /// What the last frame showed, in drawing units.
    std::optional<Rect> visible;
    /// Screen points per drawing unit.
    float zoom = 1.0f;
    bool fitted = false;
    /// Whether the style panel's column stands beside the canvas; it comes
    /// and goes between gestures only, never under one.
    bool docked = false;
    /// How far right the drawing is shown while docked, so that what the
    /// column would cover stands beside it; `pan` leaves it out.
    float shifted = 0.0f;
    bool stamps_open = false;
    Tool tool = Tool::Select;

    /// How often the primitives were made afresh; what the cache saves can
    /// be counted.
    std::uint64_t rebuilds = 0;
    /// How often the primitives were turned into shapes afresh.
    std::uint64_t shapes_made = 0;

private:
    void fit(Rect const& rect);
    void zoom_and_scroll(gui::ui::Ui& ui, Rect const& rect, gui::response::Response const& response);
    void keys(gui::ui::Ui& ui, DrawingOutput& out);
    void begin(gui::ui::Ui& ui, Rect const& rect);
    void drag(gui::ui::Ui& ui, Rect const& rect);
    void stop(gui::ui::Ui& ui, Rect const& rect, DrawingOutput& out);
    void click(gui::ui::Ui& ui, Rect const& rect, DrawingOutput& out);
    void double_click(gui::ui::Ui& ui, Rect const& rect, DrawingOutput& out);
    void cursor(gui::ui::Ui& ui, Rect const& rect, gui::response::Response const& response);

    void paint_background(gui::ui::Ui& ui, Rect const& rect, wendle_ui::theme::Theme const& theme);
    void paint_elements(gui::ui::Ui& ui, Rect const& rect, wendle_ui::theme::Theme const& theme,
        wendle_ui::fonts::FontSet const& fonts);
    void paint_selection(gui::ui::Ui& ui, Rect const& rect, wendle_ui::theme::Theme const& theme);
    void paint_marquee(gui::ui::Ui& ui, Rect const& rect, wendle_ui::theme::Theme const& theme);
    void paint_hint(gui::ui::Ui& ui, Rect const& rect, wendle_ui::theme::Theme const& theme,
        wendle_ui::fonts::FontSet const& fonts);
    void text_field(
        gui::ui::Ui& ui, Rect const& rect, wendle_ui::fonts::FontSet const& fonts, bool dark, DrawingOutput& out);
    void toolbar(gui::ui::Ui& ui, Rect const& rect, wendle_ui::theme::Theme const& theme,
        wendle_ui::fonts::FontSet const& fonts, DrawingExtras const& extras, DrawingOutput& out);
    void panel(gui::ui::Ui& ui, Rect const& rect, wendle_ui::theme::Theme const& theme,
        wendle_ui::fonts::FontSet const& fonts, DrawingOutput& out);
    /// The first selected element that exists; none without one.
    Element const* first_selected() const;
    /// Whether the style panel shows: something is selected or a drawing
    /// tool is picked.
    bool styling() const;
    /// Docks the style panel's column or takes it away as `styling` says,
    /// between gestures; the drawing stays where it was on screen but for
    /// what the column would cover, which moves beside it.
    void dock(Rect const& rect);
    /// The column beside the canvas the style panel stands in.
    void paint_dock(gui::ui::Ui& ui, Rect const& rect, Rect const& canvas, wendle_ui::theme::Theme const& theme);
    /// Gives the selected elements the style, one undo step.
    void restyle(Style const& wanted);
    /// The stamps panel; gives the stamp clicked.
    std::optional<std::size_t> stamps(gui::ui::Ui& ui, Rect const& rect, wendle_ui::theme::Theme const& theme,
        wendle_ui::fonts::FontSet const& fonts, std::span<Stamp const> all);

    /// Takes the newest snapshot of `from` for the drawing, keeping the
    /// drawing's own in `to`: undo one way, redo the other.
    bool step_back(std::vector<std::string>& from, std::vector<std::string>& to);
    /// Marks a change: `revision` one up and the frame told.
    void changed(DrawingOutput& out);
    /// Takes back the newest snapshot: the operation changed nothing.
    void drop_snapshot();
    /// The drawing's text equals the newest snapshot.
    bool same_as_snapshot() const;
    /// The first element with the id.
    Element* find(std::string_view id);
    Element const* find(std::string_view id) const;
    gui::Color32 background_of(wendle_ui::theme::Theme const& theme) const;

    gui::Id m_id;
    // The family text is written and measured in, as the latest frame's fonts gave it.
    gui::FontFamily m_text_family;
    // The field for writing held the keyboard at the end of the last frame.
    bool m_field_focused = false;
};

} // namespace wendle_editor::drawing
