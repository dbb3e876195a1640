// Keeping the line parse and the lists derived from it in step with the
// text. Each list is moved across an edit when the edit cannot have changed
// it and rebuilt otherwise, so a keystroke costs what its lines cost.

#include <algorithm>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "rope/rope.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_core/markdown/syntax.hpp"
#include "wendle_editor/blocks.hpp"
#include "wendle_editor/carry.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/layout/diagram_blocks.hpp"
#include "wendle_editor/layout/tables.hpp"
#include "wendle_editor/word_count.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_ui/diagrams.hpp"

namespace wendle_editor {

namespace md = wendle_core::markdown;

namespace {

    /// Whether a blank edited line may change where a fold ends: it sits in a
    /// list item's body, or where a heading or item body ends (blank lines
    /// there are left out of the body, so a moved end would take them in).
    bool blank_edit_near_folds(
        FoldSpans& folds, EditedLines const& edit, rope::Rope const& old_text, rope::Rope const& new_text)
    {
        bool any_blank = false;
        for (std::size_t i = edit.first; i < edit.old_end && !any_blank; ++i)
            any_blank = i < old_text.len_lines() && blank_line(old_text.line_text(i));
        for (std::size_t i = edit.first; i < edit.new_end && !any_blank; ++i)
            any_blank = i < new_text.len_lines() && blank_line(new_text.line_text(i));
        if (!any_blank)
            return false;
        // The lines before the edit read the same in both texts.
        // A note may hold a long run of blank lines: the cursor steps back
        // over each in the time of its own bytes.
        rope::LineCursor new_lines(new_text);
        std::size_t text_before = edit.first;
        while (text_before > 0 && blank_line(new_lines.text(text_before - 1)))
            --text_before;
        // Either asks of a heading or an item that ends at or after
        // `text_before` and is headed above the edit's end: only those are
        // looked at, not every span of the note.
        FoldRun& run = folds.others();
        bool near = false;
        run.each_reaching(run.first_headed_from(edit.old_end), text_before, [&](std::size_t k) {
            FoldSpan const span = run[k];
            if (span.kind != 1 && span.kind != 2)
                return;
            if (span.kind == 2 && span.start <= edit.first && edit.first <= span.end)
                near = true;
            else if (span.end >= text_before && span.end <= edit.old_end)
                near = true;
        });
        return near;
    }

    /// Whether the re-parsed lines end one at a lone carriage return.
    bool lone_carriage_return(rope::Rope const& text, md::partial::Replaced const& replaced)
    {
        std::size_t const from = text.line_start(replaced.first);
        std::size_t const to = std::min(text.len_chars(), text.line_start(replaced.new_end) + 1);
        std::string const bytes = text.slice(from, to);
        for (std::size_t at = bytes.find('\r'); at != std::string::npos; at = bytes.find('\r', at + 1)) {
            if (at + 1 >= bytes.size() ? to == text.len_chars() : bytes[at + 1] != '\n')
                return true;
        }
        return false;
    }

    /// A list of blocks in line order brought up to date with a re-parse in
    /// part: those wholly above the replaced lines kept, those wholly below
    /// moved (`move_down`), those on them made again (`make`, given the old
    /// ones there). None when a block reaches across the replaced lines'
    /// edges, old or new. `lines_of` gives a block's first and last line.
    template<class Block, class LinesOf, class Make, class MoveDown>
    std::optional<std::vector<Block>> spliced_blocks(std::vector<Block> const& before,
        md::partial::Replaced const& replaced, LinesOf const& lines_of, Make const& make, MoveDown const& move_down)
    {
        std::size_t above = 0;
        while (above < before.size() && lines_of(before[above]).second < replaced.first)
            ++above;
        std::size_t below = above;
        while (below < before.size() && lines_of(before[below]).first < replaced.old_end) {
            auto const [first, last] = lines_of(before[below]);
            if (first < replaced.first || last >= replaced.old_end)
                return std::nullopt;
            ++below;
        }
        std::vector<Block> made = make(std::span(before).subspan(above, below - above));
        if (!made.empty() && lines_of(made.back()).second >= replaced.new_end)
            return std::nullopt;
        std::vector<Block> out;
        out.reserve(above + made.size() + before.size() - below);
        out.insert(out.end(), before.begin(), before.begin() + static_cast<std::ptrdiff_t>(above));
        std::ranges::move(made, std::back_inserter(out));
        for (std::size_t at = below; at < before.size(); ++at) {
            out.push_back(before[at]);
            move_down(out.back());
        }
        return out;
    }

    /// Whether lines [from, to) of `text` hold a bracket, which every link
    /// is written with.
    bool bracket_on(rope::Rope const& text, std::size_t from, std::size_t to)
    {
        to = std::min(to, text.len_lines());
        if (from >= to)
            return false;
        std::string const bytes = text.slice(text.line_start(from), text.line_start(to));
        return bytes.find_first_of("[]") != std::string::npos;
    }

    /// A note at least this long is parsed whole behind the window when it
    /// has no parse yet: its parse takes longer than a frame.
    constexpr std::size_t BEHIND_BYTES = std::size_t { 512 } * 1024;
    /// How much of the note's top is parsed at once meanwhile: more than any
    /// window shows.
    constexpr std::size_t AHEAD_BYTES = std::size_t { 64 } * 1024;

    /// The records of the lines at the top of `text` (about `AHEAD_BYTES`
    /// of them), as a parse of those lines alone reads them.
    std::vector<md::LineInfo> top_lines(rope::Rope const& text, md::syntax::SyntaxRegistry const& registry)
    {
        std::size_t const lines = text.len_lines();
        std::size_t const end
            = std::min(lines, text.line_of(text.byte_to_char(std::min(AHEAD_BYTES, text.len_bytes()))) + 1);
        std::string const top = text.slice(0, end < lines ? text.line_start(end) : text.len_chars());
        std::vector<md::LineInfo> out = md::parse::parse_with(top, registry);
        // The line after the last line break is no line of the note yet.
        if (out.size() > end)
            out.resize(end);
        return out;
    }

} // namespace

/// The whole parse of a long note made on a worker, from a copy of the text
/// at one edit count (a rope's copies may be read on other threads).
struct BehindParse {
    rope::Rope text;
    std::uint64_t edits = 0;
    md::syntax::SyntaxRegistry registry;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::vector<md::LineInfo> lines;
    bool partial_ok = false;
    std::size_t words = 0;
    // The lists read from the lines and the text alone, which the frame
    // that takes the parse in then need not make.
    std::vector<FoldSpan> folds;
    std::vector<FoldHeader> headers;
    bool fold_lines_match = false;
    std::vector<std::pair<std::string, std::size_t>> footnote_defs;
    std::vector<md::columns::Columns> columns;
    // The listings' keys and texts, which in a note of thousands of them
    // took the frame that takes the parse in most of its time.
    std::vector<highlight::Listing> listings;

    void run()
    {
        std::string const whole = text.to_string();
        std::vector<md::LineInfo> made = md::parse::parse_with(whole, registry);
        bool const in_part = md::partial::reparses_in_part(whole);
        std::size_t const counted = words_in(text, 0, text.len_lines() + 1);
        LineTexts const texts(text);
        std::vector<FoldHeader> found_headers;
        std::vector<FoldSpan> found = find_folds(made, texts, found_headers);
        std::vector<std::pair<std::string, std::size_t>> defs = footnotes(made, text);
        std::vector<md::columns::Columns> blocks = md::columns::columns(made);
        std::vector<highlight::Listing> found_listings = highlight::listings(made, text);
        std::lock_guard const lock(mutex);
        lines = std::move(made);
        partial_ok = in_part;
        words = counted;
        folds = std::move(found);
        headers = std::move(found_headers);
        fold_lines_match = texts.size() == text.len_lines();
        footnote_defs = std::move(defs);
        columns = std::move(blocks);
        listings = std::move(found_listings);
        done = true;
        finished.notify_all();
    }
};

void Editor::parse_behind(md::syntax::SyntaxRegistry const& registry)
{
    if (!m_behind) {
        auto behind = std::make_shared<BehindParse>();
        behind->text = document.text();
        behind->edits = document.edits();
        behind->registry = registry;
        try {
            std::thread([behind, signal = repaint] {
                behind->run();
                if (signal)
                    signal->request();
            }).detach();
            m_behind = std::move(behind);
        } catch (std::system_error const&) {
            // No thread to be had: the parse is made here, as a short note's is.
            std::string const whole = document.text().to_string();
            lines = md::parse::parse_with(whole, registry);
            partial_ok = md::partial::reparses_in_part(whole);
            return;
        }
    }
    lines = top_lines(document.text(), registry);
    // The records end at the top's lines: an edit is parsed again over them
    // alone until the worker's whole parse is in.
    partial_ok = false;
}

bool Editor::adopt_behind(md::syntax::SyntaxRegistry const& registry, bool wait)
{
    std::shared_ptr<BehindParse> const behind = m_behind;
    std::unique_lock lock(behind->mutex);
    if (wait)
        behind->finished.wait(lock, [&] { return behind->done; });
    if (!behind->done)
        return false;
    m_behind.reset();
    // A syntax a plugin brought or took away since reads the note otherwise:
    // the worker starts over on the text as it is now.
    if (behind->registry.revision != registry.revision) {
        lock.unlock();
        parse_behind(registry);
        if (wait)
            return adopt_behind(registry, true);
        return false;
    }
    // Edits made since are parsed again over the worker's lines, here: when
    // they reach over more than the top would hold (at both ends of the
    // note, say) the worker starts over on the text as it is now instead.
    if (behind->edits != document.edits()) {
        rope::Rope const& now = document.text();
        std::optional<EditedLines> const edit
            = md::partial::edited_lines(md::partial::RopeText(behind->text), md::partial::RopeText(now));
        std::size_t const to
            = edit && edit->new_end < now.len_lines() ? now.line_start(edit->new_end) : now.len_chars();
        if (edit && now.char_to_byte(to) - now.char_to_byte(now.line_start(edit->first)) > AHEAD_BYTES) {
            lock.unlock();
            parse_behind(registry);
            if (wait)
                return adopt_behind(registry, true);
            return false;
        }
    }
    lines = std::move(behind->lines);
    partial_ok = behind->partial_ok;
    parsed_text = behind->text;
    parsed_edit = behind->edits;
    parsed_syntaxes = registry.revision;
    if (!words_text) {
        words = behind->words;
        words_text = behind->text;
        words_edit = behind->edits;
    }
    // With no edit since, the worker's lists are the text's.
    if (behind->edits == document.edits()) {
        folds.assign(std::move(behind->folds), std::move(behind->headers));
        fold_lines_match = behind->fold_lines_match;
        footnote_defs = std::move(behind->footnote_defs);
        columns = std::move(behind->columns);
        m_listings = std::move(behind->listings);
        m_listings_for = behind->edits;
    }
    m_adopted = true;
    return true;
}

void Editor::finish_parse(md::syntax::SyntaxRegistry const* syntaxes, highlight::Highlighter* highlighter,
    wendle_ui::diagrams::Diagrams const* diagrams_registry)
{
    if (!m_behind)
        return;
    static md::syntax::SyntaxRegistry const none;
    auto timed = wendle_perf::span("editor: parse: waited for");
    (void)adopt_behind(syntaxes ? *syntaxes : none, true);
    catch_up(syntaxes, highlighter, diagrams_registry);
}

void Editor::catch_up(md::syntax::SyntaxRegistry const* syntaxes, highlight::Highlighter* highlighter,
    wendle_ui::diagrams::Diagrams const* diagrams_registry)
{
    if (!view_before && parsed_edit && *parsed_edit != document.edits() && !code_lang)
        view_before = parsed_text;
    refresh_blocks(syntaxes, highlighter, diagrams_registry);
}

void Editor::refresh_blocks(md::syntax::SyntaxRegistry const* syntaxes, highlight::Highlighter* highlighter,
    wendle_ui::diagrams::Diagrams const* diagrams_registry)
{
    static md::syntax::SyntaxRegistry const none;
    md::syntax::SyntaxRegistry const& registry = syntaxes ? *syntaxes : none;
    std::uint64_t const edits = document.edits();
    if (code_lang) {
        // A code file reads no markdown: a parse of it behind the window is
        // of no use.
        m_behind.reset();
        refresh_code_file(highlighter);
        return;
    }
    // The whole parse made behind the window, once it is done, takes the
    // place of the top's lines; edits made since are parsed over it.
    if (m_behind)
        (void)adopt_behind(registry, false);
    bool const adopted = std::exchange(m_adopted, false);
    if (!adopted && parsed_edit == edits && parsed_syntaxes == registry.revision) {
        // Only the services' own revisions can have moved.
        if (highlighter && highlight_rev != highlighter->revision())
            refresh_code_blocks(false, highlighter);
        std::uint64_t const drawn = diagrams_registry ? diagrams_registry->generation() : 0;
        if (diagram_rev != drawn)
            refresh_diagrams(false, diagrams_registry);
        document.lend_lines(&lines, m_behind != nullptr);
        return;
    }
    auto timed = wendle_perf::span("editor: parse");
    std::optional<std::uint64_t> const parsed_before = parsed_edit;
    std::uint64_t const blocks_before = blocks_rev;
    std::size_t const front_matter_before = front_matter_lines;
    bool const closed_before = !closed.empty();
    rope::Rope const& text = document.text();
    last_refresh = {};
    std::optional<EditedLines> edit;
    bool in_part = false;
    md::partial::Replaced replaced;
    std::optional<std::uint64_t> comparable_from;
    {
        auto parsing = wendle_perf::span("editor: parse: markdown");
        bool const comparable = parsed_edit.has_value() && parsed_syntaxes == registry.revision;
        if (comparable)
            comparable_from = parsed_edit;
        bool same_text = adopted && parsed_edit == edits;
        if (comparable && !same_text) {
            md::partial::RopeText const old_text(parsed_text);
            md::partial::RopeText const new_text(text);
            edit = md::partial::edited_lines(old_text, new_text);
            same_text = !edit && lines.size() == text.len_lines();
            if (edit && partial_ok)
                in_part = md::partial::reparse(old_text, lines, new_text, registry, *edit, &replaced);
        }
        // Texts that read the same (an undo back to the parsed text) keep
        // the lines they have: a whole parse would make the same ones.
        if (!in_part && !same_text) {
            // A long note's first parse, and a parse while that one is made,
            // read its top alone here: the whole parse is the worker's.
            if (text.len_bytes() >= BEHIND_BYTES && (!parsed_before || adopted || m_behind)) {
                parse_behind(registry);
            } else {
                std::string const whole = text.to_string();
                lines = md::parse::parse_with(whole, registry);
                partial_ok = md::partial::reparses_in_part(whole);
            }
            last_refresh.whole_parse = true;
        }
    }
    last_refresh.edit = edit;
    last_refresh.in_part = in_part;
    if (comparable_from)
        last_refresh.from_edit = comparable_from;
    if (in_part && edit)
        last_refresh.records = EditedLines { std::min(edit->first, replaced.first),
            std::max(edit->old_end, replaced.old_end), std::max(edit->new_end, replaced.new_end) };
    else if (comparable_from && !edit && !last_refresh.whole_parse)
        last_refresh.records = EditedLines {};
    // The lists derived from the lines were made from the top's lines alone
    // until the worker's parse came: then none is carried across the edit.
    bool const carried = !adopted;
    // And with no edit since it was made, the worker made them.
    bool const made_behind = adopted && edits == parsed_before;
    // The footnote test reads the old text's edited lines, so it comes before
    // the parsed text is replaced.
    // A note that reads in part holds no footnote definition (none can
    // start a line of it), so none can have come or gone.
    bool const footnotes_quiet
        = carried && edit && ((in_part && footnote_defs.empty()) || footnotes_unchanged_by(*edit, parsed_text, text));
    bool const blocks_quiet = carried && edit
        && says_nothing_of_blocks(*edit, parsed_text, text, lines, std::min(lines.size(), text.len_lines()));
    bool const fold_edges_moved = edit && blocks_quiet && blank_edit_near_folds(folds, *edit, parsed_text, text);
    // A retitled heading, or an edit that leaves every line's part in the
    // folds alone, keeps the spans where they are.
    bool const fold_keys_kept = carried && in_part && fold_lines_match && !lone_carriage_return(text, replaced)
        && (!blocks_quiet || fold_edges_moved) && fold_keys_moved(folds, replaced, parsed_text, text, lines);
    if (parsed_before) {
        // A front matter re-parsed alone holds its links each on one line:
        // the edited lines are the ones to look at, not the whole block.
        bool const in_front_matter = in_part && edit && replaced.first == 0 && replaced.new_end > 0
            && replaced.new_end <= lines.size() && lines[replaced.new_end - 1].kind == md::LineKind::FrontMatter
            && edit->old_end <= replaced.old_end && edit->new_end <= replaced.new_end;
        std::optional<EditedLines> const& made = in_front_matter ? edit : last_refresh.records;
        bool const quiet = made
            && (made->first == made->old_end || !bracket_on(parsed_text, made->first, made->old_end))
            && (made->first == made->new_end || !bracket_on(text, made->first, made->new_end));
        if (!quiet)
            ++links_rev;
    }
    if (adopted)
        last_refresh.whole_parse = true;
    parsed_text = text;
    parsed_syntaxes = registry.revision;
    parsed_edit = edits;
    ++blocks_rev;

    // Front matter, its properties and the note's macros.
    FrontMatterSummary summary = front_matter_summary(text, lines);
    front_matter_lines = summary.lines;
    properties = std::move(summary.entries);
    note_macros.clear();
    if (front_matter_lines > 0)
        note_macros = wendle_editor::note_macros(text.slice(0, text.line_start(front_matter_lines)));

    // Footnote definitions.
    if (made_behind) {
        last_refresh.footnotes_rebuilt = true;
    } else if (!footnotes_quiet || !carry::footnotes(footnote_defs, *edit)) {
        footnote_defs = footnotes(lines, text);
        last_refresh.footnotes_rebuilt = true;
    }

    // Folds.
    // Lines whose text or record changed: the edited ones and those the
    // re-parse in part made again.
    std::optional<EditedLines> changed;
    if (carried && edit && in_part)
        changed = last_refresh.records;
    bool const remade = !blocks_quiet || fold_edges_moved;
    if (made_behind) {
        last_refresh.folds_rebuilt = true;
    } else if (fold_keys_kept) {
        last_refresh.fold_keys_kept = true;
    } else if (remade && changed && fold_lines_match
        && !lone_carriage_return(text, md::partial::Replaced { changed->first, changed->old_end, changed->new_end, {} })
        && folds_spliced(folds, *changed, text, lines)) {
        // The spans were found again around the edit alone.
        last_refresh.folds_rebuilt = true;
        last_refresh.folds_spliced = true;
    } else if (remade || !folds_moved(folds, *edit)) {
        // While the whole parse is made behind the window the records end
        // at the top's lines: their texts are all that is read.
        std::optional<rope::Rope> const top = m_behind && lines.size() < text.len_lines()
            ? std::optional(rope::Rope(text.slice(0, text.line_start(lines.size()))))
            : std::nullopt;
        LineTexts const texts(top ? *top : text);
        // Spans that weren't half moved keep the keys of headers the edit
        // left alone, when their lines are the text's lines before and after.
        std::optional<FoldsBefore> before;
        if (carried && remade && edit && fold_lines_match && texts.size() == text.len_lines()
            && lines.size() == texts.size())
            before.emplace(FoldsBefore { folds, *edit });
        std::vector<FoldHeader> headers;
        std::vector<FoldSpan> found = find_folds(lines, texts, headers, before ? &*before : nullptr);
        folds.assign(std::move(found), std::move(headers));
        fold_lines_match = texts.size() == text.len_lines();
        last_refresh.folds_rebuilt = true;
    } else {
        fold_lines_match = fold_lines_match && in_part && !lone_carriage_return(text, replaced);
    }
    rebuild_closed();

    // Tables, and the measures of the one typed into. A re-parse in part
    // changed only the lines it replaced: the tables above them stay, those
    // below move with the line count, and only the lines between, widened
    // to the tables they touch, are looked at, so a long note isn't walked.
    std::vector<LineRange> found;
    auto const find_tables = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (lines[i].kind != md::LineKind::Table)
                continue;
            if (!found.empty() && found.back().last + 1 == i)
                found.back().last = i;
            else
                found.push_back({ i, i });
        }
    };
    if (carried && in_part && replaced.new_end <= lines.size()) {
        std::size_t low = replaced.first;
        while (low > 0 && lines[low - 1].kind == md::LineKind::Table)
            --low;
        std::size_t high = replaced.new_end;
        while (high < lines.size() && lines[high].kind == md::LineKind::Table)
            ++high;
        // The line below the widened window is the same line in both texts.
        std::size_t const old_high = high - replaced.new_end + replaced.old_end;
        for (LineRange const& t : tables) {
            if (t.first < low)
                found.push_back(t);
        }
        find_tables(low, high);
        for (LineRange const& t : tables) {
            if (t.first > old_high)
                found.push_back(
                    { t.first - replaced.old_end + replaced.new_end, t.last - replaced.old_end + replaced.new_end });
        }
    } else {
        find_tables(0, lines.size());
    }
    tables = std::move(found);
    std::optional<LineRange> typed_table;
    if (carried && edit && edit->old_end == edit->new_end) {
        for (LineRange const& t : tables) {
            bool const holds = t.first <= edit->first && t.last + 1 >= edit->old_end;
            bool const delimiter_untouched = t.first + 1 < edit->first || t.first + 1 >= edit->old_end;
            if (holds && delimiter_untouched)
                typed_table = t;
        }
    }
    if (typed_table)
        table_cache_rows_changed(typed_table->first, edit->first, edit->old_end);
    else
        table_cache_clear();

    // Columns blocks: read from the lines' roles alone, so a re-parse in
    // part that neither took out nor put in a column's role (an edit inside
    // a code listing, say) only moves them.
    auto const column_role = [](md::LineInfo const& record) {
        md::RoleTag const role = record.role.tag;
        return role == md::RoleTag::ColumnsOpen || role == md::RoleTag::ColumnAuto || role == md::RoleTag::ColumnWidth
            || role == md::RoleTag::ColumnClose || role == md::RoleTag::ColumnsClose;
    };
    bool const columns_quiet = carried && in_part && replaced.new_end <= lines.size()
        && std::none_of(replaced.old_records.begin(), replaced.old_records.end(), column_role)
        && std::none_of(lines.begin() + static_cast<std::ptrdiff_t>(replaced.first),
            lines.begin() + static_cast<std::ptrdiff_t>(replaced.new_end), column_role);
    if (made_behind) {
        last_refresh.columns_rebuilt = true;
    } else if ((!blocks_quiet && !columns_quiet) || !carry::columns(columns, *edit)) {
        columns = md::columns::columns(lines);
        last_refresh.columns_rebuilt = true;
    }

    // Code and diagram blocks: their lines' roles tell whether the edit
    // touched a fence or a display formula.
    bool movable = carried && in_part && edit && edit->new_end <= lines.size();
    for (std::size_t i = movable ? edit->first : 0; movable && i < edit->new_end; ++i) {
        md::RoleTag const role = lines[i].role.tag;
        movable = role != md::RoleTag::FenceOpen && role != md::RoleTag::FenceBody && role != md::RoleTag::FenceClose
            && role != md::RoleTag::MathBlock;
    }
    // Diagram blocks move under the same conditions as code blocks, which
    // include code blocks made with the highlighter's current languages.
    bool const code_current = highlight_rev == (highlighter ? highlighter->revision() : 0);
    bool const spliced = carried && in_part;
    refresh_code_blocks(movable, highlighter, spliced ? &replaced : nullptr);
    refresh_diagrams(movable && code_current, diagrams_registry, spliced && code_current ? &replaced : nullptr);
    carry_row_steps(parsed_before, blocks_before, front_matter_before, closed_before);
    // What the document is asked of its lines (the toolbar's state of a
    // selection, a command's lines) is read from this parse while it is
    // current, not from a parse of the whole note of its own.
    document.lend_lines(&lines, m_behind != nullptr);

    if (top_line >= line_count()) {
        top_line = line_count() > 0 ? line_count() - 1 : 0;
        top_offset = 0.0f;
    }
}

void Editor::refresh_code_blocks(
    bool movable, highlight::Highlighter* highlighter, md::partial::Replaced const* replaced)
{
    auto timed = wendle_perf::span("editor: parse: code blocks");
    std::uint64_t const revision = highlighter ? highlighter->revision() : 0;
    EditedLines const* edit = last_refresh.edit ? &*last_refresh.edit : nullptr;
    bool moved = movable && edit && highlight_rev == revision;
    moved = moved && carry::code_blocks(*code_blocks, *edit);
    // A keystroke inside a listing re-parses that listing alone: only its
    // block is made again, and a long note's other listings aren't hashed.
    if (!moved && replaced && highlighter && highlight_rev == revision)
        moved = code_blocks_spliced(*replaced, *highlighter);
    if (!moved) {
        std::vector<highlight::CodeBlock> made;
        // The worker's listings are of the lines it parsed, which are these
        // while no edit came since.
        bool const found = m_listings_for == document.edits() && parsed_edit == document.edits();
        if (highlighter && found)
            made = highlight::code_blocks(m_listings, document.text(), *code_blocks, *highlighter);
        else if (highlighter)
            made = highlight::code_blocks(lines, document.text(), *code_blocks, *highlighter);
        *code_blocks = std::move(made);
        last_refresh.code_rebuilt = true;
    }
    m_listings.clear();
    m_listings_for.reset();
    highlight_rev = revision;
}

bool Editor::code_blocks_spliced(md::partial::Replaced const& replaced, highlight::Highlighter& highlighter)
{
    if (replaced.new_end > lines.size())
        return false;
    // A block's opening fence is the line above its first code line, its
    // closing one the line after its last.
    auto spliced = spliced_blocks(
        *code_blocks, replaced,
        [](highlight::CodeBlock const& block) {
            return std::pair { block.first_line - 1, block.first_line + block.line_count };
        },
        [&](std::span<highlight::CodeBlock const> previous) {
            return highlight::code_blocks_in(
                lines, document.text(), replaced.first, replaced.new_end, previous, highlighter);
        },
        [&](highlight::CodeBlock& block) {
            block.first_line = block.first_line - replaced.old_end + replaced.new_end;
        });
    if (!spliced)
        return false;
    *code_blocks = std::move(*spliced);
    return true;
}

void Editor::refresh_diagrams(
    bool movable, wendle_ui::diagrams::Diagrams const* registry, md::partial::Replaced const* replaced)
{
    auto timed = wendle_perf::span("editor: parse: diagrams");
    std::uint64_t const revision = registry ? registry->generation() : 0;
    EditedLines const* edit = last_refresh.edit ? &*last_refresh.edit : nullptr;
    bool moved = movable && edit && diagram_rev == revision;
    moved = moved && carry::diagrams(*diagrams, *edit);
    // As with code blocks: a keystroke inside a listing finds the diagrams
    // of the re-parsed lines alone, not of every fence of the note.
    if (!moved && replaced && registry && diagram_rev == revision && diagrams_spliced(*replaced, *registry)) {
        moved = true;
        ++blocks_rev;
    }
    if (!moved) {
        std::vector<layout::DiagramBlock> made;
        if (registry)
            made = layout::diagram_blocks(lines, document.text(), *registry);
        *diagrams = std::move(made);
        last_refresh.diagrams_rebuilt = true;
        ++blocks_rev;
    }
    diagram_rev = revision;
}

bool Editor::diagrams_spliced(md::partial::Replaced const& replaced, wendle_ui::diagrams::Diagrams const& registry)
{
    if (replaced.new_end > lines.size())
        return false;
    auto spliced = spliced_blocks(
        *diagrams, replaced,
        [](layout::DiagramBlock const& block) {
            return std::pair { block.first, block.last };
        },
        [&](std::span<layout::DiagramBlock const>) {
            return layout::diagram_blocks_in(lines, replaced.first, replaced.new_end, document.text(), registry);
        },
        [&](layout::DiagramBlock& block) {
            block.first = block.first - replaced.old_end + replaced.new_end;
            block.last = block.last - replaced.old_end + replaced.new_end;
        });
    if (!spliced)
        return false;
    *diagrams = std::move(*spliced);
    return true;
}

void Editor::refresh_code_file(highlight::Highlighter* highlighter)
{
    std::uint64_t const revision = highlighter ? highlighter->revision() : 0;
    auto remake = [&] {
        std::vector<highlight::CodeBlock> made;
        if (highlighter) {
            highlight::CodeBlock const* previous = code_blocks->empty() ? nullptr : &code_blocks->front();
            made = highlight::whole(document.text(), *code_lang, previous, *highlighter);
        }
        *code_blocks = std::move(made);
        highlight_rev = revision;
    };
    if (parsed_edit == document.edits()) {
        if (highlight_rev != revision)
            remake();
        return;
    }
    auto timed = wendle_perf::span("editor: parse");
    last_refresh = {};
    last_refresh.whole_parse = true;
    lines = highlight::code_lines(document.text());
    parsed_edit = document.edits();
    parsed_text = document.text();
    partial_ok = false;
    front_matter_lines = 0;
    properties.clear();
    footnote_defs.clear();
    note_macros.clear();
    folds.clear();
    fold_lines_match = false;
    closed.clear();
    concealable.clear();
    tables.clear();
    columns.clear();
    diagrams->clear();
    table_cache_clear();
    ++blocks_rev;
    remake();
    if (top_line >= line_count()) {
        top_line = line_count() > 0 ? line_count() - 1 : 0;
        top_offset = 0.0f;
    }
}

std::vector<std::size_t> Editor::find_closed() const
{
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < folds.size(); ++i) {
        if (folds[i].folded_by_default != folded_keys.contains(folds[i].key))
            out.push_back(i);
    }
    return out;
}

void Editor::rebuild_closed()
{
    FoldSpans::Changes const changes = folds.take_changes();
    auto const is_closed
        = [&](std::size_t i) { return folds[i].folded_by_default != folded_keys.contains(folds[i].key); };
    if (changes.whole || folded_keys != m_closed_keys) {
        closed = find_closed();
        m_closed_keys = folded_keys;
    } else {
        // Indices move with the spans replaced before them; only the spans
        // that came or took another key are asked again, once every
        // replacement is known.
        std::vector<std::size_t> asked = changes.rekeyed;
        std::vector<std::size_t> came;
        for (FoldSpans::Changes::Replaced const& r : changes.replaced) {
            auto const moved = [&](std::vector<std::size_t>& list) {
                std::erase_if(list, [&](std::size_t i) { return i >= r.at && i < r.at + r.removed; });
                for (std::size_t& i : list) {
                    if (i >= r.at + r.removed)
                        i = i - r.removed + r.added;
                }
            };
            moved(closed);
            moved(came);
            for (std::size_t i = r.at; i < r.at + r.added; ++i)
                came.push_back(i);
        }
        asked.insert(asked.end(), came.begin(), came.end());
        std::sort(asked.begin(), asked.end());
        asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
        // One merge of the list with the answers, however many there are.
        std::vector<std::size_t> merged;
        merged.reserve(closed.size() + asked.size());
        auto kept = closed.begin();
        for (std::size_t i : asked) {
            for (; kept != closed.end() && *kept < i; ++kept)
                merged.push_back(*kept);
            if (kept != closed.end() && *kept == i)
                ++kept;
            if (is_closed(i))
                merged.push_back(i);
        }
        merged.insert(merged.end(), kept, closed.end());
        closed = std::move(merged);
    }
    // Only details blocks conceal a line; a note without one isn't walked.
    concealable.clear();
    if (folds.count(3) > 0) {
        concealable = details_openers(folds, line_count());
        std::sort(concealable.begin(), concealable.end());
        concealable.erase(std::unique(concealable.begin(), concealable.end()), concealable.end());
    }
}

void Editor::table_cache_rows_changed(std::size_t first, std::size_t start, std::size_t end)
{
    table_kept.cache->rows_changed(first, start, end);
    last_refresh.table_rows_changed = std::tuple { first, start, end };
}

void Editor::table_cache_clear()
{
    table_kept.cache->clear();
    last_refresh.table_cache_cleared = true;
}

} // namespace wendle_editor
