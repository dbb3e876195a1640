/*
 * Toggles Markdown markers at the start of the selected lines and reports which markers they
 * carry. Most toggles take their lines from `command_lines`, which drops blank lines from a longer
 * selection, skips code and similar lines, and pairs the rest with their `Shape`. Offsets in a
 * shape count from the start of its line, so the commands add `line_start` before building a
 * `Change`. List, quote and plain prefix toggles share one rule: the marker comes off if all the
 * lines have it, otherwise the lines lacking it get it. Headings and tasks are decided line by
 * line.
 */
#include "wendle_core/document/document.hpp"

#include "wendle_core/markdown/line.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <cassert>
#include <string>

namespace wendle_core::document {

namespace {

    using markdown::RoleTag;

    bool is_blank(std::string_view text)
    {
        return wendle_shared::utf8::trim(text).empty();
    }

    /// Lines no line command touches: fences, code, front matter, tables and
    /// setext underlines, indented code and display math.
    bool left_alone(markdown::LineInfo const& info)
    {
        // This relies on the declaration order of `LineKind`: any kind placed after `Rule` is left
        // alone, so the position of a new kind decides whether commands touch it.
        return static_cast<uint8_t>(info.kind) > static_cast<uint8_t>(markdown::LineKind::Rule)
            || info.role.tag == RoleTag::Indented || info.role.tag == RoleTag::MathBlock;
    }

    std::string heading_marks(uint8_t level)
    {
        return std::string(level, '#') + ' ';
    }

    // The index counts from zero, so index 0 gives "1. ".
    std::string numbered_marker(size_t index)
    {
        return std::to_string(index + 1) + ". ";
    }

    // Counts bytes, which equal chars here because spaces and tabs take one byte each; the result
    // can be added to a char offset.
    size_t leading_blanks(std::string_view text)
    {
        size_t at = 0;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        return at;
    }

    /// The end of what goes with a list marker: its task box when it has one.
    size_t marker_and_box_end(Shape const& shape)
    {
        // Including the box means that removing a list marker doesn't leave a bare "[ ]" in the
        // text.
        return shape.task != TaskState::None ? shape.box_end : shape.marker_end;
    }

} // namespace

void Document::committed(wendle_shared::Result<void> result)
{
    // A refused change list is a programming error, not something to report to the user. With
    // `NDEBUG` the assert disappears, and the cast below keeps the parameter from being unused.
    assert(result && "a command built a change list the document refused");
    (void)result;
}

// A lone line is kept even when blank, so a command can start a list on an empty line. In a longer
// selection blank lines drop out, which can leave nothing; callers therefore test for empty before
// `all_of`, which is true for an empty range.
std::vector<size_t> Document::considered_lines() const
{
    std::vector<size_t> lines = selected_lines();
    if (lines.size() < 2)
        return lines;
    std::erase_if(lines, [&](size_t line) { return is_blank(m_text.line_text(line)); });
    return lines;
}

std::vector<ShapedLine> Document::command_lines() const
{
    std::vector<size_t> const lines = considered_lines();
    // Must outlive `parse`, which may be a view into the result held here.
    ParseResult owned;
    markdown::RecordsView const parse = line_kinds(owned);
    std::vector<ShapedLine> shaped;
    shaped.reserve(lines.size());
    for (size_t line : lines) {
        // The records may cover just the top of the text, so a line beyond them counts as
        // ordinary.
        if (line < parse.size() && left_alone(parse[line]))
            continue;
        shaped.push_back(ShapedLine { line, Shape::of(m_text.line_text(line)) });
    }
    return shaped;
}

// Joins runs of consecutive lines: 2, 3 and 5 become the blocks 2..3 and 5..5. This needs
// `selected_lines` to be ascending and without repeats.
std::vector<LineBlock> Document::line_blocks() const
{
    std::vector<LineBlock> blocks;
    for (size_t line : selected_lines()) {
        if (!blocks.empty() && blocks.back().last + 1 == line)
            blocks.back().last = line;
        else
            blocks.push_back(LineBlock { line, line });
    }
    return blocks;
}

bool Document::is_numbered() const
{
    std::vector<size_t> const lines = considered_lines();
    return !lines.empty() && std::all_of(lines.begin(), lines.end(), [&](size_t line) {
        return Shape::of(m_text.line_text(line)).list == ListKind::Numbered;
    });
}

// Bullets and quotes are judged by shape, as their toggles do; any other prefix is compared as
// text after the leading blanks.
bool Document::has_line_prefix(std::string_view prefix) const
{
    std::vector<size_t> const lines = considered_lines();
    return !lines.empty() && std::all_of(lines.begin(), lines.end(), [&](size_t line) {
        std::string const text = m_text.line_text(line);
        if (prefix == "- ")
            return Shape::of(text).list == ListKind::Bullet;
        if (prefix == "> ")
            return Shape::of(text).quote_depth > 0;
        return std::string_view(text).substr(leading_blanks(text)).starts_with(prefix);
    });
}

// Gives a level only when every selected line is a heading of that same level: two of level 2 give
// 2, while a 2 and a 3 give nothing.
std::optional<uint8_t> Document::heading_level() const
{
    std::optional<uint8_t> level;
    for (size_t line : selected_lines()) {
        auto const heading = Shape::of(m_text.line_text(line)).heading;
        if (!heading || (level && *level != heading->level))
            return std::nullopt;
        level = heading->level;
    }
    return level;
}

// With level 2, "## a" becomes "a", "# b" becomes "## b" and "c" becomes "## c", all in one go.
void Document::toggle_heading(uint8_t level)
{
    if (level < 1 || level > 6)
        return;
    std::vector<Change> changes;
    for (auto const& [line, shape] : command_lines()) {
        size_t const start = m_text.line_start(line);
        if (!shape.heading) {
            // The marks go inside a list item, after its marker or task box, so "- a" becomes "-
            // ## a". The box is tested first because a task line has a list marker as well.
            size_t at = shape.body_start;
            if (shape.task != TaskState::None)
                at = shape.box_end;
            else if (shape.list != ListKind::None)
                at = shape.marker_end;
            changes.push_back(Change { heading_marks(level), start + at, start + at });
            continue;
        }
        std::string marks = shape.heading->level == level ? std::string() : heading_marks(level);
        changes.push_back(
            Change { std::move(marks), start + shape.heading->mark_start, start + shape.heading->text_start });
    }
    committed(commit_mapped(std::move(changes), EditKind::Other));
}

// Numbers follow the position among the command's lines, and a line already numbered keeps its
// text but uses up its position: "1. a", "b", "- c" become "1. a", "2. b", "3. c".
void Document::toggle_numbered()
{
    std::vector<ShapedLine> const lines = command_lines();
    bool const all = !lines.empty() && std::all_of(lines.begin(), lines.end(), [](ShapedLine const& shaped) {
        return shaped.shape.list == ListKind::Numbered;
    });
    std::vector<Change> changes;
    for (size_t i = 0; i < lines.size(); ++i) {
        Shape const& shape = lines[i].shape;
        size_t const start = m_text.line_start(lines[i].line);
        // Replacing a bullet stops at `marker_end`, so a task box survives the change of list
        // kind; removing the list takes the box too.
        if (shape.list == ListKind::None)
            changes.push_back(Change { numbered_marker(i), start + shape.body_start, start + shape.body_start });
        else if (all)
            changes.push_back(Change { {}, start + shape.marker_start, start + marker_and_box_end(shape) });
        else if (shape.list == ListKind::Bullet)
            changes.push_back(Change { numbered_marker(i), start + shape.marker_start, start + shape.marker_end });
    }
    committed(commit_mapped(std::move(changes), EditKind::Other));
}

void Document::toggle_line_prefix(std::string_view prefix)
{
    if (prefix == "- ")
        toggle_bullets();
    else if (prefix == "> ")
        toggle_quote();
    else
        toggle_lines(prefix);
}

// The counterpart of `toggle_numbered`: "a" and "1. b" become "- a" and "- b", and a second call
// removes both markers.
void Document::toggle_bullets()
{
    std::vector<ShapedLine> const lines = command_lines();
    bool const all = !lines.empty() && std::all_of(lines.begin(), lines.end(), [](ShapedLine const& shaped) {
        return shaped.shape.list == ListKind::Bullet;
    });
    std::vector<Change> changes;
    for (auto const& [line, shape] : lines) {
        size_t const start = m_text.line_start(line);
        if (shape.list == ListKind::None)
            changes.push_back(Change { "- ", start + shape.body_start, start + shape.body_start });
        else if (all)
            changes.push_back(Change { {}, start + shape.marker_start, start + marker_and_box_end(shape) });
        else if (shape.list == ListKind::Numbered)
            changes.push_back(Change { "- ", start + shape.marker_start, start + shape.marker_end });
    }
    committed(commit_mapped(std::move(changes), EditKind::Other));
}

// In a mixed selection the lines already quoted stay as they are, so their depth doesn't grow.
void Document::toggle_quote()
{
    std::vector<ShapedLine> const lines = command_lines();
    bool const all = !lines.empty() && std::all_of(lines.begin(), lines.end(), [](ShapedLine const& shaped) {
        return shaped.shape.quote_depth > 0;
    });
    std::vector<Change> changes;
    for (auto const& [line, shape] : lines) {
        size_t const mark = m_text.line_start(line) + shape.indent;
        if (all) {
            // Only the outermost level goes: its ">" and one space after it.
            bool const spaced = mark + 1 < m_text.len_chars() && m_text.char_at(mark + 1) == U' ';
            // ">> a" loses one char and becomes "> a"; "> a" loses two and becomes "a".
            changes.push_back(Change { {}, mark, mark + (spaced ? 2 : 1) });
        } else if (shape.quote_depth == 0) {
            changes.push_back(Change { "> ", mark, mark });
        }
    }
    committed(commit_mapped(std::move(changes), EditKind::Other));
}

void Document::toggle_lines(std::string_view prefix)
{
    // Every line starts with an empty prefix, so there would be nothing to toggle.
    if (prefix.empty())
        return;
    struct Point {
        size_t at;
        bool has;
    };
    // All lines are examined before any change is built, since whether to add or remove depends on
    // the whole set.
    std::vector<Point> points;
    for (size_t line : considered_lines()) {
        std::string const text = m_text.line_text(line);
        size_t const blanks = leading_blanks(text);
        points.push_back(
            Point { m_text.line_start(line) + blanks, std::string_view(text).substr(blanks).starts_with(prefix) });
    }
    bool const all = !points.empty() && std::all_of(points.begin(), points.end(), [](Point p) { return p.has; });
    // Offsets are in chars, not bytes: the prefix "→ " takes four bytes but counts as two.
    size_t const length = rope::chars_in(prefix);
    std::vector<Change> changes;
    for (Point const& point : points) {
        if (all)
            changes.push_back(Change { {}, point.at, point.at + length });
        else if (!point.has)
            changes.push_back(Change { std::string(prefix), point.at, point.at });
    }
    committed(commit_mapped(std::move(changes), EditKind::Other));
}

void Document::toggle_task()
{
    committed(toggle_task_lines(command_lines()));
}

// Works on the given line wherever the selections are, and without the filtering of
// `command_lines`. A line past the end is ignored before its text is read.
void Document::toggle_task_line(size_t line)
{
    if (line >= m_text.len_lines())
        return;
    committed(toggle_task_lines({ ShapedLine { line, Shape::of(m_text.line_text(line)) } }));
}

// Flips an existing box, adds an open box to a plain list item, and turns any other line into a
// bullet with an open box. Lines may come in any order or repeated.
wendle_shared::Result<void> Document::toggle_task_lines(std::vector<ShapedLine> const& lines)
{
    std::vector<ShapedLine const*> ordered;
    for (ShapedLine const& shaped : lines) {
        if (shaped.line < m_text.len_lines())
            ordered.push_back(&shaped);
    }
    // Sorting brings repeats together so the loop can skip them; without that, a line given twice
    // would get two changes at one place. Being stable, it keeps the first one given.
    std::stable_sort(
        ordered.begin(), ordered.end(), [](ShapedLine const* a, ShapedLine const* b) { return a->line < b->line; });
    std::vector<Change> changes;
    for (size_t i = 0; i < ordered.size(); ++i) {
        if (i > 0 && ordered[i - 1]->line == ordered[i]->line)
            continue;
        Shape const& shape = ordered[i]->shape;
        size_t const start = m_text.line_start(ordered[i]->line);
        if (shape.task != TaskState::None) {
            // The state sits one char after the opening bracket: in "- [ ] a" the box starts at 2,
            // so char 3 is replaced.
            size_t const tick = start + shape.box_start + 1;
            changes.push_back(Change { shape.task == TaskState::Open ? "x" : " ", tick, tick + 1 });
        } else if (shape.list != ListKind::None) {
            changes.push_back(Change { "[ ] ", start + shape.marker_end, start + shape.marker_end });
        } else {
            changes.push_back(Change { "- [ ] ", start + shape.body_start, start + shape.body_start });
        }
    }
    return commit_mapped(std::move(changes), EditKind::Other);
}

} // namespace wendle_core::document
