// Note tabs: opening, activating and closing. Leaving or closing a note tab
// saves it at once; a close whose save fails keeps the tab and its text.
//
// Calls here may close or reorder tabs: callers keep ids and look tabs up
// again after each call.

#include "wendle_app/app/tabs.hpp"

#include <algorithm>
#include <cassert>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

#include <SDL.h>

#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/kept_typing.hpp"
#include "wendle_app/app/opening_steps.hpp"
#include "wendle_app/app/tabs_steps.hpp"
#include "wendle_app/groups/strip.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_app/vaults.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/excalidraw/drawing.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/markdown/links.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_ui/views.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

namespace {

    /// A note at least this long takes longer to free than a frame.
    constexpr std::size_t FREED_BEHIND_BYTES = std::size_t { 1024 } * 1024;

    /// What a closed note's editor held that takes long to free: its text
    /// and undo steps, and its line records. Plain data, freed anywhere.
    struct Remains {
        wendle_core::document::Document document;
        wendle_core::markdown::LineRecords lines;
        rope::Rope parsed;
        std::optional<rope::Rope> words;
    };

    /// Takes a long note's remains out of its editor, for `let_go` once the
    /// tab is gone (the tab's own copies of the text go with it first).
    std::unique_ptr<Remains> remains_of(wendle_editor::Editor* editor)
    {
        if (!editor || editor->document.text().len_bytes() < FREED_BEHIND_BYTES)
            return nullptr;
        return std::make_unique<Remains>(Remains { std::move(editor->document), std::move(editor->lines),
            std::move(editor->parsed_text), std::move(editor->words_text) });
    }

    /// Frees the remains on a thread of their own, so closing a long note
    /// doesn't hold the window; here when no thread is to be had.
    void let_go(std::unique_ptr<Remains> remains)
    {
        if (!remains)
            return;
        try {
            std::thread([remains = std::shared_ptr<Remains>(std::move(remains))]() mutable {
                remains.reset();
            }).detach();
        } catch (std::system_error const&) {
        }
    }

} // namespace

Tab::Tab() = default;
Tab::Tab(Tab&&) noexcept = default;
Tab& Tab::operator=(Tab&&) noexcept = default;
Tab::~Tab() = default;

bool Tab::dirty() const
{
    return editor && editor->document.is_unsaved();
}

std::optional<std::size_t> Tabs::note_index(std::uint64_t id) const
{
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (notes[i].id == id)
            return i;
    }
    return std::nullopt;
}

Tab* Tabs::note(std::uint64_t id)
{
    auto at = note_index(id);
    return at ? &notes[*at] : nullptr;
}

std::optional<std::size_t> Tabs::index_of_path(fs::path const& path) const
{
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (wendle_core::vault::PathEqual {}(notes[i].path, path))
            return i;
    }
    return std::nullopt;
}

BoardTab* Tabs::board(std::uint64_t id)
{
    auto it = std::ranges::find(boards, id, &BoardTab::id);
    return it == boards.end() ? nullptr : &*it;
}

DrawingTab* Tabs::drawing(std::uint64_t id)
{
    auto it = std::ranges::find(drawings, id, &DrawingTab::id);
    return it == drawings.end() ? nullptr : &*it;
}

bool Tabs::holds(std::uint64_t id) const
{
    return note_index(id) || std::ranges::any_of(boards, [&](BoardTab const& b) { return b.id == id; })
        || std::ranges::any_of(drawings, [&](DrawingTab const& d) { return d.id == id; })
        || std::ranges::any_of(views, [&](ViewTab const& v) { return v.id == id; });
}

void Tabs::derive_active()
{
    std::optional<std::uint64_t> const front = groups.focused().active;
    active = front ? note_index(*front) : std::nullopt;
}

void Tabs::remember_recent(fs::path const& path)
{
    std::erase_if(recent, [&](fs::path const& p) { return wendle_core::vault::PathEqual {}(p, path); });
    recent.insert(recent.begin(), path);
    if (recent.size() > RECENT_MAX)
        recent.resize(RECENT_MAX);
}

void Tabs::remember_closed(fs::path path)
{
    closed.push_back(std::move(path));
    if (closed.size() > CLOSED_MAX)
        closed.erase(closed.begin(), closed.begin() + static_cast<std::ptrdiff_t>(closed.size() - CLOSED_MAX));
}

std::optional<TabData> Tabs::data(std::uint64_t id) const
{
    TabData info;
    info.id = id;
    if (auto at = note_index(id)) {
        Tab const& tab = notes[*at];
        info.title = tab.custom_title ? *tab.custom_title : tab.title ? *tab.title : tab.name;
        info.detail = tab.detail;
        info.color = tab.color;
        info.dirty = tab.dirty();
        info.preview = tab.passing;
        return info;
    }
    if (auto board = std::ranges::find(boards, id, &BoardTab::id); board != boards.end()) {
        info.icon = wendle_ui::icons::Icon::Canvas;
        info.title = board->title;
        info.detail = board->detail;
        info.dirty = board->edits != board->saved;
        return info;
    }
    if (auto drawing = std::ranges::find(drawings, id, &DrawingTab::id); drawing != drawings.end()) {
        info.icon = wendle_ui::icons::Icon::Pen;
        info.title = drawing->title;
        info.detail = drawing->detail;
        return info;
    }
    if (auto view = std::ranges::find(views, id, &ViewTab::id); view != views.end()) {
        info.icon = view->view ? view->view->icon() : wendle_ui::icons::Icon::List;
        info.color = view->view ? view->view->color() : std::nullopt;
        info.title = view->title;
        return info;
    }
    return std::nullopt;
}

fs::path const* Tabs::shown_file() const
{
    std::optional<std::uint64_t> const active = groups.focused().active;
    if (!active)
        return nullptr;
    std::uint64_t const id = *active;
    if (auto at = note_index(id))
        return &notes[*at].path;
    for (BoardTab const& board : boards) {
        if (board.id == id)
            return &board.path;
    }
    for (DrawingTab const& drawing : drawings) {
        if (drawing.id == id)
            return &drawing.path;
    }
    return nullptr;
}

bool Tabs::shown_to_read(fs::path const& path) const
{
    return std::ranges::any_of(
        notes, [&](Tab const& tab) { return tab.read_only && wendle_core::vault::same_path(tab.path, path); });
}

Tab* Tabs::editable(fs::path const& path)
{
    wendle_core::vault::PathEqual const same;
    // A note shown only to read is never saved from its tab, so a change
    // made there would be lost: such a note counts as closed.
    auto const at = std::ranges::find_if(notes,
        [&](Tab const& tab) { return tab.editor && !tab.read_only && (tab.path == path || same(tab.path, path)); });
    return at == notes.end() ? nullptr : &*at;
}

std::vector<Writing::Landed> Writing::drain()
{
    std::vector<Written> done;
    {
        std::lock_guard lock(shared->mutex);
        if (shared->done.empty())
            return {};
        done.swap(shared->done);
    }
    std::vector<Landed> landed;
    for (Written& w : done) {
        auto entry = in_flight.find(w.path);
        if (entry == in_flight.end() || entry->second.write_number != w.write_number)
            continue;
        std::uint64_t const edits = entry->second.edits;
        in_flight.erase(entry);
        landed.push_back({ std::move(w), edits });
    }
    return landed;
}

void Tabs::clear()
{
    std::uint64_t const kept = next_id;
    *this = Tabs {};
    next_id = kept;
}

/// The paths of the open note tabs in strip order.
std::vector<fs::path> WendleApp::tab_paths() const
{
    std::vector<fs::path> out;
    for (groups::GroupId group : m_tabs.groups.ids()) {
        for (std::uint64_t id : m_tabs.groups.find(group)->tabs) {
            if (auto at = m_tabs.note_index(id))
                out.push_back(m_tabs.notes[*at].path);
        }
    }
    return out;
}

/// The note tab in front, if any.
Tab const* WendleApp::front_tab() const
{
    return m_tabs.active && *m_tabs.active < m_tabs.notes.size() ? &m_tabs.notes[*m_tabs.active] : nullptr;
}

Tab* WendleApp::front_tab_mut()
{
    return m_tabs.active && *m_tabs.active < m_tabs.notes.size() ? &m_tabs.notes[*m_tabs.active] : nullptr;
}

/// The file shown in the focused group.
std::optional<fs::path> WendleApp::shown_path() const
{
    if (fs::path const* shown = m_tabs.shown_file())
        return *shown;
    return std::nullopt;
}

/// Makes the note tab at `index` the active one, saving the one it leaves;
/// an index past the end does nothing.
void WendleApp::activate(std::size_t index)
{
    if (index >= m_tabs.notes.size())
        return;
    std::uint64_t const id = m_tabs.notes[index].id;
    if (m_tabs.active && *m_tabs.active != index && *m_tabs.active < m_tabs.notes.size())
        (void)save_tab(*m_tabs.active, true, m_now);
    // A save that renamed its note keeps every tab where it was, but the id
    // is what names this one.
    std::optional<std::size_t> const at = m_tabs.note_index(id);
    if (!at)
        return;
    if (!m_tabs.groups.activate(id)) {
        m_tabs.groups.insert(id);
        m_tabs.groups.activate(id);
    }
    m_tabs.active = at;
    m_typing.focus_editor = true;
    TabsSteps::remember_shown(*this, m_tabs.notes[*at].path);
}

void TabsSteps::remember_shown(WendleApp& app, fs::path const& path)
{
    // Only files of the open vault folder are remembered; an encrypted
    // vault has no folder to find them in again.
    if (!app.m_vault_path || !app.m_fs || !app.m_fs->shared() || !within(path, *app.m_vault_path))
        return;
    app.m_tabs.remember_recent(path);
    wendle_core::vault::PathEqual const same;
    for (fs::path folder = path.parent_path(); !same(folder, *app.m_vault_path) && within(folder, *app.m_vault_path);
         folder = folder.parent_path()) {
        app.m_sidebar.open_folders.insert(folder);
        if (!folder.has_relative_path() || folder == folder.parent_path())
            break;
    }
}

/// Makes a tab of any kind active in its group and the group focused,
/// saving the note tab it leaves; an unknown id does nothing.
void WendleApp::activate_id(std::uint64_t id)
{
    if (auto at = m_tabs.note_index(id)) {
        activate(*at);
        return;
    }
    if (!m_tabs.holds(id))
        return;
    if (m_tabs.active && *m_tabs.active < m_tabs.notes.size())
        (void)save_tab(*m_tabs.active, true, m_now);
    if (!m_tabs.groups.activate(id)) {
        m_tabs.groups.insert(id);
        m_tabs.groups.activate(id);
    }
    m_tabs.derive_active();
    m_typing.focus_editor = true;
}

/// Saves the note tab and closes it. A save that fails keeps the tab and
/// asks what to do with it (`pending::CloseUnsaved`).
void WendleApp::close(std::size_t index, double now)
{
    if (index >= m_tabs.notes.size())
        return;
    std::uint64_t const id = m_tabs.notes[index].id;
    trace("close " + std::to_string(id));
    if (std::optional<std::string> failure = save_tab(index, true, now)) {
        // Kept open with its text; the user says what becomes of it.
        set_pending(pending::CloseUnsaved { std::move(*failure), id });
        return;
    }
    std::optional<std::size_t> const at = m_tabs.note_index(id);
    if (!at)
        return;
    Tab const& tab = m_tabs.notes[*at];
    // A file only shown to read is reopened only when the vault or its
    // opener keeps it that way, not when we showed it so ourselves.
    bool remembered = !tab.read_only;
    if (!remembered) {
        wendle_fs::Synced* synced = m_fs ? m_fs->as_synced() : nullptr;
        remembered = (synced && synced->read_only())
            || (!wendle_core::vault::is_note(tab.path) && OpeningSteps::read_only_opener(*this, tab.path));
    }
    if (remembered)
        m_tabs.remember_closed(tab.path);
    remove_tab(*at);
}

/// Saves and closes a tab of any kind; a board or drawing that can't be
/// saved stays open.
void WendleApp::close_id(std::uint64_t id, double now)
{
    if (auto at = m_tabs.note_index(id)) {
        close(*at, now);
        return;
    }
    auto take_out = [&](auto& list) {
        std::erase_if(list, [&](auto const& tab) { return tab.id == id; });
        m_tabs.groups.detach(id);
        m_tabs.derive_active();
        m_typing.focus_editor = true;
        save_session();
    };
    if (auto board = std::ranges::find(m_tabs.boards, id, &BoardTab::id); board != m_tabs.boards.end()) {
        trace("close " + std::to_string(id));
        // A board that can't be written stays open with its changes.
        if (save_board(static_cast<std::size_t>(board - m_tabs.boards.begin()), now))
            return;
        take_out(m_tabs.boards);
        return;
    }
    if (auto drawing = std::ranges::find(m_tabs.drawings, id, &DrawingTab::id); drawing != m_tabs.drawings.end()) {
        trace("close " + std::to_string(id));
        if (save_drawing(static_cast<std::size_t>(drawing - m_tabs.drawings.begin()), now))
            return;
        take_out(m_tabs.drawings);
        return;
    }
    if (std::ranges::find(m_tabs.views, id, &ViewTab::id) != m_tabs.views.end()) {
        trace("close " + std::to_string(id));
        take_out(m_tabs.views);
    }
}

/// Takes the note tab out without saving it; callers that must keep its
/// edits save first. `index` must be valid.
void WendleApp::remove_tab(std::size_t index)
{
    assert(index < m_tabs.notes.size() && "remove_tab of a tab that isn't there");
    // What it held was saved or given up: its journal goes with it.
    KeptTypingSteps::closed(*this, m_tabs.notes[index]);
    fs::path const path = std::move(m_tabs.notes[index].path);
    m_tabs.groups.detach(m_tabs.notes[index].id);
    std::unique_ptr<Remains> remains = remains_of(m_tabs.notes[index].editor.get());
    m_tabs.notes.erase(m_tabs.notes.begin() + static_cast<std::ptrdiff_t>(index));
    let_go(std::move(remains));
    m_plugins.announced.erase(path);
    // Parsing a long note left what this thread keeps for its next parse as
    // large as many times the note's text, for as long as the window runs:
    // the note closed, it is let go of, and its pages handed back.
    wendle_core::markdown::parse::release_scratch();
    wendle_core::markdown::links::release_scratch();
    m_frame.give_back = true;
    if (m_vault_path && within(path, *m_vault_path) && wendle_core::vault::is_note(path))
        publish(wendle_plugin::events::NoteClosed { path });
    m_tabs.derive_active();
    m_typing.focus_editor = true;
    save_session();
}

/// A new view tab of the registered view `key`, in no group yet; none
/// for an unknown key or when the view makes nothing of `state`.
std::optional<std::uint64_t> WendleApp::new_view(std::string_view key, std::string_view state)
{
    if (!m_registries.views.get(key))
        return std::nullopt;
    std::unique_ptr<wendle_ui::views::View> view = m_registries.views.make(key, std::string(state));
    if (!view)
        return std::nullopt;
    std::uint64_t const id = m_tabs.take_id();
    std::string title = view->title();
    m_tabs.views.push_back(ViewTab { id, std::string(key), std::move(view), std::move(title) });
    return id;
}

/// True, with "This is only to read", when a read-only tab shows the path.
bool WendleApp::kept_to_read(fs::path const& path, double now)
{
    wendle_core::vault::PathEqual const same;
    bool const kept = std::ranges::any_of(
        m_tabs.notes, [&](Tab const& tab) { return tab.read_only && (tab.path == path || same(tab.path, path)); });
    if (kept)
        cant("This is only to read", now);
    return kept;
}

void TabsSteps::merge_groups(WendleApp& app)
{
    app.m_tabs.groups.merge_all();
    app.m_tabs.derive_active();
    app.m_typing.focus_editor = true;
}

} // namespace wendle_app::app
