#include "wendle_app/app/plugin_cards.hpp"

#include "wendle_core/board/board.hpp"

namespace wendle_app::app {

void PluginCards::add(std::string kind, CardPainter paint)
{
    m_kinds.insert_or_assign(std::move(kind), std::move(paint));
}

void PluginCards::remove(std::string_view kind)
{
    if (auto it = m_kinds.find(kind); it != m_kinds.end())
        m_kinds.erase(it);
}

std::optional<std::string> PluginCards::kind_of(wendle_core::board::Node const& card)
{
    if (!card.extra.is_object())
        return std::nullopt;
    auto const own = card.extra.find("wendle");
    if (own == card.extra.end() || !own->is_object())
        return std::nullopt;
    auto const named = own->find("card");
    if (named == own->end() || !named->is_string())
        return std::nullopt;
    return named->get<std::string>();
}

bool PluginCards::claims(wendle_core::board::Node const& card)
{
    if (m_kinds.empty())
        return false;
    std::optional<std::string> const kind = kind_of(card);
    return kind && m_kinds.contains(*kind);
}

void PluginCards::draw(gui::ui::Ui& ui, wendle_core::board::Node const& card, gui::response::Response const& drag)
{
    std::optional<std::string> const kind = kind_of(card);
    if (!kind)
        return;
    if (auto it = m_kinds.find(*kind); it != m_kinds.end() && it->second)
        it->second(ui, card, drag);
}

} // namespace wendle_app::app
