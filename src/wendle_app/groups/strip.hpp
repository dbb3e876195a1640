#pragma once
// What a group's tab strip is given and how its answers map back onto the
// group. A group's list may hold ids of tabs that are gone (a plugin's view
// not running, say); the strip shows only the open ones, so its indexes count
// shown tabs and are turned back into places in the group's own list here.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "wendle_app/groups/groups.hpp"

namespace wendle_app::groups::strip {

/// Fills `out` with the ids of `group` that `open(id)` holds for, in order.
template<typename Open> void shown(Group const& group, Open&& open, std::vector<TabId>& out)
{
    out.clear();
    for (TabId tab : group.tabs)
        if (open(tab))
            out.push_back(tab);
}

/// The shown position of the group's active tab, when it is shown.
std::optional<std::size_t> active_index(Group const& group, std::span<TabId const> shown);

/// The tab at a shown index; none for an index past the shown tabs, which
/// the strip's answers are then ignored for.
std::optional<TabId> at(std::span<TabId const> shown, std::size_t index);

/// Swaps two shown tabs in the group's own list, wherever hidden ids lie
/// between them; false (nothing changed) when either is not there.
bool swap(Group& group, std::span<TabId const> shown, std::size_t index, std::size_t other);

/// Where a tab taken in at shown `index` goes in the group's own list: the
/// place of the tab shown there, none (the end) past the shown tabs.
std::optional<std::size_t> take_position(Group const& group, std::span<TabId const> shown, std::size_t index);

/// A board's or drawing's tab title: its file name without the last
/// extension. A name whose only dot leads it, and "..", stay whole; a path
/// without a file name gives "".
std::string_view file_title(std::string_view path);

} // namespace wendle_app::groups::strip
