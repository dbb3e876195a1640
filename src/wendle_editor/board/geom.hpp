#pragma once

// The plane a board lies on: the camera that maps board units to screen
// points, fitting content into a view, the side of a card nearest a point,
// resizing by a handle, and the routes of connections. Nothing here keeps
// state; every function works in whatever space its caller picks (the view
// routes in screen points at its zoom, the export in board units at zoom 1).

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gui/math.hpp"
#include "wendle_core/board/board.hpp"

namespace wendle_editor::board::geom {

using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using wendle_core::board::Side;

/// How a connection is routed, by the number the board menus keep.
enum class PathMethod : std::uint8_t { Curve = 0, Direct = 1, Square = 2 };

/// The method named by a "pathfindingMethod" style attribute: "direct",
/// "square" (and "a-star", routed the same, without avoiding cards), and a
/// curve for anything else or nothing.
PathMethod path_method(std::optional<std::string_view> attribute);
/// The method of a connection, from its style attributes.
PathMethod path_method(wendle_core::board::Edge const& edge);

/// The eight handles of a selected card. The numbers are kept: they are not
/// clockwise.
enum class ResizeHandle : std::uint8_t {
    Top = 0,
    Bottom = 1,
    Right = 2,
    Left = 3,
    TopRight = 4,
    TopLeft = 5,
    BottomRight = 6,
    BottomLeft = 7,
};

struct Camera {
    /// The board point at the middle of the view.
    Pos2 centre { 0.0f, 0.0f };
    /// Screen points per board unit.
    float zoom = 1.0f;

    /// The camera that shows `content` (board units) inside `view` with a
    /// margin of 48 points, never past `largest` nor below 0.1.
    static Camera fit(Rect const& view, Rect const& content, float largest);

    Pos2 to_screen(Rect const& view, Pos2 board) const;
    Pos2 to_board(Rect const& view, Pos2 screen) const;
    /// A card's rectangle on the screen.
    Rect card_rect(Rect const& view, float x, float y, float width, float height) const;

    bool operator==(Camera const&) const = default;
};

/// A card's place in board units.
struct Place {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    bool operator==(Place const&) const = default;
};

/// The route of a connection: at least one point, and the sides it leaves
/// and enters by once any missing side was chosen.
struct EdgePath {
    std::vector<Pos2> points;
    Side from_side = Side::Top;
    Side to_side = Side::Top;
};

/// The outward unit normal of a side.
Vec2 normal(Side side);
/// The middle of a side of `rect`.
Pos2 anchor(Rect const& rect, Side side);

/// The side whose edge line lies nearest `point`; ties go to the first of
/// Top, Right, Bottom, Left.
Side nearest_side(Rect const& rect, Pos2 point);

/// The place of a card that sat at `start` when the drag of `handle` began,
/// the pointer having moved by (dx, dy) since. The edges the handle doesn't
/// touch stay, and no card becomes narrower than 60 or lower than 40.
Place resized(Place const& start, ResizeHandle handle, float dx, float dy);

/// The side an end with no side of its own leaves `from` by, towards `to`:
/// left or right when the centres lie further apart sideways than the card's
/// shape suggests, else (ties included) top or bottom.
Side automatic_side(Rect const& from, Rect const& to);

/// The route from `from` to `to` at `zoom` (positive), in the rectangles'
/// space. Ends without a side get the automatic one.
EdgePath edge_path(Rect const& from, std::optional<Side> from_side, Rect const& to, std::optional<Side> to_side,
    PathMethod method, float zoom);
/// The same into `out`, reusing its storage.
void edge_path_into(Rect const& from, std::optional<Side> from_side, Rect const& to, std::optional<Side> to_side,
    PathMethod method, float zoom, EdgePath& out);

/// The length of a route.
float path_length(std::span<Pos2 const> points);
/// The point half of `total` (the route's length) along the route from its
/// first point; the last point when the walk ends short of it.
Pos2 halfway_along(std::span<Pos2 const> points, float total);
/// Shortens the route at its end by `amount`: whole last segments go while
/// they fit in what is left, then the last point moves back by the rest. A
/// single point is left as it is.
void trim_end(std::vector<Pos2>& points, float amount);
/// The same at the route's start.
void trim_start(std::vector<Pos2>& points, float amount);

/// Whether a node is a group rather than a card.
inline bool is_group(wendle_core::board::Node const& node)
{
    return std::holds_alternative<wendle_core::board::kind::Group>(node.kind);
}

/// A node's rectangle on screen, in the board's `view`.
inline Rect card_screen(Camera const& camera, Rect const& view, wendle_core::board::Node const& node)
{
    return camera.card_rect(view, node.x, node.y, node.width, node.height);
}

/// Whether `id` is one of `ids` (a selection is short, so a scan).
inline bool listed(std::vector<std::string> const& ids, std::string_view id)
{
    return std::ranges::find(ids, id) != ids.end();
}

} // namespace wendle_editor::board::geom
