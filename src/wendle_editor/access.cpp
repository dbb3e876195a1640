#include "wendle_editor/access.hpp"

#include <algorithm>

#include "gui/access_text.hpp"
#include "gui/interact.hpp"
#include "rope/rope.hpp"

namespace wendle_editor::access {

namespace a11y = gui::accessibility;

namespace {

    std::size_t rows_of(layout::Visible const& v)
    {
        return v.layout.text ? v.layout.text->rows.size() : 0;
    }

    /// The run and character of source position `at`, when its line is in view.
    std::optional<a11y::TextPosition> position_of(
        std::span<layout::Visible const> placed, rope::Rope const& text, std::size_t at)
    {
        std::size_t const line = text.line_of(at);
        std::size_t run = 0;
        for (layout::Visible const& v : placed) {
            if (v.line != line) {
                run += rows_of(v);
                continue;
            }
            if (!v.layout.text || v.layout.text->rows.empty())
                return std::nullopt;
            std::size_t const column = std::min(at, text.line_end(line)) - text.line_start(line);
            a11y::TextPosition p = a11y::text_position(*v.layout.text, v.layout.shown_of(column));
            p.run += run;
            return p;
        }
        return std::nullopt;
    }

} // namespace

std::optional<std::pair<std::size_t, std::size_t>> place_of(
    a11y::TextPosition position, std::span<layout::Visible const> placed)
{
    std::size_t first = 0;
    for (layout::Visible const& v : placed) {
        std::size_t const rows = rows_of(v);
        if (position.run < first + rows) {
            gui::galley::Row const& row = v.layout.text->rows[position.run - first];
            return std::pair { v.line, v.layout.source_of(row.char_begin + position.character) };
        }
        first += rows;
    }
    return std::nullopt;
}

void describe(gui::context::Context& ctx, gui::Id editor, std::span<layout::Visible const> placed, float left,
    rope::Rope const& text, std::optional<wendle_core::document::Selection> primary)
{
    a11y::Node* node = gui::access_node(ctx, editor);
    if (!node)
        return;
    node->role = a11y::Role::MultilineTextInput;
    node->actions |= a11y::ACTION_SET_SELECTION;
    node->text_runs.clear();
    for (layout::Visible const& v : placed) {
        if (!v.layout.text)
            continue;
        gui::Pos2 const origin { left + v.layout.indent, v.y + v.layout.top + v.layout.shift_y };
        for (a11y::TextRun& run : a11y::text_runs(*v.layout.text, origin))
            node->text_runs.push_back(std::move(run));
    }
    node->text_selection.reset();
    if (!primary)
        return;
    auto const anchor = position_of(placed, text, primary->anchor);
    auto const focus = position_of(placed, text, primary->head);
    if (anchor && focus)
        node->text_selection = a11y::TextSelection { *anchor, *focus };
}

} // namespace wendle_editor::access
