#pragma once
// The renderer of plugin views: one recursive `draw` that paints a view's
// node tree into a region every frame and collects what the user did in an
// `Out` for the plugin's script. It keeps nothing between frames but what
// the toolkit keeps under widget ids (open folds, scroll offsets, text being
// typed), so those ids must come out the same from frame to frame.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_plugin/store.hpp"
#include "wendle_plugin/view.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/theme/token.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_ui::plugin_view {

/// A code block a view wants coloured like code in a note.
struct CodeWanted {
    /// The view's own number for the block; its lines come back under it.
    std::uint64_t request = 0;
    /// The language name as the view gave it.
    std::string lang;
    std::shared_ptr<std::string const> code;
};

/// Coloured code by `code_key`.
using Highlighted = std::unordered_map<std::uint64_t, theme::SharedLineSpans>;
/// Code keys already asked for.
using Pending = std::unordered_set<std::uint64_t>;

/// What one draw of one view collected. The lists keep the order in which
/// the user's actions were met, top to bottom.
struct Out {
    /// A control's new value, under its node's target.
    std::vector<std::pair<std::string, wendle_plugin::store::Value>> changes;
    /// Targets clicked.
    std::vector<std::string> clicks;
    /// Application command ids to run.
    std::vector<std::string> commands;
    /// (entry name, text) whose suggestions the script is to offer.
    std::vector<std::pair<std::string, std::string>> typed;
    /// Entries whose suggestions are finished with.
    std::vector<std::string> put_away;
    /// Code whose colours aren't ready; `request` is its `code_key`.
    std::vector<CodeWanted> code_requests;
    /// Every counted id of the view derives from it.
    gui::Id base {};
    /// Suggestions on offer by entry name, kept by the view's owner.
    std::map<std::string, std::vector<wendle_plugin::view::Suggestion>> offers;
    /// Shared with the view's owner, which reads them on the same thread; a
    /// draw never reaches back into the owner while it runs.
    std::shared_ptr<Highlighted const> highlighted;
    std::shared_ptr<Pending const> pending;
    /// Counted ids handed out in this draw.
    std::uint64_t count = 0;
    /// A text field of the view holds the keyboard focus.
    bool focused = false;
    /// Code nodes may ask for colours.
    bool code_wanted = false;
    /// Nothing is recorded: a card that nobody acts on.
    bool read_only = false;
    /// How deep the draw is in the tree.
    std::uint32_t depth = 0;
    /// Folds met so far by state id: folds sharing a key share their state
    /// but each needs a widget of its own.
    std::unordered_map<std::uint64_t, std::uint32_t> folds_met;

    /// The next counted id: the base id's child for 1, 2, 3… in drawing order.
    gui::Id id();
    /// The base id's child for the pair (`kind`, `key`), the same whatever
    /// else the tree holds.
    gui::Id keyed(std::string_view kind, std::string_view key) const;

    // Recording; nothing in read-only mode.
    void click(std::string target);
    void change(std::string target, wendle_plugin::store::Value value);
    void command(std::string id);
    /// True when nothing at all was recorded.
    bool empty() const;
};

/// Draws `node` and its children into `ui` top-down, recording what the user
/// does into `out`. `plugin` qualifies the colour and icon names the view uses.
void draw(
    gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view plugin, wendle_plugin::view::Node const& node, Out& out);

/// Draws `node`, a plugin's card, into `ui` for reading only: its controls
/// show but record nothing, and its code is never coloured. `plugin` is the
/// card's owner, empty when it has none.
void draw_card(
    gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view plugin, wendle_plugin::view::Node const& node);

/// The colour a node names: "#rrggbb[aa]", a theme key, or the plugin's own
/// colour ("{plugin}/{name}"); none when there is no text or it names nothing.
std::optional<gui::Color32> color(
    theme::Theme const& theme, std::string_view plugin, std::optional<std::string> const& text);
/// The icon a node names: a dotted name as written; else the plugin's own
/// "{plugin}.{name}", then a built-in or registered icon; "plugin" otherwise.
icons::Icon plugin_icon(std::string_view plugin, std::string_view text);
/// The button style of a `tone` word; words are matched exactly.
widgets::ButtonStyle button_tone(std::string_view tone);
/// The pill tone of a `tone` word.
widgets::Tone pill_tone(std::string_view tone);

/// What a lanes board reported this frame, one table per event in its order:
/// {action "move", lane, card, to_lane, to_card}, {action "tick" or "click",
/// lane, card} or {action "add", lane, text}, positions as integers.
std::vector<wendle_plugin::store::Value> lane_changes(
    std::vector<std::variant<lanes::Move, lanes::Tick, lanes::Click, lanes::Add>> const& events);

/// The key of a code block's colours: SipHash-1-3 with zero keys over the
/// language, 0xFF, the text, 0xFF.
std::uint64_t code_key(std::string_view language, std::string_view text);

/// Draws the visible action buttons of a line at the right end of `line`
/// (all while `hovered`, else the lit ones), over `backing` when given, and
/// records their clicks. Gives where the free part of the line ends.
float line_actions(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Rect const& line, gui::Id line_id,
    std::vector<wendle_plugin::view::FoldAction> const& actions, bool hovered, std::optional<gui::Color32> backing,
    Out& out);

} // namespace wendle_ui::plugin_view
