// Folders of the vault: new folders named so they can be seen and renamed at
// once, several items moved with one summary, the folder a folder note
// stands for, the folders a picker lists, the sidebar's inline rename, and
// the attachments nothing uses.

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/folders_steps.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_fs/text.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using wendle_core::vault::Node;
using wendle_fs::text::lossy;

namespace {

    using wendle_core::vault::same_path;

    /// Depth first, each folder followed by the folders inside it; a folder
    /// is labelled by its folder note's title when that note has one.
    void walk(std::vector<Node> const& nodes, wendle_core::vault::NoteIndex const& index,
        std::vector<std::string>& labels, std::vector<FolderEntry>& out)
    {
        for (Node const& node : nodes) {
            if (!node.children)
                continue;
            std::string label = node.name;
            for (Node const& child : *node.children) {
                if (child.children || !wendle_core::vault::is_note(child.path)
                    || !wendle_core::vault::is_folder_note_of(child.path, node.name))
                    continue;
                if (std::optional<std::string> title = index.title_of(child.path))
                    label = std::move(*title);
                break;
            }
            std::string detail;
            for (std::string const& outer : labels)
                detail += (detail.empty() ? "" : " \u203a ") + outer;
            out.push_back(FolderEntry { node.path, label, std::move(detail) });
            labels.push_back(std::move(label));
            walk(*node.children, index, labels, out);
            labels.pop_back();
        }
    }

} // namespace

std::string FoldersSteps::folder_label(WendleApp const& app, fs::path const& folder)
{
    if (app.m_vault_path && same_path(folder, *app.m_vault_path))
        return "the top of the vault";
    return fmt::format("\u201c{}\u201d", app.shown_name(folder));
}

// Folders (app/folders.cpp).
/// Moves each item that may go into the folder, each telling how it
/// went; when all went, one summary. The sidebar's picked items empty.
void WendleApp::move_many(std::vector<fs::path> items, fs::path const& folder)
{
    if (items.size() == 1) {
        (void)move_into(items.front(), folder);
        return;
    }
    std::size_t moved = 0;
    for (fs::path const& item : items) {
        // Each says how its own move went; refused ones say nothing.
        if (wendle_core::vault::can_move_into(item, folder) && move_into(item, folder))
            ++moved;
    }
    m_sidebar.picked.clear();
    if (!items.empty() && moved == items.size())
        flash(fmt::format("Moved {} items to {}", moved, FoldersSteps::folder_label(*this, folder)), m_now);
}

/// Makes "New folder" (or "New folder 2", …) in `parent`, shows it and
/// starts renaming it.
void WendleApp::new_folder(fs::path parent)
{
    fs::path folder = parent / "New folder";
    for (int n = 2; taken_in_vault(folder); ++n)
        folder = parent / fmt::format("New folder {}", n);
    // Its parents aren't made: a parent that went away fails the making.
    wendle_shared::Result<void> made;
    std::optional<wendle_fs::VPath> const inside
        = m_fs && m_vault_path ? wendle_fs::VPath::from_abs(m_fs->root(), folder) : std::nullopt;
    if (inside) {
        made = m_fs->create_dir(*inside);
    } else {
        std::error_code error;
        if (!fs::create_directory(folder, error) && error)
            made = wendle_shared::fail(wendle_shared::Error::from_errno(error.value()));
    }
    if (!made) {
        flash("Couldn't create folder: " + made.error().message(), m_now);
        return;
    }
    m_sidebar.shown = true;
    m_sidebar.open_folders.insert(parent);
    rescan_from(std::nullopt, std::nullopt);
    start_rename(folder);
}

/// The folder the note is the folder note of; none at the vault's top.
std::optional<fs::path> WendleApp::folder_of_note(fs::path const& note) const
{
    if (!note.has_parent_path() || !m_fs)
        return std::nullopt;
    fs::path const folder = note.parent_path();
    // The top of the vault has no folder note, whatever the vault's name.
    if (m_vault_path && same_path(folder, *m_vault_path))
        return std::nullopt;
    std::optional<fs::path> const found = wendle_core::vault::folder_note_in(*m_fs, folder);
    if (found && same_path(*found, note))
        return folder;
    return std::nullopt;
}

/// Asks what to do with the files nothing links to, or says there are none.
void WendleApp::find_unused_attachments()
{
    std::vector<fs::path> boards;
    boards_in(m_vault.tree, boards);
    std::vector<std::string> texts;
    for (fs::path const& board : boards) {
        if (auto text = read_in_vault(board))
            texts.push_back(std::move(*text));
    }
    // What the open notes hold now, saved or not: a link typed a moment ago
    // is a link, though the index hears of it only once the note is read
    // again, and a file offered for deletion while a note shows it is lost.
    for (Tab const& tab : m_tabs.notes)
        if (tab.editor)
            texts.push_back(tab.editor->document.file_text());
    std::vector<fs::path> unused = m_vault.index.unused_files(m_vault.tree, texts);
    if (unused.empty()) {
        cant("Every attachment is linked from somewhere", m_now);
        return;
    }
    std::uint64_t bytes = 0;
    for (fs::path const& file : unused) {
        std::optional<wendle_fs::VPath> const inside
            = m_fs ? wendle_fs::VPath::from_abs(m_fs->root(), file) : std::nullopt;
        if (!inside)
            continue;
        if (auto facts = m_fs->metadata(*inside))
            bytes += facts->size;
    }
    set_pending(pending::UnlinkedAttachments { std::move(unused), bytes });
}

/// Every folder of the vault for a picker, the vault's top first.
std::vector<FolderEntry> WendleApp::folder_list() const
{
    std::vector<FolderEntry> out;
    if (!m_vault_path)
        return out;
    std::string name;
    if (m_vault_path->has_filename()) {
        name = lossy(m_vault_path->filename());
        // The local file of a remote vault is named after it.
        std::size_t const dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0 && name.substr(dot + 1) == "wremote")
            name.resize(dot);
    }
    out.push_back(FolderEntry { *m_vault_path, "Top of the vault", std::move(name) });
    std::vector<std::string> labels;
    walk(m_vault.tree, m_vault.index, labels, out);
    return out;
}

/// Starts the sidebar's inline rename of the path from its name (a
/// file's without its extension), revealing it.
void WendleApp::start_rename(fs::path const& path)
{
    std::string text;
    if (path.has_filename()) {
        std::string const name = lossy(path.filename());
        bool const folder = m_fs ? wendle_core::vault::is_dir_at(*m_fs, path) : fs::is_directory(path);
        std::size_t const dot = name.rfind('.');
        // A folder's whole name; a file's without its extension, a name
        // like ".env" kept whole.
        text = folder || dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    }
    m_sidebar.show_path(path, m_vault_path);
    m_sidebar.rename = wendle_ui::sidebar::Rename { path, std::move(text), false };
}

} // namespace wendle_app::app
