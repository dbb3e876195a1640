/*
 * Keeps two structures in step: a flat list of tab groups and a tree of weighted splits whose
 * leaves name those groups by id. Opening, moving, splitting and closing tabs change the list
 * first and then graft or prune the matching leaf, after which the tree is flattened and the focus
 * is pointed at a surviving group. Layout walks the tree with a rectangle and emits group
 * rectangles and dividers; a dragged divider comes back with its path from the root, which leads
 * to the two weights to change. For storage the tree becomes a short text with leaves numbered by
 * position, and restoring checks that text against the saved tab lists before trusting its shape.
 */
#include "wendle_app/groups/groups.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

namespace wendle_app::groups {

namespace {

    // Each pane of a dragged pair keeps this much of its split.
    constexpr double LEAST_SHARE = 0.08;
    // Weights at or below this are read as it, so no pane vanishes.
    constexpr float LEAST_WEIGHT = 0.01f;
    // A workspace file is outside input: a tree nested deeper than any user
    // splits is taken as damage rather than recursed into.
    constexpr int DEEPEST = 64;

    // Adds in double to limit rounding over float weights. An empty list gives 0, and a NaN or
    // infinite weight passes into the total, so callers test for a positive, finite total before
    // dividing.
    double sum_of_weights(std::vector<Layout::Child> const& children)
    {
        double total = 0.0;
        for (auto const& child : children)
            total += child.weight;
        return total;
    }

    // Follows the front child down to a leaf. A split without children ends the walk too and gives
    // its own group field, which Layout::split leaves at 0.
    GroupId first_leaf(Layout const& layout)
    {
        Layout const* node = &layout;
        while (node->is_split && !node->children.empty())
            node = &node->children.front().layout;
        return node->group;
    }

    std::optional<std::size_t> position_of(std::vector<TabId> const& tabs, TabId tab)
    {
        auto it = std::find(tabs.begin(), tabs.end(), tab);
        if (it == tabs.end())
            return std::nullopt;
        return static_cast<std::size_t>(it - tabs.begin());
    }

    // Cuts the rectangle among the children in order and recurses into each. For two equal weights
    // over x 0 to 101, one point goes to the gap and 100 are shared: the panes are 0 to 50 and 51
    // to 101, with the divider at 50 to 51.
    void lay_into(Layout const& layout, gui::Rect const& rect, Laid& out, std::size_t& dividers)
    {
        if (!layout.is_split) {
            out.groups.push_back({ layout.group, rect });
            return;
        }
        auto const& children = layout.children;
        if (children.empty())
            return;
        std::size_t const n = children.size();
        double total = sum_of_weights(children);
        // Weights come from a file and from dragging; a split whose weights add
        // up to nothing usable is shared equally instead of laid out as NaN.
        bool const equal = !(total > 0.0) || !std::isfinite(total);
        if (equal)
            total = static_cast<double>(n);
        double const start = layout.down ? rect.min.y : rect.min.x;
        double const end = layout.down ? rect.max.y : rect.max.x;
        // The one-point gaps between the n children come off first, so weights share only what the
        // panes can really use.
        double const avail = end - start - static_cast<double>(n - 1);
        double s = start;
        for (std::size_t i = 0; i < n; ++i) {
            // The last child runs to the split's end whatever its weight says, so rounding of the
            // earlier edges leaves no uncovered strip.
            bool const last = i + 1 == n;
            double const weight = equal ? 1.0 : static_cast<double>(children[i].weight);
            // A pane narrower than its gaps would end before it starts; it
            // ends where it starts instead, and nothing runs past the split.
            double const e = last ? end : std::min(std::max(std::round(weight * avail / total + s), s), end);
            // Starting from the whole rectangle keeps the cross direction at full size; only the
            // two edges along the split are replaced.
            gui::Rect child = rect;
            if (layout.down) {
                child.min.y = static_cast<float>(s);
                child.max.y = static_cast<float>(e);
            } else {
                child.min.x = static_cast<float>(s);
                child.max.x = static_cast<float>(e);
            }
            // The index is on the path only while the child is laid. It is popped before this
            // split's divider is recorded, so that divider's path leads to the split itself and
            // not to the child.
            out.path.push_back(i);
            lay_into(children[i].layout, child, out, dividers);
            out.path.pop_back();
            if (last)
                break;
            gui::Rect line = rect;
            if (layout.down) {
                line.min.y = static_cast<float>(e);
                line.max.y = static_cast<float>(e + 1.0);
            } else {
                line.min.x = static_cast<float>(e);
                line.max.x = static_cast<float>(e + 1.0);
            }
            // Slots left from an earlier layout are overwritten, and the list grows only when they
            // run out. Assigning the path below likewise reuses the slot's own storage.
            if (dividers == out.dividers.size())
                out.dividers.emplace_back();
            Divider& divider = out.dividers[dividers++];
            divider.path.assign(out.path.begin(), out.path.end());
            divider.index = i;
            divider.rect = line;
            divider.parent = rect;
            divider.down = layout.down;
            s = std::min(e + 1.0, end);
        }
    }

    // `depth` counts the splits around the node being read.
    std::optional<Layout> parse_at(std::string_view& text, int depth)
    {
        // Consumes what it reads from the front of the text, and may have consumed part of it when
        // it fails; parse works on a copy for that reason.
        if (text.empty())
            return std::nullopt;
        if (text.front() == 'g') {
            std::size_t digits = 1;
            while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
                ++digits;
            if (digits == 1)
                return std::nullopt;
            GroupId id = 0;
            auto [ptr, ec] = std::from_chars(text.data() + 1, text.data() + digits, id);
            // Digits alone can still fail here, when the number does not fit a 64-bit id.
            if (ec != std::errc {})
                return std::nullopt;
            text.remove_prefix(digits);
            return Layout::leaf(id);
        }
        // The root is read at depth 0, so splits at depths 0 to 63 are accepted and one at depth
        // 64 fails the whole text. Leaves are handled above and are not bound by the limit.
        if (text.size() < 2 || (text[0] != 'r' && text[0] != 'c') || text[1] != '(' || depth >= DEEPEST)
            return std::nullopt;
        Layout split = Layout::split(text[0] == 'c', {});
        text.remove_prefix(2);
        for (;;) {
            auto space = text.find(' ');
            // The weight ends at the first space, so a split needs at least one weighted child:
            // "r()" is refused.
            if (space == std::string_view::npos || space == 0)
                return std::nullopt;
            float weight = 0.0f;
            auto [ptr, ec] = std::from_chars(text.data(), text.data() + space, weight);
            // The number must fill everything up to the space, so "0.5x g0" is refused instead of
            // being read as 0.5.
            if (ec != std::errc {} || ptr != text.data() + space)
                return std::nullopt;
            // Written as a negated comparison so that NaN, which compares false with everything,
            // also ends up at the least weight. Infinity is caught by the second test.
            if (!(weight > LEAST_WEIGHT) || !std::isfinite(weight))
                weight = LEAST_WEIGHT;
            text.remove_prefix(space + 1);
            auto child = parse_at(text, depth + 1);
            if (!child || text.empty())
                return std::nullopt;
            split.children.push_back({ std::move(*child), weight });
            char const sep = text.front();
            text.remove_prefix(1);
            // A closing bracket ends the split and leaves what follows for the caller. After a
            // comma the loop demands another weight and child, so a trailing comma fails.
            if (sep == ')')
                return split;
            if (sep != ',')
                return std::nullopt;
        }
    }

    // Depth first, children in order, which is the same order in which lay_into emits groups. A
    // split without children adds nothing.
    void leaves_of(Layout const& layout, std::vector<GroupId>& out)
    {
        if (!layout.is_split) {
            out.push_back(layout.group);
            return;
        }
        for (auto const& child : layout.children)
            leaves_of(child.layout, out);
    }

} // namespace

Layout Layout::leaf(GroupId id)
{
    Layout layout;
    layout.group = id;
    return layout;
}

Layout Layout::split(bool down, std::vector<Child> children)
{
    Layout layout;
    layout.is_split = true;
    layout.down = down;
    layout.children = std::move(children);
    return layout;
}

// Fields that the node's kind does not use are ignored, such as the direction of a leaf.
bool Layout::operator==(Layout const& other) const
{
    if (is_split != other.is_split)
        return false;
    if (!is_split)
        return group == other.group;
    return down == other.down && children == other.children;
}

// --- Look-ups.

namespace ids {
    void walk(Layout const& layout, std::vector<GroupId>& out)
    {
        leaves_of(layout, out);
    }
} // namespace ids

// The default group has id 0, matching the leaf, the initial focus of 0 and the next id of 1.
Groups::Groups()
    : m_groups { Group {} }
    , m_layout(Layout::leaf(0))
{
}

std::vector<GroupId> Groups::ids() const
{
    std::vector<GroupId> out;
    // The name before the double colon is looked up among namespaces and types only, so this
    // reaches the namespace and not the member function of the same name.
    ids::walk(m_layout, out);
    return out;
}

// Falling back to the front relies on the list holding at least one group, which the constructor,
// detach, merge_all and restore all keep.
Group const& Groups::focused() const
{
    if (auto const* group = find(m_focus))
        return *group;
    return m_groups.front();
}

Group& Groups::focused()
{
    if (auto* group = find(m_focus))
        return *group;
    return m_groups.front();
}

std::optional<GroupId> Groups::of_tab(TabId tab) const
{
    for (auto const& group : m_groups)
        if (position_of(group.tabs, tab))
            return group.id;
    return std::nullopt;
}

// The pointer leads into the group vector, so it must not be kept across a split or detach, which
// add and erase elements.
Group const* Groups::find(GroupId id) const
{
    for (auto const& group : m_groups)
        if (group.id == id)
            return &group;
    return nullptr;
}

Group* Groups::find(GroupId id)
{
    for (auto& group : m_groups)
        if (group.id == id)
            return &group;
    return nullptr;
}

void Groups::set_focus(GroupId id)
{
    if (find(id))
        m_focus = id;
}

// With tabs 5, 6, 7 and 5 active, inserting 9 gives 5, 9, 6, 7.
void Groups::insert(TabId tab)
{
    if (of_tab(tab))
        return;
    Group& group = focused();
    auto at = group.tabs.end();
    if (group.active)
        if (auto pos = position_of(group.tabs, *group.active))
            at = group.tabs.begin() + static_cast<std::ptrdiff_t>(*pos + 1);
    group.tabs.insert(at, tab);
    group.active = tab;
    // Set even though the group came from focused(), since that may have fallen back to the first
    // group while the focus named no group.
    m_focus = group.id;
}

bool Groups::activate(TabId tab)
{
    auto holder = of_tab(tab);
    if (!holder)
        return false;
    find(*holder)->active = tab;
    m_focus = *holder;
    return true;
}

// --- Laying out.

void lay(Layout const& layout, gui::Rect const& rect, Laid& out)
{
    // The dividers are deliberately not cleared: their slots hold path vectors worth reusing. The
    // count of slots filled trims any surplus at the end.
    out.groups.clear();
    out.path.clear();
    std::size_t dividers = 0;
    lay_into(layout, rect, out, dividers);
    out.dividers.resize(dividers);
}

void Groups::rects(gui::Rect const& area, Laid& out) const
{
    lay(m_layout, area, out);
}

Laid Groups::rects(gui::Rect const& area) const
{
    Laid out;
    lay(m_layout, area, out);
    return out;
}

// --- The tree.

bool insert_beside(Layout& layout, GroupId target, GroupId fresh, bool down, bool after)
{
    // A leaf, whether the root or one reached by recursion, turns into a split of itself and the
    // new leaf, half each. Its share in the parent stays as it was, because that weight is stored
    // beside the node and not in it.
    if (!layout.is_split) {
        if (layout.group != target)
            return false;
        Layout::Child old { Layout::leaf(target), 0.5f };
        Layout::Child added { Layout::leaf(fresh), 0.5f };
        layout = after ? Layout::split(down, { std::move(old), std::move(added) })
                       : Layout::split(down, { std::move(added), std::move(old) });
        return true;
    }
    auto& children = layout.children;
    // When the split already runs in the wanted direction, the new leaf joins as a sibling instead
    // of nesting. The target's weight is halved between the two, so the others keep their sizes:
    // weights 1, 1 with the first as target become 0.5, 0.5, 1.
    if (layout.down == down) {
        for (std::size_t i = 0; i < children.size(); ++i) {
            auto const& child = children[i].layout;
            if (child.is_split || child.group != target)
                continue;
            float const half = children[i].weight / 2.0f;
            children[i].weight = half;
            auto at = children.begin() + static_cast<std::ptrdiff_t>(after ? i + 1 : i);
            children.insert(at, { Layout::leaf(fresh), half });
            return true;
        }
    }
    // A target directly inside a split of the other direction is reached here as a leaf and
    // becomes a nested split.
    for (auto& child : children)
        if (insert_beside(child.layout, target, fresh, down, after))
            return true;
    return false;
}

std::optional<GroupId> remove_leaf(Layout& layout, GroupId id)
{
    if (!layout.is_split)
        return std::nullopt;
    auto& children = layout.children;
    for (std::size_t i = 0; i < children.size(); ++i) {
        auto const& child = children[i].layout;
        if (child.is_split || child.group != id)
            continue;
        // Read before the erase, which destroys the child holding it.
        float const weight = children[i].weight;
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
        if (children.empty())
            return std::nullopt;
        // After the erase, position i holds the next sibling, or nothing if the last child went,
        // and then the previous one inherits. Removing the middle of weights 1, 2, 3 leaves 1 and
        // 5, so the total and the first pane's share do not change.
        std::size_t const heir = std::min(i, children.size() - 1);
        children[heir].weight += weight;
        GroupId const result = first_leaf(children[heir].layout);
        if (children.size() == 1) {
            // Moved out to a local first: the child lives inside the layout being assigned, and
            // assigning directly would overwrite the vector that holds the source.
            Layout only = std::move(children.front().layout);
            layout = std::move(only);
        }
        return result;
    }
    for (auto& child : children)
        if (auto result = remove_leaf(child.layout, id))
            return result;
    return std::nullopt;
}

// Works from the bottom up, so lifting a child's children by one level is enough: they have
// already been flattened among themselves.
void normalize(Layout& layout)
{
    if (!layout.is_split)
        return;
    std::vector<Layout::Child> flat;
    flat.reserve(layout.children.size());
    for (auto& child : layout.children) {
        normalize(child.layout);
        if (!child.layout.is_split || child.layout.down != layout.down) {
            flat.push_back(std::move(child));
            continue;
        }
        auto& inner = child.layout.children;
        double const sum = sum_of_weights(inner);
        bool const equal = !(sum > 0.0) || !std::isfinite(sum);
        for (auto& grand : inner) {
            // The lifted children divide their parent's weight. A child of weight 0.5 holding
            // weights 1 and 3 is replaced by 0.125 and 0.375, and the outer total stays the same.
            double const share = equal ? 1.0 / static_cast<double>(inner.size()) : grand.weight / sum;
            flat.push_back({ std::move(grand.layout), static_cast<float>(child.weight * share) });
        }
    }
    layout.children = std::move(flat);
    // A lone child fills the split whatever its weight, so the weight can be dropped with the
    // split.
    if (layout.children.size() == 1) {
        Layout only = std::move(layout.children.front().layout);
        layout = std::move(only);
    }
}

// --- Changes.

std::optional<GroupId> Groups::split(GroupId beside, Side side, TabId tab)
{
    auto holder = of_tab(tab);
    if (!holder)
        return std::nullopt;
    // Detaching the only tab would empty the group and remove the very leaf the new one should
    // stand beside. All refusals come before the first change.
    if (*holder == beside && find(beside)->tabs.size() <= 1)
        return std::nullopt;
    if (!find(beside))
        return std::nullopt;
    // The target outlives this: it is either another group than the tab's or has a second tab.
    detach(tab);
    // Ids only count up, so a new group does not take the id of one that was removed.
    GroupId const id = m_next++;
    m_groups.push_back({ tab, { tab }, id });
    // Below is 3, so both bits are set: stacked, new group after. Left is 0: side by side, new
    // group before.
    auto const bits = static_cast<unsigned>(side);
    bool const down = (bits & 2u) != 0;
    bool const after = (bits & 1u) != 0;
    if (!insert_beside(m_layout, beside, id, down, after)) {
        // Every group has a leaf; should that ever fail the new group still
        // gets a place rather than holding its tab out of sight.
        Layout old = std::move(m_layout);
        m_layout = Layout::split(down, { { std::move(old), 0.5f }, { Layout::leaf(id), 0.5f } });
    }
    m_focus = id;
    return id;
}

void Groups::detach(TabId tab)
{
    auto holder = of_tab(tab);
    if (!holder)
        return;
    Group& group = *find(*holder);
    std::size_t const pos = *position_of(group.tabs, tab);
    group.tabs.erase(group.tabs.begin() + static_cast<std::ptrdiff_t>(pos));
    // The tab that slid into the gap becomes active, or the new last one if the end was removed.
    // From 5, 6, 7, closing an active 6 shows 7, and closing an active 7 shows 6.
    if (group.active == tab) {
        if (pos < group.tabs.size())
            group.active = group.tabs[pos];
        else if (!group.tabs.empty())
            group.active = group.tabs.back();
        else
            group.active.reset();
    }
    if (!group.tabs.empty() || m_groups.size() == 1)
        return;
    // Copied because erasing from the vector invalidates the group reference.
    GroupId const gone = group.id;
    std::erase_if(m_groups, [gone](Group const& g) { return g.id == gone; });
    auto heir = remove_leaf(m_layout, gone);
    // Removal can leave splits of one direction nested. Taking g1 from r(g0, c(g1, r(g2, g3)))
    // collapses the stacked split, and the inner row is then merged into the outer one.
    normalize(m_layout);
    if (m_focus == gone)
        m_focus = heir && find(*heir) ? *heir : m_groups.front().id;
}

void Groups::move_tab(TabId tab, GroupId to, std::optional<std::size_t> position)
{
    auto holder = of_tab(tab);
    if (!holder || !find(to))
        return;
    // Within one group the position counts the tabs without the moved one: in 5, 6, 7, moving 5 to
    // position 1 gives 6, 5, 7. Without a position the order stays and the tab is only activated.
    if (*holder == to) {
        auto& tabs = find(to)->tabs;
        if (position) {
            tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(*position_of(tabs, tab)));
            std::size_t const at = std::min(*position, tabs.size());
            tabs.insert(tabs.begin() + static_cast<std::ptrdiff_t>(at), tab);
        }
    } else {
        detach(tab);
        // Detaching may have removed a group, so the target is found again.
        auto& tabs = find(to)->tabs;
        std::size_t const at = std::min(position.value_or(tabs.size()), tabs.size());
        tabs.insert(tabs.begin() + static_cast<std::ptrdiff_t>(at), tab);
    }
    find(to)->active = tab;
    m_focus = to;
}

void Groups::merge_all()
{
    // This refers into the list that is replaced at the end, so its id and active tab are copied
    // out first.
    Group const& kept = focused();
    Group merged { kept.active, {}, kept.id };
    for (GroupId id : ids())
        if (Group const* group = find(id))
            merged.tabs.insert(merged.tabs.end(), group->tabs.begin(), group->tabs.end());
    // A group the tree lost track of still gives up its tabs rather than
    // dropping them out of sight.
    auto const order = ids();
    for (Group const& group : m_groups)
        if (std::find(order.begin(), order.end(), group.id) == order.end())
            merged.tabs.insert(merged.tabs.end(), group.tabs.begin(), group.tabs.end());
    m_layout = Layout::leaf(merged.id);
    m_focus = merged.id;
    m_groups = { std::move(merged) };
}

void Groups::resize(Divider const& divider, gui::Pos2 pointer)
{
    Layout* node = &m_layout;
    // The divider may come from an earlier layout, so each step of its path is checked against the
    // present tree.
    for (std::size_t step : divider.path) {
        if (!node->is_split || step >= node->children.size())
            return;
        node = &node->children[step].layout;
    }
    if (!node->is_split || node->children.size() <= divider.index + 1)
        return;
    auto& children = node->children;
    double const total = sum_of_weights(children);
    double const length = divider.down ? divider.parent.height() : divider.parent.width();
    if (!(total > 0.0) || !std::isfinite(total) || !(length > 0.0))
        return;
    // From here on positions are fractions of the split: the share in front of the pair, the share
    // of the pair, and the pointer's place.
    double before = 0.0;
    for (std::size_t i = 0; i < divider.index; ++i)
        before += children[i].weight;
    before /= total;
    double const pair
        = (static_cast<double>(children[divider.index].weight) + children[divider.index + 1].weight) / total;
    double f = divider.down ? (pointer.y - divider.parent.min.y) / length : (pointer.x - divider.parent.min.x) / length;
    double const lo = before + LEAST_SHARE;
    double const hi = before + pair - LEAST_SHARE;
    // A pair already narrower than two least shares stays as it is.
    if (!std::isfinite(f) || lo > hi)
        return;
    f = std::clamp(f, lo, hi);
    // The pair's sum is kept, so the other panes' shares do not move. With three weights of 1 and
    // the second divider dragged to the split's middle, the pair becomes 0.5 and 1.5.
    children[divider.index].weight = static_cast<float>((f - before) * total);
    children[divider.index + 1].weight = static_cast<float>((before + pair - f) * total);
}

// --- Text form.

namespace encode {
    namespace {
        void write_into(Layout const& layout, std::span<GroupId const> order, std::string& out)
        {
            if (!layout.is_split) {
                auto it = std::find(order.begin(), order.end(), layout.group);
                std::size_t const index = it == order.end() ? 0 : static_cast<std::size_t>(it - order.begin());
                fmt::format_to(std::back_inserter(out), "g{}", index);
                return;
            }
            out += layout.down ? "c(" : "r(";
            bool first = true;
            for (auto const& child : layout.children) {
                if (!first)
                    out += ',';
                first = false;
                // The space after the number is what parse_at looks for to end the weight. Two
                // equal panes give "r(0.5000 g0,0.5000 g1)".
                fmt::format_to(std::back_inserter(out), "{:.4f} ", child.weight);
                write_into(child.layout, order, out);
            }
            out += ')';
        }
    } // namespace

    std::string write(Layout const& layout, std::span<GroupId const> order)
    {
        std::string out;
        write_into(layout, order, out);
        return out;
    }
} // namespace encode

// Leaves are numbered by place and not by id: groups 4 and 2 in that order are written as g0 and
// g1. The tab lists given to restore must therefore follow the order of ids().
std::string Groups::encode() const
{
    auto order = ids();
    return encode::write(m_layout, order);
}

std::optional<Layout> parse(std::string_view& text)
{
    // Reading from a copy leaves the caller's text untouched on failure.
    std::string_view rest = text;
    auto layout = parse_at(rest, 0);
    if (layout)
        text = rest;
    return layout;
}

namespace {

    std::string_view trimmed(std::string_view text)
    {
        auto const space
            = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
        while (!text.empty() && space(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && space(text.back()))
            text.remove_suffix(1);
        return text;
    }

    // A layout names saved groups by index: it fits when it names each of the
    // `count` groups exactly once.
    std::optional<Layout> fitting_layout(std::optional<std::string_view> text, std::size_t count)
    {
        if (!text)
            return std::nullopt;
        std::string_view rest = trimmed(*text);
        auto layout = parse(rest);
        // Text left over after a complete layout counts as damage.
        if (!layout || !rest.empty())
            return std::nullopt;
        std::vector<GroupId> leaves;
        leaves_of(*layout, leaves);
        if (leaves.size() != count)
            return std::nullopt;
        // Once sorted, the leaves must read 0, 1, 2 and so on, which rules out both repeats and
        // gaps: 0, 0 and 0, 2 each fail for two groups.
        std::sort(leaves.begin(), leaves.end());
        for (std::size_t i = 0; i < leaves.size(); ++i)
            if (leaves[i] != i)
                return std::nullopt;
        return layout;
    }

} // namespace

Groups Groups::restore(std::optional<std::string_view> layout, std::span<std::vector<TabId> const> saved,
    std::span<std::optional<TabId> const> active, std::optional<std::size_t> focused)
{
    // A tab listed twice would sit in two groups and outlive its closing in
    // one of them; its first place wins.
    std::vector<Group> restored;
    restored.reserve(saved.size());
    std::vector<TabId> seen;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        Group group;
        // Ids equal saved positions, which is how the leaf numbers in the layout text find their
        // groups.
        group.id = i;
        for (TabId tab : saved[i]) {
            if (std::find(seen.begin(), seen.end(), tab) != seen.end())
                continue;
            seen.push_back(tab);
            group.tabs.push_back(tab);
        }
        std::optional<TabId> wanted = i < active.size() ? active[i] : std::nullopt;
        // The saved active tab counts only if it ended up in this group; otherwise the first tab
        // is shown.
        if (wanted && position_of(group.tabs, *wanted))
            group.active = wanted;
        else if (!group.tabs.empty())
            group.active = group.tabs.front();
        restored.push_back(std::move(group));
    }

    Groups out;
    if (auto tree = fitting_layout(layout, saved.size())) {
        // A group can be empty because it was saved so or because all its tabs already appeared in
        // earlier groups. Its leaf goes before the group itself is erased below.
        for (auto const& group : restored)
            if (group.tabs.empty())
                remove_leaf(*tree, group.id);
        normalize(*tree);
        std::erase_if(restored, [](Group const& g) { return g.tabs.empty(); });
        if (restored.empty())
            return Groups {};
        if (!tree->is_split
            && std::none_of(restored.begin(), restored.end(), [&](Group const& g) { return g.id == tree->group; }))
            *tree = Layout::leaf(restored.front().id);
        out.m_groups = std::move(restored);
        out.m_layout = std::move(*tree);
    } else {
        Group all;
        // This list already holds each tab once, in saved order. The group keeps the default id 0,
        // matching the leaf set below.
        all.tabs = seen;
        if (focused && *focused < restored.size() && restored[*focused].active)
            all.active = restored[*focused].active;
        else if (!all.tabs.empty())
            all.active = all.tabs.front();
        out.m_groups = { std::move(all) };
        out.m_layout = Layout::leaf(0);
    }

    out.m_focus = focused && out.find(*focused) ? *focused : out.m_groups.front().id;
    // Starts past all saved positions, including those of dropped groups: with three saved and the
    // last dropped, the next id is 3. With none saved, the fallback group 0 raises it to 1.
    GroupId next = saved.size();
    for (auto const& group : out.m_groups)
        next = std::max(next, group.id + 1);
    out.m_next = next;
    return out;
}

} // namespace wendle_app::groups
