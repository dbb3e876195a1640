/*
 * Converts between positions among the shown tabs and positions in the group's own list by way of
 * the tab's id: a shown index is bounds-checked into an id, and that id is then searched for in
 * the group's list.
 */
#include "wendle_app/groups/strip.hpp"

#include <algorithm>
#include <utility>

namespace wendle_app::groups::strip {

namespace {

    std::optional<std::size_t> place_of(std::vector<TabId> const& tabs, TabId tab)
    {
        auto it = std::find(tabs.begin(), tabs.end(), tab);
        if (it == tabs.end())
            return std::nullopt;
        return static_cast<std::size_t>(it - tabs.begin());
    }

} // namespace

std::optional<std::size_t> active_index(Group const& group, std::span<TabId const> shown)
{
    if (!group.active)
        return std::nullopt;
    auto it = std::find(shown.begin(), shown.end(), *group.active);
    if (it == shown.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - shown.begin());
}

std::optional<TabId> at(std::span<TabId const> shown, std::size_t index)
{
    if (index >= shown.size())
        return std::nullopt;
    return shown[index];
}

bool swap(Group& group, std::span<TabId const> shown, std::size_t index, std::size_t other)
{
    auto a = at(shown, index);
    auto b = at(shown, other);
    if (!a || !b)
        return false;
    auto pa = place_of(group.tabs, *a);
    auto pb = place_of(group.tabs, *b);
    if (!pa || !pb)
        return false;
    // With tabs A, B, C and B hidden, swapping shown 0 and 1 exchanges places 0 and 2 and gives C,
    // B, A.
    std::swap(group.tabs[*pa], group.tabs[*pb]);
    return true;
}

std::optional<std::size_t> take_position(Group const& group, std::span<TabId const> shown, std::size_t index)
{
    auto tab = at(shown, index);
    if (!tab)
        return std::nullopt;
    return place_of(group.tabs, *tab);
}

std::string_view file_title(std::string_view path)
{
    auto slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == "..")
        return name;
    // Only the last dot counts, so "plan.old.txt" becomes "plan.old", while ".plan" has its dot at
    // 0 and is returned whole.
    auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0)
        return name;
    return name.substr(0, dot);
}

} // namespace wendle_app::groups::strip
