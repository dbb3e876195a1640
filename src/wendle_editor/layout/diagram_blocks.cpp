#include "wendle_editor/layout/diagram_blocks.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "rope/rope.hpp"
#include "wendle_ui/diagrams.hpp"

namespace wendle_editor::layout {

namespace md = wendle_core::markdown;

namespace {

    std::string_view trimmed(std::string_view s)
    {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
            s.remove_suffix(1);
        return s;
    }

    /// The first word after a fence's backticks or tildes.
    std::string fence_language(std::string_view line)
    {
        std::string_view rest = trimmed(line);
        while (!rest.empty() && (rest.front() == '`' || rest.front() == '~'))
            rest.remove_prefix(1);
        rest = trimmed(rest);
        std::size_t const end = rest.find_first_of(" \t{");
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

} // namespace

std::vector<DiagramBlock> diagram_blocks(
    std::span<md::LineInfo const> lines, rope::Rope const& text, wendle_ui::diagrams::Diagrams const& registry)
{
    std::vector<DiagramBlock> out;
    std::size_t const count = std::min(lines.size(), text.len_lines());
    bool const math = registry.draws("math");
    std::shared_ptr<std::string const> math_lang;
    std::size_t i = 0;
    while (i < count) {
        md::RoleTag const role = lines[i].role.tag;
        if (role == md::RoleTag::FenceOpen) {
            std::size_t end = i + 1;
            while (end < count && lines[end].role.tag == md::RoleTag::FenceBody)
                ++end;
            bool const closed = end < count && lines[end].role.tag == md::RoleTag::FenceClose;
            std::string lang = fence_language(text.line_text(i));
            if (!lang.empty() && registry.draws(lang)) {
                out.push_back(DiagramBlock { .lang = std::make_shared<std::string const>(std::move(lang)),
                    .source = std::make_shared<std::string const>(joined(text, i + 1, end)),
                    .first = i,
                    .last = closed ? end : end - 1 });
            }
            i = closed ? end + 1 : end;
            continue;
        }
        if (role == md::RoleTag::MathBlock && math) {
            std::size_t end = i + 1;
            while (end < count && lines[end].role.tag == md::RoleTag::MathBlock)
                ++end;
            std::string const all = joined(text, i, end);
            std::string_view formula = trimmed(all);
            if (formula.starts_with("$$"))
                formula.remove_prefix(2);
            if (formula.ends_with("$$"))
                formula.remove_suffix(2);
            if (!math_lang)
                math_lang = std::make_shared<std::string const>("math");
            out.push_back(DiagramBlock { .lang = math_lang,
                .source = std::make_shared<std::string const>(std::string(formula)),
                .first = i,
                .last = end - 1 });
            i = end;
            continue;
        }
        ++i;
    }
    return out;
}

} // namespace wendle_editor::layout
