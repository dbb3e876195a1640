#include "wendle_ui/math.hpp"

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

std::string macros(std::span<std::string const> texts)
{
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out += '\n';
        out += texts[i];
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
