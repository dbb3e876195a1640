/*
 * Keeps the registered tools, merges them with the built-in ones into one sorted list, and fits a
 * list to the width of the bar. Stored tools and makers last between calls; items copies from them
 * and leaves the registry unchanged. gather_up counts on a sorted list, because it folds from the
 * end and wanted adds a gap wherever neighbouring groups differ. It measures again after each tool
 * it takes out, first folding and then dropping.
 */
#include "wendle_ui/toolbar/tools.hpp"

#include <algorithm>

namespace wendle_ui::toolbar {

namespace {

    constexpr float BAR_ENDS = 16.0f;
    constexpr float ZONE_MARGIN = 10.0f;
    constexpr float TOOLS_GROUP_GAP = 8.0f;
    constexpr float TOOLS_GAP = 2.0f;
    /// The "More" drop-down and the gap before it.
    constexpr float MORE_ROOM = 78.0f + 10.0f;

    // least_wanted searches the zones in this order, so it also decides which zone gives up tools
    // first.
    constexpr Zone TOOLS_ZONES[] = { Zone::Left, Zone::Center, Zone::Right };

    // A row in "More" holds just a label and a command, so a tool that opens a grid has no way to
    // work from there.
    bool foldable(ToolItem const& tool)
    {
        return tool.zone == Zone::Left && tool.choices.empty() && tool.command;
    }

    ToolItem more_tool(std::vector<ToolChoice> folded, std::span<ToolItem const> rest)
    {
        std::optional<std::int32_t> highest;
        for (ToolItem const& t : rest)
            if (t.zone == Zone::Left)
                highest = std::max(highest.value_or(t.order), t.order);
        ToolItem more;
        // The first row is the drop-down's own name with an empty value, and selected points at
        // it, so no folded command appears chosen.
        folded.insert(folded.begin(), ToolChoice { "More", "", 1.0f });
        more.choices = std::move(folded);
        more.id = "more";
        more.hint = "More";
        more.group = "more";
        more.selected = 0;
        // One past the highest left-zone order, so "More" ranks behind the tools that stay.
        more.order = highest ? *highest + 1 : 1;
        more.zone = Zone::Left;
        more.kind = ToolKind::Button;
        return more;
    }

    // Where the tool an overfull bar gives up first lies: the last of the
    // left zone, else of the centre, else of the right; the "More" that ends
    // a list with `more` set only when nothing else is left.
    std::ptrdiff_t least_wanted(std::span<ToolItem const> tools, bool more)
    {
        // Needs a list that is not empty. With more set, "More" must be the last element, which is
        // how it is kept out of the search.
        std::size_t const candidates = tools.size() - (more ? 1 : 0);
        for (Zone zone : TOOLS_ZONES) {
            for (std::size_t i = candidates; i-- > 0;) {
                if (tools[i].zone == zone)
                    return static_cast<std::ptrdiff_t>(i);
            }
        }
        return static_cast<std::ptrdiff_t>(tools.size() - 1);
    }

} // namespace

void ToolRegistry::set(std::string_view key, ToolItem tool)
{
    for (auto& [k, item] : m_items) {
        if (k == key && item.id == tool.id) {
            item = std::move(tool);
            return;
        }
    }
    m_items.emplace_back(std::string(key), std::move(tool));
}

void ToolRegistry::clear(std::string_view key, std::string_view id)
{
    std::erase_if(m_items, [&](auto const& entry) { return entry.first == key && entry.second.id == id; });
}

// Makers add up: a second one under the same key joins the first, and clear does not touch them.
// Only unregister takes them out.
void ToolRegistry::register_maker(std::string_view key, ToolMaker maker)
{
    m_makers.emplace_back(std::string(key), std::move(maker));
}

void ToolRegistry::unregister(std::string_view key)
{
    std::erase_if(m_makers, [&](auto const& entry) { return entry.first == key; });
    std::erase_if(m_items, [&](auto const& entry) { return entry.first == key; });
}

std::vector<ToolItem> ToolRegistry::items(std::vector<ToolItem> given, ToolContext const& context) const
{
    std::vector<ToolItem> all = std::move(given);
    all.reserve(all.size() + m_items.size() + m_makers.size());
    for (auto const& entry : m_items)
        all.push_back(entry.second);
    for (auto const& entry : m_makers)
        if (std::optional<ToolItem> made = entry.second(context))
            all.push_back(std::move(*made));
    // Stability matters for equal orders: a built-in tool stays ahead of a stored one, and that
    // ahead of a made one.
    std::ranges::stable_sort(all, [](ToolItem const& a, ToolItem const& b) {
        if (a.zone != b.zone)
            return a.zone < b.zone;
        return a.order < b.order;
    });
    return all;
}

float measure(ToolItem const& tool)
{
    // Tile and colour grids have choices too, but they open from a button of normal width, so the
    // kind is tested as well.
    bool const dropdown = tool.kind == ToolKind::Button && !tool.choices.empty();
    return dropdown ? 80.0f : 28.0f;
}

float wanted(std::span<ToolItem const> tools)
{
    float total = BAR_ENDS;
    for (Zone zone : TOOLS_ZONES) {
        float sum = 0.0f;
        std::string const* group = nullptr;
        for (ToolItem const& tool : tools) {
            if (tool.zone != zone)
                continue;
            // Compares with the previous tool of the same zone only, so a group split by another
            // one pays for the gap on each change.
            if (group && *group != tool.group)
                sum += TOOLS_GROUP_GAP;
            sum += measure(tool);
            group = &tool.group;
        }
        // An empty zone adds nothing. One plain button makes the bar 16 + 28 - 2 + 10 = 52 points
        // wide.
        if (group)
            total += std::max(sum - TOOLS_GAP, 0.0f) + ZONE_MARGIN;
    }
    return total;
}

Gathered gather_up(std::span<ToolItem const> tools, float width)
{
    // The result borrows the caller's list here, so that list must outlive it.
    if (wanted(tools) <= width)
        return Gathered(tools);
    std::vector<ToolItem> copy(tools.begin(), tools.end());
    std::vector<ToolChoice> folded;
    // Room for "More" is counted before it exists. Ten plain buttons of one group want 304 points;
    // at width 300 four of them fold, since six want 192 and 88 more makes 280, while seven would
    // make 308.
    while (!copy.empty() && width < wanted(copy) + MORE_ROOM) {
        auto last = std::find_if(copy.rbegin(), copy.rend(), foldable);
        if (last == copy.rend())
            break;
        // Tools are taken from the back and put in at the front, so "More" lists them in bar
        // order.
        folded.insert(folded.begin(), ToolChoice { last->hint, *last->command, 1.0f });
        // A reverse iterator's base lies one element further on, so stepping once first gives the
        // tool just found.
        copy.erase(std::next(last).base());
    }
    // Read before folded is moved from; the dropping loop below still needs the answer.
    bool const more = !folded.empty();
    if (more)
        copy.push_back(more_tool(std::move(folded), copy));
    // What can't fold (a picker, the table grid, the centre and right
    // tools) and still has no room is left out rather than drawn over its
    // neighbour: "More" goes last of all.
    bool dropped = false;
    while (!copy.empty() && wanted(copy) > width) {
        copy.erase(copy.begin() + least_wanted(copy, more));
        dropped = true;
    }
    if (!more && !dropped)
        return Gathered(tools);
    return Gathered(std::move(copy));
}

} // namespace wendle_ui::toolbar
