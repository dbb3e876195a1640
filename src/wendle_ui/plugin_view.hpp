#pragma once
// Plugin views: the card hooks plugins register to add a view to the hover
// card of sidebar entries, the hub that builds and draws those views and
// queues the code blocks they want coloured, and the renderer that draws a
// view's tree every frame and collects what the user did for the plugin.

#include <cstdint>
#include <deque>
#include <filesystem>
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

/// A plugin's request to add a view to the cards of some kinds of entry.
struct CardHook {
    /// The plugin that registered the hook.
    std::string plugin;
    /// The hook's name within the plugin.
    std::string name;
    /// The kinds of entry it adds a view to: "note", "file" or "folder".
    std::vector<std::string> kinds;

    /// Whether the hook adds a view to an entry of `kind`.
    bool takes(std::string_view kind) const;
    /// The key of the plugin view for the entry at `path`: one per hook and
    /// entry, so each entry's card has its own view.
    std::string view_key(std::filesystem::path const& path) const;
};

/// A code block a view wants coloured like code in a note.
struct CodeWanted {
    /// The view's own number for the block; its lines come back under it.
    std::uint64_t request = 0;
    /// The language name as the view gave it.
    std::string lang;
    std::shared_ptr<std::string const> code;
};

/// How many code blocks wait for the highlighter at most; a newer one pushes
/// the oldest out.
inline constexpr std::size_t PENDING_CODE_MAX = 64;

/// The code blocks of every view: asked for while the views are drawn,
/// served by the application once a frame.
struct CodeBlocks {
    std::vector<CodeWanted> wanted;
    /// (request, highlight key) pairs whose lines weren't ready, oldest first.
    std::deque<std::pair<std::uint64_t, std::uint64_t>> pending;
    /// The coloured lines by request number.
    std::unordered_map<std::uint64_t, theme::SharedLineSpans> results;
    /// The highlighter's language generation the results were made with.
    std::uint64_t generation = 0;
};

/// The plugin views built so far; draws one by its key.
class ViewHub {
public:
    virtual ~ViewHub() = default;
    /// Draws the view built for `key` into `ui`, asking its plugin to build
    /// it when there is none yet (nothing is drawn until it arrives). No
    /// plugin builds views here, so nothing is drawn.
    virtual void show_built(gui::ui::Ui& ui, widgets::Kit const& kit, std::string const& key);

    // --- Code blocks.

    /// A view asks for a block's colours; it stays plain until they come.
    void want_code(CodeWanted wanted) { m_code.wanted.push_back(std::move(wanted)); }
    /// The lines coloured for `request`; none while it waits or when its
    /// language isn't known.
    theme::SharedLineSpans code_of(std::uint64_t request) const;
    /// Stores the coloured lines of one request.
    void put_code(std::uint64_t request, theme::SharedLineSpans lines);
    /// The request waits for `key`; the oldest waiting one is dropped when
    /// `PENDING_CODE_MAX` already wait.
    void wait_code(std::uint64_t request, std::uint64_t key);
    /// Stores the lines of every waiting request whose key `ready` answers
    /// (a routine from a key to its lines, null while they aren't ready);
    /// the others stay waiting, in their order.
    template<typename Ready> void poll_code(Ready&& ready)
    {
        auto& pending = m_code.pending;
        auto kept = pending.begin();
        for (auto at = pending.begin(); at != pending.end(); ++at) {
            if (theme::SharedLineSpans lines = ready(at->second))
                put_code(at->first, std::move(lines));
            else
                *kept++ = *at;
        }
        pending.erase(kept, pending.end());
    }
    /// Results made with languages that are gone are never shown: a new
    /// language generation drops every result and every waiting request.
    void code_generation(std::uint64_t generation);
    CodeBlocks& code() { return m_code; }
    CodeBlocks const& code() const { return m_code; }

private:
    CodeBlocks m_code;
};

/// Coloured code by `code_key`.
using Highlighted = std::unordered_map<std::uint64_t, theme::SharedLineSpans>;
/// Code keys already asked for.
using Pending = std::unordered_set<std::uint64_t>;

/// What a script offered for an entry, and the text it answered: an offer
/// for any other text than the entry holds is never shown.
struct Offer {
    std::string asked;
    std::vector<wendle_plugin::view::Suggestion> suggestions;
};

/// How long typing has to pause before an entry asks for suggestions, in seconds.
inline constexpr double SUGGEST_PAUSE = 0.25;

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
    std::map<std::string, Offer> offers;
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

/// A one-line field for a secret such as a token: its characters stay
/// hidden unless the user reveals them, and it never tells assistive
/// technology what it holds. Gives the whole text, untrimmed, in the frame
/// the user commits it with Enter; the field then empties and keeps the
/// focus. An empty field never commits.
std::optional<std::string> secret_entry(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Id id, std::string_view hint);

/// A one-line field that asks for suggestions: once typing pauses for
/// SUGGEST_PAUSE it appends (`name`, text) to `out.typed`, and lists the
/// offer `out.offers` holds for that very text in a popover ("{id} popover")
/// under it. Down and Up light a row and Enter picks it, Escape puts the list
/// away until the text changes; these keys are taken only while the list
/// shows. A pick appends (`name`, its value) to the changes and `name` to
/// `put_away`, and empties the field. Enter with no row lit gives the
/// trimmed text, when there is any, and empties the field.
std::optional<std::string> suggestion_entry(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Id id,
    std::string const& name, std::string_view hint, std::string_view plugin, Out& out);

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
