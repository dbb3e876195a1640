// Every place a plugin may put an entry, walked in wendle's real window: the
// fixture plugin acme.zones (tests/wendle_app/fixtures/plugins), approved,
// puts one entry titled after its place into each of wendle's 18 places at
// start-up. The walk opens each place as a user would, with clicks the window
// system synthesizes (xdotool): a right click on a note, a file, a folder, the
// tab, the editor, empty board, a card, an arrow, the new-note button, a tag
// and the two headings; a look at the title bar, the board's and the
// drawing's trays, and the headings' buttons under the pointer. It finds the
// entry there, as a screen reader would, and fails for each place that drops
// its own. The note menu's entry and the left title-bar button are rested on
// until their cards show. Its panel, counting 3, shows the count in the
// list of panels; pinned, its button's right-click menu holds its entry.
//   wendle_app_checks plugin_zones OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_<place>.png for each place (a "/" in its name as "-")
// and OUT-PREFIX_note_card.png and _titlebar-left_card.png to look at. Takes
// a display of its own (Xvfb). Exits 77 (a skip for CTest) without a display
// or xdotool, 1 when a check fails.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/plugins.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_script/names/zone.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "wendle_ui/tabs.hpp"
#include "window_checks.hpp"

namespace plugin_zones_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_PLUGIN_ZONES_CHECK_OWN_DISPLAY";
constexpr char const* PLUGIN = "acme.zones";

/// What the window shows while a place is looked for.
enum class Opens : std::uint8_t { Note, Board, Drawing };
/// Where the pointer goes to open the place.
enum class Target : std::uint8_t {
    None,
    NoteRow,
    FileRow,
    FolderRow,
    Tab,
    Editor,
    EmptyBoard,
    Card,
    Arrow,
    NewNote,
    TagChip,
    NotesHeading,
    TagsHeading,
    PanelsButton,
    PinnedPanel,
};
/// How the entry shows: in the menu a right click on the target opens, as
/// a button, as a button while the pointer is on the target, or as a row of
/// the list a click on the target opens.
enum class Shows : std::uint8_t { InMenu, Button, ButtonUnderPointer, InList };

struct Zone {
    std::string_view place;
    char const* title;
    Opens opens;
    Target target;
    Shows shows;
    /// Rested on until its card shows.
    bool card = false;
    /// One of the script's entries (not the panel's row in the list of panels).
    bool entry = true;
};

constexpr Zone ZONES[] = {
    { "note", "Zone note", Opens::Note, Target::NoteRow, Shows::InMenu, true },
    { "file", "Zone file", Opens::Note, Target::FileRow, Shows::InMenu },
    { "folder", "Zone folder", Opens::Note, Target::FolderRow, Shows::InMenu },
    { "tab", "Zone tab", Opens::Note, Target::Tab, Shows::InMenu },
    { "editor", "Zone editor", Opens::Note, Target::Editor, Shows::InMenu },
    { "new-note", "Zone new note", Opens::Note, Target::NewNote, Shows::InMenu },
    { "tag", "Zone tag", Opens::Note, Target::TagChip, Shows::InMenu },
    { "titlebar/left", "Zone titlebar left", Opens::Note, Target::None, Shows::Button, true },
    { "titlebar/right", "Zone titlebar right", Opens::Note, Target::None, Shows::Button },
    { "header/notes", "Zone notes heading", Opens::Note, Target::NotesHeading, Shows::ButtonUnderPointer },
    { "header/tags", "Zone tags heading", Opens::Note, Target::TagsHeading, Shows::ButtonUnderPointer },
    { "heading/notes", "Zone notes menu", Opens::Note, Target::NotesHeading, Shows::InMenu },
    { "heading/tags", "Zone tags menu", Opens::Note, Target::TagsHeading, Shows::InMenu },
    { "board", "Zone board", Opens::Board, Target::EmptyBoard, Shows::InMenu },
    { "board-card", "Zone board card", Opens::Board, Target::Card, Shows::InMenu },
    { "board-arrow", "Zone board arrow", Opens::Board, Target::Arrow, Shows::InMenu },
    { "tray", "Zone tray", Opens::Board, Target::None, Shows::Button },
    { "drawing-tray", "Zone drawing tray", Opens::Drawing, Target::None, Shows::Button },
    // The plugin's panel, not pinned, is counted on the panels button and
    // its row in their list; pinned, its button's menu holds its entry.
    { "panels", "Zones panel", Opens::Note, Target::PanelsButton, Shows::InList, false, false },
    { "panel/own/side", "Zone panel menu", Opens::Note, Target::PinnedPanel, Shows::InMenu },
};
constexpr char const* PANEL = "acme.zones/side";

enum class Stage { Opening, Show, Act, Look, Rest, Close, Done };

class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    Zone const& zone() const { return ZONES[m_at]; }

    fs::path shown_file(Opens opens) const
    {
        switch (opens) {
        case Opens::Note:
            return m_notes / "Welcome.md";
        case Opens::Board:
            return m_notes / "Plan.canvas";
        case Opens::Drawing:
            return m_notes / "Sketch.excalidraw";
        }
        return {};
    }

    /// How many of the script's entries the window holds.
    std::size_t entries() const
    {
        return static_cast<std::size_t>(std::ranges::count(
            m_app->plugins().script_items, std::string(PLUGIN), &wendle_app::app::ScriptItem::plugin));
    }
    static std::size_t entries_walked()
    {
        return static_cast<std::size_t>(std::ranges::count(ZONES, true, &Zone::entry));
    }
    bool panel_counted() const
    {
        auto const* panel = m_app->registries().panels.get(PANEL);
        return panel && panel->badge == std::optional<std::uint32_t>(3);
    }

    wendle_editor::board::BoardView* board() const
    {
        for (wendle_app::app::BoardTab& tab : m_app->tabs_mut().boards)
            if (tab.path == shown_file(Opens::Board) && tab.view && m_app->shown_path() == tab.path)
                return tab.view.get();
        return nullptr;
    }

    /// Whether the file the zone needs is in front and drawn.
    bool showing(gui::Context& ctx) const
    {
        fs::path const file = shown_file(zone().opens);
        if (m_app->shown_path() != file)
            return false;
        switch (zone().opens) {
        case Opens::Note:
            return !m_app->placed().empty();
        case Opens::Board: {
            wendle_editor::board::BoardView* view = board();
            return view && view->fitted && drawn_at(ctx, view->id());
        }
        case Opens::Drawing:
            return std::ranges::any_of(m_app->tabs().drawings,
                [&](wendle_app::app::DrawingTab const& tab) { return tab.path == file && tab.view; });
        }
        return false;
    }

    /// Where the pointer goes for the zone's target, once it is drawn.
    std::optional<gui::Pos2> target(gui::Context& ctx) const
    {
        auto centre
            = [](std::optional<gui::Rect> const& rect) { return rect ? std::optional(rect->center()) : std::nullopt; };
        auto row = [&](fs::path const& path) { return centre(drawn_at(ctx, wendle_ui::sidebar::row_id(path))); };
        auto heading = [&](char const* id) {
            std::optional<gui::Rect> const rect = drawn_at(ctx, gui::id::child(gui::id::make("section"), id));
            // Left of where the heading's buttons come.
            return rect ? std::optional(gui::Pos2 { rect->min.x + 60.0f, rect->center().y }) : std::nullopt;
        };
        switch (zone().target) {
        case Target::None:
            return std::nullopt;
        case Target::NoteRow:
            return row(m_notes / "Welcome.md");
        case Target::FileRow:
            return row(m_notes / "Sprout.png");
        case Target::FolderRow:
            return row(m_notes / "Garden");
        case Target::Tab: {
            auto const& notes = m_app->tabs().notes;
            auto const tab = std::ranges::find(notes, shown_file(Opens::Note), &wendle_app::app::Tab::path);
            return tab == notes.end() ? std::nullopt : centre(drawn_at(ctx, wendle_ui::tabs::tab_id(tab->id)));
        }
        case Target::Editor: {
            gui::Rect const body = m_app->placed().front().body;
            return gui::Pos2 { body.center().x, body.max.y - 60.0f };
        }
        case Target::EmptyBoard: {
            wendle_editor::board::BoardView* view = board();
            return view ? std::optional(view->camera.to_screen(view->rect, { 1330.0f, 300.0f })) : std::nullopt;
        }
        case Target::Card: {
            wendle_editor::board::BoardView* view = board();
            if (!view)
                return std::nullopt;
            auto const& nodes = view->doc().board.nodes;
            auto const card = std::ranges::find(nodes, std::string("compost"), &wendle_core::board::Node::id);
            if (card == nodes.end())
                return std::nullopt;
            return view->camera.card_rect(view->rect, card->x, card->y, card->width, card->height).center();
        }
        case Target::Arrow: {
            wendle_editor::board::BoardView* view = board();
            if (!view)
                return std::nullopt;
            auto const& edges = view->doc().board.edges;
            auto const edge = std::ranges::find(edges, std::string("e5"), &wendle_core::board::Edge::id);
            if (edge == edges.end())
                return std::nullopt;
            std::optional<wendle_editor::board::EdgePath> const path = view->path(view->rect, *edge);
            return path && !path->points.empty() ? std::optional(path->points[path->points.size() / 2]) : std::nullopt;
        }
        case Target::NewNote:
            return centre(drawn_at(ctx, gui::id::make("sb-new")));
        case Target::TagChip:
            return centre(labelled(ctx, "#zones"));
        case Target::NotesHeading:
            return heading("notes");
        case Target::TagsHeading:
            return heading("tags");
        case Target::PanelsButton:
            return centre(labelled(ctx, "All panels"));
        case Target::PinnedPanel:
            return centre(labelled(ctx, "Zones panel"));
        }
        return std::nullopt;
    }

    /// The zone's entry is drawn where it belongs.
    std::optional<gui::Rect> entry(gui::Context& ctx) const
    {
        if (zone().shows == Shows::InMenu && !m_app->modals().menu)
            return std::nullopt;
        if (zone().shows == Shows::InList && !m_app->modals().panel_picker)
            return std::nullopt;
        return labelled(ctx, zone().title);
    }

    std::string shot_name() const
    {
        std::string name(zone().place);
        std::ranges::replace(name, '/', '-');
        return name;
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening: {
            if (waiting_for(opened() && entries() == entries_walked() && panel_counted()))
                return;
            check(entries() == entries_walked(), "the plugin's script put an entry into each of the places");
            check(panel_counted(), "the plugin's panel counts 3");
            // Every one of wendle's places has a row of the walk, so a place
            // left out of it fails here.
            std::set<std::string_view> walked;
            for (Zone const& z : ZONES)
                walked.insert(z.place);
            for (std::string_view const place : wendle_script::names::ZoneName::MENUS)
                check(walked.contains(place), "the walk looks in " + std::string(place));
            next(Stage::Show);
            return;
        }
        case Stage::Show: {
            if (m_app->shown_path() != shown_file(zone().opens))
                m_app->open_looking(shown_file(zone().opens), true);
            // Pinned as a user pins it from the list, for a button of its own.
            auto& pinned = m_app->settings_mut().pinned_panels;
            if (zone().target == Target::PinnedPanel && std::ranges::find(pinned, PANEL) == pinned.end())
                pinned.emplace_back(PANEL);
            bool const shown = showing(ctx);
            bool const aimed = zone().target == Target::None || target(ctx).has_value();
            if (waiting_for(steady(shown && aimed && m_frames > 10 && !m_hands.busy())))
                return;
            check(shown && aimed, std::string(zone().place) + ": what it is on is drawn");
            next(Stage::Act);
            return;
        }
        case Stage::Act: {
            std::optional<gui::Pos2> const point = target(ctx);
            if (zone().shows == Shows::InMenu && point)
                m_hands.run({ focus(), at(*point), "sleep 0.3", "click 3", "sleep 0.3" });
            else if (zone().shows == Shows::InList && point)
                m_hands.run({ focus(), at(*point), "sleep 0.3", "click 1", "sleep 0.3" });
            else if (point)
                m_hands.run({ focus(), at(*point), "sleep 0.4" });
            next(Stage::Look);
            return;
        }
        case Stage::Look: {
            std::optional<gui::Rect> const found = entry(ctx);
            if (waiting_for(steady(!m_hands.busy() && found.has_value() && waited(0.4))))
                return;
            check(found.has_value(),
                std::string(zone().place) + ": the plugin's \u201c" + zone().title + "\u201d is there");
            screenshot(ctx, shot_name());
            if (found && zone().card) {
                m_hands.run({ at(found->center()), "sleep 0.2" });
                next(Stage::Rest);
                return;
            }
            next(Stage::Close);
            return;
        }
        case Stage::Rest:
            if (m_hands.busy() || !rested(ctx, 1.2))
                return;
            screenshot(ctx, shot_name() + "_card");
            next(Stage::Close);
            return;
        case Stage::Close:
            if (m_app->modals().menu || m_app->modals().panel_picker) {
                if (!m_hands.busy())
                    m_hands.run({ "key Escape", "sleep 0.3" });
                if (!waited(PATIENT))
                    return;
                check(false, std::string(zone().place) + ": Escape closes what it opened");
            }
            if (m_hands.busy())
                return;
            // The pointer off whatever it opened, where it lights nothing.
            m_hands.run({ at({ 640.0f, 790.0f }), "sleep 0.2" });
            if (++m_at == std::size(ZONES))
                next(Stage::Done);
            else
                next(Stage::Show);
            return;
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    std::size_t m_at = 0;
};

int run_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    fs::path const vault = args.get("--vault");
    Home const home(vault, "mode\t" + look + "\nwelcome_seen\ttrue\n");
    // What the fixture vault lacks for a walk over every place: a file that
    // isn't a note at the top, a tag and a drawing.
    std::error_code copied;
    fs::copy_file(home.notes / "Garden" / "sprout.png", home.notes / "Sprout.png", copied);
    check(!copied, "a picture at the vault's top");
    (void)home.dir.write("Notes/Tagged.md", "# Tagged\n\nFiled under #zones.\n");
    (void)home.dir.write("Notes/Sketch.excalidraw",
        R"({"type":"excalidraw","version":2,"source":"wendle","elements":[],"appState":{},"files":{}})");
    if (!install_fixture_plugin(vault, home.dir.path() / ".config/wendle", PLUGIN))
        return 1;
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    int const code = run_checks(driven_by<Driver>(setup), TOP_LEFT);
    return code != 0 ? code : outcome();
}

} // namespace plugin_zones_checks

int wendle_check::plugin_zones_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_zones OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_zones_checks::OWN_DISPLAY,
            .needs = { "xdotool" } },
        plugin_zones_checks::run_check);
}
