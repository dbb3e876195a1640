/*
 * Turns typing, deletion, Enter and block insertion into document changes. The commands that work
 * on the selections give edit_each a callback that answers with one SelectionEdit, or nothing when
 * a selection has nothing to do, and hand the outcome to committed. Ordinary edits are built by
 * kept, while taking off a marker, ending a list and leaving a fence are bare replacements.
 * Backspace and Enter consult the line parse so that markers inside code stay plain text.
 * replace_range leaves the selections aside and commits a single Change, and insert_block just
 * shapes its text before calling insert.
 */
#include "wendle_core/document/document.hpp"

#include "wendle_core/document/color_markup.hpp"
#include "wendle_core/document/colors.hpp"
#include "wendle_core/document/line_offsets.hpp"
#include "wendle_core/markdown/line.hpp"
#include "wendle_core/motion.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <string>

namespace wendle_core::document {

namespace {

    using markdown::LineKind;
    using markdown::RoleTag;
    using wendle_shared::ErrorKind;
    using wendle_shared::fail;

    // Chars start..end, end exclusive. marker_of counts them from the line's start, marker_before
    // from the document's start.
    struct CharRange {
        size_t start = 0;
        size_t end = 0;
    };

    bool blank_text(std::string_view text)
    {
        return wendle_shared::utf8::trim(text).empty();
    }

    bool shows_ink(std::string_view text)
    {
        return !blank_text(text);
    }

    // The edit for from..to as keeping_colors shapes it; the callback lets it ask whether a line
    // lies in a code block.
    SelectionEdit kept(Document const& doc, size_t from, size_t to, std::string_view replacement)
    {
        auto const in_code = [&doc](size_t line) { return doc.in_code_block(line); };
        return keeping_colors(doc.text(), from, to, replacement, in_code).into_edit();
    }

    /// What Backspace right at its end removes in one step: a list marker with
    /// its task box, or the quote marks (the indentation before them stays).
    std::optional<CharRange> marker_of(Shape const& shape)
    {
        // The box is tested before the list, since a task line's range has to run on to box_end;
        // the list case would stop at marker_end and leave the box behind.
        if (shape.task != TaskState::None)
            return CharRange { shape.marker_start, shape.box_end };
        if (shape.list != ListKind::None)
            return CharRange { shape.marker_start, shape.marker_end };
        if (shape.quote_depth > 0)
            return CharRange { shape.indent, shape.body_start };
        return std::nullopt;
    }

    /// The marker range ending exactly at the caret, in document positions.
    std::optional<CharRange> marker_before(rope::Rope const& text, size_t at)
    {
        size_t const line = text.line_of(at);
        size_t const start = text.line_start(line);
        auto const range = marker_of(Shape::of(text.line_text(line)));
        // An empty range is refused because removing it would change nothing, and a caret further
        // along or still inside the marker gets an ordinary Backspace.
        if (!range || range->start >= range->end || at - start != range->end)
            return std::nullopt;
        return CharRange { start + range->start, start + range->end };
    }

    /// Lines whose markers are text, not markdown, for Backspace: fences,
    /// code, front matter, tables, underlines, indented code, display math.
    bool literal_line(markdown::LineInfo const& info)
    {
        // Leans on the order of LineKind: Fence and whatever is numbered after it count as
        // literal, so a kind's place in the enum decides how Backspace treats its lines.
        return static_cast<uint8_t>(info.kind) >= static_cast<uint8_t>(LineKind::Fence)
            || info.role.tag == RoleTag::Indented || info.role.tag == RoleTag::MathBlock;
    }

    // Counts spaces and tabs only, one byte each, so the result serves both as a byte offset and
    // as a char column.
    size_t indent_blanks(std::string_view text)
    {
        size_t at = 0;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        return at;
    }

    /// The line Enter works on, with the caret's place in it.
    struct EnterLine {
        // Apart from `line` and `text`, the members are document positions. from..to is the
        // selection, so `to` may lie past `end` when it spans several lines.
        size_t line = 0;
        size_t start = 0;
        size_t end = 0;
        std::string text;
        size_t from = 0;
        size_t to = 0;
    };

    // Enter in a list item or quote: carries the marker on to the new line, ends the list on an
    // empty item, and otherwise hands back `plain`, the edit the caller prepared.
    std::optional<SelectionEdit> continue_marker(
        Document const& doc, EnterLine const& at, std::string_view newline, SelectionEdit plain)
    {
        Shape const shape = Shape::of(at.text);
        size_t marker_end = 0;
        if (shape.task != TaskState::None)
            marker_end = shape.box_end;
        else if (shape.list != ListKind::None)
            marker_end = shape.marker_end;
        else if (shape.quote_depth > 0)
            marker_end = shape.body_start;
        else
            return plain;
        // Enter inside or before the marker splits the line plainly: with marker_end at 2, column
        // 1 gets `plain` and column 2 continues the list.
        size_t const column = at.from - at.start;
        if (column < marker_end)
            return plain;
        bool const mid_line = at.to < at.end;
        // Judged on the line as it stands before the edit, so an item whose text is selected up to
        // its end still counts as filled and is continued.
        if (!mid_line && !shows_ink(std::string_view(at.text).substr(marker_end))) {
            // Enter on an empty item ends the list; inside a quote the quote
            // marks stay.
            bool const keep_quote = shape.quote_depth > 0 && shape.list != ListKind::None;
            // No line break is added here: the marker goes and the caret stays on the same line.
            // An item in a quote is cut from marker_start, anything else from the line's start.
            size_t const from = at.start + (keep_quote ? shape.marker_start : 0);
            return SelectionEdit { from, at.end, {}, std::nullopt };
        }
        // The quote marks and indentation are copied, but the list marker is built anew because a
        // number has to move on: after item 3 with '.' comes "4. ".
        std::string prefix = at.text.substr(0, shape.body_start);
        if (shape.list == ListKind::Bullet) {
            prefix += shape.marker_char;
            prefix += ' ';
        } else if (shape.list == ListKind::Numbered) {
            prefix += std::to_string(shape.number + 1);
            prefix += shape.marker_char;
            prefix += ' ';
        }
        // The new item starts unticked, whatever the state of the box above.
        if (shape.task != TaskState::None)
            prefix += "[ ] ";
        return kept(doc, at.from, at.to, std::string(newline) + prefix);
    }

    /// Enter on a blank line at the end of a fenced block: below a closing
    /// fence the blank line goes and the caret moves past the fence; on the
    /// last line of a block never closed the line becomes its closing fence.
    std::optional<SelectionEdit> fence_exit(
        rope::Rope const& text, markdown::RecordsView parse, EnterLine const& at, std::string_view newline)
    {
        if (!blank_text(at.text))
            return std::nullopt;
        size_t const next = at.line + 1;
        if (next < parse.size()) {
            if (parse[next].role.tag != RoleTag::FenceClose)
                return std::nullopt;
            // Replaces the blank line, its break and the fence by the fence and a break. A blank
            // line followed by "```" becomes "```" and an empty line, where the caret lands
            // because `caret` is absent.
            return SelectionEdit { at.start, text.line_end(next), text.line_text(next) + std::string(newline),
                std::nullopt };
        }
        // There is no parsed line below, so the block can be closed here only if this is the
        // text's last line too.
        if (next != text.len_lines())
            return std::nullopt;
        // Walks up to the nearest opening fence, starting one line above the caret; the min keeps
        // the index inside a parse shorter than the text.
        for (size_t line = std::min(at.line, parse.size()); line-- > 0;) {
            if (parse[line].role.tag != RoleTag::FenceOpen)
                continue;
            std::string const fence = leave_code(text.line_text(line));
            // With no fence to write, the exit is given up and newline goes on to its other cases.
            if (fence.empty())
                return std::nullopt;
            return SelectionEdit { at.start, at.end, fence + std::string(newline), std::nullopt };
        }
        return std::nullopt;
    }

    /// The parse gives an empty last line the role of a paragraph line even
    /// when the code block above it was never closed, but that is where the
    /// caret stands after Enter on the block's last line of code.
    bool in_open_fence(markdown::RecordsView parse, EnterLine const& at, size_t lines)
    {
        if (at.line < parse.size() && parse[at.line].role.tag == RoleTag::FenceBody)
            return true;
        // For "```", "code" and an empty last line, the caret's line has no fence role, but the
        // line above is FenceBody, so the block still counts as open.
        if (at.line + 1 != lines || !at.text.empty() || at.line == 0 || at.line - 1 >= parse.size())
            return false;
        RoleTag const above = parse[at.line - 1].role.tag;
        return above == RoleTag::FenceOpen || above == RoleTag::FenceBody;
    }

    std::string describe_range(size_t from, size_t to)
    {
        return "the range " + std::to_string(from) + ".." + std::to_string(to);
    }

} // namespace

void Document::insert(std::string_view text)
{
    std::string const normalized = normalize_newlines(text);
    // Text with a line break is not filed as Insert, which matters because the kind decides how
    // undo steps join.
    EditKind const kind = normalized.find('\n') != std::string::npos ? EditKind::Other : EditKind::Insert;
    committed(edit_each(kind, [&](Document const& doc, Selection const& selection) -> std::optional<SelectionEdit> {
        // Empty text still has work to do on a selected range, which it deletes; at a bare caret
        // there is nothing to change.
        if (normalized.empty() && selection.is_caret())
            return std::nullopt;
        return kept(doc, selection.start(), selection.end(), normalized);
    }));
}

void Document::delete_backward(MotionUnit reach)
{
    // The parse is only worth its cost when some caret sits right after a
    // marker that Backspace might take whole.
    ParseResult owned;
    // Empty means no caret was found after a marker, or the reach is not a grapheme. `owned` is
    // declared outside the block so that what line_kinds puts there lasts until the edits are
    // made.
    std::optional<markdown::RecordsView> parse;
    if (reach == MotionUnit::Grapheme) {
        bool const any = std::any_of(m_selections.begin(), m_selections.end(),
            [&](Selection const& selection) { return selection.is_caret() && marker_before(m_text, selection.head); });
        if (any)
            parse = line_kinds(owned);
    }
    committed(edit_each(EditKind::Delete, [&](Document const& doc, Selection const& selection) {
        rope::Rope const& text = doc.text();
        if (!selection.is_caret())
            return std::optional(kept(doc, selection.start(), selection.end(), {}));
        size_t const at = selection.head;
        if (parse) {
            // Asked again per selection, since one caret after a marker is enough to get the parse
            // made for all of them.
            if (auto const marker = marker_before(text, at)) {
                size_t const line = text.line_of(at);
                // A line the parse doesn't reach is taken as markdown. On a literal line the
                // marker is just text, so control falls through to removing one grapheme.
                if (line >= parse->size() || !literal_line((*parse)[line]))
                    return std::optional(SelectionEdit { marker->start, marker->end, {}, std::nullopt });
            }
        }
        size_t target = 0;
        switch (reach) {
        case MotionUnit::Grapheme:
            target = motion::prev_grapheme(text, at);
            break;
        case MotionUnit::Word:
            target = motion::prev_word(text, at);
            break;
        case MotionUnit::Line:
            // At a line's start this equals the caret, so a Line deletion stops there and doesn't
            // join the line to the one above.
            target = text.line_start(text.line_of(at));
            break;
        case MotionUnit::Whole:
            target = 0;
            break;
        }
        // Covers the start of the text, where nothing lies before the caret.
        if (target >= at)
            return std::optional<SelectionEdit>();
        return std::optional(kept(doc, target, at, {}));
    }));
}

void Document::delete_forward(MotionUnit reach)
{
    committed(edit_each(EditKind::Delete, [&](Document const& doc, Selection const& selection) {
        rope::Rope const& text = doc.text();
        if (!selection.is_caret())
            return std::optional(kept(doc, selection.start(), selection.end(), {}));
        size_t const at = selection.head;
        size_t target = 0;
        switch (reach) {
        case MotionUnit::Grapheme:
            target = motion::next_grapheme(text, at);
            break;
        case MotionUnit::Word:
            target = motion::next_word(text, at);
            break;
        case MotionUnit::Line:
            target = text.line_end(text.line_of(at));
            break;
        case MotionUnit::Whole:
            target = text.len_chars();
            break;
        }
        // The mirror of the backward case: a Line deletion at the line's end, or a deletion at the
        // end of the text, gives no edit.
        if (target <= at)
            return std::optional<SelectionEdit>();
        return std::optional(kept(doc, at, target, {}));
    }));
}

void Document::newline(Smart smart)
{
    // Must outlive the edit_each call below, whose callback reads the parse. Without Smart::Yes no
    // parse is made and Enter just keeps the indentation.
    ParseResult owned;
    std::optional<markdown::RecordsView> const parse
        = smart == Smart::Yes ? std::optional(line_kinds(owned)) : std::nullopt;
    committed(edit_each(EditKind::Other, [&](Document const& doc, Selection const& selection) {
        rope::Rope const& text = doc.text();
        EnterLine at;
        at.from = selection.start();
        at.to = selection.end();
        at.line = text.line_of(at.from);
        at.start = text.line_start(at.line);
        at.end = text.line_end(at.line);
        at.text = text.line_text(at.line);
        // Capped at the caret's column so that Enter within the indentation doesn't add to it: at
        // column 2 of a line indented by 4, two blanks are copied.
        size_t const indent = std::min(indent_blanks(at.text), at.from - at.start);
        SelectionEdit plain = kept(doc, at.from, at.to, m_newline + at.text.substr(0, indent));
        if (!parse)
            return std::optional(std::move(plain));
        markdown::LineInfo const* info = at.line < parse->size() ? &(*parse)[at.line] : nullptr;
        // Tried before the code check below, which would return the plain edit and leave no way
        // out of the block. It needs the selection to reach the line's end.
        if (at.to >= at.end && in_open_fence(*parse, at, text.len_lines())) {
            if (auto exit = fence_exit(text, *parse, at, m_newline))
                return exit;
        }
        // List and quote marks in these lines are literal, so they are not continued.
        if (info
            && (info->kind == LineKind::Fence || info->kind == LineKind::Code || info->role.tag == RoleTag::Indented
                || info->role.tag == RoleTag::MathBlock))
            return std::optional(std::move(plain));
        return continue_marker(doc, at, m_newline, std::move(plain));
    }));
}

wendle_shared::Result<void> Document::replace_range(size_t from, size_t to, std::string_view text)
{
    // Equal ends pass: that is an insertion.
    if (from > to)
        return fail(ErrorKind::InvalidInput, describe_range(from, to) + " ends before it starts");
    if (to > m_text.len_chars())
        return fail(ErrorKind::InvalidInput,
            describe_range(from, to) + " reaches past the end of the text (" + std::to_string(m_text.len_chars())
                + " chars)");
    std::string normalized = normalize_newlines(text);
    // Compared after normalizing, so text that differs only in what normalize_newlines evens out
    // succeeds without a commit.
    if (m_text.slice(from, to) == normalized)
        return wendle_shared::ok();
    return commit_mapped({ Change { std::move(normalized), from, to } }, EditKind::Other);
}

void Document::insert_block(std::string_view block)
{
    // Needs at least one selection, as size() - 1 would wrap round on an empty list.
    Selection const& primary = m_selections[std::min(m_primary, m_selections.size() - 1)];
    size_t const line = m_text.line_of(primary.head);
    std::string const text = m_text.line_text(line);
    size_t const column = std::min(primary.head - m_text.line_start(line), rope::chars_in(text));
    std::string_view const view = text;
    // The column counts chars while substr takes bytes, so it is converted first; the two differ
    // as soon as the line holds a non-ASCII char.
    size_t const split = bytes_of_chars(view, column);
    std::string joined;
    // A break is added only on a side with visible text: between "ab" and "cd" the block gets one
    // before and one after, on a blank line none. The primary head decides this, and insert then
    // puts the same text at the other selections too.
    if (shows_ink(view.substr(0, split)))
        joined += '\n';
    joined.append(block);
    if (shows_ink(view.substr(split)))
        joined += '\n';
    insert(joined);
}

} // namespace wendle_core::document
