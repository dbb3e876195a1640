/*
 * Moves, duplicates, deletes, indents and outdents the lines that the selections reach. The
 * commands read the lines from `m_text`, collect `Change` records whose char offsets all refer to
 * the text before the edit, and commit them as one list. Moving works out the new selections
 * itself and passes them to `commit`; the other commands leave that to `commit_mapped`. Blocks
 * come from `line_blocks`, which joins neighbouring lines, so two blocks have at least one
 * unselected line between them and their changes don't overlap.
 */
#include "wendle_core/document/document.hpp"

#include "wendle_core/markdown/markers.hpp"

#include <algorithm>

namespace wendle_core::document {

namespace {

    // A block's char range before the move, and how far it travels: positive when moving down,
    // negative when moving up.
    struct MovedBlock {
        size_t start = 0;
        size_t end = 0;
        std::ptrdiff_t shift = 0;
    };

    /// A position inside a moved block travels with it; the first block
    /// holding it decides, so a position where two blocks touch moves once.
    size_t moved(size_t at, std::vector<MovedBlock> const& blocks)
    {
        for (MovedBlock const& block : blocks) {
            // The end counts as inside, so a caret after the last character of the block's last
            // line moves too.
            if (block.start <= at && at <= block.end)
                return static_cast<size_t>(static_cast<std::ptrdiff_t>(at) + block.shift);
        }
        return at;
    }

    // Keeps the width within 1 to 8: a width of 0 still gives one space, and 20 gives eight.
    size_t step_width(uint8_t width)
    {
        return std::clamp<size_t>(width, 1, 8);
    }

    std::string indent_step(Indentation indentation, uint8_t width)
    {
        if (indentation == Indentation::Spaces)
            return std::string(step_width(width), ' ');
        return "\t";
    }

} // namespace

void Document::move_lines(LineDirection direction)
{
    std::vector<LineBlock> const blocks = line_blocks();
    if (blocks.empty())
        return;
    bool const down = direction == LineDirection::Down;
    if (down) {
        size_t last_line = m_text.len_lines() - 1;
        // With a single line there is nothing to swap with, and returning here also keeps the
        // decrement below from wrapping under zero.
        if (last_line == 0)
            return;
        // A trailing empty line never takes part in a move.
        if (m_text.line_start(last_line) == m_text.len_chars())
            --last_line;
        // Blocks are in ascending order, so checking the last one is enough to know that
        // `block.last + 1` exists for them all.
        if (blocks.back().last >= last_line)
            return;
    } else if (blocks.front().first == 0) {
        return;
    }
    // Shifts are counted in chars, and a line break may be more than one.
    size_t const newline_chars = rope::chars_in(m_newline);
    std::vector<Change> changes;
    std::vector<MovedBlock> moves;
    for (LineBlock const& block : blocks) {
        size_t const start = m_text.line_start(block.first);
        size_t const end = m_text.line_end(block.last);
        std::string const lines = m_text.slice(start, end);
        if (down) {
            std::string const next = m_text.line_text(block.last + 1);
            auto const shift = static_cast<std::ptrdiff_t>(rope::chars_in(next) + newline_chars);
            changes.push_back(Change { next + m_newline + lines, start, m_text.line_end(block.last + 1) });
            moves.push_back(MovedBlock { start, end, shift });
        } else {
            std::string const previous = m_text.line_text(block.first - 1);
            // The cast comes before the minus sign, since negating the unsigned sum would wrap.
            auto const shift = -static_cast<std::ptrdiff_t>(rope::chars_in(previous) + newline_chars);
            changes.push_back(Change { lines + m_newline + previous, m_text.line_start(block.first - 1), end });
            moves.push_back(MovedBlock { start, end, shift });
        }
    }
    std::vector<Selection> selections;
    selections.reserve(m_selections.size());
    // Anchor and head move separately, so a selection keeps its direction.
    for (Selection const& selection : m_selections)
        selections.push_back(Selection::range(moved(selection.anchor, moves), moved(selection.head, moves)));
    committed(commit(std::move(changes), std::move(selections), EditKind::Other));
}

// Neighbouring lines are copied as one block: "a\nb" with both lines selected becomes
// "a\nb\na\nb". The copy brings its own break, so this also works on a last line that has none.
void Document::duplicate_lines()
{
    std::vector<Change> changes;
    for (LineBlock const& block : line_blocks()) {
        size_t const start = m_text.line_start(block.first);
        // The copy goes above, so the selections, mapped past it, stay on the
        // lines they were on.
        changes.push_back(Change { m_text.slice(start, m_text.line_end(block.last)) + m_newline, start, start });
    }
    committed(commit_mapped(std::move(changes), EditKind::Other));
}

void Document::delete_lines()
{
    std::vector<Change> changes;
    size_t const lines = m_text.len_lines();
    for (LineBlock const& block : line_blocks()) {
        if (block.last + 1 < lines)
            changes.push_back(Change { {}, m_text.line_start(block.first), m_text.line_start(block.last + 1) });
        else if (block.first > 0)
            // The break before the block goes with it, so no empty last line
            // is left behind.
            changes.push_back(Change { {}, m_text.line_end(block.first - 1), m_text.len_chars() });
        else
            changes.push_back(Change { {}, 0, m_text.len_chars() });
    }
    committed(commit_mapped(std::move(changes), EditKind::Other));
}

void Document::indent_by(Indentation indentation, uint8_t width)
{
    std::string const step = indent_step(indentation, width);
    // The step goes in at the selections just when each one stays within a line that has no list
    // prefix. A single selection that spans lines or sits in a list switches them all to indenting
    // whole lines.
    bool const at_selections = std::all_of(m_selections.begin(), m_selections.end(), [&](Selection const& selection) {
        return m_text.line_of(selection.start()) == m_text.line_of(selection.end())
            && !markdown::list_prefix(m_text.line_text(m_text.line_of(selection.head)));
    });
    if (at_selections) {
        insert(step);
        return;
    }
    std::vector<Change> changes;
    for (size_t line : selected_lines()) {
        size_t const start = m_text.line_start(line);
        changes.push_back(Change { step, start, start });
    }
    committed(commit_mapped(std::move(changes), EditKind::Other));
}

// Takes one step off the start of each selected line: a single tab, or as many leading spaces as
// there are, up to `most`. With spaces and a width of 2, three leading spaces become one.
void Document::outdent_by(Indentation indentation, uint8_t width)
{
    size_t const most = indentation == Indentation::Spaces ? step_width(width) : 4;
    std::vector<Change> changes;
    for (size_t line : selected_lines()) {
        std::string const text = m_text.line_text(line);
        size_t const start = m_text.line_start(line);
        // A leading tab is one whole step, whichever indentation is set.
        if (text.starts_with('\t')) {
            changes.push_back(Change { {}, start, start + 1 });
            continue;
        }
        size_t spaces = 0;
        while (spaces < most && spaces < text.size() && text[spaces] == ' ')
            ++spaces;
        if (spaces > 0)
            changes.push_back(Change { {}, start, start + spaces });
    }
    committed(commit_mapped(std::move(changes), EditKind::Other));
}

} // namespace wendle_core::document
