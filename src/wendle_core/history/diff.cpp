/*
 * Compares two texts by lines, giving either ops to store or a list to show, and replays such ops
 * on a base. Both directions of use go through compare, which sets aside the common head and tail,
 * numbers the lines between and hands the numbers to the dtl differ. Its runs hold just kinds and
 * counts, so patch and changes walk them in order, with their own cursors into the line lists, to
 * find the text again. The ops carry no kept or deleted text, which is why apply needs the base
 * they were made from.
 */
#include "wendle_core/history/diff.hpp"

#include <dtl/dtl.hpp>

#include <string>
#include <unordered_map>

namespace wendle_core::history {

namespace {

    enum class RunKind { Keep, Delete, Insert };

    /// `count` consecutive lines that fare alike. A changed stretch is always
    /// its deletions followed by its insertions.
    struct Run {
        RunKind kind;
        size_t count;
    };

    // Keeps neighbouring runs of different kinds: Keep 3 followed by Keep 1 becomes Keep 4.
    class Runs {
    public:
        void add(RunKind kind, size_t count)
        {
            // Callers add counts without testing them; an empty Delete stored between two Keeps
            // would stop those from merging.
            if (count == 0)
                return;
            if (!m_runs.empty() && m_runs.back().kind == kind)
                m_runs.back().count += count;
            else
                m_runs.push_back({ kind, count });
        }

        std::vector<Run> take() { return std::move(m_runs); }

    private:
        std::vector<Run> m_runs;
    };

    using Ids = std::vector<uint32_t>;

    /// Lines as small numbers, equal lines sharing one, so the differ compares
    /// integers instead of texts.
    void intern(std::vector<std::string_view> const& old_lines, std::vector<std::string_view> const& new_lines,
        size_t head, size_t old_tail, size_t new_tail, Ids& old_ids, Ids& new_ids)
    {
        // One map serves both sides, so an id means the same line in either list. The size is read
        // before the insertion: "a", "b", "a" become 0, 1, 0.
        std::unordered_map<std::string_view, uint32_t> ids;
        ids.reserve(old_tail - head + new_tail - head);
        auto id_of = [&](std::string_view line) {
            auto [found, added] = ids.try_emplace(line, static_cast<uint32_t>(ids.size()));
            return found->second;
        };
        old_ids.reserve(old_tail - head);
        new_ids.reserve(new_tail - head);
        for (size_t i = head; i < old_tail; ++i)
            old_ids.push_back(id_of(old_lines[i]));
        for (size_t i = head; i < new_tail; ++i)
            new_ids.push_back(id_of(new_lines[i]));
    }

    /// The middle, which differs at both ends, through the differ's shortest
    /// edit script; each changed stretch regrouped into deletions then
    /// insertions.
    void compare_middle(Ids const& old_ids, Ids const& new_ids, Runs& runs)
    {
        // With one side empty the answer is a plain insertion or deletion, and the differ isn't
        // needed.
        if (old_ids.empty() || new_ids.empty()) {
            runs.add(RunKind::Delete, old_ids.size());
            runs.add(RunKind::Insert, new_ids.size());
            return;
        }
        dtl::Diff<uint32_t, Ids> differ(old_ids, new_ids);
        differ.compose();
        size_t deleted = 0;
        size_t inserted = 0;
        // Counting until the next kept line is what regroups a stretch: delete, add, delete, keep
        // comes out as Delete 2, Insert 1, Keep 1.
        auto flush = [&] {
            runs.add(RunKind::Delete, deleted);
            runs.add(RunKind::Insert, inserted);
            deleted = inserted = 0;
        };
        for (auto const& [id, info] : differ.getSes().getSequence()) {
            if (info.type == dtl::SES_DELETE) {
                ++deleted;
            } else if (info.type == dtl::SES_ADD) {
                ++inserted;
            } else {
                flush();
                runs.add(RunKind::Keep, 1);
            }
        }
        // Changes at the end of the script have no kept line after them to flush them.
        flush();
    }

    std::vector<Run> compare(
        std::vector<std::string_view> const& old_lines, std::vector<std::string_view> const& new_lines)
    {
        // Most comparisons are of a version and its next save: a small change
        // inside a long text. The common head and tail never reach the differ.
        size_t head = 0;
        size_t const shorter = std::min(old_lines.size(), new_lines.size());
        while (head < shorter && old_lines[head] == new_lines[head])
            ++head;
        size_t tail = 0;
        // The bound keeps a line from counting in both head and tail. For "a", "a" against "a",
        // "a", "a" the head takes 2, the tail may take none, and one insertion remains.
        while (
            tail < shorter - head && old_lines[old_lines.size() - 1 - tail] == new_lines[new_lines.size() - 1 - tail])
            ++tail;

        Runs runs;
        runs.add(RunKind::Keep, head);
        Ids old_ids;
        Ids new_ids;
        intern(old_lines, new_lines, head, old_lines.size() - tail, new_lines.size() - tail, old_ids, new_ids);
        compare_middle(old_ids, new_ids, runs);
        runs.add(RunKind::Keep, tail);
        return runs.take();
    }

} // namespace

std::vector<Op> patch(std::string_view old_text, std::string_view new_text)
{
    auto const new_lines = cut_lines(new_text);
    std::vector<Op> ops;
    size_t next_new = 0;
    for (auto const& run : compare(cut_lines(old_text), new_lines)) {
        switch (run.kind) {
        case RunKind::Keep:
            ops.emplace_back(Keep { run.count });
            next_new += run.count;
            break;
        // The cursor stays put, since a deleted line has no counterpart in the new text.
        case RunKind::Delete:
            ops.emplace_back(Delete { run.count });
            break;
        case RunKind::Insert:
            // Each inserted line becomes its own op, its line end included, because apply appends
            // the text as it stands.
            for (size_t i = 0; i < run.count; ++i)
                ops.emplace_back(Insert { std::string(new_lines[next_new++]) });
            break;
        }
    }
    return ops;
}

std::optional<std::string> apply(std::string_view base, std::vector<Op> const& ops)
{
    std::string out;
    out.reserve(base.size());
    // Byte offset of the first base byte no op has consumed yet.
    size_t at = 0;
    // The end of the `count` lines from `at`; none when the base runs out.
    auto past_lines = [&](uint64_t count) -> std::optional<size_t> {
        size_t end = at;
        for (uint64_t i = 0; i < count; ++i) {
            // Tested before each line: asking "a\nb\n" for 3 lines fails after the second, while
            // in "a\nb" the unended "b" still counts as a line.
            if (end == base.size())
                return std::nullopt;
            size_t const line_feed = base.find('\n', end);
            end = line_feed == std::string_view::npos ? base.size() : line_feed + 1;
        }
        return end;
    };
    for (auto const& op : ops) {
        if (auto const* insert = std::get_if<Insert>(&op)) {
            out += insert->text;
            continue;
        }
        bool const keep = std::holds_alternative<Keep>(op);
        auto end = past_lines(keep ? std::get<Keep>(op).count : std::get<Delete>(op).count);
        if (!end)
            return std::nullopt;
        if (keep)
            out.append(base.substr(at, *end - at));
        // Deleted lines are passed over just like kept ones, only not copied.
        at = *end;
    }
    // The ops must use up the whole base: a lone Keep 1 on "a\nb\n" stops at byte 2 and is
    // refused.
    if (at != base.size())
        return std::nullopt;
    return out;
}

std::vector<std::string_view> shown(std::vector<std::string_view> const& lines)
{
    std::vector<std::string_view> out;
    out.reserve(lines.size());
    for (auto line : lines)
        out.push_back(without_line_end(line));
    return out;
}

std::vector<Change> changes(std::string_view old_text, std::string_view new_text)
{
    // Line ends go before the comparison, unlike in patch, so "x\r\n" and "x\n" meet as equal
    // lines.
    auto const old_lines = shown(cut_lines(old_text));
    auto const new_lines = shown(cut_lines(new_text));
    std::vector<Change> out;
    size_t next_old = 0;
    size_t next_new = 0;
    auto give = [&](ChangeKind kind, std::string_view line) { out.push_back({ kind, std::string(line) }); };
    for (auto const& run : compare(old_lines, new_lines)) {
        for (size_t i = 0; i < run.count; ++i) {
            switch (run.kind) {
            case RunKind::Keep:
                // Either side's line would do, being equal here; both cursors must advance or
                // later additions would show the wrong lines.
                give(ChangeKind::Same, old_lines[next_old++]);
                ++next_new;
                break;
            case RunKind::Delete:
                give(ChangeKind::Removed, old_lines[next_old++]);
                break;
            case RunKind::Insert:
                give(ChangeKind::Added, new_lines[next_new++]);
                break;
            }
        }
    }
    return out;
}

} // namespace wendle_core::history
