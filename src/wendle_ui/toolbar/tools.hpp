#pragma once
// The formatting bar's tools: what one tool is, the registry that keeps the
// tools plugins put up, and how a bar too narrow for all of them folds the
// foldable ones into a "More" drop-down. The tool list is made afresh every
// frame; only the registry outlives it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wendle_ui/icons/icon.hpp"

namespace wendle_ui::toolbar {

/// Where along the bar a tool sits; also the order zones sort in.
enum class Zone : std::uint8_t { Left = 0, Center = 1, Right = 2 };

/// How a tool is drawn and what using it gives.
enum class ToolKind : std::uint8_t {
    /// An icon button; with choices, a drop-down of them.
    Button = 0,
    /// A button showing the selected choice that opens a grid of text tiles.
    Tiles = 1,
    /// An icon button over a colour bar that opens a grid of colour tiles.
    Colors = 2,
    /// An icon button that opens the table-size grid.
    TableSize = 3,
};

/// A `selected` index that selects no choice.
inline constexpr std::size_t NO_CHOICE = std::numeric_limits<std::size_t>::max();

/// One entry of a tool's choices.
struct ToolChoice {
    /// A tile's text or colour, a drop-down row.
    std::string label;
    /// The command id choosing it gives; empty runs nothing.
    std::string value;
    /// The label's size against ordinary tile text.
    float scale = 1.0f;
    bool operator==(ToolChoice const&) const = default;
};

struct ToolItem {
    /// Empty for a plain button.
    std::vector<ToolChoice> choices;
    /// Unique among one owner's tools; names the tool's widgets.
    std::string id;
    /// The tooltip, and the label of the tool when folded into "More".
    std::string hint;
    /// Tools of one zone with equal groups sit together.
    std::string group;
    /// Drawn instead of the icon.
    std::optional<std::string> text;
    /// The command a click runs.
    std::optional<std::string> command;
    /// The icon's tint: "#" hex or a theme key.
    std::optional<std::string> color;
    /// The plugin that put the tool up; none for built-in tools.
    std::optional<std::string> plugin;
    icons::Icon icon = icons::Icon::Plugin;
    /// At or past the end of `choices`: nothing selected.
    std::size_t selected = 0;
    /// Within the zone, lower first.
    std::int32_t order = 0;
    /// Shown pressed.
    bool on = false;
    /// False: drawn faint, and clicks do nothing.
    bool enabled = true;
    Zone zone = Zone::Left;
    ToolKind kind = ToolKind::Button;

    bool operator==(ToolItem const&) const = default;
};

/// What maker functions get each frame; borrows from the frame.
struct ToolContext {
    /// The open note's path inside the vault, when it lies in one.
    std::optional<std::string_view> path;
    /// Some selection of the note is not empty.
    bool has_selection = false;
};

using ToolMaker = std::function<std::optional<ToolItem>(ToolContext const&)>;

/// The tools that outlive a frame, each under its owner's key (a plugin's
/// id). Within the stored tools, (key, tool id) is unique.
class ToolRegistry {
public:
    /// Replaces the tool with the same key and id where it stands, else adds
    /// it at the end.
    void set(std::string_view key, ToolItem tool);
    /// Removes the tool with this key and id, if any.
    void clear(std::string_view key, std::string_view id);
    /// Adds a function that may make a tool each frame.
    void register_maker(std::string_view key, ToolMaker maker);
    /// Removes every tool and maker under the key.
    void unregister(std::string_view key);

    /// This frame's tools: `given` (the built-in ones), then copies of the
    /// stored ones, then what the makers make, sorted by (zone, order) so that
    /// ties keep that sequence.
    std::vector<ToolItem> items(std::vector<ToolItem> given, ToolContext const& context) const;

    std::span<std::pair<std::string, ToolItem> const> stored() const { return m_items; }
    /// Whether some tool is made afresh each frame, so a frame's tools can
    /// differ from the last frame's with nothing stored changed.
    bool has_makers() const { return !m_makers.empty(); }

private:
    std::vector<std::pair<std::string, ToolMaker>> m_makers;
    std::vector<std::pair<std::string, ToolItem>> m_items;
};

/// The width a tool takes when measuring a bar: its button and the gap after it.
float measure(ToolItem const& tool);

/// The width a bar needs to show all of `tools`: 8 points at each end, and per
/// zone that has tools their widths with 8 between groups, less the last gap,
/// plus 10.
float wanted(std::span<ToolItem const> tools);

/// The bar's tools after folding: either the given list itself or a copy in
/// which some tools went into a "More" drop-down.
class Gathered {
public:
    explicit Gathered(std::span<ToolItem const> given)
        : m_given(given)
    {
    }
    explicit Gathered(std::vector<ToolItem> own)
        : m_own(std::move(own))
    {
    }

    std::span<ToolItem const> tools() const { return m_own ? std::span<ToolItem const>(*m_own) : m_given; }
    /// Whether the list is a new one: tools folded into "More", or left out.
    bool folded() const { return m_own.has_value(); }

private:
    std::span<ToolItem const> m_given;
    std::optional<std::vector<ToolItem>> m_own;
};

/// Fits `tools` into `width`: when they need more, folds the last left-zone
/// tools that run a command and have no choices into a "More" drop-down
/// appended at the end, until the rest and "More" fit or none is left to fold.
/// When what is left still needs more, tools are left out until it fits: the
/// last left-zone tool first, then the centre's and the right's, "More" last.
Gathered gather_up(std::span<ToolItem const> tools, float width);

} // namespace wendle_ui::toolbar
