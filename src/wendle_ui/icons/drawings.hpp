/*
 * Declares free functions that each paint one icon in a single colour and keep nothing between
 * calls. A caller passes the painter, a box or a centre point, and the colour; where one function
 * serves several icons, a last argument picks the variant. The definitions are grouped into source
 * files by theme, and most build a Pen from the box and draw on a small grid around its centre.
 * Strokes that must look sharp are also lined up with device pixels.
 */
#pragma once
// The drawing of each built-in icon, one function per drawing; a few serve
// two or more icons through a variant argument. Internal to the icon painter:
// everything else paints icons through Icon::paint_vector or a pack.

#include "wendle_ui/icons/pen.hpp"

namespace wendle_ui::icons {

using gui::Painter;

// Arrows, marks and window controls.
void plus(Painter& painter, Rect const& rect, Color32 color);
// Shares its length rule with `plus`, so the two look alike side by side, as in a control that
// switches between them.
void minus(Painter& painter, Rect const& rect, Color32 color);
// Some names here, such as this one, `link` and `pause`, are also global POSIX functions. The
// namespace and the parameter types keep them apart, so qualify the call from outside.
void close(Painter& painter, Rect const& rect, Color32 color);
// Takes a centre and no box: it covers 6.4 by 3.2 points, or 3.2 by 6.4 when pointing right, and
// the caller must leave that room.
void chevron(Painter& painter, Pos2 center, Color32 color, bool down);
// `up` false gives the same arrow upside down, pointing down.
void arrow_up_down(Painter& painter, Rect const& rect, Color32 color, bool up);
// `right` false points it left.
void arrow(Painter& painter, Rect const& rect, Color32 color, bool right);
void sidebar(Painter& painter, Rect const& rect, Color32 color);
void panel_right(Painter& painter, Rect const& rect, Color32 color);
// Draws 10 points wide whatever the box measures, so a narrower box is overrun on both sides.
void minimize(Painter& painter, Rect const& rect, Color32 color);
void maximize(Painter& painter, Rect const& rect, Color32 color);
void restore(Painter& painter, Rect const& rect, Color32 color);
void fit(Painter& painter, Rect const& rect, Color32 color);
void fit_out(Painter& painter, Rect const& rect, Color32 color);
void grip(Painter& painter, Rect const& rect, Color32 color);
// Like `chevron`, placed by its centre and of constant size, for callers that have no icon box.
void search(Painter& painter, Pos2 center, Color32 color);
void caret(Painter& painter, Rect const& rect, Color32 color);
// A parameter or local variable called `width` hides this function in its scope, as happens inside
// `divider`.
void width(Painter& painter, Rect const& rect, Color32 color);
void sort(Painter& painter, Rect const& rect, Color32 color);
void external(Painter& painter, Rect const& rect, Color32 color);
void undo(Painter& painter, Rect const& rect, Color32 color);
// `forward` false has the arrow head at the left, true at the right; one is the mirror image of
// the other.
void turn_back(Painter& painter, Rect const& rect, Color32 color, bool forward);

// Settings and look.
void gear(Painter& painter, Rect const& rect, Color32 color);
void sliders(Painter& painter, Rect const& rect, Color32 color);
void palette(Painter& painter, Rect const& rect, Color32 color);
void keyboard(Painter& painter, Rect const& rect, Color32 color);
void sun(Painter& painter, Rect const& rect, Color32 color);
void moon(Painter& painter, Rect const& rect, Color32 color);
void eye(Painter& painter, Rect const& rect, Color32 color);
// Calls `eye` with the same arguments and adds the stroke, so the two icons stay aligned when one
// replaces the other.
void eye_off(Painter& painter, Rect const& rect, Color32 color);
void text_color(Painter& painter, Rect const& rect, Color32 color);
void type_t(Painter& painter, Rect const& rect, Color32 color);

// Notes, files and vaults.
void compose(Painter& painter, Rect const& rect, Color32 color);
void vault(Painter& painter, Rect const& rect, Color32 color);
void lock(Painter& painter, Rect const& rect, Color32 color);
void file(Painter& painter, Rect const& rect, Color32 color);
void tree_folder(Painter& painter, Rect const& rect, Color32 color, bool open);
void new_folder(Painter& painter, Rect const& rect, Color32 color);
void pencil(Painter& painter, Rect const& rect, Color32 color);
void trash(Painter& painter, Rect const& rect, Color32 color);
void copy(Painter& painter, Rect const& rect, Color32 color);
void cut(Painter& painter, Rect const& rect, Color32 color);
void paste(Painter& painter, Rect const& rect, Color32 color);
void select_all(Painter& painter, Rect const& rect, Color32 color);
void print(Painter& painter, Rect const& rect, Color32 color);
void link(Painter& painter, Rect const& rect, Color32 color);
void attachment(Painter& painter, Rect const& rect, Color32 color);
void image(Painter& painter, Rect const& rect, Color32 color);
void tag(Painter& painter, Rect const& rect, Color32 color);
void calendar(Painter& painter, Rect const& rect, Color32 color);
void clock(Painter& painter, Rect const& rect, Color32 color);
void cloud(Painter& painter, Rect const& rect, Color32 color);
void plugin(Painter& painter, Rect const& rect, Color32 color);
void canvas(Painter& painter, Rect const& rect, Color32 color);
void graph(Painter& painter, Rect const& rect, Color32 color);
void list(Painter& painter, Rect const& rect, Color32 color);
/// The file sheet with the glyph of a kind: 0 code, 1 shell, 2 data, 3 text, 4 archive.
void file_with(Painter& painter, Rect const& rect, Color32 color, int kind);

// Text and formatting (the letters "B" and "H" are glyph.hpp's).
void text(Painter& painter, Rect const& rect, Color32 color);
void number(Painter& painter, Rect const& rect, Color32 color);
void italic(Painter& painter, Rect const& rect, Color32 color);
void strikethrough(Painter& painter, Rect const& rect, Color32 color);
void highlight(Painter& painter, Rect const& rect, Color32 color);
// `block` false draws the two brackets alone; true draws them smaller, inside a frame.
void code(Painter& painter, Rect const& rect, Color32 color, bool block);
void quote(Painter& painter, Rect const& rect, Color32 color);
void bullet_list(Painter& painter, Rect const& rect, Color32 color);
void numbered_list(Painter& painter, Rect const& rect, Color32 color);
void task(Painter& painter, Rect const& rect, Color32 color);
// Differs from `task` in little more than the rounding of the frame and the shape of the tick.
void check(Painter& painter, Rect const& rect, Color32 color);
void table(Painter& painter, Rect const& rect, Color32 color);
void divider(Painter& painter, Rect const& rect, Color32 color);
// `fraction` says how far the short lines move to the right: 0 for left, 0.5 for centred, 1 for
// right. Values between these work as well.
void align(Painter& painter, Rect const& rect, Color32 color, float fraction);
// `all` false shows one target box, true a box with a second one behind it.
void replace(Painter& painter, Rect const& rect, Color32 color, bool all);

// Boards and drawing tools.
void pointer(Painter& painter, Rect const& rect, Color32 color);
void pan(Painter& painter, Rect const& rect, Color32 color);
void shapes(Painter& painter, Rect const& rect, Color32 color);
void shape_rect(Painter& painter, Rect const& rect, Color32 color);
void shape_diamond(Painter& painter, Rect const& rect, Color32 color);
void shape_ellipse(Painter& painter, Rect const& rect, Color32 color);
// The drawings name their local Pen `pen`, which hides this function inside their bodies; calling
// it from there takes the qualified name.
void pen(Painter& painter, Rect const& rect, Color32 color);
void eraser(Painter& painter, Rect const& rect, Color32 color);
void connector(Painter& painter, Rect const& rect, Color32 color);
void group(Painter& painter, Rect const& rect, Color32 color);

// Status, media and marks.
void info(Painter& painter, Rect const& rect, Color32 color);
void alert(Painter& painter, Rect const& rect, Color32 color);
void help(Painter& painter, Rect const& rect, Color32 color);
void bell(Painter& painter, Rect const& rect, Color32 color);
void bell_off(Painter& painter, Rect const& rect, Color32 color);
void star(Painter& painter, Rect const& rect, Color32 color, bool filled);
void pin(Painter& painter, Rect const& rect, Color32 color);
void bulb(Painter& painter, Rect const& rect, Color32 color);
void play(Painter& painter, Rect const& rect, Color32 color);
void pause(Painter& painter, Rect const& rect, Color32 color);
void film(Painter& painter, Rect const& rect, Color32 color);
void music(Painter& painter, Rect const& rect, Color32 color);

} // namespace wendle_ui::icons
