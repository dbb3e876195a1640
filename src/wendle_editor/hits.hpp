#pragma once
// Where every laid-out line of the view sits on the screen, the lines inside
// a columns block included, and what lies under the pointer. Painting and
// every hit test walk the same placement, so a press lands on what the user
// sees there.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "gui/math.hpp"
#include "wendle_editor/layout/records.hpp"
#include "wendle_ui/lightbox.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace gui::context {
class Context;
} // namespace gui::context

namespace wendle_editor {

/// One laid-out line on the screen: the note line it shows, its text origin
/// and the layout (borrowed from the visible lines it was placed from).
struct Placed {
    std::size_t line = 0;
    gui::Pos2 origin;
    layout::LineLayout const* layout = nullptr;
};

/// Every visible line at its text origin (`left` + indent, y + space above),
/// each followed by the lines of its columns block, column by column.
std::vector<Placed> placed(std::span<layout::Visible const> lines, float left);

/// The line whose task checkbox (grown by 4 points) is under `pointer`.
std::optional<std::size_t> checkbox_at(std::span<layout::Visible const> lines, float left, gui::Pos2 pointer);
/// The line and enlarge target of the diagram whose enlarge button is under `pointer`.
std::optional<std::pair<std::size_t, wendle_ui::lightbox::DiagramShown>> enlarge_at(
    std::span<layout::Visible const> lines, float left, gui::Pos2 pointer);
/// The header line whose fold widget (a heading's chevron, a foldable
/// callout's icon or chevron) lies within 11 points of `pointer`.
std::optional<std::size_t> fold_toggle_at(std::span<layout::Visible const> lines, float left, gui::Pos2 pointer);
/// The line of the loaded picture under `pointer`; videos and rendered blocks
/// do not count.
std::optional<std::size_t> image_at(std::span<layout::Visible const> lines, float left, gui::Pos2 pointer);
/// The address of the video under `pointer`.
std::optional<std::string> video_at(std::span<layout::Visible const> lines, float left, gui::Pos2 pointer);
/// Whether a media player card lies under `pointer`.
bool media_at(std::span<layout::Visible const> lines, float left, gui::Pos2 pointer);
/// The PDF page block under `pointer`, with the part of its page bar when the
/// pointer is over one; none over the loaded page itself or the header band.
std::optional<std::pair<layout::PdfBlock, std::optional<wendle_ui::widgets::PagePart>>> pdf_at(
    std::span<layout::Visible const> lines, float left, gui::Pos2 pointer);
/// The target of the embed card under `pointer`.
std::optional<std::string> embed_at(std::span<layout::Visible const> lines, float left, gui::Pos2 pointer);

/// The centre of the gutter fold arrow of a line placed at `origin`: left of
/// a bullet or checkbox, else left of the text, below the first row's offset.
gui::Pos2 gutter_toggle(Placed const& p);

/// Whether `pointer` lies within 11 points of `centre`, both ways, edges included.
bool near_toggle(gui::Pos2 pointer, gui::Pos2 centre);

/// Whether `pointer` is over the slash-command menu or, failing that, the
/// link menu that the editor `editor` last drew, edges included.
bool pointer_on_menu(gui::context::Context& ctx, std::uint64_t editor, gui::Pos2 pointer);

} // namespace wendle_editor
