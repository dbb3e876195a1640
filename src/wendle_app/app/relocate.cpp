// One rename or move, carried through everything that names the item by its
// path. The writer is drained first, or a queued write would recreate the old
// path; once the item has moved, no later step undoes it, and a step that
// fails fails alone.

#include "wendle_app/app/relocate.hpp"

#include <chrono>
#include <functional>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/outside.hpp"
#include "wendle_app/app/relocate_steps.hpp"
#include "wendle_app/app/system.hpp"
#include "wendle_app/app/vaults_steps.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_app/vaults.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_core/daily.hpp"
#include "wendle_core/history/history.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/queries.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/vault/retarget.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/embed/embeds.hpp"
#include "wendle_fs/atomic.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using Mapping = std::function<std::optional<fs::path>(fs::path const&)>;

std::optional<fs::path> map_moved(fs::path const& path, fs::path const& from, fs::path const& to)
{
    auto p = path.begin();
    for (auto f = from.begin(); f != from.end(); ++f, ++p) {
        if (f->empty() && std::next(f) == from.end())
            break;
        if (p == path.end() || *p != *f)
            return std::nullopt;
    }
    fs::path out = to;
    for (; p != path.end(); ++p) {
        if (!p->empty())
            out /= *p;
    }
    return out;
}

std::string updated_links(std::size_t links, std::size_t notes)
{
    return fmt::format(
        "Updated {} {} in {} {}", links, links == 1 ? "link" : "links", notes, notes == 1 ? "note" : "notes");
}

void boards_in(std::vector<wendle_core::vault::Node> const& tree, std::vector<fs::path>& out)
{
    for (wendle_core::vault::Node const& node : tree) {
        if (node.children)
            boards_in(*node.children, out);
        else if (wendle_core::vault::is_board(node.path))
            out.push_back(node.path);
    }
}

std::string tab_title(fs::path const& path)
{
    // ".hidden" has no extension to cut: its stem is the whole name.
    std::string const raw = path.stem().string();
    std::string out;
    out.reserve(raw.size());
    for (std::size_t at = 0; at < raw.size();) {
        wendle_shared::utf8::Decoded const one = wendle_shared::utf8::decode(raw, at);
        wendle_shared::utf8::append(out, one.code_point);
        at += one.length;
    }
    return out;
}

namespace {

    /// The board with every file card that pointed into the move pointed at
    /// the new place; none when no card moved.
    std::optional<wendle_core::board::Board> retargeted(
        wendle_core::board::Board const& board, fs::path const& root, Mapping const& map)
    {
        std::optional<wendle_core::board::Board> out;
        for (std::size_t i = 0; i < board.nodes.size(); ++i) {
            auto const* file = std::get_if<wendle_core::board::kind::File>(&board.nodes[i].kind);
            if (!file)
                continue;
            std::optional<fs::path> const moved = map(root / fs::path(file->file));
            if (!moved || !within(*moved, root))
                continue;
            std::string text = vault_relative(*moved, root);
            if (text == file->file)
                continue;
            if (!out)
                out = board;
            std::get<wendle_core::board::kind::File>(out->nodes[i].kind).file = std::move(text);
        }
        return out;
    }

    std::string_view trim_slashes(std::string_view text)
    {
        while (!text.empty() && text.front() == '/')
            text.remove_prefix(1);
        while (!text.empty() && text.back() == '/')
            text.remove_suffix(1);
        return text;
    }

} // namespace

/// A setting naming `mapped` after the move `map` describes: the new
/// vault-relative text, or none when it doesn't move or would leave the
/// vault.
std::optional<std::string> WendleApp::settings_follow(fs::path const& mapped, Mapping const& map) const
{
    if (!m_vault_path)
        return std::nullopt;
    std::optional<fs::path> const moved = map(mapped);
    if (!moved || !within(*moved, *m_vault_path))
        return std::nullopt;
    return vault_relative(*moved, *m_vault_path);
}

/// Rewrites links that named a moved path: open notes through their
/// editors, the others on storage.
Retargeted WendleApp::retarget_links(fs::path const& from, fs::path const& to, Mapping const& map)
{
    (void)to;
    Retargeted report;
    if (!m_vault_path)
        return report;
    wendle_core::vault::Resolver const& before = m_vault.resolver;
    // The index names notes at their places after the move already, open
    // tabs still at theirs before it: both are taken to where the note is now.
    auto present = [&](fs::path const& path) { return map(path).value_or(path); };

    std::vector<fs::path> candidates = m_vault.index.linking_to(wendle_core::vault::link_key(from));
    // Unsaved text in a tab may link where the index doesn't know of.
    for (Tab const& tab : m_tabs.notes) {
        if (tab.editor)
            candidates.push_back(tab.path);
    }
    for (fs::path& candidate : candidates)
        candidate = present(candidate);
    std::ranges::sort(candidates);
    auto const repeats = std::ranges::unique(candidates);
    candidates.erase(repeats.begin(), repeats.end());

    wendle_core::vault::PathEqual const same;
    // Linking notes share few folders: each is flushed once, after the
    // last note written into it.
    wendle_fs::atomic::FolderFlushes const flushes;
    for (fs::path const& note : candidates) {
        auto const shows = std::ranges::find_if(
            m_tabs.notes, [&](Tab const& tab) { return tab.editor && same(present(tab.path), note); });
        Tab* const open = shows == m_tabs.notes.end() ? nullptr : &*shows;
        // A read-only tab's save never writes, so its note is written here
        // as if it were closed, and the tab shown what was written.
        bool const in_editor = open && !open->read_only;
        std::string text;
        if (in_editor) {
            text = open->editor->document.text().to_string();
        } else {
            auto read = read_in_vault(note);
            if (!read)
                continue;
            text = std::move(*read);
        }
        std::vector<wendle_core::vault::Edit> const edits = wendle_core::vault::retarget_links(text, note, before, map);
        if (edits.empty())
            continue;
        if (in_editor) {
            // One undo step over the span the edits cover; the tab's own
            // save writes it.
            std::size_t const start = edits.front().range.start;
            std::size_t const end = edits.back().range.end;
            std::vector<wendle_core::vault::Edit> shifted = edits;
            for (wendle_core::vault::Edit& edit : shifted) {
                edit.range.start -= start;
                edit.range.end -= start;
            }
            auto const span
                = wendle_core::vault::apply_edits(std::string_view(text).substr(start, end - start), shifted);
            if (!span)
                continue;
            wendle_core::document::Document& doc = open->editor->document;
            rope::Rope const& now = doc.text();
            if (!doc.replace_range(now.byte_to_char(start), now.byte_to_char(end), *span))
                continue;
        } else {
            auto const changed = wendle_core::vault::apply_edits(text, edits);
            if (!changed || !write_in_vault(note, *changed))
                continue;
            m_vault.index.update(note, *changed);
            if (open) {
                wendle_core::document::Document& doc = open->editor->document;
                if (doc.replace_with_file(*changed))
                    doc.set_saved_edits(doc.edits());
                open->seen = doc.edits();
                open->stamp = stamp_in_vault(note);
            }
        }
        report.links += edits.size();
        ++report.notes;
    }
    return report;
}

/// Gives the file or folder the typed name in its folder (a file keeps
/// its extension) and moves it with `relocate`; a folder's folder note
/// takes the name too. Every outcome is told at `now`; a refusal is given
/// back too, in the words the user was shown.
void WendleApp::rename(fs::path const& path, std::string_view typed, double now)
{
    (void)RelocateSteps::rename(*this, path, typed, now);
}

std::optional<std::string> RelocateSteps::rename(
    WendleApp& app, fs::path const& path, std::string_view typed, double now)
{
    if (app.kept_to_read(path, now))
        return "This is only to read";
    // Asked before sanitizing drops them, so the user learns why.
    if (std::size_t const bad = typed.find_first_of("#[]^|"); bad != std::string_view::npos) {
        std::string refusal
            = fmt::format("Names can't contain \u201c{}\u201d: links to the note would break", typed[bad]);
        app.flash(refusal, now);
        return refusal;
    }
    std::string const name = sanitize(typed);
    if (!path.has_parent_path() || !path.has_filename() || name.empty())
        return std::nullopt;
    bool const folder = app.m_fs ? wendle_core::vault::is_dir_at(*app.m_fs, path) : fs::is_directory(path);
    fs::path target;
    if (folder) {
        target = path.parent_path() / name;
    } else {
        // A file keeps its extension, and typing it again doesn't double it.
        std::string const file = wendle_fs::text::lossy(path.filename());
        std::size_t const dot = file.rfind('.');
        std::string const extension = dot == std::string::npos || dot == 0 ? "md" : file.substr(dot + 1);
        std::string base = name;
        if (base.size() > extension.size() + 1 && base.ends_with("." + extension))
            base.resize(base.size() - extension.size() - 1);
        target = path.parent_path() / (base + "." + extension);
    }
    wendle_core::vault::PathEqual const same;
    if (target == path || same(target, path))
        return std::nullopt;
    bool const case_only = wendle_shared::ascii::lower(wendle_fs::text::lossy(path))
        == wendle_shared::ascii::lower(wendle_fs::text::lossy(target));
    // A file system that ignores case has the new name "taken" by the file itself.
    if (app.taken_in_vault(target) && !(case_only && wendle_fs::atomic::same_file(path, target))) {
        std::string refusal = fmt::format("\u201c{}\u201d already exists", wendle_fs::text::lossy(target.filename()));
        app.flash(refusal, now);
        return refusal;
    }
    auto moved = app.relocate(path, target, now);
    if (!moved) {
        std::string refusal = "Couldn't rename: " + moved.error().message();
        app.flash(refusal, now);
        return refusal;
    }
    if (moved->links > 0)
        app.flash(updated_links(moved->links, moved->notes), now);
    if (folder && app.m_fs) {
        std::string const old_name = wendle_fs::text::lossy(path.filename());
        if (auto note = wendle_core::vault::folder_note_named_in(*app.m_fs, target, old_name)) {
            if (wendle_fs::text::lossy(note->stem()) != name)
                (void)rename(app, *note, name, now);
        }
    }
    return std::nullopt;
}

/// File cards pointing into a move: open boards changed as one undo
/// step, closed ones rewritten only when a card moved.
void WendleApp::retarget_boards(Mapping const& map)
{
    fs::path const& root = *m_vault_path;
    for (BoardTab& tab : m_tabs.boards) {
        if (!tab.doc)
            continue;
        if (auto changed = retargeted(tab.doc->board, root, map)) {
            tab.doc->change(wendle_core::board::Merge::No, wendle_core::board::Touched::all()) = std::move(*changed);
            tab.edits = tab.doc->version;
        }
    }
    std::vector<fs::path> files;
    boards_in(m_vault.tree, files);
    wendle_core::vault::PathEqual const same;
    for (fs::path const& listed : files) {
        fs::path const path = map(listed).value_or(listed);
        bool const shown = std::ranges::any_of(m_tabs.boards, [&](BoardTab const& b) { return same(b.path, path); });
        if (shown)
            continue;
        auto text = read_in_vault(path);
        if (!text)
            continue;
        auto board = wendle_core::board::Board::parse(*text);
        if (!board)
            continue;
        if (auto changed = retargeted(*board, root, map))
            (void)write_in_vault(path, changed->to_json());
    }
}

bool RelocateSteps::settings_follow_all(WendleApp& app, Mapping const& map)
{
    fs::path const& root = *app.m_vault_path;
    wendle_ui::settings::Settings& s = app.m_settings;
    bool changed = false;
    auto follow = [&](std::string& value, std::optional<fs::path> const& mapped) {
        if (!mapped)
            return;
        if (auto now = app.settings_follow(*mapped, map)) {
            if (*now != value) {
                value = std::move(*now);
                changed = true;
            }
        }
    };
    auto folder = [&](std::string const& value, std::string_view empty) -> std::optional<fs::path> {
        std::string_view const trimmed = trim_slashes(wendle_shared::utf8::trim(value));
        if (trimmed.empty())
            return empty.empty() ? std::nullopt : std::optional(root / fs::path(empty));
        return root / fs::path(trimmed);
    };
    auto templ = [&](std::string const& value) -> std::optional<fs::path> {
        std::string_view const trimmed = wendle_shared::utf8::trim(value);
        if (trimmed.empty())
            return std::nullopt;
        return wendle_core::daily::template_path(root, trimmed);
    };
    for (std::string* value : { &s.daily_folder, &s.weekly_folder, &s.monthly_folder })
        follow(*value, folder(*value, {}));
    for (std::string* value : { &s.daily_template, &s.weekly_template, &s.monthly_template })
        follow(*value, templ(*value));
    follow(s.templates_folder, folder(s.templates_folder, "Templates"));
    // "./…" keeps attachments beside each note: no one folder moves.
    if (!wendle_shared::utf8::trim(s.attachment_folder).starts_with("./"))
        follow(s.attachment_folder, folder(s.attachment_folder, {}));
    return changed;
}

/// Moves `from` to `to` and carries everything that names it by path
/// along: history, index, links, tabs, settings, order, favourites,
/// hidden items, boards and the sidebar; then walks the vault and saves
/// the session. A failed move changes nothing and gives its error.
std::vector<std::pair<fs::path, fs::path>> RelocateSteps::tabs_follow(WendleApp& app, WendleApp::Mapping const& map)
{
    std::vector<std::pair<fs::path, fs::path>> followed;
    auto detail = [&](fs::path const& path) {
        return app.m_vault_path ? vault_relative(path, *app.m_vault_path) : path.string();
    };
    for (Tab& tab : app.m_tabs.notes) {
        if (auto moved = map(tab.path)) {
            // Cards that embedded the note look it up again under its new name.
            if (app.m_embeds)
                app.m_embeds->invalidate(tab.path);
            followed.emplace_back(tab.path, *moved);
            tab.path = std::move(*moved);
            tab.folder.reset();
            tab.name = wendle_core::vault::is_note(tab.path) ? tab_title(tab.path)
                                                             : wendle_fs::text::lossy(tab.path.filename());
            tab.detail = detail(tab.path);
            // A name given by moving it no longer follows the heading.
            tab.follows_heading = false;
        }
    }
    for (BoardTab& tab : app.m_tabs.boards) {
        if (auto moved = map(tab.path)) {
            tab.path = std::move(*moved);
            tab.title = tab_title(tab.path);
            tab.detail = detail(tab.path);
        }
    }
    for (DrawingTab& tab : app.m_tabs.drawings) {
        if (auto moved = map(tab.path)) {
            tab.path = std::move(*moved);
            tab.title = tab_title(tab.path);
            tab.detail = detail(tab.path);
        }
    }
    return followed;
}

wendle_shared::Result<Retargeted> WendleApp::relocate(fs::path const& from, fs::path const& to, double now)
{
    auto step = [&](std::string_view what) { trace("relocate: " + std::string(what)); };
    Mapping const map = [&](fs::path const& path) { return map_moved(path, from, to); };

    step("drain the writer");
    (void)wendle_core::later::wait();
    take_written(now);

    step("move");
    if (auto moved = rename_in_vault(from, to); !moved) {
        WENDLE_ERROR("wendle::vault", "An item couldn't be moved",
            { logging::plain("path", from.string()), logging::plain("error", moved.error().message()) });
        return wendle_shared::fail(moved.error());
    }
    bool const vault = m_fs && m_vault_path.has_value();
    auto const old_inside = vault ? wendle_fs::VPath::from_abs(m_fs->root(), from) : std::nullopt;
    auto const new_inside = vault ? wendle_fs::VPath::from_abs(m_fs->root(), to) : std::nullopt;

    step("history");
    if (old_inside && new_inside) {
        wendle_core::history::History const history = wendle_core::history::History::new_in(m_fs, m_device_id);
        history.migrate(old_inside->text());
        (void)history.moved(old_inside->text(), new_inside->text(), VaultsSteps::unix_now(*this));
    }

    step("plugins");
    if (wendle_core::vault::is_note(to))
        publish(wendle_plugin::events::NoteRenamed { from, to });
    // The pacing of "note.changed" goes by path: the old paths' entries would
    // stay for ever.
    std::erase_if(m_plugins.announced, [&](auto const& told) { return map(told.first).has_value(); });

    step("index and corpus");
    m_vault.index.moved(from, to);
    (void)m_search.corpus.moved(from, to);

    step("links");
    Retargeted const report = retarget_links(from, to, map);

    step("tabs");
    (void)RelocateSteps::tabs_follow(*this, map);

    step("settings");
    // One write however many settings followed.
    if (vault && RelocateSteps::settings_follow_all(*this, map) && m_config_dir && m_harness.keeps_files) {
        trace("settings written");
        (void)m_settings.save_in(*m_config_dir);
    }

    step("order, favourites and hidden");
    if (vault) {
        fs::path const& root = *m_vault_path;
        if (m_vault.order.moved(root, from, to))
            m_vault.order.save_in(m_fs);
        if (m_vault.favourites.moved(root, from, to)) {
            m_vault.store.blobs().put(wendle_core::favourites::BLOB, m_vault.favourites.to_bytes());
            m_vault.store.save_in(m_fs);
            refresh_favourites();
        }
        if (m_vault.hidden.moved(root, from, to)) {
            m_vault.hidden.save_in(m_fs);
            hidden_paths_again();
        }
    }

    step("boards");
    if (vault)
        retarget_boards(map);

    step("sidebar");
    wendle_core::vault::PathSet open;
    for (fs::path const& folder : m_sidebar.open_folders)
        open.insert(map(folder).value_or(folder));
    m_sidebar.open_folders = std::move(open);
    if (m_sidebar.reveal) {
        if (auto moved = map(*m_sidebar.reveal))
            m_sidebar.reveal = std::move(*moved);
    }

    step("walk and save");
    rescan_from(std::nullopt, std::nullopt);
    save_session();
    return report;
}

} // namespace wendle_app::app
