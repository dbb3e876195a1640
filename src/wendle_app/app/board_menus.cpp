// A board's context menus and what their entries and the board commands do
// to a board tab; which board or drawing tab the board commands act on.

#include <array>
#include <cmath>
#include <initializer_list>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "gui/output.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/board_menus.hpp"
#include "wendle_app/app/plugin_cards.hpp"
#include "wendle_core/board/board.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_core/json.hpp"
#include "wendle_editor/board/layers.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_script/names/zone.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/widgets/row.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using wendle_script::names::ZoneName;
using wendle_ui::icons::Icon;
using wendle_ui::widgets::ChoiceMark;
using wendle_ui::widgets::Lead;
using Choice = wendle_ui::menu::Choice<MenuAction>;

// Gives the path below the vault with "/" between its parts, or an empty text when there is no
// vault or the path lies outside it. With the vault "/notes", "/notes/plans/a.canvas" gives
// "plans/a.canvas". Whole parts are compared as written, so "/notes2/a.canvas" doesn't match, and
// links or ".." are not resolved.
std::string board_path(fs::path const& path, std::optional<fs::path> const& vault)
{
    if (!vault)
        return {};
    auto p = path.begin();
    for (auto r = vault->begin(); r != vault->end(); ++r, ++p) {
        // A vault path ending in a slash has an empty last part, which the board's path lacks.
        // Without this stop the two would never match.
        if (r->empty() && std::next(r) == vault->end())
            break;
        // The end is tested first, as a path shorter than the vault's would otherwise be read past
        // its last part.
        if (p == path.end() || *r != *p)
            return {};
    }
    std::string out;
    for (; p != path.end(); ++p) {
        if (!out.empty())
            out += '/';
        out += p->string();
    }
    return out;
}

// Writes the texts as a JSON array, each one quoted: a and b give ["a","b"], and no texts give [].
std::string json_list(std::vector<std::string> const& texts)
{
    std::string out = "[";
    for (std::string const& text : texts) {
        // Longer than the opening bracket means an item is already there and needs a comma after
        // it.
        if (out.size() > 1)
            out += ',';
        out += wendle_core::json::quoted(text);
    }
    return out + "]";
}

namespace {

    // The stored text is what a card or arrow keeps as its color, and the sample is the name
    // looked up among the theme's colours for the mark in the menu.
    struct Preset {
        std::string_view label;
        std::string_view stored;
        std::string_view sample;
    };
    // JSON Canvas numbers its preset colours "1" to "6" in this order, so the stored texts can't
    // be reordered without recolouring boards.
    constexpr std::array<Preset, 6> PRESETS { {
        { "Red", "1", "red" },
        { "Orange", "2", "orange" },
        { "Yellow", "3", "yellow" },
        { "Green", "4", "green" },
        { "Cyan", "5", "teal" },
        { "Purple", "6", "purple" },
    } };

    // The entry carries the id of its tab, so board_action works on the board the menu was opened
    // for and brings it to the front.
    MenuEntry board_item(std::uint64_t tab, std::string label, BoardAct act, std::optional<Icon> icon = std::nullopt)
    {
        MenuEntry entry = MenuEntry::item(std::move(label), menu_action::Board { tab, std::move(act) });
        if (icon)
            entry.icon = Lead::of(*icon);
        return entry;
    }

    // The same action as board_item's, shaped as one choice in a row; the mark shows the choice
    // that is in force now.
    Choice board_choice(std::uint64_t tab, std::string_view label, BoardAct act, ChoiceMark look, bool marked)
    {
        return Choice { std::string(label), menu_action::Board { tab, std::move(act) }, look, marked };
    }

    /// "No color", then the six presets; a preset is marked only by its own
    /// number text, so a colour written out never marks one.
    MenuEntry colour_row(std::uint64_t tab, std::optional<std::string> const& colour)
    {
        std::vector<Choice> choices;
        // Marked when board_color finds no colour to show. A written-out colour that it can read,
        // such as "#ff8800", therefore leaves the whole row unmarked.
        choices.push_back(board_choice(tab, "No color", board_act::Color { std::nullopt }, ChoiceMark::no_color(),
            !wendle_editor::board::board_color(colour)));
        for (Preset const& preset : PRESETS) {
            // A name the theme code doesn't know falls back to an empty Color32, so the choice is
            // still offered.
            gui::Color32 const sample = wendle_ui::theme::named_color(preset.sample).value_or(gui::Color32 {});
            choices.push_back(board_choice(tab, preset.label, board_act::Color { std::string(preset.stored) },
                ChoiceMark::color(sample), colour && *colour == preset.stored));
        }
        return MenuEntry::choice_row("Color", std::move(choices));
    }

    ChoiceMark line_mark(wendle_editor::board::LineLook const& look)
    {
        // The casts need LinePath and LineDash to number their values just as LineLook does;
        // reordering either side would draw the wrong line in the menu.
        return ChoiceMark::line(look.from_arrow != 0, look.to_arrow != 0,
            static_cast<wendle_ui::widgets::LinePath>(look.path), static_cast<wendle_ui::widgets::LineDash>(look.dash));
    }

    /// The three rows of a connection's look, each choice drawn as the line
    /// it would give.
    void line_rows(std::vector<MenuEntry>& out, std::uint64_t tab, wendle_core::board::Edge const& edge)
    {
        using wendle_editor::board::LineLook;
        // The look the arrow has now. Every choice below is drawn from a copy of it with one
        // aspect changed, so the sample keeps the arrow's other aspects.
        LineLook const now = wendle_editor::board::line_sample(edge);
        std::string const& id = edge.id;

        std::vector<Choice> heads;
        struct Ends {
            std::string_view label;
            bool from;
            bool to;
        };
        // An arrow with a head only at its end has 0 and 1 for its two ends, which marks "At the
        // end" and none of the others.
        for (Ends const& ends : { Ends { "None", false, false }, Ends { "At the start", true, false },
                 Ends { "At the end", false, true }, Ends { "At both ends", true, true } }) {
            LineLook look = now;
            look.from_arrow = ends.from ? 1 : 0;
            look.to_arrow = ends.to ? 1 : 0;
            heads.push_back(board_choice(tab, ends.label, board_act::SetEnds { id, ends.from, ends.to },
                line_mark(look), look.from_arrow == now.from_arrow && look.to_arrow == now.to_arrow));
        }
        out.push_back(MenuEntry::choice_row("Arrowheads", std::move(heads)));

        // The value is what the choice stores, none standing for the default, and shown is the
        // number LineLook uses for the same choice.
        struct Look {
            std::string_view label;
            std::optional<std::string_view> value;
            std::uint8_t shown;
        };
        // Builds one row for one aspect of the line. The pointer to member picks the aspect to
        // change in the sample and to compare for the mark, so both rows share this loop.
        auto style_row = [&](std::string_view caption, std::string_view key, std::initializer_list<Look> looks,
                             std::uint8_t LineLook::*aspect) {
            std::vector<Choice> choices;
            for (Look const& one : looks) {
                LineLook look = now;
                look.*aspect = one.shown;
                std::optional<std::string> value;
                if (one.value)
                    value = std::string(*one.value);
                choices.push_back(board_choice(tab, one.label, board_act::SetStyle { id, std::string(key), value },
                    line_mark(look), now.*aspect == one.shown));
            }
            out.push_back(MenuEntry::choice_row(std::string(caption), std::move(choices)));
        };
        // The numbers must match those line_sample gives, or the wrong choice would be marked.
        // Curved is the default and carries no value.
        style_row("Line", "pathfindingMethod",
            { { "Curved", std::nullopt, 0 }, { "Straight", "direct", 1 }, { "Elbow", "square", 2 } }, &LineLook::path);
        // The stored key "path" sets the dash pattern, while LineLook::path is the course of the
        // line, set by the row above. The two are easily swapped.
        style_row("Pattern", "path",
            { { "Solid", std::nullopt, 0 }, { "Dashed", "long-dashed", 1 }, { "Dotted", "dotted", 2 } },
            &LineLook::dash);
    }

    // The card's type as plugins are told it. A kind with no branch of its own gives the type text
    // it carries, and a missing card gives an empty text.
    std::string type_text(wendle_core::board::Node const* card)
    {
        namespace kind = wendle_core::board::kind;
        if (!card)
            return {};
        return std::visit(
            [](auto const& k) -> std::string {
                using K = std::decay_t<decltype(k)>;
                if constexpr (std::is_same_v<K, kind::Text>)
                    return "text";
                else if constexpr (std::is_same_v<K, kind::File>)
                    return "file";
                else if constexpr (std::is_same_v<K, kind::Link>)
                    return "link";
                else if constexpr (std::is_same_v<K, kind::Group>)
                    return "group";
                else
                    return k.type;
            },
            card->kind);
    }

    /// Whole board units, halves away from zero, as plugins are told them.
    std::string whole(float v)
    {
        // An infinity or a NaN becomes 0: JSON can't hold them, and casting them to an integer is
        // undefined.
        return std::isfinite(v) ? fmt::format("{}", static_cast<long long>(std::round(v))) : "0";
    }

} // namespace

namespace {

    /// Where the tab `shown` stands in `tabs`, when it is one of them.
    template<class Tabs> std::optional<std::size_t> place_of(Tabs const& tabs, std::optional<std::uint64_t> shown)
    {
        // The shown tab may be of another sort, such as a note. Its id is then not found among
        // these tabs, and the answer is none.
        if (!shown)
            return std::nullopt;
        auto const at = std::ranges::find_if(tabs, [&](auto const& tab) { return tab.id == *shown; });
        return at == tabs.end() ? std::nullopt : std::optional(static_cast<std::size_t>(at - tabs.begin()));
    }

} // namespace

/// The board (drawing) tab the focused group shows, by index; none.
std::optional<std::size_t> WendleApp::focused_board() const
{
    // An index into m_tabs.boards, which holds only until that list changes; the tab's id is what
    // lasts.
    return place_of(m_tabs.boards, m_tabs.groups.focused().active);
}

std::optional<std::size_t> WendleApp::focused_drawing() const
{
    return place_of(m_tabs.drawings, m_tabs.groups.focused().active);
}

/// The registered kind the card's "wendle" table names; none.
BoardCardKind const* WendleApp::plugin_card_kind(wendle_core::board::Node const& card) const
{
    // Null for a card that names no kind and also for one whose kind isn't registered now, so
    // callers treat both as ordinary cards.
    std::optional<std::string> const kind = PluginCards::kind_of(card);
    return kind ? m_plugin_cards->find(*kind) : nullptr;
}

/// Appends the entries plugins registered for `zone`, each carrying `value`.
void WendleApp::add_plugin_entries(std::vector<MenuEntry>& entries, std::string const& zone, std::string const& value)
{
    // Without a provider for plugin entries the menu keeps just its own.
    if (!m_plugins.seams.entries)
        return;
    sidebar_menus::add_grouped(entries, m_plugins.seams.entries(zone, std::nullopt, value));
}

/// The context menu a board view asked for on `tab`.
std::vector<MenuEntry> WendleApp::board_menu(BoardTab const& tab, wendle_editor::board::BoardMenu const& request)
{
    namespace menu = wendle_editor::board::menu;
    namespace kind = wendle_core::board::kind;
    // Builds entries only and changes nothing on the board; the work is done by board_action once
    // one is chosen. A tab without a view gets an empty menu.
    std::vector<MenuEntry> out;
    if (!tab.view)
        return out;
    wendle_editor::board::BoardView const& view = *tab.view;
    wendle_core::board::Board const& board = view.doc().board;
    std::uint64_t const id = tab.id;
    // Already quoted, so the JSON templates below put it in without quotes of their own.
    std::string const path = wendle_core::json::quoted(board_path(tab.path, m_vault_path));

    if (auto const* empty = std::get_if<menu::Board>(&request)) {
        // The place the menu was asked for travels in the entries, so a new card or group goes
        // there and not to where the pointer is when the entry is clicked.
        gui::Pos2 const at = empty->at;
        out.push_back(board_item(id, "Add a card", board_act::AddText { at }, Icon::NewNote));
        out.push_back(board_item(id, "Add a group", board_act::AddGroup { at }, Icon::Folder));
        // Left out when no kinds are registered, rather than opening onto an empty submenu.
        if (!m_plugin_cards->empty()) {
            std::vector<MenuEntry> kinds;
            // Each entry holds the plugin and key as text instead of a pointer to the kind, and
            // board_action looks the kind up again.
            for (BoardCardKind const& kind : m_plugin_cards->kinds())
                kinds.push_back(board_item(id, kind.label, board_act::AddPluginCard { at, kind.plugin, kind.key })
                                    .with_icon(Lead::of(kind.icon)));
            out.push_back(MenuEntry::submenu("Add a plugin's card", std::move(kinds)));
        }
        out.push_back(board_item(id, "Paste", board_act::Paste {}, Icon::Copy));
        out.push_back(MenuEntry::rule());
        out.push_back(board_item(id, "Select all", board_act::SelectAll {}));
        out.push_back(board_item(id, "Show everything", board_act::Fit {}, Icon::Fit));
        out.push_back(MenuEntry::rule());
        out.push_back(board_item(id, "Export\u2026", board_act::Export {}, Icon::Canvas));
        // The doubled braces are literal ones to fmt. A board plan.canvas asked at 10.4, -3.6
        // gives {"path":"plan.canvas","x":10,"y":-4}.
        add_plugin_entries(out, std::string(ZoneName::menu(ZoneName::BoardMenu)),
            fmt::format(R"({{"path":{},"x":{},"y":{}}})", path, whole(at.x), whole(at.y)));
    } else if (auto const* on_card = std::get_if<menu::Card>(&request)) {
        std::string const& card_id = on_card->id;
        auto const found = std::ranges::find(board.nodes, card_id, &wendle_core::board::Node::id);
        // Null when the board has no card with that id; the entries below allow for it.
        wendle_core::board::Node const* card = found == board.nodes.end() ? nullptr : &*found;
        // With several items selected the entries for a single card give way to grouping.
        if (view.selected.size() >= 2) {
            // The request for a card brings no position along, so the view's pointer is used, or
            // the middle of what it shows when there is no pointer.
            gui::Pos2 const at = view.pointer.value_or(view.camera.centre);
            out.push_back(board_item(id, "Group them", board_act::AddGroup { at }, Icon::Folder));
        } else if (card) {
            // A text card of a registered plugin kind gets no Edit entry. One whose kind isn't
            // registered is offered it like any text card.
            if (std::holds_alternative<kind::Text>(card->kind) && !plugin_card_kind(*card))
                out.push_back(board_item(id, "Edit", board_act::Edit { card_id }, Icon::Rename));
            else if (std::holds_alternative<kind::File>(card->kind) || std::holds_alternative<kind::Link>(card->kind))
                out.push_back(board_item(id, "Open", board_act::Open { card_id }, Icon::Reveal));
            else if (std::holds_alternative<kind::Group>(card->kind))
                out.push_back(board_item(id, "Rename", board_act::Edit { card_id }, Icon::Rename));
        }
        // The mark follows the card that was clicked, while choosing a colour goes to everything
        // selected.
        out.push_back(colour_row(id, card ? card->color : std::nullopt));
        out.push_back(MenuEntry::rule());
        out.push_back(board_item(id, "Bring to front", board_act::Raise {}, Icon::ArrowUp));
        out.push_back(board_item(id, "Send to back", board_act::Lower {}, Icon::ArrowDown));
        out.push_back(board_item(id, "Duplicate", board_act::Duplicate {}, Icon::Copy));
        out.push_back(board_item(id, "Copy", board_act::Copy {}));
        // Takes the clicked card's id, unlike Copy, Cut and Delete around it, which work on the
        // selection.
        out.push_back(board_item(id, "Copy a link to it", board_act::CopyLink { card_id }, Icon::Link));
        out.push_back(board_item(id, "Cut", board_act::Cut {}));
        out.push_back(MenuEntry::rule());
        out.push_back(board_item(id, "Delete", board_act::Delete {}, Icon::Trash).dangerous());
        // Plugins get the clicked card and the whole selection apart, so an entry can act on
        // either.
        add_plugin_entries(out, std::string(ZoneName::menu(ZoneName::BoardCardMenu)),
            fmt::format(R"({{"path":{},"id":{},"type":{},"selected":{}}})", path, wendle_core::json::quoted(card_id),
                wendle_core::json::quoted(type_text(card)), json_list(view.selected)));
    } else if (auto const* on_edge = std::get_if<menu::Connection>(&request)) {
        std::string const& edge_id = on_edge->id;
        auto const found = std::ranges::find(board.edges, edge_id, &wendle_core::board::Edge::id);
        // An empty label counts as no name, so the entry then reads "Name it".
        bool const named = found != board.edges.end() && found->label && !found->label->empty();
        out.push_back(board_item(id, named ? "Rename" : "Name it", board_act::Edit { edge_id }, Icon::Rename));
        out.push_back(MenuEntry::rule());
        // The rows are drawn from the arrow's present look, so they are left out when it isn't on
        // the board.
        if (found != board.edges.end())
            line_rows(out, id, *found);
        out.push_back(colour_row(id, found != board.edges.end() ? found->color : std::nullopt));
        out.push_back(MenuEntry::rule());
        out.push_back(board_item(id, "Delete", board_act::Delete {}, Icon::Trash).dangerous());
        // Arrows are described to plugins by path and id alone.
        add_plugin_entries(out, std::string(ZoneName::menu(ZoneName::BoardArrowMenu)),
            fmt::format(R"({{"path":{},"id":{}}})", path, wendle_core::json::quoted(edge_id)));
    }
    return out;
}

// Carries out one chosen entry or board command. It brings the tab to the front, finds it again,
// gives its view the keyboard and then runs the action; a tab or view that is gone ends it
// quietly.
void WendleApp::board_action(gui::Context& ctx, std::uint64_t tab, BoardAct const& act, double now)
{
    BoardTab* board = m_tabs.board(tab);
    if (!board)
        return;
    activate_id(tab);
    // Activating saves the tab left, which may move the list: found again.
    board = m_tabs.board(tab);
    if (!board || !board->view)
        return;
    // Handled before the view is focused, so copying a link leaves the keyboard where it was. The
    // card c1 of plans/a.canvas gives [[plans/a.canvas#^c1]].
    if (auto const* link = std::get_if<board_act::CopyLink>(&act)) {
        // Through the frame's output, as every copy of the window goes.
        ctx.copy_text(fmt::format("[[{}#^{}]]", board_path(board->path, m_vault_path), link->id));
        flash("A link to that card is on the clipboard", now);
        return;
    }
    // Held for the action: opening what a card points at may close tabs.
    std::shared_ptr<wendle_editor::board::BoardView> const kept = board->view;
    wendle_editor::board::BoardView& view = *kept;
    // The keyboard goes to the board before the action runs, so an action that needs it elsewhere
    // can still take it afterwards.
    view.focus(ctx);
    namespace ba = board_act;
    std::visit(
        [&](auto const& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, ba::AddText>) {
                (void)view.add_text({}, a.at);
            } else if constexpr (std::is_same_v<A, ba::AddGroup>) {
                (void)view.add_group(a.at);
            } else if constexpr (std::is_same_v<A, ba::Paste>) {
                // Only asks the window for a paste; nothing is added to the board at this point.
                ctx.send_viewport_cmd(gui::output::command::RequestPaste {});
            } else if constexpr (std::is_same_v<A, ba::Copy> || std::is_same_v<A, ba::Cut>) {
                // Cut is a copy followed by a delete. With nothing to copy it returns first, so
                // nothing is deleted that didn't reach the clipboard.
                std::optional<std::string> text = view.copy_selection();
                if (!text)
                    return;
                ctx.copy_text(std::move(*text));
                if constexpr (std::is_same_v<A, ba::Cut>)
                    view.delete_selected();
            } else if constexpr (std::is_same_v<A, ba::Edit>) {
                view.edit(a.id);
            } else if constexpr (std::is_same_v<A, ba::Open>) {
                auto const& nodes = view.doc().board.nodes;
                // The board may have changed since the menu was built, so the card is looked up
                // again and a missing one is ignored.
                auto const card = std::ranges::find(nodes, a.id, &wendle_core::board::Node::id);
                if (card == nodes.end())
                    return;
                // A file card stores its path from the vault's folder, so it opens only when there
                // is a vault. Cards of other kinds do nothing here.
                if (auto const* site = std::get_if<wendle_core::board::kind::Link>(&card->kind))
                    open_from_board(wendle_editor::board::open::Link { site->url });
                else if (auto const* file = std::get_if<wendle_core::board::kind::File>(&card->kind);
                         file && m_vault_path)
                    open_from_board(wendle_editor::board::open::Path { *m_vault_path / fs::path(file->file) });
            } else if constexpr (std::is_same_v<A, ba::CopyLink>) {
                // Carried out above, before the view takes the keyboard.
            } else if constexpr (std::is_same_v<A, ba::Delete>) {
                view.delete_selected();
            } else if constexpr (std::is_same_v<A, ba::Duplicate>) {
                view.duplicate_selected();
            } else if constexpr (std::is_same_v<A, ba::Color>) {
                // No colour in the action is the "No color" choice, and a preset arrives as its
                // number text.
                view.color_selected(a.color);
            } else if constexpr (std::is_same_v<A, ba::Raise>) {
                view.raise_selected();
            } else if constexpr (std::is_same_v<A, ba::Lower>) {
                view.lower_selected();
            } else if constexpr (std::is_same_v<A, ba::SetEnds>) {
                // This and the style change name their arrow by id, so they don't depend on the
                // selection as the actions above do.
                view.set_ends(a.id, a.from_arrow, a.to_arrow);
            } else if constexpr (std::is_same_v<A, ba::SetStyle>) {
                // A missing value is the row's default choice, such as Curved or Solid.
                view.set_edge_style(a.id, a.key, a.value);
            } else if constexpr (std::is_same_v<A, ba::Fit>) {
                view.fit();
            } else if constexpr (std::is_same_v<A, ba::SelectAll>) {
                view.select_all();
            } else if constexpr (std::is_same_v<A, ba::AddPluginCard>) {
                // The kind may have gone since the menu was built, for instance with its plugin;
                // then no card is added.
                if (BoardCardKind const* kind = m_plugin_cards->find(a.plugin, a.kind))
                    (void)view.add_node(new_plugin_card(*kind, a.at));
            } else {
                // An action added to BoardAct without a branch here stops the build instead of
                // opening the export dialog.
                static_assert(std::is_same_v<A, ba::Export>);
                open_board_export(tab);
            }
        },
        act);
}

} // namespace wendle_app::app
