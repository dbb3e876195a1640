// The names vault entries are shown under, the favourites section's items,
// and the drops that give an entry a place of its own among its siblings.

#include "wendle_app/app/sidebar_items.hpp"

#include <algorithm>
#include <cctype>
#include <functional>

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/folders_steps.hpp"
#include "wendle_app/app/sidebar_items_steps.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/text.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using wendle_core::vault::Node;
using wendle_ui::sections::Item;

namespace {

    // Names are shown with bytes that aren't UTF-8 replaced; paths keep
    // their own bytes.
    using wendle_fs::text::lossy;

    using wendle_core::vault::same_path;

    std::optional<wendle_ui::icons::Icon> front_matter_icon(
        wendle_core::vault::NoteIndex const& index, fs::path const& note)
    {
        wendle_core::vault::NoteMeta const* meta = index.meta(note);
        if (!meta || !meta->icon)
            return std::nullopt;
        return wendle_ui::icons::Icon::by_name(*meta->icon);
    }

    // Which favourite folders are open, as one number: any change of the set
    // changes it (short of a collision), and working it out allocates nothing.
    std::uint64_t opened_of(std::unordered_set<std::string> const& open)
    {
        std::uint64_t sum = open.size();
        for (std::string const& key : open) {
            if (key.starts_with(OPEN_PREFIX))
                sum += std::hash<std::string> {}(key)*0x9e3779b97f4a7c15ull;
        }
        return sum;
    }

    // The name `shown_name` gives a tree entry, from what the tree already
    // knows: whether it is a folder and which child is its folder note. An
    // open favourite folder is named entry by entry after every walk of the
    // vault, and asking the disk about each one made that slow.
    std::string name_of(
        wendle_core::vault::NoteIndex const& index, Node const& entry, std::optional<fs::path> const& folder_note)
    {
        if (entry.children) {
            if (folder_note) {
                if (auto title = index.title_of(*folder_note))
                    return *title;
            }
            return lossy(entry.path.filename().native());
        }
        if (wendle_core::vault::is_note(entry.path)) {
            if (auto title = index.title_of(entry.path))
                return *title;
            return lossy(entry.path.filename().empty() ? std::string() : entry.path.stem().native());
        }
        return lossy(entry.path.filename().native());
    }

} // namespace

/// The name a vault path is shown under: a folder's folder-note title or
/// its name, a note's front-matter title or its stem, any other file's
/// name; bytes that aren't UTF-8 replaced, "" without a last part.
std::string WendleApp::shown_name(fs::path const& path) const
{
    if (m_fs && wendle_core::vault::is_dir_at(*m_fs, path)) {
        if (auto note = wendle_core::vault::folder_note_in(*m_fs, path)) {
            if (auto title = m_vault.index.title_of(*note))
                return *title;
        }
        return lossy(path.filename().native());
    }
    if (wendle_core::vault::is_note(path)) {
        if (auto title = m_vault.index.title_of(path))
            return *title;
        // The name before its last dot; ".hidden", ".." and "name" whole.
        return lossy(path.filename().empty() ? std::string() : path.stem().native());
    }
    return lossy(path.filename().native());
}

/// The favourites section's item for a tree entry, keyed `key`; a folder
/// lists its children only while open in the sidebar.
Item WendleApp::item_of(fs::path const& root, std::string key, Node const& entry) const
{
    wendle_ui::icons::IconPack const& pack = m_theme.icon_pack;
    Item item;
    item.id = std::move(key);
    item.path = entry.path;
    item.drag = true;
    if (!entry.children) {
        item.name = name_of(m_vault.index, entry, std::nullopt);
        std::string const file = entry.path.filename().empty() ? entry.name : lossy(entry.path.filename().native());
        item.icon = front_matter_icon(m_vault.index, entry.path).value_or(pack.file(file));
        item.open = wendle_ui::sections::Open::of_note(entry.path);
        return item;
    }
    std::optional<fs::path> note;
    for (Node const& child : *entry.children) {
        if (!child.children && wendle_core::vault::is_note(child.path)
            && wendle_core::vault::is_folder_note_of(child.path, entry.name)) {
            note = child.path;
            break;
        }
    }
    item.name = name_of(m_vault.index, entry, note);
    bool const open = m_sidebar.open_items.contains(fmt::format("{}{}", OPEN_PREFIX, item.id));
    // A closed folder keeps an empty list, so it still shows as a folder.
    item.children = open ? items_of(root, *entry.children, item.id, note) : std::vector<Item> {};
    std::optional<wendle_ui::icons::Icon> const own = note ? front_matter_icon(m_vault.index, *note) : std::nullopt;
    item.icon = own.value_or(pack.folder(entry.name, open));
    item.open = wendle_ui::sections::Open::nothing();
    return item;
}

/// The items of a folder's children, each keyed "{key}/{name}", without
/// its folder note and, unless hidden items are shown, the hidden ones.
std::vector<Item> WendleApp::items_of(fs::path const& root, std::span<Node const> children, std::string_view key,
    std::optional<fs::path> const& folder_note) const
{
    std::vector<Item> items;
    items.reserve(children.size());
    for (Node const& child : children) {
        if (folder_note && same_path(child.path, *folder_note))
            continue;
        if (!m_settings.show_hidden && m_vault.hidden_paths.contains(child.path))
            continue;
        items.push_back(item_of(root, fmt::format("{}/{}", key, lossy(child.path.filename().native())), child));
    }
    return items;
}

void WendleApp::refresh_favourites()
{
    trace("refresh_favourites");
    std::vector<Item>& items = m_starred.section.items;
    items.clear();
    m_starred.paths.clear();
    m_starred.opened = opened_of(m_sidebar.open_items);
    if (!m_vault_path)
        return;
    fs::path const& root = *m_vault_path;
    for (fs::path& path : m_vault.favourites.absolute(root))
        m_starred.paths.insert(std::move(path));
    std::vector<std::string> const& entries = m_vault.favourites.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        fs::path const path = root / fs::path(entries[i]);
        std::string key = fmt::format("{}:{}", i, entries[i]);
        if (Node const* node = wendle_core::vault::node_at(m_vault.tree, path)) {
            items.push_back(item_of(root, std::move(key), *node));
            continue;
        }
        // Not walked (yet): still listed, so it can be opened or let go of.
        Item item;
        item.id = std::move(key);
        item.name = shown_name(path);
        item.icon = m_theme.icon_pack.file(lossy(path.filename().native()));
        item.open = wendle_ui::sections::Open::of_note(path);
        item.path = path;
        item.drag = true;
        items.push_back(std::move(item));
    }
}

void SidebarItemsSteps::favourites_upkeep(WendleApp& app)
{
    if (opened_of(app.m_sidebar.open_items) != app.m_starred.opened)
        app.refresh_favourites();
}

/// Moves the item into the folder, saying how it went; true when it moved.
bool WendleApp::move_into(fs::path const& item, fs::path const& folder)
{
    fs::path const name = item.filename();
    // Only a folder of the open vault takes an entry: a drop beside "/" named
    // the file system's root, and the note left the vault for it.
    if (name.empty() || !m_vault_path || !wendle_core::vault::starts_with(folder.lexically_normal(), *m_vault_path)
        || !wendle_core::vault::can_move_into(item, folder))
        return false;
    std::string const label = FoldersSteps::folder_label(*this, folder);
    fs::path const target = folder / name;
    if (taken_in_vault(target)) {
        flash(fmt::format("{} already has a \u201c{}\u201d", label, lossy(name.native())), m_now);
        return false;
    }
    std::string const shown = shown_name(item);
    auto moved = relocate(item, target, m_now);
    if (!moved) {
        flash(fmt::format("Couldn't move \u201c{}\u201d: {}", shown, moved.error().message()), m_now);
        return false;
    }
    std::string text = fmt::format("Moved \u201c{}\u201d to {}", shown, label);
    if (moved->links > 0) {
        std::string links = updated_links(moved->links, moved->notes);
        std::ranges::transform(
            links, links.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        text += " \u00b7 " + links;
    }
    flash(std::move(text), m_now);
    m_sidebar.show_path(target, m_vault_path);
    return true;
}

/// Places the dragged entry just above (or `below`) the target in the
/// manual order of the target's folder, moving it there first when it
/// lies elsewhere. A changed order is saved and the vault walked again.
void WendleApp::reorder(fs::path const& dragged_path, fs::path const& target, bool below)
{
    if (!m_vault_path || !target.has_parent_path())
        return;
    fs::path const& root = *m_vault_path;
    fs::path const folder = target.parent_path();
    if (!wendle_core::vault::starts_with(folder.lexically_normal(), root))
        return;
    fs::path dragged = dragged_path;
    if (!dragged.has_parent_path() || !same_path(dragged.parent_path(), folder)) {
        fs::path const name = dragged.filename();
        if (name.empty() || !move_into(dragged, folder))
            return;
        dragged = folder / name;
    }
    std::vector<Node> const* children = wendle_core::vault::folder_of(m_vault.tree, root, folder);
    if (!children)
        return;
    wendle_core::order::Order& order = m_vault.order;
    // The folder's shown order is recorded before the first drop in it, so
    // the others keep their places. So it is when entries came since that
    // have no rank yet: they show after the ranked ones, and a drop next to
    // one of them would otherwise have no rank to go by.
    auto unranked = [&](Node const& child) {
        return !child.path.filename().empty()
            && !order.rank(root, folder, lossy(child.path.filename().native())).has_value();
    };
    if (!order.arranged(root, folder) || std::ranges::any_of(*children, unranked)) {
        std::vector<std::string> names;
        names.reserve(children->size());
        for (Node const& child : *children) {
            if (!child.path.filename().empty())
                names.push_back(lossy(child.path.filename().native()));
        }
        order.arrange(root, folder, names);
    }
    // Only names and paths are needed to find the neighbours' ranks.
    std::vector<Node> others;
    others.reserve(children->size());
    std::optional<std::size_t> at;
    for (Node const& child : *children) {
        if (same_path(child.path, dragged))
            continue;
        if (!at && same_path(child.path, target))
            at = others.size();
        others.push_back(Node { child.name, child.path, std::nullopt });
    }
    std::size_t const index = at ? *at + (below ? 1 : 0) : others.size();
    auto const [before, after] = wendle_core::order::between(order, root, folder, others, index);
    std::string const name = lossy(dragged.filename().native());
    if (name.empty())
        return;
    if (!order.place(root, folder, name, before, after))
        return;
    order.save_in(m_fs);
    rescan_from(std::nullopt, std::nullopt);
}

} // namespace wendle_app::app
