/*
 * Keeps status bar items and item makers under their owners' keys in two flat lists, and hands out
 * sorted copies. Stored items change through set, clear and unregister. When a context is given,
 * the makers are run too and by_order sorts the joined list, so what a maker gives is never stored
 * here.
 */
#include "wendle_ui/statusbar/items.hpp"

#include <algorithm>

namespace wendle_ui::statusbar {

namespace {

    void by_order(std::vector<StatusItem>& items)
    {
        std::ranges::stable_sort(items, {}, &StatusItem::order);
    }

} // namespace

StatusItem StatusItem::make(std::string_view id, std::string_view text)
{
    StatusItem item;
    item.id = id;
    item.text = text;
    return item;
}

void StatusRegistry::set(std::string_view key, StatusItem item)
{
    for (auto& [k, stored] : m_items) {
        if (k == key && stored.id == item.id) {
            // Overwriting in place keeps the entry's position, so an updated item doesn't move
            // among others of equal order.
            stored = std::move(item);
            return;
        }
    }
    m_items.emplace_back(std::string(key), std::move(item));
}

void StatusRegistry::register_maker(std::string_view key, StatusMaker maker)
{
    m_makers.emplace_back(std::string(key), std::move(maker));
}

void StatusRegistry::clear(std::string_view key, std::string_view id)
{
    std::erase_if(m_items, [&](auto const& entry) { return entry.first == key && entry.second.id == id; });
}

void StatusRegistry::unregister(std::string_view key)
{
    std::erase_if(m_makers, [&](auto const& entry) { return entry.first == key; });
    std::erase_if(m_items, [&](auto const& entry) { return entry.first == key; });
}

std::vector<StatusItem> StatusRegistry::kept() const
{
    std::vector<StatusItem> all;
    all.reserve(m_items.size());
    for (auto const& entry : m_items)
        all.push_back(entry.second);
    by_order(all);
    return all;
}

std::vector<StatusItem> StatusRegistry::items(StatusContext const& context) const
{
    std::vector<StatusItem> all;
    all.reserve(m_items.size() + m_makers.size());
    for (auto const& entry : m_items)
        all.push_back(entry.second);
    // A maker must not change the registry while it is called, because this loop is walking
    // m_makers. An empty result adds nothing.
    for (auto const& entry : m_makers)
        if (std::optional<StatusItem> made = entry.second(context))
            all.push_back(std::move(*made));
    by_order(all);
    return all;
}

} // namespace wendle_ui::statusbar
