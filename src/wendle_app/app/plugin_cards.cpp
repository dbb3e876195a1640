#include "wendle_app/app/plugin_cards.hpp"

#include <cmath>

#include "wendle_core/board/board.hpp"
#include "wendle_script/values.hpp"

namespace wendle_app::app {

wendle_core::board::Node new_plugin_card(BoardCardKind const& kind, gui::Pos2 at)
{
    wendle_core::board::Node const fallback;
    float const width = std::isfinite(kind.width) ? kind.width : fallback.width;
    float const height = std::isfinite(kind.height) ? kind.height : fallback.height;
    wendle_core::board::Node card = wendle_core::board::Node::create(wendle_core::board::kind::Text { kind.text },
        std::round(at.x - width / 2.0f), std::round(at.y - height / 2.0f), width, height);
    card.extra["wendle"] = wendle_core::json::Value::object(
        { { "card", kind.name() }, { "data", wendle_script::value_json(kind.data) } });
    return card;
}

void PluginCards::add(BoardCardKind kind, CardPainter paint)
{
    auto const same = std::ranges::find_if(
        m_kinds, [&](BoardCardKind const& k) { return k.plugin == kind.plugin && k.key == kind.key; });
    if (same != m_kinds.end()) {
        auto const at = static_cast<std::size_t>(same - m_kinds.begin());
        m_kinds[at] = std::move(kind);
        m_painters[at] = std::move(paint);
        return;
    }
    m_kinds.push_back(std::move(kind));
    m_painters.push_back(std::move(paint));
}

void PluginCards::remove(std::string_view name)
{
    for (std::size_t i = 0; i < m_kinds.size(); ++i) {
        if (m_kinds[i].name() == name) {
            m_kinds.erase(m_kinds.begin() + static_cast<std::ptrdiff_t>(i));
            m_painters.erase(m_painters.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

BoardCardKind const* PluginCards::find(std::string_view name) const
{
    std::size_t const slash = name.find('/');
    if (slash == std::string_view::npos)
        return nullptr;
    return find(name.substr(0, slash), name.substr(slash + 1));
}

BoardCardKind const* PluginCards::find(std::string_view plugin, std::string_view key) const
{
    auto const it
        = std::ranges::find_if(m_kinds, [&](BoardCardKind const& k) { return k.plugin == plugin && k.key == key; });
    return it == m_kinds.end() ? nullptr : &*it;
}

std::optional<std::string> PluginCards::kind_of(wendle_core::json::Value const& extra)
{
    if (!extra.is_object())
        return std::nullopt;
    auto const own = extra.find("wendle");
    if (own == extra.end() || !own->is_object())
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
    return kind && find(*kind);
}

void PluginCards::draw(gui::ui::Ui& ui, wendle_core::board::Node const& card, gui::response::Response const& drag)
{
    std::optional<std::string> const kind = kind_of(card);
    BoardCardKind const* found = kind ? find(*kind) : nullptr;
    if (!found)
        return;
    CardPainter const& paint = m_painters[static_cast<std::size_t>(found - m_kinds.data())];
    if (paint)
        paint(ui, card, drag);
}

} // namespace wendle_app::app
