/*
 * Builds the entry lists of the sidebar's menus from plain fact structures, without reaching into
 * the application. Small helpers wrap a label and an action into one entry, and the public
 * builders push these in display order with rules between the groups. Plugin entries come through
 * a callback asked with a place name, an optional plugin and a value; they are added either
 * grouped by plugin or flat. Nothing is carried out here: a built-in entry only holds the sidebar
 * action or item operation to run when it is chosen.
 */
#include "wendle_app/app/sidebar_menus.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "wendle_core/vault/tree.hpp"
#include "wendle_script/names/zone.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/reveal_label.hpp"

namespace wendle_app::app::sidebar_menus {

namespace fs = std::filesystem;
namespace sa = wendle_ui::sidebar::action;
using wendle_ui::icons::Icon;
using Op = menu_action::Item::Op;
using wendle_script::names::ZoneName;

namespace {

    MenuEntry entry(std::string label, MenuAction action, std::optional<Icon> icon)
    {
        MenuEntry made = MenuEntry::item(std::move(label), std::move(action));
        if (icon)
            made = std::move(made).with_icon(wendle_ui::widgets::Lead::of(*icon));
        return made;
    }

    MenuEntry sidebar(std::string label, wendle_ui::sidebar::Action action, std::optional<Icon> icon)
    {
        return entry(std::move(label), menu_action::Sidebar { std::move(action) }, icon);
    }

    // What `text` means depends on the operation: OpenWith carries the opener's id in it,
    // RenameTag the tag. The last field, a list of paths, stays empty here; selection_menu fills
    // it itself.
    MenuEntry item(std::string label, Op op, fs::path path, std::optional<Icon> icon, std::string text = {})
    {
        return entry(std::move(label), menu_action::Item { op, std::move(path), std::move(text), {} }, icon);
    }

    // Empty keys leave the trailing text untouched, so callers can pass a shortcut text without
    // checking it first.
    MenuEntry with_keys(MenuEntry made, std::string const& keys)
    {
        if (!keys.empty())
            made.trailing = keys;
        return made;
    }

    // Adds the entries flat, without a rule or submenus, so a caller that needs a rule pushes it
    // first. The ids and plugin names are dropped; any filtering by id has to happen before this.
    void append(std::vector<MenuEntry>& entries, std::vector<PluginEntry> plugin)
    {
        for (PluginEntry& one : plugin)
            entries.push_back(std::move(one.entry));
    }

    // A default-built PluginEntries holds no function, and calling it would throw
    // std::bad_function_call. It counts as no entries instead, which is why the builders can
    // default their `plugins` argument to empty.
    std::vector<PluginEntry> ask(PluginEntries const& plugins, std::string const& place,
        std::optional<std::string> const& plugin, std::string const& value)
    {
        return plugins ? plugins(place, plugin, value) : std::vector<PluginEntry> {};
    }

    /// What plugins put in the built-in place `zone`.
    std::vector<PluginEntry> ask(PluginEntries const& plugins, ZoneName zone, std::string const& value)
    {
        return ask(plugins, std::string(ZoneName::menu(zone)), std::nullopt, value);
    }

} // namespace

// `taken` marks the entries already placed. With entries from plugins A, B, A, the first round
// collects both of A's into a submenu, the second adds B's single entry directly, and the third is
// skipped.
void add_grouped(std::vector<MenuEntry>& entries, std::vector<PluginEntry> found)
{
    if (found.empty())
        return;
    // Pushed only after the empty check, so a menu without plugin entries gets no rule with
    // nothing under it.
    entries.push_back(MenuEntry::rule());
    std::vector<bool> taken(found.size(), false);
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (taken[i])
            continue;
        std::vector<MenuEntry> own;
        for (std::size_t j = i; j < found.size(); ++j) {
            if (!taken[j] && found[j].plugin == found[i].plugin) {
                // Only `entry` is moved out. `plugin` and `plugin_name` must stay readable, for
                // the comparisons still to come and for the submenu's title.
                own.push_back(std::move(found[j].entry));
                taken[j] = true;
            }
        }
        // `own` is never empty here: the inner loop starts at i itself, which isn't taken yet.
        if (own.size() == 1)
            entries.push_back(std::move(own.front()));
        else
            entries.push_back(
                MenuEntry::submenu(found[i].plugin_name, std::move(own), wendle_ui::widgets::Lead::of(Icon::Plugin)));
    }
}

// "/v/a/n.md" as a file gives "/v/a". A bare "n.md" has no parent, and "/" is its own parent, so
// both come back unchanged; without the first check "n.md" would give an empty path.
fs::path folder_of(fs::path const& path, bool folder)
{
    if (folder || !path.has_parent_path() || path.parent_path() == path)
        return path;
    return path.parent_path();
}

std::optional<std::pair<std::string_view, std::string_view>> split_section(std::string_view id)
{
    std::size_t const slash = id.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    return std::pair { id.substr(0, slash), id.substr(slash + 1) };
}

std::vector<MenuEntry> item_menu(ItemFacts const& f, PluginEntries const& plugins)
{
    std::vector<MenuEntry> entries;
    entries.reserve(32);
    // Creation entries and the sort entry act on `folder`, so on a file they work beside it.
    // Entries about the thing clicked use `f.path`.
    fs::path const folder = folder_of(f.path, f.folder);
    bool const file = !f.folder;
    if (file && f.note) {
        entries.push_back(sidebar("Open in new tab", sa::Open { f.path, true }, Icon::Plus));
    } else if (file) {
        entries.push_back(sidebar("Open", sa::OpenFile { f.path }, Icon::Reveal));
        for (auto const& [id, name] : f.openers)
            entries.push_back(item(fmt::format("Open in {}", name), Op::OpenWith, f.path, Icon::FileCode, id));
        // Listed only next to plugin openers, as the alternative to them; without openers the
        // plain "Open" stands alone.
        if (!f.openers.empty())
            entries.push_back(item("Open in this computer's app", Op::OpenOutside, f.path, Icon::Reveal));
    }
    if (file)
        entries.push_back(MenuEntry::rule());
    if (f.folder) {
        if (f.folder_note)
            entries.push_back(item("Open folder note", Op::OpenFolderNote, *f.folder_note, Icon::File));
        else
            entries.push_back(item("Create folder note", Op::CreateFolderNote, f.path, Icon::NewNote));
        // Stays on offer until the folder note exists and has a waypoint, so it can appear
        // together with either entry above.
        if (!f.folder_note || !f.folder_note_has_waypoint)
            entries.push_back(item("Add waypoint", Op::AddWaypoint, f.path, Icon::List));
        entries.push_back(MenuEntry::rule());
    }
    if (file && f.is_template) {
        entries.push_back(item("New note from this template", Op::NewFromThisTemplate, f.path, Icon::NewNote));
        entries.push_back(item("Use for new notes in…", Op::UseTemplateFor, f.path, Icon::FolderOpen));
        entries.push_back(MenuEntry::rule());
    }
    entries.push_back(sidebar("New note here", sa::NewNote { folder }, Icon::NewNote));
    if (f.any_templates)
        entries.push_back(item("New note from template…", Op::NewFromTemplate, folder, Icon::File));
    entries.push_back(item("New canvas here", Op::NewBoard, folder, Icon::Canvas));
    entries.push_back(item("New drawing here", Op::NewDrawing, folder, Icon::Pen));
    entries.push_back(item("New folder here", Op::NewFolder, folder, Icon::NewFolder));
    if (f.vault_open && f.manual_order) {
        entries.push_back(MenuEntry::rule());
        entries.push_back(item("Sort by name again", Op::SortByName, folder, Icon::List));
    }
    entries.push_back(MenuEntry::rule());
    entries.push_back(with_keys(sidebar("Rename", sa::StartRename { f.path }, Icon::Rename), f.keys.rename));
    entries.push_back(with_keys(item("Move to…", Op::MoveTo, f.path, Icon::FolderOpen), f.keys.move));
    if (file && f.note) {
        entries.push_back(item("Duplicate", Op::Duplicate, f.path, Icon::File));
        entries.push_back(item("Copy its markdown", Op::CopyMarkdown, f.path, Icon::Copy));
        entries.push_back(item("Copy as plain markdown", Op::CopyPlain, f.path, Icon::Copy));
        // Copied rather than moved, since the facts are const and belong to the caller.
        entries.insert(entries.end(), f.page.begin(), f.page.end());
    }
    // A file that isn't on disk has no path to copy or reveal, so it offers a saved copy instead.
    // A folder that isn't on disk gets none of these.
    if (f.on_disk) {
        entries.push_back(item("Copy path", Op::CopyPath, f.path, Icon::Link));
        entries.push_back(item(std::string(wendle_ui::REVEAL_LABEL), Op::Reveal, f.path, Icon::Reveal));
    } else if (file) {
        entries.push_back(item("Save a copy…", Op::SaveCopy, f.path, Icon::File));
    }
    // Without an open vault the favourite flag is not trusted on its own, and the entry reads "Add
    // to favourites".
    if (f.vault_open && f.favourite)
        entries.push_back(sidebar("Remove from favourites", sa::SetFavourite { f.path, false }, Icon::StarOn));
    else
        entries.push_back(sidebar("Add to favourites", sa::SetFavourite { f.path, true }, Icon::Star));
    if (f.hidden)
        entries.push_back(sidebar("Show in sidebar", sa::Unhide { f.path }, Icon::Eye));
    else
        entries.push_back(item("Hide from sidebar", Op::Hide, f.path, Icon::EyeOff));
    // The folder test comes first, so `note` matters only for files. Plugins get the
    // vault-relative path as the value, not `f.path`.
    ZoneName const place = f.folder ? ZoneName::FolderMenu : f.note ? ZoneName::NoteMenu : ZoneName::FileMenu;
    add_grouped(entries, ask(plugins, place, f.relative));
    // Pushed whether or not plugins added anything. add_grouped puts its rule before its entries
    // and none after, so two rules never meet here.
    entries.push_back(MenuEntry::rule());
    entries.push_back(with_keys(sidebar("Delete", sa::Trash { f.path }, Icon::Trash).dangerous(), f.keys.trash));
    MenuEntry forever = MenuEntry::item("Delete permanently…", menu_action::Item { Op::DeleteForever, f.path, {}, {} });
    entries.push_back(with_keys(std::move(forever).dangerous(), f.keys.delete_forever));
    return entries;
}

std::vector<MenuEntry> tag_menu(std::string const& tag, PluginEntries const& plugins)
{
    std::vector<MenuEntry> entries;
    entries.push_back(sidebar(fmt::format("Notes tagged #{}", tag), sa::SearchTag { tag }, Icon::Search));
    // The tag travels in the text slot and the path stays empty, as no single file is meant.
    entries.push_back(item("Rename tag…", Op::RenameTag, {}, Icon::Rename, tag));
    add_grouped(entries, ask(plugins, ZoneName::TagMenu, tag));
    return entries;
}

std::vector<MenuEntry> selection_menu(std::vector<fs::path> const& paths)
{
    std::vector<MenuEntry> entries;
    // Built by hand because it needs the list of paths that the item helper leaves empty. Both
    // entries hold their own copy of the whole selection, and plugins are not asked for this menu.
    menu_action::Item move { Op::MoveManyTo, {}, {}, paths };
    entries.push_back(entry(fmt::format("Move {} items to…", paths.size()), std::move(move), Icon::FolderOpen));
    entries.push_back(MenuEntry::rule());
    entries.push_back(
        sidebar(fmt::format("Move {} items to Trash", paths.size()), sa::TrashMany { paths }, Icon::Trash).dangerous());
    return entries;
}

std::vector<MenuEntry> new_menu(std::optional<fs::path> const& vault, PluginEntries const& plugins)
{
    std::vector<MenuEntry> entries;
    if (!vault)
        return entries;
    entries.push_back(sidebar("New note", sa::NewNote { *vault }, Icon::NewNote));
    entries.push_back(item("New note from template…", Op::NewFromTemplate, *vault, Icon::File));
    add_grouped(entries, ask(plugins, ZoneName::NewNoteMenu, {}));
    return entries;
}

std::vector<MenuEntry> heading_menu(HeadingFacts const& f, PluginEntries const& plugins)
{
    std::vector<MenuEntry> entries;
    // Only the "notes" section has built-in entries, and they all need the vault's top folder to
    // work in. Other sections, or no vault, leave just what plugins add.
    if (f.section == "notes" && f.vault) {
        fs::path const& top = *f.vault;
        entries.push_back(sidebar("New note", sa::NewNote { top }, Icon::NewNote));
        if (f.any_templates)
            entries.push_back(item("New note from template…", Op::NewFromTemplate, top, Icon::File));
        entries.push_back(item("New canvas", Op::NewBoard, top, Icon::Canvas));
        entries.push_back(item("New drawing", Op::NewDrawing, top, Icon::Pen));
        entries.push_back(item("New folder", Op::NewFolder, top, Icon::NewFolder));
        if (f.manual_order) {
            entries.push_back(MenuEntry::rule());
            entries.push_back(item("Sort by name again", Op::SortByName, top, Icon::List));
        }
        if (!f.hidden.empty()) {
            // Sorts pointers, since the facts are const and copying each path and name isn't
            // needed. They stay valid because `f.hidden` doesn't change while the menu is built.
            std::vector<HiddenEntry const*> sorted;
            sorted.reserve(f.hidden.size());
            for (HiddenEntry const& one : f.hidden)
                sorted.push_back(&one);
            std::ranges::sort(sorted, [](HiddenEntry const* a, HiddenEntry const* b) { return a->path < b->path; });
            std::vector<MenuEntry> inner;
            if (f.show_hidden)
                inner.push_back(item("Stop showing hidden items", Op::ToggleHidden, {}, Icon::EyeOff));
            else
                inner.push_back(item("Show hidden items", Op::ToggleHidden, {}, Icon::Eye));
            inner.push_back(MenuEntry::rule());
            for (HiddenEntry const* one : sorted) {
                MenuEntry again = sidebar(one->name, sa::Unhide { one->path }, one->folder ? Icon::Folder : Icon::File);
                again.trailing = "Show again";
                inner.push_back(std::move(again));
            }
            entries.push_back(MenuEntry::rule());
            entries.push_back(MenuEntry::submenu(fmt::format("Hidden items ({})", f.hidden.size()), std::move(inner),
                wendle_ui::widgets::Lead::of(Icon::EyeOff)));
        }
    }
    std::vector<PluginEntry> added;
    if (auto const parts = split_section(f.section))
        added = ask(plugins, fmt::format("heading/own/{}", parts->second), std::string(parts->first), {});
    else
        added = ask(plugins, fmt::format("heading/{}", f.section), std::nullopt, {});
    // The rule separates two groups, so it is left out when either one is empty.
    if (!entries.empty() && !added.empty())
        entries.push_back(MenuEntry::rule());
    append(entries, std::move(added));
    return entries;
}

std::vector<MenuEntry> section_item_menu(SectionItemFacts const& f, PluginEntries const& plugins)
{
    std::vector<MenuEntry> entries;
    wendle_ui::sidebar::action::ItemMenu const& ask_for = f.ask;
    // Favourites are handled completely here and return early, so plugins are never asked about
    // them.
    if (ask_for.section == "favourites") {
        if (!f.favourite)
            return entries;
        fs::path const& path = *f.favourite;
        if (wendle_core::vault::is_note(path))
            entries.push_back(sidebar("Open in new tab", sa::Open { path, true }, Icon::Plus));
        entries.push_back(item("Show in sidebar", Op::ShowInTree, path, Icon::Sidebar));
        // The favourite may have been removed since the item was drawn, so the entry follows
        // `starred` and can offer to add it back.
        if (f.starred)
            entries.push_back(sidebar("Remove from favourites", sa::SetFavourite { path, false }, Icon::StarOn));
        else
            entries.push_back(sidebar("Add to favourites", sa::SetFavourite { path, true }, Icon::Star));
        return entries;
    }
    if (ask_for.target.kind == wendle_ui::sections::Open::Kind::Note)
        entries.push_back(sidebar("Open in new tab", sa::Open { ask_for.target.note, true }, Icon::Plus));
    if (auto const parts = split_section(ask_for.section)) {
        std::vector<PluginEntry> added
            = ask(plugins, fmt::format("section/{}", parts->second), std::string(parts->first), ask_for.item);
        // `menu` lists the entry ids this item wants. Unset keeps every entry, an empty list drops
        // them all, and those kept stay in the order the callback gave, not the order of the list.
        if (ask_for.menu)
            std::erase_if(added, [&](PluginEntry const& one) {
                return std::ranges::find(*ask_for.menu, one.id) == ask_for.menu->end();
            });
        if (!entries.empty() && !added.empty())
            entries.push_back(MenuEntry::rule());
        append(entries, std::move(added));
    }
    return entries;
}

} // namespace wendle_app::app::sidebar_menus
