// Note tabs: opening, activating, closing and saving. A save hands the
// note's text to the background writer and counts the document as saved at
// once; a write that fails later marks the tab unsaved again and says so.

#include "wendle_app/app/tabs.hpp"

#include <algorithm>
#include <limits>

#include <SDL.h>

#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/groups/strip.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_app/vaults.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/fs.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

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

bool Tabs::holds(std::uint64_t id) const
{
    return note_index(id) || std::ranges::any_of(boards, [&](BoardTab const& b) { return b.id == id; })
        || std::ranges::any_of(views, [&](ViewTab const& v) { return v.id == id; });
}

namespace {

    bool is_board(fs::path const& path)
    {
        return path.extension() == ".canvas";
    }

    std::uint64_t editor_id(std::uint64_t tab)
    {
        return gui::id::child(gui::id::make("note-editor"), tab).value;
    }

    std::string file_name(fs::path const& path)
    {
        return path.filename().string();
    }

} // namespace

wendle_shared::Result<std::string> WendleApp::read_in_vault(fs::path const& path) const
{
    if (m_fs && m_vault_path) {
        if (auto inside = wendle_fs::VPath::from_abs(m_fs->root(), path))
            return wendle_core::vault::read_note_in(*m_fs, *inside);
    }
    return wendle_core::vault::read_note(path);
}

bool WendleApp::on_disk(fs::path const& path) const
{
    if (m_fs && m_vault_path && wendle_fs::VPath::from_abs(m_fs->root(), path))
        return m_fs->shared();
    return true;
}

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

Tab const* WendleApp::front_tab() const
{
    return m_tabs.active && *m_tabs.active < m_tabs.notes.size() ? &m_tabs.notes[*m_tabs.active] : nullptr;
}

Tab* WendleApp::front_tab_mut()
{
    return m_tabs.active && *m_tabs.active < m_tabs.notes.size() ? &m_tabs.notes[*m_tabs.active] : nullptr;
}

fs::path const* WendleApp::shown_file() const
{
    std::optional<std::uint64_t> const active = m_tabs.groups.focused().active;
    if (!active)
        return nullptr;
    std::uint64_t const id = *active;
    if (auto at = m_tabs.note_index(id))
        return &m_tabs.notes[*at].path;
    for (BoardTab const& board : m_tabs.boards) {
        if (board.id == id)
            return &board.path;
    }
    return nullptr;
}

std::optional<fs::path> WendleApp::shown_path() const
{
    if (fs::path const* shown = shown_file())
        return *shown;
    return std::nullopt;
}

std::size_t WendleApp::place_note(fs::path const& path, bool own_tab)
{
    // A look at another note replaces the passing tab instead of piling up
    // tabs; one that was edited has become an ordinary tab already.
    if (!own_tab) {
        for (std::size_t i = 0; i < m_tabs.notes.size(); ++i) {
            Tab& tab = m_tabs.notes[i];
            if (tab.passing && !tab.dirty()) {
                std::uint64_t const id = tab.id;
                tab = Tab {};
                tab.id = id;
                return i;
            }
        }
    }
    Tab tab;
    tab.id = m_tabs.next_id++;
    // New tabs go right of the tab in front, where the eye already is.
    m_tabs.groups.insert(tab.id);
    m_tabs.notes.push_back(std::move(tab));
    (void)path;
    return m_tabs.notes.size() - 1;
}

void WendleApp::open_looking(fs::path const& path, bool own_tab, std::optional<std::size_t> place)
{
    trace("open " + file_name(path));
    if (is_board(path)) {
        auto open = std::ranges::find_if(
            m_tabs.boards, [&](BoardTab const& b) { return wendle_core::vault::PathEqual {}(b.path, path); });
        std::uint64_t id = 0;
        if (open == m_tabs.boards.end()) {
            id = m_tabs.next_id++;
            std::string const whole = path.string();
            m_tabs.boards.push_back(BoardTab { id, path, std::string(groups::strip::file_title(whole)),
                m_vault_path ? vault_relative(path, *m_vault_path) : whole, 0, 0 });
            m_tabs.boards.back().stamp = stamp_in_vault(path);
            read_board(m_tabs.boards.back());
            m_tabs.groups.insert(id);
        } else {
            id = open->id;
        }
        activate_id(id);
        m_sidebar.show_path(path, m_vault_path);
        return;
    }
    if (auto open = m_tabs.index_of_path(path)) {
        if (own_tab)
            m_tabs.notes[*open].passing = false;
        activate(*open);
    } else {
        auto text = read_in_vault(path);
        if (!text) {
            flash("Couldn't open “" + file_name(path) + "”: " + text.error().message(), m_now);
            return;
        }
        std::size_t const at = place_note(path, own_tab);
        Tab& tab = m_tabs.notes[at];
        tab.path = path;
        tab.name = wendle_core::vault::shown_as(path, file_name(path));
        tab.passing = !own_tab;
        tab.stamp = wendle_fs::atomic::stamp(path);
        tab.editor = std::make_unique<wendle_editor::Editor>(
            wendle_core::document::Document(std::move(*text)), editor_id(tab.id));
        tab.seen = tab.editor->document.edits();
        if (m_vault_path)
            tab.title = m_vault.index.title_of(path);
        tab.detail = m_vault_path ? vault_relative(path, *m_vault_path) : path.string();
        std::erase_if(m_tabs.recent, [&](fs::path const& p) { return wendle_core::vault::PathEqual {}(p, path); });
        m_tabs.recent.insert(m_tabs.recent.begin(), path);
        if (m_tabs.recent.size() > 20)
            m_tabs.recent.pop_back();
        activate(at);
    }
    if (place) {
        if (Tab* tab = front_tab_mut()) {
            rope::Rope const& text = tab->editor->document.text();
            std::size_t const byte = std::min(*place, text.len_bytes());
            std::size_t const ch = text.byte_to_char(byte);
            tab->editor->place_selection(ch, ch);
            tab->editor->reveal_caret = true;
            tab->editor->reveal_top = true;
        }
    }
    m_sidebar.show_path(path, m_vault_path);
}

void WendleApp::open_at(fs::path const& path, std::optional<std::size_t> place)
{
    if (!wendle_core::vault::is_note(path)) {
        open_file(path);
        return;
    }
    open_looking(path, true, place);
    m_typing.focus_editor = true;
}

void WendleApp::activate(std::size_t index)
{
    if (index >= m_tabs.notes.size())
        return;
    std::uint64_t const id = m_tabs.notes[index].id;
    if (m_tabs.active && *m_tabs.active != index) {
        // Saving may not move tabs, but look the new one up again anyway.
        (void)save_tab(*m_tabs.active, false, m_now);
    }
    auto at = m_tabs.note_index(id);
    if (!at)
        return;
    m_tabs.active = *at;
    m_tabs.groups.activate(id);
    m_typing.focus_editor = true;
}

void WendleApp::activate_id(std::uint64_t id)
{
    if (auto at = m_tabs.note_index(id)) {
        activate(*at);
        return;
    }
    if (!m_tabs.holds(id))
        return;
    if (m_tabs.active)
        (void)save_tab(*m_tabs.active, false, m_now);
    m_tabs.active.reset();
    m_tabs.groups.activate(id);
}

void WendleApp::close_id(std::uint64_t id)
{
    trace("close " + std::to_string(id));
    if (auto at = m_tabs.note_index(id)) {
        Tab& tab = m_tabs.notes[*at];
        if (tab.dirty() && !tab.read_only && !m_harness.preview) {
            // Written before the tab goes, not behind its back: a write that
            // fails later would have nowhere to put the text back.
            std::string const text = tab.editor->document.text().to_string();
            wendle_core::later::wait();
            wendle_shared::Result<void> written = [&]() -> wendle_shared::Result<void> {
                if (m_fs && m_vault_path) {
                    if (auto inside = wendle_fs::VPath::from_abs(m_fs->root(), tab.path))
                        return m_fs->write(*inside, text);
                }
                return wendle_fs::atomic::write(tab.path, text);
            }();
            if (!written) {
                flash("Couldn't save “" + file_name(tab.path) + "”: " + written.error().message(), m_now);
                return;
            }
            tab.editor->document.set_saved_edits(tab.editor->document.edits());
            if (m_vault_path)
                m_vault.index.update(tab.path, text);
        }
        std::optional<std::uint64_t> const front
            = m_tabs.active ? std::optional(m_tabs.notes[*m_tabs.active].id) : std::nullopt;
        m_tabs.notes.erase(m_tabs.notes.begin() + static_cast<std::ptrdiff_t>(*at));
        m_tabs.active = front && *front != id ? m_tabs.note_index(*front) : std::nullopt;
    } else {
        std::erase_if(m_tabs.boards, [&](BoardTab const& b) { return b.id == id; });
        std::erase_if(m_tabs.views, [&](ViewTab const& v) { return v.id == id; });
    }
    // The neighbour that slides into the closed tab's place comes forward.
    m_tabs.groups.detach(id);
    if (std::optional<std::uint64_t> const next = m_tabs.groups.focused().active)
        activate_id(*next);
    m_typing.focus_editor = true;
    save_session();
}

void WendleApp::close(std::size_t index)
{
    if (index < m_tabs.notes.size())
        close_id(m_tabs.notes[index].id);
}

std::optional<std::uint64_t> WendleApp::new_note(std::optional<fs::path> folder)
{
    trace("new_note");
    if (!m_fs || !m_vault_path) {
        flash("Open a vault first to make notes in it", m_now);
        return std::nullopt;
    }
    fs::path const place = folder.value_or(*m_vault_path);
    auto path = wendle_core::vault::unique_note_path_in(*m_fs, place, "Untitled");
    if (!path) {
        flash("Couldn't make a new note: " + path.error().message(), m_now);
        return std::nullopt;
    }
    auto inside = wendle_fs::VPath::from_abs(m_fs->root(), *path);
    if (!inside) {
        flash("Couldn't make a new note: it would lie outside the vault", m_now);
        return std::nullopt;
    }
    if (auto made = m_fs->create_new(*inside, ""); !made) {
        flash("Couldn't make a new note: " + made.error().message(), m_now);
        return std::nullopt;
    }
    rescan_from(std::nullopt, std::nullopt);
    open_looking(*path, true);
    m_typing.focus_editor = true;
    Tab const* tab = front_tab();
    return tab ? std::optional(tab->id) : std::nullopt;
}

std::optional<std::string> WendleApp::save_tab(std::size_t index, bool force, double now)
{
    if (index >= m_tabs.notes.size())
        return std::nullopt;
    Tab& tab = m_tabs.notes[index];
    if (tab.read_only || !tab.editor || m_harness.preview)
        return std::nullopt;
    wendle_core::document::Document& doc = tab.editor->document;
    if (!force && !doc.is_unsaved())
        return std::nullopt;
    std::string text = doc.text().to_string();
    std::uint64_t const edits = doc.edits();

    std::shared_ptr<wendle_fs::Fs> storage;
    std::optional<wendle_fs::VPath> inside;
    if (m_fs && m_vault_path) {
        inside = wendle_fs::VPath::from_abs(m_fs->root(), tab.path);
        if (inside)
            storage = m_fs;
    }
    if (m_vault_path && inside)
        m_vault.index.update(tab.path, text);
    doc.set_saved_edits(edits);
    std::uint64_t const write = m_writing.next_write++;
    m_writing.in_flight[tab.path] = Writing::InFlight { write, edits };
    (void)now;
    wendle_core::later::write_first(tab.path,
        [storage, inside, path = tab.path, text = std::move(text), write, edits, shared = m_writing.shared,
            repaint = m_repaint]() {
            Written done { path, write, edits, std::nullopt, std::nullopt };
            wendle_shared::Result<void> written
                = storage ? storage->write(*inside, text) : wendle_fs::atomic::write(path, text);
            if (written)
                done.stamp = wendle_fs::atomic::stamp(path);
            else
                done.error = written.error().message();
            {
                std::lock_guard lock(shared->mutex);
                shared->done.push_back(std::move(done));
            }
            if (repaint)
                repaint->request();
        });
    return std::nullopt;
}

std::vector<std::string> WendleApp::save_all(double now)
{
    trace("save_all");
    std::vector<std::string> failed;
    if (m_saver) {
        failed = m_saver();
    } else {
        for (std::size_t i = 0; i < m_tabs.notes.size(); ++i) {
            if (auto error = save_tab(i, false, now))
                failed.push_back(file_name(m_tabs.notes[i].path));
        }
    }
    if (failed.empty())
        commit_vault();
    return failed;
}

void WendleApp::follow_link(std::pair<std::uint8_t, std::string> const& link, double now)
{
    auto const& [kind, target] = link;
    if (kind == 0) {
        // Only what a browser or a mail program opens leaves the application.
        bool const web
            = target.starts_with("http://") || target.starts_with("https://") || target.starts_with("mailto:");
        if (web) {
            if (SDL_OpenURL(target.c_str()) != 0)
                flash("Couldn't open the address: " + std::string(SDL_GetError()), now);
            return;
        }
        open_file(fs::path(target));
        return;
    }
    fs::path const from = front_tab() ? front_tab()->path.parent_path() : m_vault_path.value_or(fs::path());
    std::string_view name = target;
    if (auto hash = name.find('#'); hash != std::string_view::npos)
        name = name.substr(0, hash);
    if (name.empty())
        return;
    if (fs::path const* found = m_vault.resolver.resolve_in(from, name)) {
        open_at(*found, std::nullopt);
        return;
    }
    if (!m_fs || !m_vault_path) {
        flash("No note named “" + std::string(name) + "”", now);
        return;
    }
    // A link to a note that isn't there yet makes it, at the vault's top.
    auto path = wendle_core::vault::unique_note_path_in(*m_fs, *m_vault_path, name);
    auto inside = path ? wendle_fs::VPath::from_abs(m_fs->root(), *path) : std::nullopt;
    if (!path || !inside) {
        flash("Couldn't make the note “" + std::string(name) + "”", now);
        return;
    }
    if (auto made = m_fs->create_new(*inside, ""); !made) {
        flash("Couldn't make the note “" + std::string(name) + "”: " + made.error().message(), now);
        return;
    }
    rescan_from(std::nullopt, std::nullopt);
    open_at(*path, std::nullopt);
}

void WendleApp::open_file(fs::path const& path)
{
    if (wendle_core::vault::is_note(path) || is_board(path)) {
        open_looking(path, true);
        return;
    }
    trace("open outside " + file_name(path));
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        flash("Couldn't open “" + file_name(path) + "”: it isn't there", m_now);
        return;
    }
    std::string const url = "file://" + fs::absolute(path, error).string();
    if (SDL_OpenURL(url.c_str()) != 0)
        flash("Couldn't open “" + file_name(path) + "”: " + std::string(SDL_GetError()), m_now);
}

} // namespace wendle_app::app
