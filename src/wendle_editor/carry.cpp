/*
 * Moves stored line numbers past an edit by plain arithmetic, so block lists can be kept instead
 * of found again. `shifted` does the sum, `line` and `range` decide whether a position stays,
 * moves or has no answer, and the list passes apply them entry by entry. A pass stops at the first
 * entry it can't place, with earlier ones already moved, so a list must not be used after false.
 */
#include "wendle_editor/carry.hpp"

#include <limits>

namespace wendle_editor::carry {

namespace md = wendle_core::markdown;

std::optional<std::size_t> shifted(std::size_t line, EditedLines const& edit)
{
    // Worked out on unsigned numbers both ways, so no count of lines can
    // overflow a signed difference.
    if (edit.new_end >= edit.old_end) {
        std::size_t const up = edit.new_end - edit.old_end;
        if (line > std::numeric_limits<std::size_t>::max() - up)
            return std::nullopt;
        return line + up;
    }
    std::size_t const down = edit.old_end - edit.new_end;
    // Keeps the subtraction from wrapping. A line at or after old_end can't fail here, since
    // `down` is at most old_end.
    if (line < down)
        return std::nullopt;
    return line - down;
}

std::optional<std::size_t> line(std::size_t at, EditedLines const& edit)
{
    if (at < edit.first)
        return at;
    if (at < edit.old_end)
        return std::nullopt;
    return shifted(at, edit);
}

bool range(std::size_t& a, std::size_t& b, EditedLines const& edit)
{
    if (b <= edit.first)
        return true;
    // Both ends are worked out before either is written, so a failure leaves the range whole.
    if (a >= edit.old_end) {
        std::optional<std::size_t> const to_a = shifted(a, edit);
        std::optional<std::size_t> const to_b = shifted(b, edit);
        if (!to_a || !to_b)
            return false;
        a = *to_a;
        b = *to_b;
        return true;
    }
    // With first 4, old_end 6 and new_end 7, the range [2, 8) becomes [2, 9).
    if (a <= edit.first && b >= edit.old_end) {
        std::optional<std::size_t> const to_b = shifted(b, edit);
        if (!to_b)
            return false;
        b = *to_b;
        return true;
    }
    return false;
}

namespace {

    bool move(std::size_t& at, EditedLines const& edit)
    {
        std::optional<std::size_t> const to = line(at, edit);
        if (to)
            at = *to;
        return to.has_value();
    }

} // namespace

bool columns(std::vector<md::columns::Columns>& blocks, EditedLines const& edit)
{
    for (md::columns::Columns& block : blocks) {
        if (!move(block.start, edit) || !move(block.end, edit))
            return false;
        for (md::columns::Column& column : block.columns) {
            if (!range(column.start, column.end, edit))
                return false;
        }
    }
    return true;
}

bool code_blocks(std::vector<highlight::CodeBlock>& blocks, EditedLines const& edit)
{
    for (highlight::CodeBlock& block : blocks) {
        std::size_t const first = block.first_line;
        // The sum in the next test would wrap without this.
        if (first > std::numeric_limits<std::size_t>::max() - block.line_count)
            return false;
        if (first + block.line_count < edit.first)
            continue;
        // With first_line 10 and 3 lines, the fences are 9 and 13: an edit from 14 on leaves the
        // block, one with old_end up to 9 moves it, and others fail. Testing for 0 first keeps
        // `first - 1` from wrapping.
        if (first == 0 || first - 1 < edit.old_end)
            return false;
        std::optional<std::size_t> const to = shifted(first, edit);
        if (!to || *to == 0)
            return false;
        block.first_line = *to;
    }
    return true;
}

bool footnotes(std::vector<std::pair<std::string, std::size_t>>& defs, EditedLines const& edit)
{
    for (auto& def : defs) {
        if (!move(def.second, edit))
            return false;
    }
    return true;
}

bool diagrams(std::vector<layout::DiagramBlock>& blocks, EditedLines const& edit)
{
    for (layout::DiagramBlock& block : blocks) {
        // `last` belongs to the block, so an edit starting on that very line already touches it.
        if (block.last < edit.first)
            continue;
        if (block.first < edit.old_end)
            return false;
        std::optional<std::size_t> const first = shifted(block.first, edit);
        std::optional<std::size_t> const last = shifted(block.last, edit);
        if (!first || !last)
            return false;
        block.first = *first;
        block.last = *last;
    }
    return true;
}

} // namespace wendle_editor::carry
