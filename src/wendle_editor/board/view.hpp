#pragma once

// The editor of one open board: the board with its undo history, the camera,
// the selection, the gesture under way, the tool, the card being written and
// the label being edited, and what the frame caches. The tab calls `show`
// once a frame and acts on what it reports.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "gui/id.hpp"
#include "gui/kept.hpp"
#include "gui/math.hpp"
#include "wendle_editor/board/cards.hpp"
#include "wendle_editor/board/geom.hpp"
#include "wendle_ui/icons/icon.hpp"

namespace gui::context {
class Context;
} // namespace gui::context
namespace gui::ui {
class Ui;
} // namespace gui::ui
namespace gui::response {
struct Response;
} // namespace gui::response
namespace gui::input {
struct KeyEvent;
} // namespace gui::input
namespace wendle_core::board {
struct BoardDoc;
} // namespace wendle_core::board
namespace wendle_core::vault {
struct Node;
class NoteIndex;
class Resolver;
} // namespace wendle_core::vault
namespace wendle_core::markdown::syntax {
class SyntaxRegistry;
} // namespace wendle_core::markdown::syntax
namespace wendle_fs {
class Fs;
} // namespace wendle_fs
namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme
namespace wendle_ui::fonts {
class FontSet;
} // namespace wendle_ui::fonts
namespace wendle_ui::images {
class Images;
} // namespace wendle_ui::images
namespace wendle_ui::diagrams {
class Diagrams;
} // namespace wendle_ui::diagrams
namespace wendle_ui::keymap {
class Keymap;
} // namespace wendle_ui::keymap
namespace wendle_ui::commands {
class CommandRegistry;
} // namespace wendle_ui::commands
namespace wendle_editor::spelling {
class Speller;
} // namespace wendle_editor::spelling
namespace wendle_editor::highlight {
class Highlighter;
} // namespace wendle_editor::highlight
namespace wendle_editor::embed {
class Embeds;
} // namespace wendle_editor::embed
namespace wendle_editor::media {
struct PlayerState;
} // namespace wendle_editor::media

namespace wendle_editor::board {

using geom::Camera;
using geom::EdgePath;
using geom::PathMethod;
using geom::ResizeHandle;
using geom::Side;
using gui::Pos2;
using gui::Rect;
using gui::Vec2;

/// The tools of a board, by the number the keymap's commands give.
enum class BoardTool : std::uint8_t { Select = 0, Hand = 1, Text = 2, Group = 3, Arrow = 4 };

/// The pointer gesture under way; every point is in board units.
namespace gesture {
    struct Pan {
        bool operator==(Pan const&) const = default;
    };
    struct Marquee {
        /// What stays selected: the selection at the press when Shift was held.
        std::vector<std::string> base;
        Pos2 from;
        Pos2 to;
        bool operator==(Marquee const&) const = default;
    };
    struct MoveItem {
        std::string id;
        float x = 0.0f;
        float y = 0.0f;
        bool operator==(MoveItem const&) const = default;
    };
    struct Move {
        /// Each moving card where it stood at the press.
        std::vector<MoveItem> items;
        Pos2 from;
        bool merged = false;
        bool operator==(Move const&) const = default;
    };
    struct Resize {
        std::string id;
        Pos2 from;
        geom::Place start;
        bool merged = false;
        ResizeHandle handle = ResizeHandle::Top;
        bool operator==(Resize const&) const = default;
    };
    struct Connect {
        std::string from_id;
        Side from_side = Side::Top;
        Pos2 to;
        bool operator==(Connect const&) const = default;
    };
    struct DrawOut {
        BoardTool tool = BoardTool::Text;
        Pos2 from;
        Pos2 to;
        bool operator==(DrawOut const&) const = default;
    };
} // namespace gesture

using Gesture
    = std::variant<gesture::Pan, gesture::Marquee, gesture::Move, gesture::Resize, gesture::Connect, gesture::DrawOut>;

/// Whose label is being edited.
struct LabelTarget {
    enum class Kind : std::uint8_t { Group, Connection };
    Kind kind = Kind::Group;
    std::string id;
    bool operator==(LabelTarget const&) const = default;
};

struct LabelEdit {
    std::string text;
    LabelTarget target;
    /// Frames the edit box has been shown.
    std::uint32_t frames = 0;
    bool operator==(LabelEdit const&) const = default;
};

/// What lies under a screen point.
namespace hit {
    struct Handle {
        std::string id;
        ResizeHandle handle = ResizeHandle::Top;
        bool operator==(Handle const&) const = default;
    };
    struct Dot {
        std::string id;
        Side side = Side::Top;
        bool operator==(Dot const&) const = default;
    };
    struct Card {
        std::string id;
        bool operator==(Card const&) const = default;
    };
    struct Connection {
        std::string id;
        bool operator==(Connection const&) const = default;
    };
    struct Nothing {
        bool operator==(Nothing const&) const = default;
    };
} // namespace hit

using BoardHit = std::variant<hit::Nothing, hit::Handle, hit::Dot, hit::Card, hit::Connection>;

/// A button a plugin put in the board's tray.
struct TrayButton {
    std::string plugin;
    std::string id;
    std::string tip;
    wendle_ui::icons::Icon icon { wendle_ui::icons::Icon::Builtin {} };
};

/// A tray button pressed, waiting to be reported.
struct TrayClick {
    std::string plugin;
    std::string button;
    /// The button's menu is wanted (a secondary click).
    bool menu = false;
    bool operator==(TrayClick const&) const = default;
};

/// Draws the cards the board does not draw itself (plugin cards).
class CardDrawer {
public:
    virtual ~CardDrawer() = default;
    /// Whether this drawer draws the card; asked once a frame for each text card.
    virtual bool claims(wendle_core::board::Node const& card) = 0;
    /// Paints a claimed card into the area the view prepared for it, in board
    /// units; `drag` is the card's drag area, under the drawer's own controls.
    virtual void draw(gui::ui::Ui& ui, wendle_core::board::Node const& card, gui::response::Response const& drag) = 0;
};

/// What the application lends the view for one frame.
struct BoardContext {
    wendle_ui::theme::Theme const& theme;
    wendle_ui::fonts::FontSet const& fonts;
    wendle_ui::images::Images& images;
    /// The folder holding the board file; none when its path has no folder.
    std::filesystem::path const* board_folder = nullptr;
    /// The vault's folder on disk; none for vaults without one.
    std::filesystem::path const* vault_folder = nullptr;
    /// The TeX macros plugins contribute.
    std::string_view math_macros = {};
    /// The top entries of the vault's file tree.
    std::vector<wendle_core::vault::Node> const* tree = nullptr;
    std::span<TrayButton const> tray = {};
    wendle_fs::Fs* fs = nullptr;

    // What the note editors inside cards need.
    spelling::Speller* speller = nullptr;
    wendle_ui::diagrams::Diagrams* diagrams = nullptr;
    highlight::Highlighter* highlighter = nullptr;
    wendle_core::vault::Resolver const* resolver = nullptr;
    embed::Embeds* embeds = nullptr;
    wendle_core::markdown::syntax::SyntaxRegistry const* syntaxes = nullptr;
    wendle_core::vault::NoteIndex const* index = nullptr;
    media::PlayerState const* player = nullptr;
    wendle_ui::keymap::Keymap const* keymap = nullptr;
    wendle_ui::commands::CommandRegistry const* commands = nullptr;

    float font_size = 16.0f;
    float line_width = 740.0f;
    float rule_width = 1.0f;
    float scroll_speed = 1.0f;
    /// Spaces per indent (1 to 8), or none for a tab.
    std::optional<std::uint8_t> indent = {};
    bool live_preview = true;
    bool caret_blink = true;
    bool show_front_matter = false;
    /// False: the wheel pans and zooms with Command held; true the reverse.
    bool wheel = false;
    /// False while a modal overlay of the window is open.
    bool keys_allowed = true;
};

/// A file or web address to open, asked for by a double click.
namespace open {
    struct Path {
        std::filesystem::path path;
        bool operator==(Path const&) const = default;
    };
    struct Link {
        std::string url;
        bool operator==(Link const&) const = default;
    };
} // namespace open
using BoardOpen = std::variant<std::monostate, open::Path, open::Link>;

/// The context menu asked for.
namespace menu {
    struct Board {
        /// The board point right-clicked.
        Pos2 at;
        bool operator==(Board const&) const = default;
    };
    struct Card {
        std::string id;
        bool operator==(Card const&) const = default;
    };
    struct Connection {
        std::string id;
        bool operator==(Connection const&) const = default;
    };
} // namespace menu
using BoardMenu = std::variant<std::monostate, menu::Board, menu::Card, menu::Connection>;

/// A link to add as a line to a note, from a sidebar link dropped on its card.
struct Append {
    std::filesystem::path note;
    std::string text;
    bool operator==(Append const&) const = default;
};

/// What a frame asks the application to carry out.
struct BoardOutput {
    BoardOpen open;
    /// A link followed in the editor of the card being written, as the
    /// editor gives it (kind 0 a web address, 1 a link inside the vault).
    std::optional<std::pair<std::uint8_t, std::string>> link;
    /// Commands asked for in that editor, in order.
    std::vector<std::string> commands;
    std::optional<Append> append;
    std::optional<TrayClick> tray_click;
    BoardMenu menu;
    /// The pointer's screen position, where the menu opens.
    std::optional<Pos2> menu_at;
};

/// The label box's size on the screen at a zoom: it stops shrinking below
/// 0.6 and its width stops growing above 1.4.
struct LabelBox {
    float width = 0.0f;
    float font = 0.0f;
    float height = 0.0f;
};
LabelBox label_box(float zoom);

/// Where the tool bar and the bottom bar (with `tray_buttons` plugin
/// buttons) lie in a view; a bar not wholly inside the view isn't shown.
Rect toolbar_rect(Rect const& view);
Rect bottom_bar_rect(Rect const& view, std::size_t tray_buttons);
/// A tool's tip: its text, then three spaces and the shortcut in force.
std::string tool_tip(
    BoardTool which, wendle_ui::keymap::Keymap const* keymap, wendle_ui::commands::CommandRegistry const* commands);
/// The zoom as the zoom control shows it: "80%".
std::string zoom_percent(float zoom);

class BoardView {
public:
    /// A view of `doc`, which the tab shares to save it (an empty board when
    /// none); `id` keys the view's widget and must differ between open views.
    BoardView(std::shared_ptr<wendle_core::board::BoardDoc> doc, gui::Id id);

    wendle_core::board::BoardDoc& doc() { return *m_doc; }
    wendle_core::board::BoardDoc const& doc() const { return *m_doc; }
    gui::Id id() const { return m_id; }

    /// One frame of the view in `rect` (screen points).
    BoardOutput show(gui::ui::Ui& ui, Rect const& rect, BoardContext const& context, CardDrawer& drawer);

    /// The connection's route in screen points under the current camera; none
    /// when either card is missing or lies off every finite place.
    std::optional<EdgePath> path(Rect const& view, wendle_core::board::Edge const& edge);

    /// Starts editing the card or connection: writing a text card, a group's
    /// or a connection's label. Other cards, claimed cards and unknown ids do
    /// nothing.
    void edit(std::string_view id);
    /// Ends writing and commits a label edit, then steps back; the board
    /// stays as it is when there is nothing to undo.
    void undo();
    void redo();

    bool has_focus(gui::context::Context& ctx) const;
    /// Gives the view the keyboard.
    void focus(gui::context::Context& ctx) const;

    /// Takes the tool by its number; a number no tool has changes nothing.
    void set_tool(std::uint8_t number);

    /// Centres the camera on the card and selects it alone; false when no
    /// card has the id.
    bool show_node(std::string_view id);

    /// What lies under the screen point `at` in `view`.
    BoardHit hit(Rect const& view, Pos2 at);
    /// The cards that move with the selection: the selected cards, then the
    /// cards lying wholly inside the selected groups.
    std::vector<std::string> moving();
    /// Moves the cards of a move gesture by how far `to` lies from its press
    /// point, onto whole units; the whole drag is one undo step.
    void move_to(Pos2 to);

    /// Adds a text card of 260 x 140 centred on `at` holding `text`, one
    /// undo step, and starts writing in it. Gives its id.
    std::string add_text(std::string text, Pos2 at);
    /// Adds a 360 x 100 link card centred on `at`, selected alone.
    std::string add_link(std::string url, Pos2 at);
    /// Adds a card showing the vault file `path`, of `size` (kept as given),
    /// centred on `at` and selected alone.
    std::string add_file(std::string path, Pos2 at, Vec2 size);
    /// Appends a card the caller built and selects it alone.
    std::string add_node(wendle_core::board::Node node);
    /// Adds a group under everything, framing the selected cards with 30 to
    /// spare, or 600 x 400 about `at` when no card is selected; selects it
    /// and opens its label.
    std::string add_group(Pos2 at);
    /// Makes a text card or group from a drag of the Text or Group tool
    /// between `from` and `to` (a click passes one point twice).
    void draw_out(BoardTool with, Pos2 from, Pos2 to);

    /// Deletes the selected cards and connections and every connection left
    /// without both its cards; the selection empties.
    void delete_selected();
    /// Moves the selected cards on top of (or under) the others, each side
    /// keeping its order.
    void raise_selected();
    void lower_selected();
    /// The selected cards, with the connections between them, as board file
    /// text; none when no card is selected.
    std::optional<std::string> copy_selection() const;
    /// Adds what `text` holds about `at`: the cards of board text with new
    /// ids, else a link card for a lone web address, else a text card.
    void paste(std::string_view text, Pos2 at);
    /// Copies the selected cards 30 right of and below themselves.
    void duplicate_selected();
    /// Sets (or removes, with none) the colour of every selected item.
    void color_selected(std::optional<std::string> const& color);
    /// Sets whether the connection's start and end carry an arrow.
    void set_ends(std::string_view id, bool from_arrow, bool to_arrow);
    /// Sets one of the connection's style attributes; none removes it.
    void set_edge_style(std::string_view id, std::string_view key, std::optional<std::string> value);
    /// Fits the camera to all cards, never above zoom 1.
    void fit();
    /// The camera `fit` goes to: every card in view, never above zoom 1;
    /// (0, 0) at zoom 1 on an empty board.
    Camera fitted_camera() const;
    /// Moves the cards that move with the selection by (dx, dy), unrounded,
    /// one undo step each time.
    void nudge(float dx, float dy);
    /// Selects every card, then every connection.
    void select_all();
    /// Puts `text` into the card being written, at its caret; nothing when
    /// no card is written in.
    void write_in_card(std::string_view text);
    /// Whether the editor of the card being written holds the keyboard.
    bool writing_has_focus(gui::context::Context& ctx) const;

    /// Starts writing in a text card.
    void start_writing(std::string_view id);
    /// Puts the label being edited on its group or connection, one undo step
    /// when it changed, and ends the edit.
    void commit_label();
    /// Ends writing, commits any label being edited, and opens the label of
    /// the group or connection with its current text; nothing when the target
    /// is gone.
    void rename(LabelTarget const& target);

    /// Makes the view read the note again the next time a card shows it.
    void forget_note_text(std::filesystem::path const& path) { notes.erase(path); }

    /// The version of `doc` last written to the file or read from it.
    std::uint64_t saved = 0;
    /// Selected cards and connections, in the order they were selected.
    std::vector<std::string> selected;
    /// Text cards the card drawer draws, rebuilt each frame in board order.
    std::vector<std::string> claimed;
    std::optional<TrayClick> tray_click;
    /// The text card being written in.
    std::optional<std::string> writing;
    std::optional<LabelEdit> label;
    /// The card under the pointer, followed only while no gesture runs.
    std::optional<std::string> hovered;
    std::optional<Gesture> gesture;
    /// The rectangle of the latest frame.
    Rect rect = Rect::from_min_max({ 0.0f, 0.0f }, { 800.0f, 600.0f });
    /// The board point under the pointer when it was last over the board.
    std::optional<Pos2> pointer;
    Camera camera;
    std::uint32_t writing_frames = 0;
    /// The camera was fitted to the cards once.
    bool fitted = false;
    bool writing_merged = false;
    BoardTool tool = BoardTool::Select;
    /// Editors of text and note cards, by card id.
    CardViews cards;
    /// Texts of the notes note cards show, by absolute path.
    NoteTexts notes;

    /// Routes worked out (not taken from the route cache) since the view
    /// was made; what the cache saves can be counted.
    std::uint64_t routes_made = 0;
    /// Connections a frame looked at again (their routes asked for, their
    /// pictures checked) since the view was made; the rest were painted
    /// from the picture kept of them.
    std::uint64_t connections_redone = 0;
    /// Frames that redid every connection, not knowing what had changed.
    std::uint64_t connection_redos = 0;

private:
    // A connection's route, kept while its cards, sides, method and zoom stay;
    // in board units times the zoom, so that panning reuses it.
    struct RouteKey {
        geom::Place from;
        geom::Place to;
        std::optional<Side> from_side;
        std::optional<Side> to_side;
        PathMethod method = PathMethod::Curve;
        float zoom = 0.0f;
        bool operator==(RouteKey const&) const = default;
    };
    // What a connection looks like beyond its route.
    struct EdgeLook {
        std::optional<std::string> color;
        std::optional<std::string> label;
        std::optional<std::string> dash;
        bool from_arrow = false;
        bool to_arrow = true;
        bool operator==(EdgeLook const&) const = default;
    };
    struct Route {
        RouteKey key;
        EdgePath path;
        Rect bounds = Rect::nothing();
        std::uint64_t used = 0;
        /// Which working-out gave `path` (`routes_made` then); 0 before any.
        std::uint64_t made = 0;
        /// The connection's id, and where its cards were last found: most
        /// frames find them there again without a look-up.
        std::string id;
        std::uint32_t from_at = ~std::uint32_t { 0 };
        std::uint32_t to_at = ~std::uint32_t { 0 };
        /// The connection as last painted, painted again while its route,
        /// look and place on screen stay.
        EdgeLook look;
        gui::KeptPaint painted;
    };

    void first_fit();
    void paint_kept_background(gui::ui::Ui& ui, BoardContext const& context);
    void pointer_input(
        gui::ui::Ui& ui, gui::response::Response const& response, BoardContext const& context, BoardOutput& out);
    void keyboard(gui::ui::Ui& ui, gui::response::Response const& response, BoardContext const& context);
    void key_press(gui::input::KeyEvent const& key, BoardContext const& context);
    /// Adds a group of `place` under everything, selected, its label open.
    std::string insert_group(Rect const& place);
    void paste_board(wendle_core::board::Board pasted, Pos2 at);
    void show_label(gui::ui::Ui& ui, BoardContext const& context);
    void clean_up();
    void paint_cards(gui::ui::Ui& ui, BoardContext const& context, CardDrawer& drawer);
    void paint_card(gui::ui::Ui& ui, BoardContext const& context, wendle_core::board::Node const& node,
        Rect const& screen, std::vector<std::string>& plugin_cards);
    void show_card_editor(gui::ui::Ui& ui, BoardContext const& context, CardView& view, Rect const& content,
        std::optional<std::filesystem::path> folder);
    void paint_plugin_cards(gui::ui::Ui& ui, CardDrawer& drawer, std::vector<std::string> const& ids);
    /// The gesture a drag that starts at the board point `from` begins.
    void start_gesture(gui::ui::Ui& ui, Pos2 from, Pos2 screen_from);
    void end_gesture(BoardContext const& context);
    void wheel(gui::ui::Ui& ui, BoardContext const& context);
    void paint_writing(gui::ui::Ui& ui, BoardContext const& context, BoardOutput& out);
    void paint_overlays(gui::ui::Ui& ui, BoardContext const& context, BoardOutput& out);
    void toolbar(gui::ui::Ui& ui, BoardContext const& context);
    void bottom_bar(gui::ui::Ui& ui, BoardContext const& context);
    void drops(gui::ui::Ui& ui, BoardContext const& context, BoardOutput& out);
    void paint_connections(gui::ui::Ui& ui, BoardContext const& context);
    /// Paints the connection at `at` in the list (through its own kept
    /// picture when nothing about it changed).
    void paint_connection_at(gui::ui::Ui& ui, BoardContext const& context, std::size_t at,
        std::span<std::string_view const> chosen, gui::Vec2 offset);
    /// Takes in what the document changed since the last frame: false when it
    /// can't say, and every connection has to be redone.
    bool take_touched();
    void cursor(gui::ui::Ui& ui);
    void trim_caches(double now);

    /// The cached route of `edge` (zoomed board space), worked out when its
    /// key changed; none when a card is missing or not finite.
    /// `at` is the connection's place in the board's list, when known.
    Route* route(wendle_core::board::Edge const& edge, std::optional<std::size_t> at = std::nullopt);
    /// The card `id`, looked for first where `hint` says it was last.
    wendle_core::board::Node const* end_card(std::string const& id, std::uint32_t& hint);
    /// The first card with the id, found through an index kept while the
    /// board stays the same.
    wendle_core::board::Node const* card(std::string_view id);
    wendle_core::board::Edge const* edge(std::string_view id) const;
    /// Whether the card drawer draws card `id` this frame.
    bool is_claimed(std::string_view id) const;
    /// Indexes `claimed` for `is_claimed`.
    void index_claimed();
    /// Drops the routes of connections no frame asked for since `mark`.
    void forget_routes_before(std::uint64_t mark);

    std::shared_ptr<wendle_core::board::BoardDoc> m_doc;
    gui::Id m_id;
    std::unordered_map<std::string, Route> m_routes;
    /// The kept route of each connection by its place in the list (checked
    /// against its id): the map's entries never move while they are kept.
    std::vector<Route*> m_route_at;
    // The places in `claimed` by a hash of their ids, one more than the
    // place in each used slot, open addressed in twice as many slots as ids:
    // the look-up every shown card makes each frame (a board of plugin cards
    // claims thousands) reads a slot or two and compares one id. Made again
    // with `claimed`.
    std::vector<std::uint32_t> m_claimed_slots;
    // Card index by a hash of the id, checked against the id on every hit.
    std::unordered_map<std::uint64_t, std::uint32_t> m_node_at;
    std::uint64_t m_nodes_version = ~std::uint64_t { 0 };
    void const* m_nodes_data = nullptr;
    std::size_t m_nodes_size = 0;
    std::uint64_t m_route_frame = 0;
    /// The theme's colours of this frame, for the keys of kept card pictures.
    std::uint64_t m_theme_key = 0;
    // This frame's Enter reached the focused board as a click.
    bool m_keyboard_click = false;
    // What lay under the pointer this frame.
    BoardHit m_frame_hit;
    // The pointer is over a bar, or carries a sidebar drag: the cursor is theirs.
    bool m_over_bars = false;
    bool m_dropping = false;
    // The connections as painted: the live ones (changed since the rest were
    // kept) anew each frame, and the runs of others between them as one kept
    // picture each, so that the board's order stays.
    struct ConnectionLayer {
        /// One more than `live`: the run before each live connection, then the last.
        std::vector<gui::KeptPaint> runs;
        std::uint64_t key = 0;
        /// The document's version last taken in; none before the first frame.
        std::optional<std::uint64_t> seen;
        void const* edges_data = nullptr;
        std::size_t edges_size = 0;
        void const* nodes_data = nullptr;
        std::size_t nodes_size = 0;
        /// The connections of each card, by their places in the board's list.
        std::unordered_map<std::string, std::vector<std::uint32_t>> of_card;
        /// Places in the board's list, in order.
        std::vector<std::uint32_t> live;
        std::vector<bool> is_live;
        /// Live connections not yet left out of the runs.
        bool runs_stale = true;
    };
    ConnectionLayer m_connections;
    std::vector<Pos2> m_scratch;
    EdgePath m_screen_path;
    /// The background and its dot grid, painted again while the view, the
    /// camera and the colours stay.
    gui::KeptPaint m_background;
};

} // namespace wendle_editor::board
