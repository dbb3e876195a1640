#include "wendle_ui/views.hpp"

#include <algorithm>

namespace wendle_ui::views {

void ViewRegistry::register_kind(std::string id, std::string title, Factory make)
{
    unregister(id);
    m_kinds.push_back(Kind { std::move(id), std::move(title), std::move(make) });
}

void ViewRegistry::unregister(std::string_view id)
{
    std::erase_if(m_kinds, [id](Kind const& kind) { return kind.id == id; });
}

Kind const* ViewRegistry::get(std::string_view id) const
{
    auto it = std::ranges::find_if(m_kinds, [id](Kind const& kind) { return kind.id == id; });
    return it == m_kinds.end() ? nullptr : &*it;
}

} // namespace wendle_ui::views
