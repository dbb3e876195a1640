// The commands on notes: making, saving, renaming, moving, copying and
// exporting them, links' titles, favourites and waypoints, deleting, templates
// and the dated notes.

#include <chrono>

#include <fmt/format.h>

#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/actions_steps.hpp"
#include "wendle_app/app/command_table.hpp"
#include "wendle_app/app/commands_steps.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/sidebar/tree.hpp"

namespace wendle_app::app::commands {

namespace fs = std::filesystem;
using wendle_ui::keymap::Command;

namespace {

    // Runs the commands that act on notes and lists them in note_rows for the command table.
    // Mostly they find the note meant, refuse through app.cant when there is none, then hand the
    // work to WendleApp, a menu action, or a picker or question that carries on from there. The
    // target is found in three ways, and a new command has to choose among them: front_tab, often
    // through needs_note, for the note tab in front; shown_path for the path on show; and
    // chosen_entry where the sidebar's entry may come first.
    constexpr std::string_view OPEN_A_NOTE = "Open a note first";
    constexpr std::string_view ONE_FILE
        = "This vault keeps its notes inside one file, so they have no path of their own";

    using wendle_core::vault::same_path;

    /// Below `folder`, part by part, and not the folder itself.
    bool inside(fs::path const& path, fs::path const& folder)
    {
        return !same_path(path, folder) && wendle_core::vault::starts_with(path, folder);
    }

    /// The note tab in front; without one, says so.
    Tab const* needs_note(WendleApp& app, double now)
    {
        // The message has been given by the time this returns null, so callers just stop.
        Tab const* tab = app.front_tab();
        if (!tab)
            app.cant(OPEN_A_NOTE, now);
        return tab;
    }

} // namespace

struct NoteCommands {
    static void new_note(WendleApp& app, gui::Context&, Command, double now) { app.new_note(std::nullopt, now); }

    static void save(WendleApp& app, gui::Context&, Command, double now)
    {
        // What couldn't be written is told by each save; all written, the
        // command says so, as a save that changed nothing shows nothing else.
        if (app.save_all(now).empty())
            app.flash("Saved", now);
    }

    static void rename(WendleApp& app, gui::Context& ctx, Command, double now)
    {
        // With false the sidebar's focused entry counts even when the tree hasn't the keyboard;
        // trash and delete_forever pass true.
        std::optional<fs::path> path = CommandsSteps::chosen_entry(app, ctx, false);
        if (!path) {
            app.cant(OPEN_A_NOTE, now);
            return;
        }
        // Tested before the switch to the folder below, while the path is still the one chosen.
        if (app.m_tabs.shown_to_read(*path)) {
            app.cant("This is only to read", now);
            return;
        }
        // A note that stands for its folder is renamed through the folder. If folder_note_in gives
        // trips/about.md for trips and that is the note chosen, StartRename gets trips; another
        // note in trips keeps its own path. The parent test leaves out a bare file name, which has
        // no folder to ask about.
        if (app.m_fs && wendle_core::vault::is_note(*path) && path->has_parent_path()) {
            std::optional<fs::path> const note = wendle_core::vault::folder_note_in(*app.m_fs, path->parent_path());
            if (note && same_path(*note, *path))
                path = path->parent_path();
        }
        app.sidebar_action(wendle_ui::sidebar::action::StartRename { *path });
    }

    static void move(WendleApp& app, gui::Context&, Command, double now)
    {
        std::optional<fs::path> const path = app.shown_path();
        if (!path) {
            app.cant(OPEN_A_NOTE, now);
            return;
        }
        if (!app.kept_to_read(*path, now))
            app.open_move_picker({ *path }, now);
    }

    static void duplicate(WendleApp& app, gui::Context&, Command, double now)
    {
        // The explicit fs::path makes a copy, so the path stays valid should the list of tabs
        // change while duplicate runs.
        if (Tab const* tab = needs_note(app, now))
            app.duplicate(fs::path(tab->path), now);
    }

    static void extract(WendleApp& app, gui::Context&, Command, double now) { app.extract_to_note(now); }

    static void merge(WendleApp& app, gui::Context&, Command, double now) { app.open_merge_picker(now); }

    static void path_out(WendleApp& app, gui::Context& ctx, Command command, double now)
    {
        if (Tab const* tab = needs_note(app, now)) {
            // Copying and revealing both need a path on disk, so this test comes before the choice
            // between them. What isn't CopyPath here is RevealNote, the other row that leads to
            // this function.
            if (!app.on_disk(tab->path))
                app.cant(ONE_FILE, now);
            else if (command == Command::CopyPath)
                app.menu_action(ctx, menu_action::CopyPath { tab->id }, now);
            else
                app.reveal(tab->path);
        }
    }

    static void copy_markdown(WendleApp& app, gui::Context& ctx, Command command, double now)
    {
        // The action's second value is true for CopyPlainMarkdown and false for CopyMarkdown.
        if (Tab const* tab = needs_note(app, now))
            app.menu_action(ctx, menu_action::CopyMarkdown { tab->id, command == Command::CopyPlainMarkdown }, now);
    }

    static void page(WendleApp& app, gui::Context& ctx, Command command, double now)
    {
        if (Tab const* tab = needs_note(app, now)) {
            using What = menu_action::Page::What;
            // Print is what remains once the two exports are ruled out, so another command sent
            // here without a test of its own would print.
            What const what = command == Command::ExportPage ? What::ExportPage
                : command == Command::ExportMarkdown         ? What::ExportMarkdown
                                                             : What::Print;
            app.menu_action(ctx, menu_action::Page { what, tab->path }, now);
        }
    }

    static void link_titles(WendleApp& app, gui::Context&, Command, double now)
    {
        Tab const* tab = needs_note(app, now);
        // Without a tab, needs_note has already spoken. A tab without an editor ends here
        // silently, as it has no document to search.
        if (!tab || !tab->editor)
            return;
        // Each pair is a place in the note and the address found there, gathered line by line from
        // the top before anything is fetched.
        std::vector<std::pair<std::size_t, std::string>> found;
        std::size_t const lines = tab->editor->document.text().len_lines();
        for (std::size_t line = 0; line < lines; ++line) {
            for (auto& url : tab->editor->bare_urls_on(line))
                found.push_back(std::move(url));
        }
        if (found.empty()) {
            app.cant("There are no bare web addresses in this note", now);
            return;
        }
        app.flash(found.size() == 1 ? std::string("Asking its page for its title…")
                                    : fmt::format("Asking {} pages for their titles…", found.size()),
            now);
        // The requests carry the tab's id and not the pointer, so they don't depend on where the
        // tab lies in memory.
        std::uint64_t const id = tab->id;
        // The smaller of the two sizes is used so that resize can cut the list but not pad it with
        // empty entries: 3 stay 3, and 80 become the first 50.
        found.resize(std::min<std::size_t>(found.size(), 50));
        for (auto& [position, address] : found)
            app.fetch_title(id, position, std::move(address), true);
    }

    static void random(WendleApp& app, gui::Context&, Command, double now)
    {
        Tab const* active = app.front_tab();
        std::optional<fs::path> const current = active ? std::optional(active->path) : std::nullopt;
        std::vector<fs::path> candidates;
        for (wendle_core::vault::Node const* node : wendle_core::vault::notes(app.m_vault.tree)) {
            // Leaves out the note in front, so the command leads somewhere else. With none in
            // front, every note is a candidate.
            if (!current || !same_path(node->path, *current))
                candidates.push_back(node->path);
        }
        // Also keeps the remainder below from being taken by zero.
        if (candidates.empty()) {
            app.cant("No other notes to open", now);
            return;
        }
        auto const since = std::chrono::system_clock::now().time_since_epoch();
        // The part of the clock below one second serves as the random number. With 250000003
        // nanoseconds and 7 candidates the remainder is 1, so the second one opens. A clock set
        // before the epoch gives 0, so no negative count reaches the unsigned cast.
        auto const nanos = since.count() < 0
            ? 0
            : std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() % 1'000'000'000;
        app.open_looking(candidates[static_cast<std::size_t>(nanos) % candidates.size()]);
    }

    static void show_in_sidebar(WendleApp& app, gui::Context&, Command, double now)
    {
        if (Tab const* tab = needs_note(app, now)) {
            app.m_sidebar.show_path(tab->path, app.m_vault_path);
            app.save_session();
        }
    }

    static void favourite(WendleApp& app, gui::Context&, Command, double now)
    {
        if (Tab const* tab = needs_note(app, now)) {
            // Copied because it is needed again for the message, after set_favourite has run.
            fs::path const path = tab->path;
            // One command both adds and removes, going by whether the note is in the list now.
            // Without a vault path the list can't be asked, and the choice is to add. The message
            // is shown only if set_favourite returns true.
            bool const add = !app.m_vault_path || !app.m_vault.favourites.contains(*app.m_vault_path, path);
            if (app.set_favourite(path, add))
                app.flash(add ? fmt::format("“{}” is in your favourites", app.shown_name(path))
                              : fmt::format("“{}” is out of your favourites", app.shown_name(path)),
                    now);
        }
    }

    static void open_favourite(WendleApp& app, gui::Context&, Command, double now) { app.open_favourites_picker(now); }

    static void insert_waypoint(WendleApp& app, gui::Context&, Command, double) { app.insert_waypoint(); }

    static void trash(WendleApp& app, gui::Context& ctx, Command, double now)
    {
        // With true the sidebar's entry counts only while the tree has the keyboard, so someone
        // typing in a note is asked about that note and not about an entry left focused in the
        // tree.
        std::optional<fs::path> const path = CommandsSteps::chosen_entry(app, ctx, true);
        if (!path) {
            app.cant(OPEN_A_NOTE, now);
            return;
        }
        if (app.m_tabs.shown_to_read(*path)) {
            app.cant("This is only to read", now);
            return;
        }
        ActionsSteps::ask_trash(app, { *path });
    }

    static void delete_forever(WendleApp& app, gui::Context& ctx, Command, double now)
    {
        std::vector<fs::path> paths;
        auto const& picked = app.m_sidebar.picked;
        // Several entries can be taken only while the sidebar has the keyboard and something is
        // picked; otherwise chosen_entry gives a single one, as for trash.
        if (gui::has_focus(ctx, wendle_ui::sidebar::keys_id()) && !picked.empty()) {
            for (fs::path const& one : picked) {
                // An entry below another picked one is dropped, since deleting the folder takes it
                // along. With notes, notes/a.md and b.md picked, notes and b.md are left. Each
                // entry is also tested against itself, where inside gives false, so none rules
                // itself out.
                bool const below
                    = std::ranges::any_of(picked, [&](fs::path const& other) { return inside(one, other); });
                if (!below)
                    paths.push_back(one);
            }
        } else if (std::optional<fs::path> const path = CommandsSteps::chosen_entry(app, ctx, true)) {
            paths.push_back(*path);
        } else {
            app.cant(OPEN_A_NOTE, now);
            return;
        }
        // Entries that are only to read are taken out and the rest go on, whereas trash stops at
        // its single one. The message is given from within the test, once for each entry taken
        // out.
        std::erase_if(paths, [&](fs::path const& path) {
            if (!app.m_tabs.shown_to_read(path))
                return false;
            app.cant("This is only to read", now);
            return true;
        });
        // The list is empty here when all the entries were only to read, and then there is nothing
        // to ask about.
        if (!paths.empty())
            ActionsSteps::ask_delete_now(app, paths);
    }

    static void insert_template(WendleApp& app, gui::Context&, Command, double now)
    {
        // Both refusals come before the picker opens, so nobody picks a template that then has no
        // note to go into.
        Tab const* active = app.front_tab();
        if (!active)
            app.cant("Open a note to put a template in", now);
        else if (active->read_only)
            app.cant("This is only to read", now);
        else
            app.open_template_picker("template-insert", "Insert template");
    }

    static void new_from_template(WendleApp& app, gui::Context&, Command, double)
    {
        // Clears a folder left from an earlier request, which would otherwise still be set when
        // the picker opens.
        app.m_templates.next_folder.reset();
        app.open_template_picker("template-new", "New note from template");
    }

    static void today(WendleApp& app, gui::Context&, Command, double) { app.open_daily(app.today()); }

    static void step_daily(WendleApp& app, gui::Context&, Command command, double)
    {
        // The flag means backwards: true for PrevDaily, false for NextDaily.
        app.step_daily(command == Command::PrevDaily);
    }

    static void period(WendleApp& app, gui::Context&, Command command, double)
    {
        // True stands for the week; OpenThisMonth, the other row that leads here, gives false.
        app.open_period(command == Command::OpenThisWeek);
    }
};

std::span<Row const> note_rows()
{
    using N = NoteCommands;
    // A command reaches its function through its row, so a new function needs one here too.
    // Functions with several rows, such as page with three, tell them apart by the Command passed
    // in. The array is static because the returned span points into it.
    static constexpr Row ROWS[] = {
        { Command::NewNote, &N::new_note },
        { Command::Save, &N::save },
        { Command::RenameNote, &N::rename },
        { Command::MoveNote, &N::move },
        { Command::DuplicateNote, &N::duplicate },
        { Command::ExtractToNote, &N::extract },
        { Command::MergeInto, &N::merge },
        { Command::CopyPath, &N::path_out },
        { Command::CopyMarkdown, &N::copy_markdown },
        { Command::CopyPlainMarkdown, &N::copy_markdown },
        { Command::ExportPage, &N::page },
        { Command::ExportMarkdown, &N::page },
        { Command::PrintNote, &N::page },
        { Command::LinkTitles, &N::link_titles },
        { Command::RevealNote, &N::path_out },
        { Command::RandomNote, &N::random },
        { Command::ShowInSidebar, &N::show_in_sidebar },
        { Command::Favourite, &N::favourite },
        { Command::OpenFavourite, &N::open_favourite },
        { Command::InsertWaypoint, &N::insert_waypoint },
        { Command::TrashNote, &N::trash },
        { Command::DeleteForever, &N::delete_forever },
        { Command::InsertTemplate, &N::insert_template },
        { Command::NewFromTemplate, &N::new_from_template },
        { Command::OpenToday, &N::today },
        { Command::PrevDaily, &N::step_daily },
        { Command::NextDaily, &N::step_daily },
        { Command::OpenThisWeek, &N::period },
        { Command::OpenThisMonth, &N::period },
    };
    return ROWS;
}

} // namespace wendle_app::app::commands
