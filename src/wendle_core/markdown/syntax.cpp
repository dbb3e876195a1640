/*
 * Turns the matches that registered syntaxes report for a line into marks, and paints their bytes
 * into the line's style and taken arrays. Entries run in turn, and a match is checked for ordered
 * offsets, character boundaries and bytes already claimed before it becomes a mark. Accepted bytes
 * are claimed at once, so the order of the entries decides who wins an overlap. Marks hold id and
 * look through the entry's shared pointers, so replacing or removing an entry leaves existing
 * marks intact.
 */
#include "wendle_core/markdown/syntax.hpp"

#include "wendle_shared/utf8.hpp"

#include <algorithm>

namespace wendle_core::markdown::syntax {

namespace utf8 = wendle_shared::utf8;

namespace {

    // Two null pointers are equal by the first test, a null and a non-null differ, and only two
    // distinct objects are compared by value.
    template<typename T> bool same_shared(std::shared_ptr<T const> const& a, std::shared_ptr<T const> const& b)
    {
        if (a == b)
            return true;
        if (!a || !b)
            return false;
        return *a == *b;
    }

    bool is_free(std::span<uint8_t const> taken, size_t start, size_t end)
    {
        return std::none_of(taken.begin() + static_cast<ptrdiff_t>(start), taken.begin() + static_cast<ptrdiff_t>(end),
            [](uint8_t flag) { return flag != 0; });
    }

    void mark_range(std::span<Style> styles, std::span<uint8_t> taken, size_t start, size_t end, uint32_t bits)
    {
        for (size_t i = start; i < end; ++i) {
            styles[i] |= bits;
            taken[i] = 1;
        }
    }

} // namespace

bool Mark::operator==(Mark const& other) const
{
    return same_shared(id, other.id) && same_shared(look, other.look) && start == other.start && end == other.end
        && inner_start == other.inner_start && inner_end == other.inner_end
        && same_shared(replacement, other.replacement);
}

void insert_sorted(std::vector<Mark>& marks, Mark mark)
{
    auto at = std::upper_bound(marks.begin(), marks.end(), mark.start,
        [](size_t start, Mark const& existing) { return start < existing.start; });
    marks.insert(at, std::move(mark));
}

void SyntaxRegistry::register_syntax(std::shared_ptr<Syntax const> syntax)
{
    Entry entry {
        .syntax = syntax,
        .id = std::make_shared<std::string const>(syntax->id()),
        .look = std::make_shared<Look const>(syntax->look()),
    };
    // Replacing in place keeps the entry's turn in `scan`, where earlier entries claim bytes
    // first.
    auto same = std::find_if(entries.begin(), entries.end(), [&](Entry const& e) { return *e.id == *entry.id; });
    if (same != entries.end())
        *same = std::move(entry);
    else
        entries.push_back(std::move(entry));
    ++revision;
}

void SyntaxRegistry::unregister_where(std::function<bool(std::string_view)> const& test)
{
    size_t before = entries.size();
    std::erase_if(entries, [&](Entry const& e) { return test(*e.id); });
    if (entries.size() != before)
        ++revision;
}

void SyntaxRegistry::scan(
    std::string_view line, std::span<Style> styles, std::span<uint8_t> taken, std::vector<Mark>& marks) const
{
    std::vector<Found> scratch;
    scan(line, styles, taken, marks, scratch);
}

void SyntaxRegistry::scan(std::string_view line, std::span<Style> styles, std::span<uint8_t> taken,
    std::vector<Mark>& marks, std::vector<Found>& scratch) const
{
    for (Entry const& entry : entries) {
        scratch.clear();
        entry.syntax->find(line, scratch);
        for (Found& found : scratch) {
            // This test must come first: the boundary and taken checks below use the offsets as
            // indexes into the line and its arrays.
            bool ordered = found.start <= found.inner_start && found.inner_start < found.inner_end
                && found.inner_end <= found.end && found.end <= line.size();
            if (!ordered)
                continue;
            bool on_boundaries = utf8::is_char_boundary(line, found.start)
                && utf8::is_char_boundary(line, found.inner_start) && utf8::is_char_boundary(line, found.inner_end)
                && utf8::is_char_boundary(line, found.end);
            if (!on_boundaries || !is_free(taken, found.start, found.end))
                continue;
            // For "==hi==" with inner text from 2 to 4, bytes 0, 1, 4 and 5 become MARKUP and
            // bytes 2 and 3 LOOK; all six are taken, so a later match over any of them is dropped.
            mark_range(styles, taken, found.start, found.inner_start, Style::MARKUP);
            mark_range(styles, taken, found.inner_end, found.end, Style::MARKUP);
            mark_range(styles, taken, found.inner_start, found.inner_end, Style::LOOK);
            Mark mark {
                .id = entry.id,
                .look = entry.look,
                .start = found.start,
                .end = found.end,
                .inner_start = found.inner_start,
                .inner_end = found.inner_end,
                .replacement
                = found.replacement ? std::make_shared<std::string const>(std::move(*found.replacement)) : nullptr,
            };
            insert_sorted(marks, std::move(mark));
        }
    }
}

Delimited::Delimited(std::string id, std::string open, std::string close, Look look)
    : m_id(std::move(id))
    , m_open(std::move(open))
    , m_close(std::move(close))
    , m_look(std::move(look))
{
}

void Delimited::find(std::string_view line, std::vector<Found>& out) const
{
    // An empty opening delimiter would match at the cursor itself, and a refusal would then leave
    // the cursor where it was and loop forever.
    if (m_open.empty() || m_close.empty())
        return;
    size_t cursor = 0;
    while (cursor <= line.size()) {
        size_t c = line.find(m_open, cursor);
        if (c == std::string_view::npos)
            return;
        size_t s = c + m_open.size();
        size_t g = line.find(m_close, s);
        if (g == std::string_view::npos)
            return;
        // `g == s` is tested first so that the decoders only see a non-empty inner text.
        bool refused = g == s || utf8::is_white_space(utf8::decode(line, s).code_point)
            || utf8::is_white_space(utf8::decode_before(line, g).code_point);
        if (refused) {
            // Only the opening delimiter is skipped, so the refused closing one can still open a
            // match: with "$" on both sides, "$ a$b$" refuses the pair at 0 and 3, then finds
            // "$b$" at 3.
            cursor = s;
            continue;
        }
        Found found;
        found.start = c;
        found.end = g + m_close.size();
        found.inner_start = s;
        found.inner_end = g;
        cursor = found.end;
        out.push_back(std::move(found));
    }
}

} // namespace wendle_core::markdown::syntax
