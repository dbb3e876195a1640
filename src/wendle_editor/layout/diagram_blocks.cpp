/*
 * Walks the parsed line roles from top to bottom and turns closed fences and runs of display math
 * into blocks, each with its language, its source text and its inclusive line range. The four
 * public functions end in one loop: the registry versions wrap the registry in a predicate, and
 * the whole-note versions pass a start range that covers every line. Roles decide where a block
 * begins and ends, while the rope supplies the words. The scan moves forward without overlap, so
 * blocks come out sorted by first line, and a lookup by line can use a binary search.
 */
#include "wendle_editor/layout/diagram_blocks.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "rope/rope.hpp"
#include "wendle_ui/diagrams.hpp"

namespace wendle_editor::layout {

namespace md = wendle_core::markdown;

namespace {

    bool white(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }

    std::string_view trimmed(std::string_view s)
    {
        while (!s.empty() && white(s.front()))
            s.remove_prefix(1);
        while (!s.empty() && white(s.back()))
            s.remove_suffix(1);
        return s;
    }

    /// The first word after a fence's backticks or tildes: "~~~ mermaid
    /// Title" is mermaid.
    std::string fence_language(std::string_view line)
    {
        std::string_view rest = trimmed(line);
        while (!rest.empty() && (rest.front() == '`' || rest.front() == '~'))
            rest.remove_prefix(1);
        rest = trimmed(rest);
        std::size_t end = 0;
        while (end < rest.size() && !white(rest[end]))
            ++end;
        return std::string(rest.substr(0, end));
    }

    std::string joined(rope::Rope const& text, std::size_t first, std::size_t end)
    {
        std::string out;
        for (std::size_t i = first; i < end; ++i) {
            if (i > first)
                out += '\n';
            out += text.line_text(i);
        }
        return out;
    }

    /// The formula of a display-math run: what lies between its "$$" marks,
    /// trimmed; empty when the run is not wrapped in two of them.
    std::string formula_of(std::string const& run)
    {
        std::string_view all = trimmed(run);
        // Three characters are too few: in "$$$" the opening and closing marks would share the
        // middle one. "$$$$" passes and yields an empty formula.
        if (all.size() <= 3 || !all.starts_with("$$") || !all.ends_with("$$"))
            return {};
        all.remove_prefix(2);
        all.remove_suffix(2);
        return std::string(trimmed(all));
    }

} // namespace

std::vector<DiagramBlock> diagram_blocks(md::RecordsView lines, std::size_t count, rope::Rope const& text,
    std::function<bool(std::string_view)> const& draws)
{
    return diagram_blocks_in(lines, 0, count, count, text, draws);
}

std::vector<DiagramBlock> diagram_blocks_in(md::RecordsView lines, std::size_t from, std::size_t to, std::size_t count,
    rope::Rope const& text, std::function<bool(std::string_view)> const& draws)
{
    std::vector<DiagramBlock> out;
    // The records and the rope can differ in length, so the smallest count bounds every index
    // below. `to` limits where a block may start; the inner loops run on to count, so a fence
    // opened at to - 1 still finds its close.
    count = std::min({ count, lines.size(), text.len_lines() });
    to = std::min(to, count);
    bool const math = draws && draws("math");
    std::shared_ptr<std::string const> math_lang;
    std::size_t i = from;
    while (i < to) {
        md::RoleTag const role = lines[i].role.tag;
        if (role == md::RoleTag::FenceOpen) {
            std::size_t c = i + 1;
            while (c < count && lines[c].role.tag == md::RoleTag::FenceBody)
                ++c;
            bool const closed = c < count && lines[c].role.tag == md::RoleTag::FenceClose;
            std::string lang = fence_language(text.line_text(i));
            if (closed && !lang.empty() && draws && draws(lang)) {
                out.push_back(DiagramBlock { .lang = std::make_shared<std::string const>(std::move(lang)),
                    .source = std::make_shared<std::string const>(joined(text, i + 1, c)),
                    .first = i,
                    .last = c });
            }
            i = c;
            continue;
        }
        if (role == md::RoleTag::MathBlock) {
            std::size_t end = i + 1;
            while (end < count && lines[end].role.tag == md::RoleTag::MathBlock)
                ++end;
            if (math) {
                if (!math_lang)
                    math_lang = std::make_shared<std::string const>("math");
                out.push_back(DiagramBlock { .lang = math_lang,
                    .source = std::make_shared<std::string const>(formula_of(joined(text, i, end))),
                    .first = i,
                    .last = end - 1 });
            }
            i = end;
            continue;
        }
        ++i;
    }
    return out;
}

std::vector<DiagramBlock> diagram_blocks(
    md::RecordsView lines, rope::Rope const& text, wendle_ui::diagrams::Diagrams const& registry)
{
    // The lambda holds the registry by reference, which is enough because the predicate is not
    // kept after the call.
    return diagram_blocks(lines, lines.size(), text, [&](std::string_view lang) { return registry.draws(lang); });
}

std::vector<DiagramBlock> diagram_blocks_in(md::RecordsView lines, std::size_t from, std::size_t to,
    rope::Rope const& text, wendle_ui::diagrams::Diagrams const& registry)
{
    return diagram_blocks_in(
        lines, from, to, lines.size(), text, [&](std::string_view lang) { return registry.draws(lang); });
}

} // namespace wendle_editor::layout
