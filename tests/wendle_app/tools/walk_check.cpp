// Walks through wendle's real window as someone new to it would, with the
// pointer and keys the window system synthesizes (xdotool), through the real
// start-up in a throwaway home folder. First by mouse: the sidebar's "New
// note" button, a heading typed, "Rename" from the note's menu, the note
// dragged into a folder, "Delete" from its menu, then the notice's "Undo";
// then by keyboard through the command palette: "New note", a heading,
// "Rename note", "Move note to…", "Delete note", and "Recently deleted…" to
// put it back. Each step is checked in the sidebar's tree and on disk:
//   wendle_app_checks walk OUT-PREFIX
// Leaves OUT-PREFIX_moved.png and OUT-PREFIX_renamed.png to look at.
// Takes a display of its own (Xvfb). Exits 77 (a skip for CTest) without
// a display or xdotool, 1 when a check fails.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "window_checks.hpp"

namespace walk_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_WALK_CHECK_OWN_DISPLAY";

enum class Stage {
    Opening,
    Made,
    Headed,
    RenameMenu,
    Renaming,
    Renamed,
    Moved,
    Shown,
    DeleteMenu,
    Asked,
    Deleted,
    Undone,
    PaletteOpen,
    Typed,
    KeyMade,
    KeyHeaded,
    KeyRenaming,
    KeyRenamed,
    KeyMoving,
    KeyMoved,
    KeyAsked,
    KeyDeleted,
    KeyPutting,
    KeyPutBack,
    Shot,
    Done
};

class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    std::optional<gui::Rect> row(gui::Context& ctx, fs::path const& path) const
    {
        return drawn_at(ctx, wendle_ui::sidebar::row_id(path));
    }

    bool in_tree(fs::path const& path) const
    {
        std::vector<wendle_core::vault::Node> const* siblings
            = wendle_core::vault::folder_of(m_app->tree(), m_notes, path.parent_path());
        return siblings && std::ranges::any_of(*siblings, [&](auto const& node) { return node.path == path; });
    }

    // Whether the note's text has the keys: it is the one shown and its
    // editor has the keyboard focus.
    bool typing_into(fs::path const& note) const
    {
        wendle_app::app::Tab const* tab = m_app->front_tab();
        return tab && tab->path == note && tab->editor && tab->editor->focused;
    }

    // Whether the palette's field has the keys; with `picker`, the picker
    // of that kind must have come in the command list's place.
    bool palette_has_keys(std::string_view picker = {}) const
    {
        auto const& palette = m_app->chrome().palette;
        return palette && palette->focused && (picker.empty() || (palette->picker && palette->picker->kind == picker));
    }

    // Whether the sidebar's rename field has the keys.
    bool renaming(fs::path const& path) const
    {
        auto const& rename = m_app->sidebar().rename;
        return rename && rename->path == path && rename->focus_given;
    }

    // The note the focused group shows, when it is a new "Untitled" one.
    std::optional<fs::path> untitled() const
    {
        std::optional<fs::path> const shown = m_app->shown_path();
        if (shown && shown->filename().string().starts_with("Untitled"))
            return shown;
        return std::nullopt;
    }

    // Both in the sidebar's tree and on disk, or neither.
    void check_there(fs::path const& path, bool there, std::string const& what)
    {
        check(in_tree(path) == there && fs::exists(path) == there,
            what + (there ? ": in the tree and on disk" : ": gone from the tree and the disk"));
    }

    // Right-clicks the row and lets the menu open.
    void menu_on(gui::Context& ctx, fs::path const& path, Stage then)
    {
        std::optional<gui::Rect> const r = row(ctx, path);
        check(r.has_value(), path.filename().string() + " shows in the sidebar");
        if (!r) {
            screenshot(ctx, "lost");
            next(Stage::Done);
            return;
        }
        m_hands.run({ at(r->center()), "sleep 0.2", "click 3", "sleep 0.5" });
        next(then);
    }

    // Clicks the open menu's row labelled `label`.
    bool pick(gui::Context& ctx, std::string_view label)
    {
        std::optional<gui::Rect> const r = labelled(ctx, label);
        check(r.has_value(), "the menu holds \"" + std::string(label) + "\"");
        if (!r)
            return false;
        m_hands.run({ at(r->center()), "sleep 0.2", "click 1", "sleep 0.4" });
        return true;
    }

    // Opens the command palette to type the command's name into it once
    // its field has the keys; `chosen` presses Enter on the row titled
    // `title` (the name typed when none) once the frame after shows it.
    void palette(std::string const& command, Stage chosen, std::string const& title = {})
    {
        m_command = command;
        m_typed = title.empty() ? command : title;
        m_hands.run({ "key ctrl+shift+p", "await palette" });
        m_after_palette = chosen;
        next(Stage::PaletteOpen);
    }

    void step(gui::Context& ctx) override
    {
        fs::path const projects = m_notes / "Projects";
        fs::path const planned = m_notes / "Garden plan.md";
        fs::path const renamed = m_notes / "Bed plan.md";
        fs::path const moved = projects / "Bed plan.md";
        fs::path const seeds = m_notes / "Seed list.md";
        fs::path const packets = m_notes / "Seed packets.md";
        fs::path const filed = projects / "Seed packets.md";
        switch (m_stage) {
        case Stage::Opening: {
            std::optional<gui::Rect> const made = drawn_at(ctx, gui::id::make("sb-new"));
            if (!opened() || !made)
                return;
            m_hands.run({ focus(), at(made->center()), "sleep 0.2", "click 1", "sleep 0.5" });
            next(Stage::Made);
            return;
        }
        case Stage::Made: {
            // Typed only once the new note's text has the keys: what comes
            // before would go elsewhere.
            std::optional<fs::path> const note = untitled();
            if (waiting_for(steady(note && typing_into(*note))))
                return;
            check(note.has_value(), "the sidebar's \"New note\" button opens a new note");
            if (!note) {
                next(Stage::Done);
                return;
            }
            check(typing_into(*note), "the new note's text has the keys");
            check_there(*note, true, "the new note");
            m_first = *note;
            m_hands.run({ "type --delay 40 '# Garden plan'", "key Return", "type --delay 40 'Beds by the wall'" });
            next(Stage::Headed);
            return;
        }
        case Stage::Headed:
            if (waiting_for(fs::exists(planned) && row(ctx, planned)))
                return;
            check_there(planned, true, "named after the heading typed");
            check_there(m_first, false, "the untitled name");
            menu_on(ctx, planned, Stage::RenameMenu);
            return;
        case Stage::RenameMenu:
            if (waiting_for(labelled(ctx, "Rename").has_value()))
                return;
            next(pick(ctx, "Rename") ? Stage::Renaming : Stage::Done);
            return;
        case Stage::Renaming:
            if (waiting_for(steady(renaming(planned))))
                return;
            check(renaming(planned), "\"Rename\" starts renaming in the sidebar");
            m_hands.run({ "key ctrl+a", "type --delay 40 'Bed plan'", "key Return", "sleep 0.5" });
            next(Stage::Renamed);
            return;
        case Stage::Renamed: {
            if (waiting_for(fs::exists(renamed)))
                return;
            check_there(renamed, true, "renamed in the sidebar");
            check_there(planned, false, "the heading's name");
            std::optional<gui::Rect> const from = row(ctx, renamed);
            std::optional<gui::Rect> const onto = row(ctx, projects);
            check(from && onto, "the note and the folder show in the sidebar");
            if (!from || !onto) {
                next(Stage::Done);
                return;
            }
            // Pressed, carried in small steps and let go on the folder's row.
            float const x = from->center().x;
            std::vector<std::string> hands { at(from->center()), "sleep 0.3", "mousedown 1", "sleep 0.2" };
            float const step = onto->center().y < from->center().y ? -4.0f : 4.0f;
            for (float y = from->center().y + step; std::abs(y - onto->center().y) > 4.0f; y += step) {
                hands.push_back(at({ x, y }));
                hands.push_back("sleep 0.03");
            }
            hands.push_back(at(onto->center()));
            hands.push_back("sleep 0.4");
            hands.push_back("mouseup 1");
            hands.push_back("sleep 0.5");
            m_hands.run(std::move(hands));
            next(Stage::Moved);
            return;
        }
        case Stage::Moved:
            if (waiting_for(fs::exists(moved)))
                return;
            check_there(moved, true, "dragged into the folder");
            check_there(renamed, false, "the note at the top");
            screenshot(ctx, "moved");
            next(Stage::Shown);
            return;
        case Stage::Shown:
            // The folder opens to show what was dropped in it.
            if (waiting_for(row(ctx, moved).has_value()))
                return;
            menu_on(ctx, moved, Stage::DeleteMenu);
            return;
        case Stage::DeleteMenu:
            if (waiting_for(labelled(ctx, "Delete").has_value()))
                return;
            next(pick(ctx, "Delete") ? Stage::Asked : Stage::Done);
            return;
        case Stage::Asked:
            // The note stays until the question is answered; Enter answers yes.
            if (waiting_for(steady(m_app->pending().has_value())))
                return;
            check(m_app->pending().has_value(), "\"Delete\" asks first");
            check_there(moved, true, "asked about");
            m_hands.run({ "key Return", "sleep 0.5" });
            next(Stage::Deleted);
            return;
        case Stage::Deleted: {
            if (waiting_for(!fs::exists(moved)))
                return;
            check_there(moved, false, "moved to Recently deleted");
            // The notice that says so offers to take it back.
            if (waiting_for(labelled(ctx, "Undo").has_value()))
                return;
            next(pick(ctx, "Undo") ? Stage::Undone : Stage::Done);
            return;
        }
        case Stage::Undone:
            if (waiting_for(fs::exists(moved) && in_tree(moved)))
                return;
            check_there(moved, true, "\"Undo\" puts it back");
            screenshot(ctx, "undone");
            m_hands.run({ at({ 900.0f, 400.0f }), "click 1", "sleep 0.3" });
            palette("New note", Stage::KeyMade);
            return;
        case Stage::PaletteOpen:
            if (waiting_for(steady(palette_has_keys())))
                return;
            check(palette_has_keys(), "the palette's shortcut opens it with the keys in its field");
            m_hands.run({ "type --delay 50 '" + m_command + "'", "sleep 0.3" });
            next(Stage::Typed);
            return;
        case Stage::Typed: {
            // What was typed may still be on its way to the palette.
            std::optional<std::size_t> const row = palette_row(*m_app, m_typed);
            if (waiting_for(row.has_value()))
                return;
            check(m_app->modals().palette, "the palette's shortcut opens it");
            if (!m_app->modals().palette) {
                screenshot(ctx, "lost");
                next(Stage::Done);
                return;
            }
            if (m_after_palette == Stage::KeyMade)
                screenshot(ctx, "palette");
            {
                // As someone reading the list would: down to the row titled
                // as typed, then Enter.
                std::vector<std::string> hands;
                for (std::size_t i = 0; i < row.value_or(0); ++i)
                    hands.push_back("key Down");
                hands.insert(hands.end(), { "sleep 0.2", "key Return", "sleep 0.5" });
                m_hands.run(std::move(hands));
            }
            next(m_after_palette);
            return;
        }
        case Stage::KeyMade: {
            std::optional<fs::path> const note = untitled();
            if (waiting_for(steady(note && typing_into(*note))))
                return;
            check(note.has_value(), "\"New note\" from the palette opens a new note");
            if (!note) {
                screenshot(ctx, "lost");
                next(Stage::Done);
                return;
            }
            check(typing_into(*note), "the new note's text has the keys");
            check_there(*note, true, "the new note from the palette");
            m_first = *note;
            m_hands.run({ "type --delay 40 '# Seed list'", "key Return", "type --delay 40 'Beans'" });
            next(Stage::KeyHeaded);
            return;
        }
        case Stage::KeyHeaded:
            if (waiting_for(fs::exists(seeds)))
                return;
            check_there(seeds, true, "named after the heading typed");
            palette("Rename note", Stage::KeyRenaming);
            return;
        case Stage::KeyRenaming:
            if (waiting_for(steady(renaming(seeds))))
                return;
            check(renaming(seeds), "\"Rename note\" from the palette renames the shown note in the sidebar");
            m_hands.run({ "key ctrl+a", "type --delay 40 'Seed packets'", "key Return", "sleep 0.5" });
            next(Stage::KeyRenamed);
            return;
        case Stage::KeyRenamed:
            if (waiting_for(fs::exists(packets)))
                return;
            check_there(packets, true, "renamed by keyboard");
            check_there(seeds, false, "the heading's name");
            screenshot(ctx, "renamed");
            palette("Move note to", Stage::KeyMoving, "Move note to\u2026");
            return;
        case Stage::KeyMoving:
            // The folder picker comes in the palette's place.
            if (waiting_for(steady(palette_has_keys("move"))))
                return;
            check(palette_has_keys("move"), "\"Move note to…\" asks where");
            m_hands.run({ "type --delay 50 'Projects'", "sleep 0.5", "key Return", "sleep 0.5" });
            next(Stage::KeyMoved);
            return;
        case Stage::KeyMoved:
            if (waiting_for(fs::exists(filed)))
                return;
            check_there(filed, true, "moved into the folder by keyboard");
            check_there(packets, false, "the note at the top");
            palette("Delete note", Stage::KeyAsked);
            return;
        case Stage::KeyAsked:
            if (waiting_for(steady(m_app->pending().has_value())))
                return;
            check(m_app->pending().has_value(), "\"Delete note\" asks first");
            check_there(filed, true, "asked about");
            m_hands.run({ "key Return", "sleep 0.5" });
            next(Stage::KeyDeleted);
            return;
        case Stage::KeyDeleted:
            if (waiting_for(!fs::exists(filed)))
                return;
            check_there(filed, false, "deleted by keyboard");
            palette("Recently deleted", Stage::KeyPutting, "Recently deleted\u2026");
            return;
        case Stage::KeyPutting:
            // The list of what was deleted, newest first: Enter puts it back.
            if (waiting_for(steady(palette_has_keys("deleted"))))
                return;
            check(palette_has_keys("deleted"), "\"Recently deleted…\" lists what was deleted");
            m_hands.run({ "key Return", "sleep 0.5" });
            next(Stage::KeyPutBack);
            return;
        case Stage::KeyPutBack:
            if (waiting_for(fs::exists(filed) && in_tree(filed)))
                return;
            check_there(filed, true, "put back by keyboard");
            next(Stage::Shot);
            return;
        case Stage::Shot:
            // Once every note tab is saved: what the note holds is what was
            // typed, and the Enter that ended the rename isn't among it.
            if (waiting_for(std::ranges::none_of(m_app->tabs().notes, [](auto const& tab) { return tab.dirty(); })
                    && read_file(moved).ends_with("# Garden plan\nBeds by the wall")
                    && read_file(filed).ends_with("# Seed list\nBeans")))
                return;
            check(read_file(moved).ends_with("# Garden plan\nBeds by the wall")
                    && read_file(filed).ends_with("# Seed list\nBeans"),
                "the notes hold what was typed and no more");
            next(Stage::Done);
            return;
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            next(Stage::Done);
            return;
        }
    }

    fs::path m_first;
    Stage m_after_palette = Stage::Done;
    std::string m_command;
    std::string m_typed;
};

int run_check(Arguments const& args)
{
    Home const home(std::nullopt, "welcome_seen\ttrue\n");
    (void)home.dir.write("Notes/Welcome.md", "# Welcome\n");
    (void)home.dir.write("Notes/Projects/Brief.md", "# Brief\n");
    // Controls are found by their accessibility nodes, as a screen reader would.
    return run_checks(driven_by<Driver>(Stepped::Setup { .notes = home.notes,
                          .out = args.get("OUT-PREFIX"),
                          .accessible = true,
                          .stuck = "the walk got stuck at step" }),
        TOP_LEFT);
}

} // namespace walk_checks

int wendle_check::walk_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks walk OUT-PREFIX", .own_display = walk_checks::OWN_DISPLAY },
        walk_checks::run_check);
}
