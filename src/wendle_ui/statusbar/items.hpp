#pragma once
// What the status bar along the window's bottom is given: the items plugins
// put up (kept in a registry under the plugin's id, or made each frame by
// maker functions) and the facts about the open tab.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/color.hpp"
#include "wendle_plugin/view.hpp"
#include "wendle_ui/icons/icon.hpp"

namespace rope {
class Rope;
} // namespace rope

namespace wendle_ui::statusbar {

/// Which end of the bar an item sits at.
enum class Side : std::uint8_t { Left, Right };

struct StatusItem {
    /// Unique among one owner's items.
    std::string id;
    std::string text;
    /// The tooltip; none when empty.
    std::string hint;
    /// The command a click runs; without one the item is not clickable.
    std::optional<std::string> command;
    /// The text colour: "#" hex or a theme key.
    std::optional<std::string> color;
    /// The icon's colour, in the same forms; the text colour without it.
    std::optional<std::string> icon_color;
    /// The plugin that put the item up.
    std::optional<std::string> plugin;
    std::optional<icons::Icon> icon;
    /// Shown when the pointer rests on the item, instead of the tooltip.
    std::optional<wendle_plugin::view::Node> card;
    /// Lower first.
    std::int32_t order = 0;
    Side side = Side::Right;

    /// An item with these texts and nothing else: no hint, order 0, on the right.
    static StatusItem make(std::string_view id, std::string_view text);

    bool operator==(StatusItem const&) const = default;
};

/// What maker functions get each frame for a note tab; borrows from the frame.
struct StatusContext {
    std::string_view path;
    /// The note's text.
    rope::Rope const* text = nullptr;
    /// The caret's place, both from 1.
    std::size_t line = 1;
    std::size_t column = 1;
    std::size_t words = 0;
};

using StatusMaker = std::function<std::optional<StatusItem>(StatusContext const&)>;

/// The items that outlive a frame, each under its owner's key; within the
/// stored items, (key, item id) is unique.
class StatusRegistry {
public:
    /// Replaces the item with the same key and id where it stands, else adds it.
    void set(std::string_view key, StatusItem item);
    /// Adds a maker; makers already under the key stay.
    void register_maker(std::string_view key, StatusMaker maker);
    /// Removes the item with this key and id, if any.
    void clear(std::string_view key, std::string_view id);
    /// Removes every item and maker under the key.
    void unregister(std::string_view key);

    /// Copies of the stored items by order, ties in registry order: for tabs
    /// with no note, which makers cannot be asked about.
    std::vector<StatusItem> kept() const;
    /// The stored items and then what the makers make, by order, ties in that
    /// sequence.
    std::vector<StatusItem> items(StatusContext const& context) const;

private:
    std::vector<std::pair<std::string, StatusMaker>> m_makers;
    std::vector<std::pair<std::string, StatusItem>> m_items;
};

/// An open board's facts.
struct BoardInfo {
    std::size_t cards = 0;
    std::size_t arrows = 0;
    /// 1 is 100 %.
    float zoom = 1.0f;
};

/// An open drawing's facts.
struct DrawingInfo {
    std::size_t shapes = 0;
    /// 1 is 100 %.
    float zoom = 1.0f;
};

/// The waiting notices' badge.
struct NoticeBadge {
    /// What a click on it runs.
    std::string command;
    std::size_t count = 0;
    gui::Color32 color;
};

/// What the bar is told about the open tab each frame.
struct TabInfo {
    /// A code file: lines are counted instead of words.
    bool code = false;
    std::size_t lines = 0;
    /// A board tab; the note's counts are then not shown.
    std::optional<BoardInfo> board;
    /// A drawing tab; the note's counts are then not shown.
    std::optional<DrawingInfo> drawing;
    /// The note's own colour, for the breadcrumb's icon.
    std::optional<gui::Color32> color;
    /// As the breadcrumb shows it: inside the vault when it lies in it.
    std::string path;
    /// Already sorted.
    std::vector<StatusItem> items;
    /// The caret's place, from 1.
    std::size_t line = 1;
    std::size_t column = 1;
    /// How many selections there are.
    std::size_t cursors = 1;
    /// Characters covered by all selections together.
    std::size_t selected = 0;
    std::size_t words = 0;
    /// A short passing message at the end of the left side.
    std::optional<std::string> message;
    std::optional<NoticeBadge> notices;
    bool edited = false;
    bool saving = false;
    bool read_only = false;
    /// The note's vault is synced and its server can't be reached: how many
    /// changes made here wait to be sent.
    std::optional<std::size_t> offline;
};

} // namespace wendle_ui::statusbar
