#include "wendle_ui/diagrams.hpp"

#include <algorithm>
#include <cmath>

#include "wendle_shared/ascii.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_ui::diagrams {

namespace {

    Rgb rgb(gui::Color32 color)
    {
        theme::Straight s = theme::to_straight(color);
        return { s.red, s.green, s.blue };
    }

    std::uint8_t toward(std::uint8_t from, std::uint8_t to, float share)
    {
        float v = std::round(static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * share);
        return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
    }

} // namespace

DiagramColors DiagramColors::of(theme::Theme const& theme)
{
    DiagramColors c;
    c.dark = theme.is_dark;
    c.bg = rgb(theme.bg);
    c.raised = rgb(theme.raised);
    c.heading = rgb(theme.heading);
    c.text_faint = rgb(theme.text_faint);
    c.text_muted = rgb(theme.text_muted);
    c.text = rgb(theme.text);
    c.math = rgb(theme.math);
    c.code_bg = rgb(theme.code_bg);
    c.accent = rgb(theme.accent);
    constexpr float TINT = 0.16f;
    c.tint = { toward(c.bg.r, c.accent.r, TINT), toward(c.bg.g, c.accent.g, TINT), toward(c.bg.b, c.accent.b, TINT) };
    return c;
}

Diagrams::Diagrams(gui::context::Context&) { }

bool Diagrams::draws(std::string_view lang) const
{
    return std::any_of(m_languages.begin(), m_languages.end(),
        [&](std::string const& known) { return wendle_shared::ascii::equals_ignoring_case(known, lang); });
}

DiagramState Diagrams::get_in(std::string_view lang, std::string_view source, float scale, std::optional<float> width,
    DiagramColors const& colors)
{
    m_asked.push_back({ std::string(lang), std::string(source), scale, width, colors });
    if (!draws(lang))
        return diagram_state::Failed {};
    if (auto it = m_states.find(std::pair { std::string(lang), std::string(source) }); it != m_states.end())
        return it->second;
    return diagram_state::Pending {};
}

void Diagrams::register_renderer(std::string id)
{
    if (!registered(id))
        m_renderers.push_back(std::move(id));
    ++m_revision;
}

void Diagrams::unregister(std::string_view id)
{
    auto same = [&](std::string const& known) { return wendle_shared::ascii::equals_ignoring_case(known, id); };
    std::size_t const gone = std::erase_if(m_renderers, same) + std::erase_if(m_languages, same);
    if (gone > 0)
        ++m_revision;
}

bool Diagrams::registered(std::string_view id) const
{
    return std::any_of(m_renderers.begin(), m_renderers.end(),
        [&](std::string const& known) { return wendle_shared::ascii::equals_ignoring_case(known, id); });
}

void Diagrams::script_language(std::string lang)
{
    m_languages.push_back(std::move(lang));
    ++m_revision;
}

void Diagrams::script(std::string lang, std::string source, DiagramState state)
{
    m_states.insert_or_assign({ std::move(lang), std::move(source) }, std::move(state));
}

} // namespace wendle_ui::diagrams
