// What survives a restart: the installation's session file, and each vault's
// workspace file with its tabs, groups, layout and focus. Saved files keep no
// tab ids; restored tabs get fresh ones before the groups are rebuilt.

#include <algorithm>
#include <set>
#include <system_error>

#include "wendle_app/app.hpp"
#include "wendle_app/app/opening_steps.hpp"
#include "wendle_app/app/outside.hpp"
#include "wendle_app/app/workspace_steps.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_ui/config.hpp"
#include "wendle_ui/views.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using wendle_ui::config::SavedGroup;
using wendle_ui::config::SavedTab;

namespace {

    /// Puts view tabs that could not be made yet back where they were, so a
    /// plugin that is off keeps its tabs' places across runs.
    void put_back(std::vector<SavedGroup>& groups, std::vector<PendingView> const& pending)
    {
        // `restore_workspace` queues these by group and then by position, so the views of one
        // group go in from left to right and each insertion already counts the ones before it.
        for (PendingView const& view : pending) {
            // The saved window may have fewer groups now than when the view was read; a view whose
            // group index is past the end is left out of this save.
            if (view.group >= groups.size())
                continue;
            SavedGroup& group = groups[view.group];
            // The position counts every tab the group had in the file, also those that didn't come
            // back, so it can lie past the end. With position 3 and two tabs kept, the view goes
            // in at 2, the end.
            std::size_t const at = std::min(view.position, group.tabs.size());
            group.tabs.insert(
                group.tabs.begin() + static_cast<std::ptrdiff_t>(at), SavedTab::view(view.kind, view.state));
            if (group.active && *group.active >= at)
                ++*group.active;
            else if (view.active)
                group.active = at;
        }
    }

} // namespace

std::optional<SavedTab> WorkspaceSteps::saved_tab(WendleApp const& app, std::uint64_t id)
{
    // Files outside the vault folder get no saved form, whatever kind of tab shows them; without
    // an open vault no file tab has one.
    auto kept_file = [&](fs::path const& path) -> std::optional<SavedTab> {
        if (!app.m_vault_path || !within(path, *app.m_vault_path))
            return std::nullopt;
        return SavedTab::file(path.string());
    };
    if (auto at = app.m_tabs.note_index(id)) {
        Tab const& tab = app.m_tabs.notes[*at];
        if (tab.read_only) {
            // A note shown read-only by us (release notes, a conflict) is not
            // the user's tab; one the vault itself keeps read-only is.
            wendle_fs::Synced* synced = app.m_fs ? app.m_fs->as_synced() : nullptr;
            bool const synced_read_only = synced && synced->read_only();
            // A file that isn't a note may be read-only because of what opens it. That tab is the
            // user's own, so it is kept even in a vault that can be written.
            bool const opener = !wendle_core::vault::is_note(tab.path) && OpeningSteps::read_only_opener(app, tab.path);
            if (!synced_read_only && !opener)
                return std::nullopt;
        }
        return kept_file(tab.path);
    }
    for (BoardTab const& board : app.m_tabs.boards) {
        if (board.id == id)
            return kept_file(board.path);
    }
    for (DrawingTab const& drawing : app.m_tabs.drawings) {
        if (drawing.id == id)
            return kept_file(drawing.path);
    }
    for (ViewTab const& view : app.m_tabs.views) {
        // A view tab without a view object is still kept, with an empty state, so its place in the
        // group isn't lost.
        if (view.id == id)
            return SavedTab::view(view.key, view.view ? view.view->state() : std::string());
    }
    // An id that none of the four lists knows gives none, and `save_session` then leaves the tab
    // out.
    return std::nullopt;
}

std::uint64_t WorkspaceSteps::fronts(WendleApp const& app)
{
    // FNV-1a over the groups' ids and their active tabs, then the focus.
    std::uint64_t mark = 14695981039346656037ull;
    // Takes the value's eight bytes lowest first by shifting, so the mark doesn't depend on the
    // machine's byte order.
    auto mix = [&](std::uint64_t value) {
        for (int byte = 0; byte < 8; ++byte) {
            mark ^= (value >> (8 * byte)) & 0xffu;
            mark *= 1099511628211ull;
        }
    };
    for (groups::Group const& group : app.m_tabs.groups.list()) {
        mix(group.id);
        // A group with no active tab still mixes in a value, 0, so clearing the active tab changes
        // the mark as well. Tab order, sizes and the split layout aren't mixed in: changing only
        // those doesn't make `follow_fronts` write.
        mix(group.active.value_or(0));
    }
    mix(app.m_tabs.groups.focus());
    return mark;
}

void WorkspaceSteps::follow_fronts(WendleApp& app)
{
    // `save_session` stores the new mark itself, so one change of front tab leads to one write and
    // the next call finds the marks equal. Where no files are kept, the mark isn't even computed.
    if (app.m_harness.keeps_files && WorkspaceSteps::fronts(app) != app.m_tabs.fronts_saved)
        app.save_session();
}

// Writes two files from the live tabs: the vault's workspace, with groups and tabs as positions
// instead of ids, and the installation's session, which is written even with no vault open.
void WendleApp::save_session()
{
    trace("save_session");
    // Taken before the early return, so the mark is up to date also in a run that keeps no files.
    m_tabs.fronts_saved = WorkspaceSteps::fronts(*this);
    if (!m_harness.keeps_files)
        return;
    groups::Groups const& tree = m_tabs.groups;
    std::vector<groups::GroupId> order;
    // The order in which the layout names its groups. Group ids mean nothing after a restart, so
    // the focus and the layout are written in terms of this order.
    groups::ids::walk(tree.layout(), order);

    std::vector<SavedGroup> saved;
    for (groups::GroupId id : order) {
        groups::Group const* group = tree.find(id);
        if (!group)
            continue;
        SavedGroup out;
        for (std::uint64_t tab : group->tabs) {
            std::optional<SavedTab> kept = WorkspaceSteps::saved_tab(*this, tab);
            if (!kept)
                continue;
            // Must come before the push: the size is then the index this tab is about to get,
            // counting only kept tabs. With tabs 5, 8 and 9, where 8 isn't kept and 9 is active,
            // the saved active index is 1. When the active tab itself isn't kept, the index stays
            // empty.
            if (group->active == tab)
                out.active = out.tabs.size();
            out.tabs.push_back(std::move(*kept));
        }
        saved.push_back(std::move(out));
    }
    // Views still waiting for their plugin have no open tab, so the loop above can't see them;
    // without this step the next save would drop them for good.
    put_back(saved, m_tabs.pending_views);

    if (m_vault_path && m_fs) {
        wendle_ui::config::Workspace workspace;
        // With the order {7, 3} and the focus on group 3, the saved focus is 1; a focus the layout
        // doesn't name is left unset.
        auto focused = std::ranges::find(order, tree.focus());
        if (focused != order.end())
            workspace.focus = static_cast<std::uint64_t>(focused - order.begin());
        workspace.layout = groups::encode::write(tree.layout(), order);
        // Reads `saved`, so it has to run before the next line moves the groups away.
        workspace.pages = WorkspaceSteps::page_ids(*this, saved);
        workspace.groups = std::move(saved);
        wendle_ui::config::save_workspace_in(m_fs, workspace);
    }

    wendle_ui::config::Session session;
    if (m_vault_path)
        session.vault = m_vault_path->string();
    session.recent_vaults = m_recent_vaults;
    session.sidebar_width = m_sidebar.width;
    session.sidebar_visible = m_sidebar.shown;
    session.panel_width = m_panel_width;
    session.sidebar_collapsed.assign(m_sidebar.closed_sections.begin(), m_sidebar.closed_sections.end());
    // Sorted so that the same closed sections are written the same way, however the set happens to
    // iterate.
    std::ranges::sort(session.sidebar_collapsed);
    session.window = m_window_looks.place;
    wendle_ui::config::save(session);
}

// Keyed by the very path string written for the tab, which is what `where_now` looks up later.
// Empty for a vault that isn't synced.
std::map<std::string, std::string> WorkspaceSteps::page_ids(WendleApp const& app, std::vector<SavedGroup> const& groups)
{
    std::map<std::string, std::string> ids;
    wendle_fs::Synced* const synced = app.m_fs ? app.m_fs->as_synced() : nullptr;
    if (!synced)
        return ids;
    for (SavedGroup const& group : groups) {
        for (SavedTab const& tab : group.tabs) {
            auto const* file = std::get_if<SavedTab::File>(&tab.tab);
            if (!file)
                continue;
            std::optional<wendle_fs::VPath> const inside = wendle_fs::VPath::from_abs(app.m_fs->root(), file->path);
            // A file outside the storage's root, or one without an id yet, gets no entry; its tab
            // then comes back by path alone.
            if (auto id = inside ? synced->id_at(*inside) : std::nullopt)
                ids.emplace(file->path, std::move(*id));
        }
    }
    return ids;
}

fs::path WorkspaceSteps::where_now(
    WendleApp const& app, fs::path const& path, std::map<std::string, std::string> const& pages)
{
    wendle_fs::Synced* const synced = app.m_fs ? app.m_fs->as_synced() : nullptr;
    auto const id = pages.find(path.string());
    if (!synced || id == pages.end())
        return path;
    // The id outlives a move: a tab saved as a.md whose item now lies at b/a.md opens b/a.md. When
    // the id has no place any more, the saved path is tried instead.
    std::optional<wendle_fs::VPath> const now = synced->place_of(id->second);
    return now ? now->to_abs(app.m_fs->root()) : path;
}

std::optional<std::uint64_t> WorkspaceSteps::restored_file(WendleApp& app, fs::path const& path)
{
    std::optional<wendle_fs::VPath> const inside
        = app.m_fs && app.m_vault_path ? wendle_fs::VPath::from_abs(app.m_fs->root(), path) : std::nullopt;
    bool accepted = false;
    if (inside) {
        // Inside the vault the storage is asked, not the disk, since the open vault's files are
        // reached through `m_fs`.
        accepted = app.m_fs->taken(*inside);
    } else {
        // A file opened from elsewhere comes back while it is there; a link
        // counts as there even when what it names is gone.
        std::error_code error;
        // The error code keeps this from throwing; a status that can't be read counts as not
        // there, and the tab is dropped.
        accepted = fs::exists(fs::symlink_status(path, error));
    }
    if (!accepted)
        return std::nullopt;
    // The file may open as a note, a board or a drawing, so its tab is looked for by path in all
    // three lists afterwards. None is returned when no tab shows it.
    app.open_looking(path, true);
    wendle_core::vault::PathEqual const same;
    for (Tab const& tab : app.m_tabs.notes) {
        if (tab.path == path || same(tab.path, path))
            return tab.id;
    }
    for (BoardTab const& board : app.m_tabs.boards) {
        if (board.path == path || same(board.path, path))
            return board.id;
    }
    for (DrawingTab const& drawing : app.m_tabs.drawings) {
        if (drawing.path == path || same(drawing.path, path))
            return drawing.id;
    }
    return std::nullopt;
}

// Opens the saved tabs first, collecting their new ids group by group, and only then rebuilds the
// groups from those ids. `ids`, `actives` and `lost_active` run parallel to `workspace.groups`, so
// each pass must add one entry to all three, also for a group that ended up empty.
void WendleApp::restore_workspace(wendle_ui::config::Workspace const& workspace)
{
    trace("restore_workspace");
    // Views left waiting by an earlier workspace would otherwise be written into this one at the
    // next save.
    m_tabs.pending_views.clear();
    std::vector<std::vector<std::uint64_t>> ids;
    std::vector<std::optional<std::uint64_t>> actives;
    // Groups whose active tab was saved but did not come back: they are
    // rebuilt without one rather than showing a tab the user didn't leave.
    std::vector<bool> lost_active;
    // Two saved tabs can lead to the same open tab, for instance the same file in two groups. The
    // first place wins, so no id is put in twice.
    std::set<std::uint64_t> placed;
    for (std::size_t g = 0; g < workspace.groups.size(); ++g) {
        SavedGroup const& saved = workspace.groups[g];
        std::vector<std::uint64_t> group;
        std::optional<std::uint64_t> active;
        for (std::size_t position = 0; position < saved.tabs.size(); ++position) {
            std::optional<std::uint64_t> result;
            if (auto const* file = std::get_if<SavedTab::File>(&saved.tabs[position].tab)) {
                // In a synced vault the tab comes back on its note
                // wherever it went meanwhile; a tab saved before ids were
                // kept comes back by its path and is bound at the next save.
                result = WorkspaceSteps::restored_file(
                    *this, WorkspaceSteps::where_now(*this, fs::path(file->path), workspace.pages));
            } else {
                auto const& view = std::get<SavedTab::View>(saved.tabs[position].tab);
                // Null when no view of this kind can be made now, as when its plugin is off.
                if (std::unique_ptr<wendle_ui::views::View> made = m_registries.views.make(view.kind, view.data)) {
                    result = m_tabs.next_id++;
                    // Read before `made` is moved into the tab.
                    std::string title = made->title();
                    m_tabs.views.push_back(ViewTab { *result, view.kind, std::move(made), std::move(title) });
                } else {
                    // Keeps the index in the file, not the one among restored tabs, since
                    // `put_back` needs the old place.
                    m_tabs.pending_views.push_back(
                        PendingView { view.kind, view.data, g, position, saved.active == position });
                }
            }
            if (saved.active == position)
                active = result;
            if (result && placed.insert(*result).second)
                group.push_back(*result);
        }
        // A saved index past the last tab doesn't count as lost; such a group keeps whatever
        // active tab `restore` gives it.
        lost_active.push_back(saved.active && *saved.active < saved.tabs.size() && !active);
        ids.push_back(std::move(group));
        actives.push_back(active);
    }

    std::optional<std::string_view> layout;
    // Only a view into `workspace.layout`, which lives until the groups are rebuilt below.
    if (workspace.layout)
        layout = *workspace.layout;
    std::optional<std::size_t> focus;
    if (workspace.focus)
        focus = static_cast<std::size_t>(*workspace.focus);
    m_tabs.groups = groups::Groups::restore(layout, ids, actives, focus);
    for (std::size_t g = 0; g < lost_active.size(); ++g) {
        groups::Group* group = m_tabs.groups.find(g);
        // The index is used as a group id here; comparing the tabs makes sure the group found is
        // the one built from `ids[g]` before its active tab is cleared.
        if (lost_active[g] && group && group->tabs == ids[g])
            group->active.reset();
    }

    m_tabs.derive_active();
    if (std::optional<std::size_t> const note = m_tabs.active) {
        // Cleared first, so `activate` doesn't start with this note already marked as the active
        // one.
        m_tabs.active.reset();
        activate(*note);
    }
    // Writes the restored state at once, with the waiting views back in place, and brings the mark
    // in step with the new ids.
    save_session();
}

/// Opens the tabs an older session file kept.
void WendleApp::restore_tabs()
{
    trace("restore_tabs");
    if (!m_older_session)
        return;
    wendle_ui::config::Session const session = std::move(*m_older_session);
    // Moving from the optional doesn't empty it; the reset makes a second call return early, so
    // the older tabs come over once.
    m_older_session.reset();
    // Without groups the session holds one flat list of tabs, opened in order; paths the vault
    // doesn't have are passed over.
    if (session.groups.empty()) {
        for (std::string const& tab : session.tabs) {
            fs::path const path(tab);
            if (taken_in_vault(path))
                open_looking(path, true);
        }
        if (session.active && *session.active < m_tabs.notes.size())
            activate(static_cast<std::size_t>(*session.active));
        save_session();
        return;
    }
    // No page ids go along, so each file tab is looked for at its saved path.
    restore_workspace(wendle_ui::config::Workspace { session.groups, session.layout, session.focus, {} });
}

} // namespace wendle_app::app
