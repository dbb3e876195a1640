// Carrying out what the sidebar asked for, after its pass, in the order it
// was asked, and the sidebar's context menus. What the operations behind
// them don't do yet is logged, so a request never vanishes without a trace.

#include <algorithm>

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/actions_steps.hpp"
#include "wendle_app/app/export_steps.hpp"
#include "wendle_app/app/favourites_steps.hpp"
#include "wendle_app/app/outside.hpp"
#include "wendle_app/app/plugins_steps.hpp"
#include "wendle_app/app/sidebar_menus.hpp"
#include "wendle_app/app/strips_steps.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_plugin/manifest.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/config.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
namespace action = wendle_ui::sidebar::action;
using wendle_ui::keymap::Command;

namespace {

    using wendle_core::vault::same_path;

    /// The folder without "." parts or a trailing "/".
    fs::path plain_folder(fs::path const& path)
    {
        // Purely textual, so no disk is touched and links aren't followed. "/home/v/./" becomes
        // "/home/v/", whose last slash the next step takes off.
        fs::path normal = path.lexically_normal();
        // A path ending in "/" has an empty filename, and its parent is the same path without the
        // slash: "/home/v/" gives "/home/v". The root "/" has no filename either, but no relative
        // part, so it stays as it is.
        if (!normal.has_filename() && normal.has_relative_path())
            normal = normal.parent_path();
        return normal;
    }

    // The paths are compared as given first, and only when that fails in their plain form, so
    // "/home/v/" and "/home/v" count as one folder.
    bool same_folder(fs::path const& a, fs::path const& b)
    {
        return same_path(a, b) || same_path(plain_folder(a), plain_folder(b));
    }

    /// The owner of a plugin's section: the part before the first "/" when
    /// it reads as a plugin id.
    std::optional<std::string_view> owner_of(std::string_view section)
    {
        auto const parts = sidebar_menus::split_section(section);
        // A section without a "/" or whose first part isn't a valid plugin id has no owner, and
        // its clicks are then told to no plugin.
        if (!parts || !wendle_plugin::manifest::PluginId::parse(parts->first))
            return std::nullopt;
        return parts->first;
    }

    std::string_view place_text(wendle_ui::sidebar::Place place)
    {
        // Into leaves the switch with a break rather than a return, so the line after it answers
        // for it and the function returns on every path.
        switch (place) {
        case wendle_ui::sidebar::Place::Before:
            return "before";
        case wendle_ui::sidebar::Place::After:
            return "after";
        case wendle_ui::sidebar::Place::Into:
            break;
        }
        return "into";
    }

} // namespace

/// Carries out one of the sidebar's requests, after the sidebar's pass.
void WendleApp::sidebar_action(wendle_ui::sidebar::Action const& request)
{
    double const now = m_now;
    std::visit(
        [&](auto const& a) {
            using A = std::decay_t<decltype(a)>;
            // The chain has no final else: a kind of request without its own branch compiles and
            // does nothing, so a new alternative of the variant needs a branch here.
            if constexpr (std::is_same_v<A, action::Open>) {
                if (a.new_tab) {
                    open_looking(a.path, true);
                } else {
                    open_looking(a.path, m_typing.command_held);
                    // The sidebar keeps the keyboard, so its keys go on walking the tree.
                    m_typing.focus_editor = false;
                }
            } else if constexpr (std::is_same_v<A, action::OpenFile>) {
                open_file(a.path);
            } else if constexpr (std::is_same_v<A, action::NewNote>) {
                new_note(a.folder, m_now);
            } else if constexpr (std::is_same_v<A, action::HideSidebar>) {
                m_sidebar.shown = false;
                save_session();
            } else if constexpr (std::is_same_v<A, action::SaveSession>) {
                save_session();
            } else if constexpr (std::is_same_v<A, action::SwitchVault>) {
                // Choosing the vault that is already open does nothing, even when the path is
                // spelled with a trailing "/". With no vault open the first test settles it,
                // before the path is dereferenced.
                if (!m_vault_path || !same_folder(*m_vault_path, a.path))
                    set_vault(a.path);
            } else if constexpr (std::is_same_v<A, action::ChangeVault>) {
                change_vault();
            } else if constexpr (std::is_same_v<A, action::OpenEncryptedVault>) {
                open_encrypted_vault();
            } else if constexpr (std::is_same_v<A, action::ConnectServer>) {
                connect();
            } else if constexpr (std::is_same_v<A, action::SignOut>) {
                sign_out_remote();
            } else if constexpr (std::is_same_v<A, action::RevealVault>) {
                if (m_vault_path)
                    reveal(*m_vault_path);
            } else if constexpr (std::is_same_v<A, action::NewVault>) {
                new_vault();
            } else if constexpr (std::is_same_v<A, action::OpenSettings>) {
                open_settings();
            } else if constexpr (std::is_same_v<A, action::OpenToday>) {
                // This only queues the id; the command itself runs with the next frame's
                // shortcuts.
                ActionsSteps::run_command_id(*this, "open_today", now);
            } else if constexpr (std::is_same_v<A, action::SearchTag>) {
                // The tag "work" hands the palette "#work ", with the space after it.
                open_palette(fmt::format("#{} ", a.tag));
            } else if constexpr (std::is_same_v<A, action::TagMenu>) {
                open_menu(sidebar_menus::tag_menu(a.tag, m_plugins.seams.entries), a.at, now);
            } else if constexpr (std::is_same_v<A, action::EntryMenu>) {
                open_menu(item_menu(a.path, a.is_folder), a.at, now);
            } else if constexpr (std::is_same_v<A, action::NewFolder>) {
                if (m_vault_path)
                    new_folder(*m_vault_path);
            } else if constexpr (std::is_same_v<A, action::NewBoard>) {
                new_board();
            } else if constexpr (std::is_same_v<A, action::SectionMenu>) {
                // A heading may have nothing to offer, and an empty list must not open a menu. The
                // same check guards the other menus below whose entries may come out empty.
                std::vector<MenuEntry> entries = heading_menu(a.section);
                if (!entries.empty())
                    open_menu(std::move(entries), a.at, now);
            } else if constexpr (std::is_same_v<A, action::NewMenu>) {
                std::vector<MenuEntry> entries = sidebar_menus::new_menu(m_vault_path, m_plugins.seams.entries);
                if (!entries.empty())
                    open_menu(std::move(entries), a.at, now);
            } else if constexpr (std::is_same_v<A, action::HeaderButton>) {
                (void)m_plugins.chose(a.key.plugin, a.key.place, a.key.id, sidebar_menus::PluginTable {});
            } else if constexpr (std::is_same_v<A, action::HeaderMenu>) {
                std::vector<MenuEntry> entries;
                if (m_plugins.seams.entries) {
                    // The place names one button to the plugin that owns it: a key with place
                    // "top" and id "sync" asks for the entries of "button/top/sync".
                    std::string const place = fmt::format("button/{}/{}", a.key.place, a.key.id);
                    for (sidebar_menus::PluginEntry& one : m_plugins.seams.entries(place, a.key.plugin, {}))
                        entries.push_back(std::move(one.entry));
                }
                if (!entries.empty())
                    open_menu(std::move(entries), a.at, now);
            } else if constexpr (std::is_same_v<A, action::Unhide>) {
                // The message depends on the list having changed, so asking to show an entry that
                // wasn't hidden stays silent.
                if (set_hidden(a.path, false))
                    flash(fmt::format("“{}” shows in the sidebar again", shown_name(a.path)), now);
            } else if constexpr (std::is_same_v<A, action::SetFavourite>) {
                (void)set_favourite(a.path, a.on);
            } else if constexpr (std::is_same_v<A, action::ItemMenu>) {
                std::optional<fs::path> favourite;
                // Only rows of the favourites stand for a vault path. For another section's row
                // the path stays unset, and the menu is built from the request alone.
                if (a.section == "favourites")
                    favourite = favourite_at(a.item);
                // A row whose file is gone has nothing to offer.
                if (favourite && !taken_in_vault(*favourite))
                    favourite.reset();
                // The last fact is whether the path is starred. It is false without a path, and
                // the test before it keeps the empty optional from being dereferenced.
                sidebar_menus::SectionItemFacts const facts { a, favourite,
                    favourite && m_starred.paths.contains(*favourite) };
                std::vector<MenuEntry> entries = sidebar_menus::section_item_menu(facts, m_plugins.seams.entries);
                if (!entries.empty())
                    open_menu(std::move(entries), a.at, now);
            } else if constexpr (std::is_same_v<A, action::Rename>) {
                // Once the name is given the keyboard goes to the editor, whatever came of the
                // rename, unlike opening from the tree, which keeps it in the sidebar.
                rename(a.path, a.name, now);
                m_typing.focus_editor = true;
            } else if constexpr (std::is_same_v<A, action::StartRename>) {
                start_rename(a.path);
            } else if constexpr (std::is_same_v<A, action::Trash>) {
                // Nothing is moved here: a question is put to the user first. One path goes in as
                // a list of one, so both trash requests share the same steps.
                ActionsSteps::ask_trash(*this, { a.path });
            } else if constexpr (std::is_same_v<A, action::TrashMany>) {
                ActionsSteps::ask_trash(*this, a.paths);
            } else if constexpr (std::is_same_v<A, action::MoveMenu>) {
                open_menu(sidebar_menus::selection_menu(a.paths), a.at, now);
            } else if constexpr (std::is_same_v<A, action::MoveInto>) {
                (void)move_into(a.path, a.folder);
            } else if constexpr (std::is_same_v<A, action::MoveManyInto>) {
                move_many(a.paths, a.folder);
            } else if constexpr (std::is_same_v<A, action::DropInto>) {
                reorder(a.path, fs::path(a.neighbour), a.after);
            } else if constexpr (std::is_same_v<A, action::ItemDropped>) {
                section_drop(a);
            } else if constexpr (std::is_same_v<A, action::ItemClicked>) {
                ActionsSteps::section_item(*this, a.target, a.section, a.item, now);
            }
        },
        request);
}

// A click on a section's row goes one of two ways. The favourites are handled here and end early;
// for other sections the plugin that owns the row, if there is one, is told first, and then the
// row's own target is opened or run.
void ActionsSteps::section_item(WendleApp& app, wendle_ui::sections::Open const& target, std::string const& section,
    std::string const& item, double now)
{
    // Tested before an owner is looked for, and returning for every kind of target, so a
    // favourite's row never runs a command and is never told to a plugin.
    if (section == "favourites") {
        // A favourite's item opens what it stands for; a folder's opens or closes in the sidebar.
        if (target.kind == wendle_ui::sections::Open::Kind::Note)
            app.open_looking(target.note, false);
        return;
    }
    // An owner is found only when the section splits in two, so the split on the next line can be
    // dereferenced. "week/days", if "week" is a valid plugin id, gives the owner "week" and its
    // own section "days".
    if (std::optional<std::string_view> const owner = owner_of(section)) {
        std::string const own_section(sidebar_menus::split_section(section)->second);
        // The plugin hears of the click in two ways: through this seam when one is set, as a name
        // with text values, and through the typed event after it in any case.
        if (app.m_plugins.seams.tell_one)
            app.m_plugins.seams.tell_one(*owner, "sidebar.item", { { "section", own_section }, { "item", item } });
        PluginsSteps::tell_one_plugin(
            app, std::string(*owner), wendle_plugin::events::SidebarItem { own_section, item });
    }
    // Copied first: what the target names may go with what opening it changes.
    wendle_ui::sections::Open const kept = target;
    // Opening the target comes on top of telling the plugin, not instead of it. A row whose target
    // is Nothing ends with the plugin having been told.
    switch (kept.kind) {
    case wendle_ui::sections::Open::Kind::Note:
        app.open_looking(kept.note, false);
        break;
    case wendle_ui::sections::Open::Kind::Command:
        ActionsSteps::run_command_id(app, kept.command, now);
        break;
    case wendle_ui::sections::Open::Kind::Nothing:
        break;
    }
}

// Turns a drop on a plugin's section into a table for that plugin. A note dropped before the row
// "a" of "week/days" reaches "week" at "drop/days" with kind "note", its path in the vault, onto
// "a" and place "before".
void WendleApp::section_drop(action::ItemDropped const& drop)
{
    if (drop.section == "favourites") {
        favourites_drop(drop);
        return;
    }
    auto const parts = sidebar_menus::split_section(drop.section);
    if (!parts)
        return;
    std::string const owner(parts->first);
    sidebar_menus::PluginTable table;
    // A dragged section item is passed on by its id alone, without the permission that a vault
    // path needs below.
    if (auto const* item = std::get_if<wendle_ui::sections::Dragged::Item>(&drop.dragged.what)) {
        table.emplace("kind", "item");
        table.emplace("item", item->item);
    } else {
        // What isn't an Item has to be a Path: std::get throws on anything else, so a third kind
        // of dragged thing needs its own branch before this one.
        auto const& path = std::get<wendle_ui::sections::Dragged::Path>(drop.dragged.what);
        // The table would tell the plugin the name of something in the vault, so without
        // "notes.read" the whole drop ends here and the plugin hears nothing of it.
        if (!m_vault_path || !m_plugins.may(owner, "notes.read"))
            return;
        // A path outside the vault has no relative form, and its drop is ignored rather than
        // passed on with an absolute path.
        std::optional<std::string> relative = ActionsSteps::vault_relative_text(*this, path.path);
        if (!relative)
            return;
        // The folder test comes first, so a folder is told as "folder" even if its name would pass
        // for a note's.
        table.emplace("kind", path.folder ? "folder" : wendle_core::vault::is_note(path.path) ? "note" : "file");
        table.emplace("path", std::move(*relative));
    }
    // The key is left out when the drop landed on no row, so a plugin has to expect a table
    // without "onto".
    if (drop.item)
        table.emplace("onto", *drop.item);
    table.emplace("place", std::string(place_text(drop.place)));
    (void)m_plugins.chose(owner, fmt::format("drop/{}", parts->second), "drop", table);
}

void ActionsSteps::sidebar_entry(WendleApp& app, gui::Context& ctx, menu_action::Item const& item, double now)
{
    using Op = menu_action::Item::Op;
    fs::path const& path = item.path;
    // What the item carries depends on its op: most use its path, as the entry meant or the folder
    // to create in, RenameTag takes the tag from its text, OpenWith also the plugin from its text,
    // and MoveManyTo the list of paths.
    switch (item.op) {
    case Op::OpenFolderNote:
        // Kept: a note opened from a menu never lands in the passing tab.
        app.open_looking(path, true);
        return;
    case Op::NewBoard:
        app.new_board(path);
        return;
    case Op::NewDrawing:
        app.new_drawing(path);
        return;
    case Op::NewFolder:
        app.new_folder(path);
        return;
    case Op::SortByName:
        // Saving, rescanning and the message follow only when the folder had an order to forget;
        // otherwise nothing has changed and the files are left alone.
        if (app.m_vault_path && app.m_vault.order.forget(*app.m_vault_path, path)) {
            app.m_vault.order.save_in(app.m_fs);
            app.rescan_from(std::nullopt, std::nullopt);
            app.flash(fmt::format("\u201c{}\u201d sorts by name again", app.shown_name(path)), now);
        }
        return;
    case Op::CopyMarkdown:
    case Op::CopyPlain:
        // What the tab shows, typed since its last save included.
        if (auto text = app.note_text_now(path)) {
            bool const plain = item.op == Op::CopyPlain;
            // The clipboard takes text: a file's byte-order mark stays with the file.
            ctx.copy_text(
                plain ? app.plain_markdown(path, *text) : std::string(wendle_shared::utf8::without_mark(*text)));
            app.flash(plain ? "Copied as plain markdown" : "Copied its markdown", now);
        } else {
            app.flash(fmt::format("Couldn't read it: {}", text.error().message()), now);
        }
        return;
    case Op::CopyPath:
        ctx.copy_text(wendle_fs::text::lossy(path));
        app.flash("Copied path", now);
        return;
    case Op::OpenWith: {
        // The opener is looked for again: the plugin may have gone since.
        std::optional<std::string> const name
            = path.has_filename() ? std::optional(path.filename().string()) : std::nullopt;
        // A name that is empty or not valid UTF-8 ends here, before it reaches the openers.
        if (!name || !wendle_shared::utf8::is_valid(*name))
            return;
        // The entry remembers the plugin only, so the first of its openers for this name is taken.
        // If none is left, nothing opens.
        for (Opener const& opener : app.openers(*name)) {
            if (opener.plugin == item.text) {
                app.open_in(path, opener);
                return;
            }
        }
        return;
    }
    case Op::OpenOutside:
        if (app.on_disk(path))
            ExportSteps::open_outside(app, path);
        else
            app.flash(
                fmt::format("\u201c{}\u201d is inside this vault, so another app can't open it", note_title(path)),
                now);
        return;
    case Op::CreateFolderNote: {
        // The note takes its folder's name: "Trips" gets "Trips/Trips.md", starting with the
        // heading "# Trips" and an empty line.
        std::string const name = wendle_fs::text::lossy(path.filename());
        // The folder is opened in the sidebar as well, or the new note's row would be tucked away
        // in a closed one.
        app.m_sidebar.open_folders.insert(path);
        app.create_from(path / (name + ".md"), fmt::format("# {}\n\n", name), false);
        return;
    }
    case Op::Reveal:
        app.reveal(path);
        return;
    case Op::SaveCopy:
        app.save_a_copy(path, now);
        return;
    case Op::Hide:
        if (app.set_hidden(path, true)) {
            // Search still lists what the sidebar leaves out, unless hidden items show anyway.
            std::string const name = app.shown_name(path);
            app.flash(app.m_settings.show_hidden
                    ? fmt::format("\u201c{}\u201d is hidden from the sidebar", name)
                    : fmt::format("\u201c{}\u201d is hidden from the sidebar; search still finds it", name),
                now);
        }
        return;
    case Op::ToggleHidden:
        app.toggle_hidden(now);
        return;
    case Op::ShowInTree:
        // The row can only be seen when the section "notes" is open and so are the folders above
        // it, so both are seen to before it gets the focus. The session is saved last, with all of
        // it done.
        app.m_sidebar.closed_sections.erase("notes");
        app.m_sidebar.show_path(path, app.m_vault_path);
        app.m_sidebar.focused = path;
        app.save_session();
        return;
    case Op::NewFromThisTemplate:
        app.new_from_template(path, std::nullopt);
        return;
    case Op::UseTemplateFor:
        app.open_template_for_picker(path);
        return;
    case Op::NewFromTemplate:
        // Without a folder the note goes where new notes go.
        app.m_templates.next_folder = path.empty() ? std::nullopt : std::optional(path);
        app.open_template_picker("template-new", "New note from template");
        return;
    case Op::AddWaypoint:
        app.add_waypoint(path);
        return;
    case Op::RenameTag:
        app.ask_rename_tag(item.text);
        return;
    case Op::MoveTo:
        app.open_move_picker({ path }, now);
        return;
    case Op::MoveManyTo:
        app.open_move_picker(item.paths, now);
        return;
    case Op::Duplicate:
        app.duplicate(path, now);
        return;
    case Op::DeleteForever:
        // Unlike the Trash there is no way back, so this too only puts a question.
        ActionsSteps::ask_delete_now(app, { path });
        return;
    }
}

// The sidebar's menus and what they reach (app/actions.cpp).
/// The context menu of a vault entry.
std::vector<MenuEntry> WendleApp::item_menu(fs::path const& path, bool folder) const
{
    // The menu's builder gets these facts and the plugins' seam but not the application, so
    // whatever an entry depends on has to be gathered here first.
    sidebar_menus::ItemFacts facts;
    facts.path = path;
    facts.folder = folder;
    facts.note = !folder && wendle_core::vault::is_note(path);
    facts.vault_open = m_vault_path.has_value();
    fs::path const home = sidebar_menus::folder_of(path, folder);
    if (folder && m_fs) {
        // Only a folder can have a folder note, and finding it needs the vault's storage; in other
        // cases both facts keep their defaults.
        facts.folder_note = wendle_core::vault::folder_note_in(*m_fs, path);
        wendle_core::vault::NoteMeta const* meta = facts.folder_note ? m_vault.index.meta(*facts.folder_note) : nullptr;
        // The index may not know the note, and then it counts as having no waypoint.
        facts.folder_note_has_waypoint = meta && meta->waypoint;
    }
    // Notes and folders get no openers; only other files are offered to the plugins that can show
    // them.
    if (!folder && !facts.note) {
        for (Opener const& opener : openers(path.filename().string()))
            facts.openers.emplace_back(opener.plugin, opener.label);
    }
    // Fetched once, as two facts need it: whether there are templates at all, and whether this
    // entry is one of them.
    std::vector<fs::path> const found = templates();
    facts.any_templates = !found.empty();
    facts.is_template
        = !folder && std::ranges::any_of(found, [&](fs::path const& t) { return t == path || same_path(t, path); });
    facts.manual_order = m_vault_path && m_vault.order.arranged(*m_vault_path, home);
    facts.on_disk = on_disk(path);
    facts.favourite = m_vault_path && m_vault.favourites.contains(*m_vault_path, path);
    facts.hidden = m_vault.hidden_paths.contains(path);
    facts.relative = ActionsSteps::vault_relative_text(*this, path).value_or("");
    auto keys = [&](std::string_view id) {
        // An id that names no command gives an empty text instead of failing, so its entry simply
        // shows no shortcut.
        std::optional<Command> const command = wendle_ui::keymap::from_id(id);
        return command ? StripsSteps::shortcut_of(*this, *command) : std::string();
    };
    // The values are matched by position, so they must stay in the order of the fields: rename,
    // move, trash, delete forever.
    facts.keys = { keys("rename_note"), keys("note.move"), keys("trash_note"), keys("note.delete_forever") };
    if (facts.note)
        facts.page = page_entries(path);
    return sidebar_menus::item_menu(facts, m_plugins.seams.entries);
}

/// A section heading's menu; empty when it has nothing to offer.
std::vector<MenuEntry> WendleApp::heading_menu(std::string const& section) const
{
    sidebar_menus::HeadingFacts facts;
    facts.section = section;
    facts.vault = m_vault_path;
    facts.any_templates = !templates().empty();
    // The vault's path is passed twice, as the vault and as the folder asked about, since the
    // heading stands for the top level.
    facts.manual_order = m_vault_path && m_vault.order.arranged(*m_vault_path, *m_vault_path);
    facts.show_hidden = m_settings.show_hidden;
    // The hidden entries are listed under the heading "notes" alone; for other headings the list
    // stays empty.
    if (section == "notes" && m_vault_path) {
        // Copied so it can be sorted, which gives the menu the same order each time.
        std::vector<fs::path> hidden(m_vault.hidden_paths.begin(), m_vault.hidden_paths.end());
        std::sort(hidden.begin(), hidden.end());
        for (fs::path const& path : hidden) {
            // What makes a folder is having a list of children, even an empty one. A hidden path
            // that the tree doesn't hold counts as a file.
            bool const folder = wendle_core::vault::node_at(m_vault.tree, path)
                ? wendle_core::vault::node_at(m_vault.tree, path)->children.has_value()
                : false;
            facts.hidden.push_back({ path, shown_name(path), folder });
        }
    }
    return sidebar_menus::heading_menu(facts, m_plugins.seams.entries);
}

// Compares the two paths part by part as written, without asking the disk. With the vault "/v",
// "/v/a/b.md" gives "a/b.md", "/w/x.md" gives none, and the vault itself gives ".".
std::optional<std::string> ActionsSteps::vault_relative_text(WendleApp const& app, fs::path const& path)
{
    if (!app.m_vault_path)
        return std::nullopt;
    fs::path const relative = path.lexically_relative(*app.m_vault_path);
    // The result is empty when the paths can't be related, such as a relative one with an absolute
    // one. Only a first part that is exactly ".." means outside, so a folder named "..old" still
    // counts as inside.
    if (relative.empty() || *relative.begin() == "..")
        return std::nullopt;
    return relative.generic_string();
}

/// Hides or shows an entry in the sidebar; true when the list changed.
/// Saved, told to the sidebar and announced as "hidden.changed".
bool WendleApp::set_hidden(fs::path const& path, bool hide)
{
    if (!m_vault_path)
        return false;
    using wendle_core::hidden::Hide;
    // Hiding what is hidden already changes nothing, and returning here spares the save, the
    // refresh and the event.
    if (!m_vault.hidden.set(*m_vault_path, path, hide ? Hide::Yes : Hide::No))
        return false;
    // Without storage the change still holds in memory and is still announced; it just isn't
    // written.
    if (m_fs)
        m_vault.hidden.save_in(m_fs);
    hidden_paths_again();
    refresh_favourites();
    // Sent last, so whoever hears it finds the list already changed and the favourites refreshed.
    publish(wendle_plugin::events::HiddenChanged { path, hide });
    return true;
}

/// Makes the path a favourite or none; true when the list changed.
bool WendleApp::set_favourite(fs::path const& path, bool on)
{
    if (!m_vault_path)
        return false;
    using wendle_core::favourites::Favourite;
    // As with hiding, an unchanged list ends here and nothing is stored.
    if (!m_vault.favourites.set(*m_vault_path, path, on ? Favourite::On : Favourite::Off))
        return false;
    FavouritesSteps::store_favourites(*this);
    return true;
}

/// The vault path a favourites row id (or a child's) names, whatever
/// the list holds now.
std::optional<fs::path> WendleApp::favourite_at(std::string_view item) const
{
    // Items are keyed "{position}:{entry}", their children "{key}/{name}":
    // the position isn't looked at, so a row drawn before the list changed
    // still opens the path it showed.
    std::size_t const colon = item.find(':');
    if (colon == std::string_view::npos || !m_vault_path)
        return std::nullopt;
    // Only the first colon splits, so one in a file name survives: "0:a:b.md" gives "a:b.md". A
    // child's id reads the same way, as "3:Trips" followed by "/Rome.md" gives "Trips/Rome.md".
    std::optional<wendle_fs::VPath> const path = wendle_fs::VPath::parse(item.substr(colon + 1));
    if (!path)
        return std::nullopt;
    return path->to_abs(*m_vault_path);
}

// Seams: operations other work brings. Each says it was asked and does the least.

void ActionsSteps::run_command_id(WendleApp& app, std::string_view id, double now)
{
    (void)now;
    // Run with the next frame's shortcuts, which have the toolkit at hand.
    app.m_chrome.taken.ids.emplace_back(id);
}

// One question covers the whole list. An empty list asks nothing and leaves a question that is
// already waiting in place.
void ActionsSteps::ask_delete_now(WendleApp& app, std::vector<fs::path> const& paths)
{
    // Asked first: the answer does the deleting.
    if (!paths.empty())
        app.set_pending(pending::DeleteNow { paths });
}

// One path gets a question of its own and several share one, each told whether folders are
// involved: a note and a folder together ask once, with the folder flag true.
void ActionsSteps::ask_trash(WendleApp& app, std::vector<fs::path> const& paths)
{
    // Asked of the vault's storage: in a remote vault the path names a
    // place under its record file, which is no folder on disk.
    auto folder = [&](fs::path const& path) {
        if (app.m_fs) {
            // A path outside the storage's root has no place in it and falls through to the disk
            // below.
            if (std::optional<wendle_fs::VPath> const inside = wendle_fs::VPath::from_abs(app.m_fs->root(), path)) {
                auto const facts = app.m_fs->metadata(*inside);
                // When the storage can't say what the path is, it counts as no folder; the disk
                // isn't asked in its stead.
                return facts && facts->is_dir;
            }
        }
        // With an error code the check reports a missing or unreadable path as no folder, where
        // the form without one would throw.
        std::error_code error;
        return fs::is_directory(path, error);
    };
    if (paths.size() == 1)
        app.set_pending(pending::Trash { paths.front(), folder(paths.front()) });
    else if (!paths.empty())
        app.set_pending(pending::TrashMany { paths, std::ranges::any_of(paths, folder) });
}

} // namespace wendle_app::app
