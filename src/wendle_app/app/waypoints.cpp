// Waypoints: the lists of a folder's notes and subfolders that folder notes
// keep between their markers, filled in and kept current after every walk of
// the vault. An open note changes in its document as one undoable edit; a
// closed one is rewritten on storage only when its list really changed.

#include <fmt/format.h>

#include <algorithm>

#include "rope/rope.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/outside.hpp"
#include "wendle_app/app/waypoints_steps.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/vault/meta.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/vault/retarget.hpp"
#include "wendle_core/waypoint/list.hpp"
#include "wendle_editor/editor.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

namespace {

    std::string filled(std::string_view body)
    {
        std::string block;
        block.reserve(wendle_core::waypoint::BEGIN.size() + body.size() + wendle_core::waypoint::END.size() + 1);
        block.append(wendle_core::waypoint::BEGIN).append("\n").append(body).append(wendle_core::waypoint::END);
        return block;
    }

} // namespace

std::string WaypointsSteps::waypoint_body(WendleApp const& app, fs::path const& note)
{
    if (!app.m_vault_path)
        return {};
    return wendle_core::waypoint::contents(
        app.m_vault.tree, *app.m_vault_path, note, app.m_vault.resolver, app.m_vault.index);
}

/// Gives the folder's folder note a waypoint: made with a placeholder
/// the next walk fills when there is none, else opened and given the
/// list at its end; the folder opens in the sidebar.
void WendleApp::add_waypoint(fs::path const& folder)
{
    if (!m_vault_path || !m_fs)
        return;
    trace("add_waypoint " + folder.filename().string());
    m_sidebar.open_folders.insert(folder);
    std::optional<fs::path> const note = wendle_core::vault::folder_note_in(*m_fs, folder);
    if (!note) {
        std::string const name = folder.filename().string();
        // The walk after the note is made turns the placeholder into the list.
        create_from(
            folder / (name + ".md"), fmt::format("# {}\n\n{}\n", name, wendle_core::waypoint::PLACEHOLDER), false);
        return;
    }
    open_looking(*note, true);
    Tab* tab = m_tabs.editable(*note);
    if (!tab)
        return;
    wendle_core::document::Document& doc = tab->editor->document;
    if (wendle_core::waypoint::find(doc.text().to_string())) {
        flash(fmt::format("\u201c{}\u201d has a waypoint already", shown_name(*note)), m_now);
        return;
    }
    std::string const block = filled(WaypointsSteps::waypoint_body(*this, *note));
    doc.set_selection(wendle_core::document::Selection::caret(doc.text().len_chars()));
    doc.insert_block(block);
    m_typing.focus_editor = true;
}

/// Puts a waypoint of the active note's folder at its caret.
void WendleApp::insert_waypoint()
{
    Tab* tab = front_tab_mut();
    if (!m_vault_path || !tab || !tab->editor) {
        cant("Open a note first", m_now);
        return;
    }
    if (tab->read_only) {
        cant("This is only to read", m_now);
        return;
    }
    if (!within(tab->path, *m_vault_path))
        return;
    wendle_core::document::Document& doc = tab->editor->document;
    if (wendle_core::waypoint::find(doc.text().to_string())) {
        flash("This note has a waypoint already", m_now);
        return;
    }
    doc.insert_block(filled(WaypointsSteps::waypoint_body(*this, tab->path)));
    m_typing.focus_editor = true;
}

/// Brings the waypoints of `note`, none: of every note holding one, in
/// line with the vault's tree; unchanged lists write nothing.
void WendleApp::refresh_waypoints(std::optional<fs::path> const& note)
{
    if (!m_vault_path)
        return;
    std::vector<fs::path> const holders = note ? std::vector<fs::path> { *note } : m_vault.index.waypoints();
    for (fs::path const& path : holders) {
        if (!within(path, *m_vault_path))
            continue;
        std::string const body = WaypointsSteps::waypoint_body(*this, path);
        if (Tab* tab = m_tabs.editable(path)) {
            wendle_core::document::Document& doc = tab->editor->document;
            std::string const text = doc.text().to_string();
            auto const change = wendle_core::waypoint::update(text, body);
            if (!change)
                continue;
            // The block is found in bytes; the document counts characters.
            auto const [from, to] = change->first;
            std::size_t const start = rope::chars_in(std::string_view(text).substr(0, from));
            std::size_t const end = start + rope::chars_in(std::string_view(text).substr(from, to - from));
            (void)doc.replace_range(start, end, change->second);
            continue;
        }
        auto text = read_in_vault(path);
        if (!text)
            continue;
        auto const change = wendle_core::waypoint::update(*text, body);
        if (!change)
            continue;
        auto changed = wendle_core::vault::apply_edits(
            *text, { wendle_core::vault::Edit { { change->first.first, change->first.second }, change->second } });
        if (!changed || !write_in_vault(path, *changed))
            continue;
        wendle_core::vault::NoteMeta meta = wendle_core::vault::NoteMeta::from_text_with(*changed, std::nullopt);
        meta.stamp = stamp_in_vault(path);
        m_vault.index.put(path, std::move(meta));
        m_vault.index.set_dirty(true);
        trace("waypoint written " + path.filename().string());
    }
}

} // namespace wendle_app::app
