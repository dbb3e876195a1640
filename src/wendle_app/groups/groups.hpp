#pragma once
// Tab groups: the window's tab area divided into groups of tab ids, placed by
// a tree of weighted splits. The model knows nothing of what a tab shows:
// tabs are bare ids handed out by the application, so a group stays right
// while tabs elsewhere open and close. Everything here runs on the UI thread.
//
// The operations the frame uses:
//   rects      lays the tree into the tab area (every frame)
//   split      moves a tab into a new group beside another one
//   move_tab   moves a tab into a group at a place
//   detach     takes a tab out of its group (closing a tab)
//   resize     drags a divider
//   merge_all  gathers every tab into the focused group
//   focused, of_tab, ids  look-ups
//   encode / restore      the layout line of the workspace file and back

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/math.hpp"

namespace wendle_app::groups {

using TabId = std::uint64_t;
using GroupId = std::uint64_t;

/// One group: its tabs in strip order and the tab it shows.
struct Group {
    std::optional<TabId> active;
    std::vector<TabId> tabs;
    GroupId id = 0;
    bool operator==(Group const&) const = default;
};

/// The split tree: a leaf naming a group, or a split laying its children side
/// by side (`down` false) or one above the other, each taking its weight's
/// share of the split.
struct Layout {
    struct Child;

    bool is_split = false;
    /// The group of a leaf.
    GroupId group = 0;
    /// The direction of a split.
    bool down = false;
    std::vector<Child> children;

    static Layout leaf(GroupId id);
    static Layout split(bool down, std::vector<Child> children);

    /// Leaves equal by group; splits by direction and pairwise children, a NaN
    /// weight equal to nothing.
    bool operator==(Layout const& other) const;
};

struct Layout::Child {
    Layout layout;
    float weight = 1.0f;
    bool operator==(Child const&) const = default;
};

/// The handle between child `index` and `index + 1` of a split.
struct Divider {
    /// Child indices from the root split down to this divider's split.
    std::vector<std::size_t> path;
    std::size_t index = 0;
    /// The one-point gap between the two children, across the whole split.
    gui::Rect rect;
    /// The split's whole rectangle.
    gui::Rect parent;
    bool down = false;
    bool operator==(Divider const&) const = default;
};

/// One group laid into the tab area.
struct Placement {
    GroupId group = 0;
    gui::Rect rect;
    bool operator==(Placement const&) const = default;
};

/// What laying out gives: the groups in tree order and the dividers.
struct Laid {
    std::vector<Placement> groups;
    std::vector<Divider> dividers;
    /// Working room of the walk, kept so a steady frame allocates nothing.
    std::vector<std::size_t> path;
};

/// Sides of `Groups::split`: bit 1 stacks, bit 0 puts the new group after.
enum class Side : std::uint8_t { Left = 0, Right = 1, Above = 2, Below = 3 };

class Groups {
public:
    /// One empty group 0, focused.
    Groups();

    std::vector<Group> const& list() const { return m_groups; }
    Layout const& layout() const { return m_layout; }
    GroupId focus() const { return m_focus; }
    GroupId next() const { return m_next; }

    /// The group ids in layout order (depth first, children in order).
    std::vector<GroupId> ids() const;
    /// The focused group, or the first when no group has the focused id.
    Group const& focused() const;
    Group& focused();
    /// The group holding `tab`.
    std::optional<GroupId> of_tab(TabId tab) const;
    Group const* find(GroupId id) const;
    Group* find(GroupId id);

    /// Focuses `id`; nothing happens when no group has it.
    void set_focus(GroupId id);
    /// Adds `tab` to the focused group right after its active tab (at the end
    /// when none) and makes it active. A tab already in a group is left alone.
    void insert(TabId tab);
    /// Makes `tab` its group's active tab and that group the focused one; false
    /// when no group holds it.
    bool activate(TabId tab);

    /// Lays the tree into `area`, reusing `out`'s storage so a steady frame
    /// allocates nothing.
    void rects(gui::Rect const& area, Laid& out) const;
    Laid rects(gui::Rect const& area) const;

    /// Puts `tab` alone and active into a new focused group on `side` of
    /// `beside`, giving the new group's id. Nothing changes and none is given
    /// when no group holds the tab, when `beside` is its group and holds only
    /// it, or when no group is `beside`.
    std::optional<GroupId> split(GroupId beside, Side side, TabId tab);
    /// Takes `tab` out of its group; an emptied group leaves the tree unless it
    /// is the last one.
    void detach(TabId tab);
    /// Moves `tab` into group `to` at `position` (clamped; the end when none),
    /// makes it active there and focuses `to`. Unknown ids change nothing.
    void move_tab(TabId tab, GroupId to, std::optional<std::size_t> position);
    /// One group of every tab, group by group in layout order, keeping the
    /// focused group's id and active tab.
    void merge_all();
    /// Moves the boundary of `divider` to `pointer`, each side of the pair
    /// keeping at least 0.08 of the split. A divider that no longer matches
    /// the tree changes nothing.
    void resize(Divider const& divider, gui::Pos2 pointer);

    /// The layout line of the workspace file, leaves numbered in `ids` order.
    std::string encode() const;
    /// Rebuilds groups from a workspace: saved group i becomes group i. A
    /// layout that is missing, damaged or does not name every saved group once
    /// gives one group holding every saved tab in order.
    static Groups restore(std::optional<std::string_view> layout, std::span<std::vector<TabId> const> saved,
        std::span<std::optional<TabId> const> active, std::optional<std::size_t> focused);

private:
    std::vector<Group> m_groups;
    Layout m_layout;
    GroupId m_focus = 0;
    GroupId m_next = 1;
};

namespace ids {
    /// Appends the leaves of `layout` depth first.
    void walk(Layout const& layout, std::vector<GroupId>& out);
} // namespace ids

namespace encode {
    /// The text form: "g{index of the leaf's group in order}" (0 when it is not
    /// there), "r(" side by side or "c(" stacked, children "{weight:.4f} {child}"
    /// separated by "," and ")".
    std::string write(Layout const& layout, std::span<GroupId const> order);
} // namespace encode

/// Reads one layout from the front of `text`, leaving the rest there. Weights
/// of 0.01 or less, or that are no finite number, become 0.01.
std::optional<Layout> parse(std::string_view& text);

/// Places leaf `fresh` beside leaf `target`; false when `target` is not found.
bool insert_beside(Layout& layout, GroupId target, GroupId fresh, bool down, bool after);
/// Removes leaf `id` from a split, its neighbour taking its weight; gives the
/// group to focus instead, none when the leaf was not found. A root leaf is
/// never removed.
std::optional<GroupId> remove_leaf(Layout& layout, GroupId id);
/// Flattens splits nested in a split of the same direction, keeping every
/// share, and replaces one-child splits by their child.
void normalize(Layout& layout);
/// Lays `layout` into `rect`, replacing what `out` held and reusing its
/// storage.
void lay(Layout const& layout, gui::Rect const& rect, Laid& out);

} // namespace wendle_app::groups
