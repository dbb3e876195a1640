#include "wendle_ui/math.hpp"

#include <algorithm>
#include <optional>

namespace wendle_ui::math {

Measure Measures::get(std::string_view formula, bool display)
{
    if (auto it = m_measures.find({ std::string(formula), display }); it != m_measures.end())
        return it->second;
    static auto const cannot = std::make_shared<std::string const>("This formula can't be drawn");
    return cannot;
}

void Measures::script(std::string formula, bool display, Measure measure)
{
    m_measures.insert_or_assign({ std::move(formula), display }, std::move(measure));
}

namespace {

    bool ascii_letters(std::string_view s)
    {
        return !s.empty()
            && std::all_of(s.begin(), s.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
    }

    std::string_view trim_white(std::string_view s)
    {
        auto white = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
        while (!s.empty() && white(s.front()))
            s.remove_prefix(1);
        while (!s.empty() && white(s.back()))
            s.remove_suffix(1);
        return s;
    }

    /// "\def\name#1#2{body}" for "name = body"; none for a definition
    /// without "=" or whose name is not made of ASCII letters.
    std::optional<std::string> definition(std::string_view text)
    {
        std::size_t const eq = text.find('=');
        if (eq == std::string_view::npos)
            return std::nullopt;
        std::string_view name = trim_white(text.substr(0, eq));
        std::string_view const body = text.substr(eq + 1);
        while (!name.empty() && name.front() == '\\')
            name.remove_prefix(1);
        if (!ascii_letters(name))
            return std::nullopt;
        int params = 0;
        for (int n = 9; n >= 1 && params == 0; --n) {
            char const mark[] = { '#', static_cast<char>('0' + n), '\0' };
            if (body.find(mark) != std::string_view::npos)
                params = n;
        }
        std::string out = "\\def\\";
        out.append(name);
        for (int n = 1; n <= params; ++n) {
            out += '#';
            out += static_cast<char>('0' + n);
        }
        out += '{';
        out.append(trim_white(body));
        out += '}';
        return out;
    }

} // namespace

std::string macros(std::span<std::string const> texts)
{
    std::string out;
    for (std::string const& text : texts) {
        std::optional<std::string> const def = definition(text);
        if (!def)
            continue;
        if (!out.empty())
            out += '\n';
        out += *def;
    }
    return out;
}

std::string source(std::string_view macros, std::string_view formula)
{
    if (macros.empty())
        return std::string(formula);
    std::string text;
    text.reserve(macros.size() + 1 + formula.size());
    text.append(macros).append("\n").append(formula);
    return text;
}

} // namespace wendle_ui::math
