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
#include <tuple>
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
#include "wendle_ui/widgets/hover_card.hpp"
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

/// What a script offered for an entry, and the text it answered: an offer
/// for any other text than the entry holds is never shown.
struct Offer {
    std::string asked;
    std::vector<wendle_plugin::view::Suggestion> suggestions;
};

/// The kind a plugin's settings page asks its script for suggestions under.
inline constexpr std::string_view SETTINGS_KIND = "@settings";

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

/// The name of one plugin view: the plugin whose script renders it, the
/// kind the script names it by, and what it is about. Kinds beginning
/// "card/" are sidebar hover cards, "board/" board cards.
class ViewKey {
public:
    ViewKey() = default;
    /// The item is made canonical here, once: "notes//a.md/" and "notes/a.md"
    /// name one note, and equality and hashing compare the stored form.
    ViewKey(std::string plugin, std::string kind, std::optional<std::filesystem::path> item = std::nullopt);

    std::string const& plugin() const { return m_plugin; }
    std::string const& kind() const { return m_kind; }
    std::optional<std::filesystem::path> const& item() const { return m_item; }
    /// "{plugin}/{kind}": what the frame knows a view by for focus and presses.
    std::string place() const;

    friend bool operator==(ViewKey const&, ViewKey const&) = default;

private:
    std::string m_plugin;
    std::string m_kind;
    std::optional<std::filesystem::path> m_item;
};

struct ViewKeyHash {
    std::size_t operator()(ViewKey const& key) const;
};

/// The last rendering of one view.
struct Shown {
    std::optional<std::uint64_t> version;
    wendle_plugin::view::Node node;
    /// The hub's clock when it was last stored or shown.
    std::uint64_t stamp = 0;
    /// To be rendered again; the old tree stays on screen until then.
    bool stale = false;
};

/// The plugin's script is to render the view for that version.
struct Wanted {
    ViewKey key;
    std::optional<std::uint64_t> version;
    friend bool operator==(Wanted const&, Wanted const&) = default;
};
struct Clicked {
    ViewKey key;
    std::string id;
    friend bool operator==(Clicked const&, Clicked const&) = default;
};
struct Changed {
    ViewKey key;
    std::string id;
    wendle_plugin::store::Value value;
};
/// The script is to offer suggestions for entry field `name`.
struct Typed {
    ViewKey key;
    std::string name;
    std::string text;
    friend bool operator==(Typed const&, Typed const&) = default;
};

/// A pass of the toolkit and the place of the view something happened in.
struct PassPlace {
    std::uint64_t pass = 0;
    std::string place;
    friend bool operator==(PassPlace const&, PassPlace const&) = default;
};

/// Card views held at most; one more flushes them all.
inline constexpr std::size_t CARD_VIEWS_MAX = 64;
/// Renderings with an item kept per plugin and kind: the most recently shown.
inline constexpr std::size_t ITEM_VIEWS_MAX = 4;
/// Highlighting results held at most; one more empties the cache.
inline constexpr std::size_t HIGHLIGHTED_MAX = 64;
/// How many code blocks wait for the highlighter at most; a newer one pushes
/// the oldest out.
inline constexpr std::size_t PENDING_CODE_MAX = 64;

/// The one store between plugins' scripts and the window: the last tree of
/// every view, the render requests out, what the user did in views until
/// the pump sends it, the scripts' suggestion offers, coloured code, and
/// which view holds the keyboard. UI thread only, borrowed through `HubCell`.
class ViewHub {
public:
    /// Asks for a rendering unless the stored one is fresh and of `version`;
    /// a key already asked for is never asked twice.
    void want(ViewKey const& key, std::optional<std::uint64_t> version);
    /// Stores a script's rendering.
    void put(ViewKey const& key, std::optional<std::uint64_t> version, wendle_plugin::view::Node node);
    /// Draws one view, "…" until its first rendering comes, and keeps what
    /// the user did in it for the pump.
    void show(gui::ui::Ui& ui, widgets::Kit const& kit, ViewKey const& key, std::optional<std::uint64_t> version);
    /// Draws a hover card's view, nothing while it is missing or empty;
    /// only its code requests are kept.
    void show_built(gui::ui::Ui& ui, widgets::Kit const& kit, ViewKey const& key);
    void refresh(std::string_view plugin, std::string_view kind);
    void refresh_prefix(std::string_view plugin, std::string_view prefix);
    /// Every rendering of the plugin is to be made again (a new gate).
    void refresh_all(std::string_view plugin);
    /// Drops the plugin's renderings, outstanding keys and offers; the queued
    /// lists stay for the pump, which knows the script is gone.
    void forget(std::string_view plugin);

    void offer(std::string const& plugin, std::string const& kind, std::string const& name, std::string text,
        std::vector<wendle_plugin::view::Suggestion> suggestions);
    std::optional<Offer> offered(std::string const& plugin, std::string const& kind, std::string const& name) const;
    void put_away(std::string const& plugin, std::string const& kind, std::string const& name);
    void type_in(ViewKey const& key, std::string name, std::string text);

    /// A view asks for code's colours: each code key once while pending.
    void want_code(std::vector<CodeWanted> wanted);
    /// Stores the colours of `key`; a full cache is emptied first.
    void put_code(std::uint64_t key, theme::SharedLineSpans lines);
    /// The colours of `key`, none while it waits.
    theme::SharedLineSpans code_of(std::uint64_t key) const;
    /// The highlighter is still working on `key`: the oldest waiting entry
    /// is dropped when `PENDING_CODE_MAX` already wait.
    void wait_code(std::uint64_t key, std::uint64_t highlight_key);
    /// Stores the colours of every waiting entry `ready` answers (a routine
    /// from a highlighter key to its lines, null while not ready).
    template<typename Ready> void poll_code(Ready&& ready)
    {
        auto kept = waiting.begin();
        for (auto at = waiting.begin(); at != waiting.end(); ++at) {
            if (theme::SharedLineSpans lines = ready(at->second))
                put_code(at->first, std::move(lines));
            else
                *kept++ = *at;
        }
        waiting.erase(kept, waiting.end());
    }
    /// Colours made with languages that are gone are never shown.
    void set_code_generation(std::uint64_t generation);
    /// The place whose text field had the keyboard in this pass or the last.
    std::optional<std::string> focused_place(gui::Context const& ctx) const;

    std::vector<Wanted> wanted;
    std::vector<Clicked> clicked;
    std::vector<Changed> changed;
    std::vector<std::string> commands;
    std::vector<Typed> typed;
    std::vector<CodeWanted> code_requests;
    /// (code key, highlighter key) still being worked on, oldest first.
    std::deque<std::pair<std::uint64_t, std::uint64_t>> waiting;
    std::optional<PassPlace> focused;
    std::optional<PassPlace> pressed;
    std::unordered_map<ViewKey, Shown, ViewKeyHash> shown;
    std::unordered_set<ViewKey, ViewKeyHash> wanting;
    std::map<std::tuple<std::string, std::string, std::string>, Offer> offers;
    /// Shared with the renderer's `Out` while a view is drawn, never copied.
    std::shared_ptr<Highlighted> highlighted = std::make_shared<Highlighted>();
    std::shared_ptr<Pending> pending = std::make_shared<Pending>();
    std::uint64_t clock = 0;
    std::uint64_t code_generation = 0;

private:
    void take(ViewKey const& key, Out& out);
};

/// The hub's one home, shared by the application and every plugin tab and
/// panel: one borrow at a time, and a second while one is held stops the
/// process, since it means a view reached the hub while being drawn.
class HubCell {
public:
    class Borrow {
    public:
        explicit Borrow(HubCell& cell);
        ~Borrow();
        Borrow(Borrow const&) = delete;
        Borrow& operator=(Borrow const&) = delete;
        ViewHub* operator->() const { return &m_cell.m_hub; }
        ViewHub& operator*() const { return m_cell.m_hub; }

    private:
        HubCell& m_cell;
    };
    Borrow borrow() { return Borrow(*this); }
    bool borrowed() const { return m_borrowed; }

private:
    ViewHub m_hub;
    bool m_borrowed = false;
};

/// A plugin's request to add a view to the cards of some kinds of entry.
struct CardHook {
    std::string plugin;
    /// The hook's name within the plugin.
    std::string name;
    /// The kinds of entry it adds a view to: "note", "file" or "folder".
    std::vector<std::string> kinds;

    bool takes(std::string_view kind) const;
    /// The key of the hook's view for the entry at `path`: "card/{name}".
    ViewKey view_key(std::filesystem::path const& path) const;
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

/// Whether the suggestion entry `id` listed suggestions when it was last
/// drawn: its owner leaves it the keys of the list meanwhile.
bool suggestions_listed(gui::Context& ctx, gui::Id id);

/// Draws `node`, a plugin's card, into `ui` for reading only: its controls
/// show but record nothing, and its code is never coloured. `plugin` is the
/// card's owner, empty when it has none.
void draw_card(
    gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view plugin, wendle_plugin::view::Node const& node);

/// The card of a plugin's menu entry or button: `node` drawn for reading
/// only, on `side`, for as long as the plugin's entry keeps the node.
widgets::CardContent held_card(
    std::string plugin, std::shared_ptr<wendle_plugin::view::Node const> const& node, widgets::CardSide side);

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
