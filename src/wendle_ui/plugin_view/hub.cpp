#include "wendle_ui/plugin_view.hpp"

#include <algorithm>

namespace wendle_ui::plugin_view {

void ViewHub::show_built(gui::ui::Ui&, widgets::Kit const&, std::string const&) { }

theme::SharedLineSpans ViewHub::code_of(std::uint64_t request) const
{
    auto found = m_code.results.find(request);
    return found == m_code.results.end() ? nullptr : found->second;
}

void ViewHub::put_code(std::uint64_t request, theme::SharedLineSpans lines)
{
    m_code.results.insert_or_assign(request, std::move(lines));
}

void ViewHub::wait_code(std::uint64_t request, std::uint64_t key)
{
    if (m_code.pending.size() >= PENDING_CODE_MAX)
        m_code.pending.pop_front();
    m_code.pending.emplace_back(request, key);
}

void ViewHub::code_generation(std::uint64_t generation)
{
    if (generation == m_code.generation)
        return;
    m_code.generation = generation;
    m_code.results.clear();
    m_code.pending.clear();
}

bool CardHook::takes(std::string_view kind) const
{
    return std::ranges::find(kinds, kind) != kinds.end();
}

std::string CardHook::view_key(std::filesystem::path const& path) const
{
    // Plugin ids and hook names hold no "/" or ":", and the path comes last,
    // so no two hooks or entries share a key.
    std::string key = plugin;
    key += '/';
    key += name;
    key += ':';
    key += path.generic_string();
    return key;
}

} // namespace wendle_ui::plugin_view
