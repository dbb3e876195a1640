// Files open in tabs that something else wrote: read again when their stamp
// moves, unless the tab holds edits of its own (the user's version wins and
// autosave writes it over the outside one). The background writer's reports
// come in here too, so our own writes are never taken for outside ones.

#include "wendle_app/app/outside.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <vector>

#include <sys/stat.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/outside_steps.hpp"
#include "wendle_app/app/vault_files_steps.hpp"
#include "wendle_app/app/vaults_steps.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_core/excalidraw/drawing.hpp"
#include "wendle_core/markdown/front_matter.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/embed/embeds.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/theme/color.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

/// Shown once per opened vault when its file was written by someone else.
inline constexpr std::string_view MOVED_ON_TITLE = "This vault has moved on";
inline constexpr std::string_view MOVED_ON_TEXT
    = "Something else has written this vault since it was opened here — a sync, or wendle on another machine. "
      "Nothing you do will be written over it: what you have will be saved beside it instead.";

bool within(fs::path const& path, fs::path const& root)
{
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        // A trailing separator leaves an empty last part; it names no folder.
        if (r->empty() && std::next(r) == root.end())
            return true;
        if (p == path.end() || *p != *r)
            return false;
    }
    return true;
}

bool same_text(rope::Rope const& rope, std::string_view text)
{
    if (rope.len_bytes() != text.size())
        return false;
    std::size_t at = 0;
    bool same = true;
    rope.for_each_chunk(0, rope.len_chars(), [&](std::string_view chunk) {
        if (same && text.substr(at, chunk.size()) != chunk)
            same = false;
        at += chunk.size();
    });
    return same;
}

std::optional<std::int64_t> watched_newest(fs::path const& folder, bool scripts_only)
{
    constexpr std::size_t STACK_MAX = 64;
    std::optional<std::int64_t> newest;
    std::vector<fs::path> stack { folder };
    while (!stack.empty()) {
        fs::path const at = std::move(stack.back());
        stack.pop_back();
        std::error_code error;
        for (fs::directory_iterator it(at, error), end; !error && it != end; it.increment(error)) {
            fs::directory_entry const& entry = *it;
            std::string const name = entry.path().filename().string();
            std::error_code kind_error;
            fs::file_status const status = entry.symlink_status(kind_error);
            if (kind_error)
                continue;
            if (fs::is_directory(status)) {
                if (!name.starts_with('.') && stack.size() < STACK_MAX)
                    stack.push_back(entry.path());
                continue;
            }
            // ".rn" alone is a hidden file's name, not a script's extension.
            bool const script = name.size() > 3 && name.ends_with(".rn");
            if (scripts_only && !script)
                continue;
            // The entry's own time, not following a link: a link's own
            // change is what happened in the folder.
            struct stat facts { };
            if (::lstat(entry.path().c_str(), &facts) != 0)
                continue;
            std::int64_t const ns
                = static_cast<std::int64_t>(facts.st_mtim.tv_sec) * 1'000'000'000 + facts.st_mtim.tv_nsec;
            newest = newest ? std::max(*newest, ns) : ns;
        }
    }
    return newest;
}

std::string note_title(fs::path const& path)
{
    if (!path.has_filename())
        return {};
    return wendle_fs::text::lossy(path.stem().native());
}

namespace {

    std::string plain_stem_of(fs::path const& path)
    {
        return path.stem().string();
    }

    bool same_owner(std::weak_ptr<wendle_fs::Fs> const& kept, std::shared_ptr<wendle_fs::Fs> const& storage)
    {
        return !kept.owner_before(storage) && !storage.owner_before(kept);
    }

    /// The tab's stamp as `stamp_in_vault` gives it, read where the file lies
    /// on the disk through `stamper` when it lies there.
    std::optional<wendle_fs::atomic::Stamp> looked_stamp(
        Tab& tab, std::shared_ptr<wendle_fs::Fs> const& storage, wendle_fs::atomic::Stamper& stamper)
    {
        Tab::StampSource& source = tab.stamp_source;
        if (!source.known || source.for_path.native() != tab.path.native() || !same_owner(source.storage, storage)) {
            std::optional<wendle_fs::VPath> const inside
                = storage ? wendle_fs::VPath::from_abs(storage->root(), tab.path) : std::nullopt;
            source.disk = inside ? storage->real_path(*inside) : std::optional(tab.path);
            source.for_path = tab.path;
            source.storage = storage;
            source.known = true;
        }
        if (source.disk)
            return stamper.stamp(*source.disk);
        return WendleApp::stamp_in_vault(storage, tab.path);
    }

} // namespace

bool OutsideSteps::read_board(WendleApp& app, BoardTab& tab)
{
    auto text = app.read_in_vault(tab.path);
    if (!text)
        return false;
    auto board = wendle_core::board::Board::parse(*text);
    if (!board)
        return false;
    if (!tab.doc)
        tab.doc = std::make_shared<wendle_core::board::BoardDoc>();
    if (tab.doc->board == *board)
        return false;
    // One undo step, so what the other program wrote can be taken back.
    tab.doc->change(wendle_core::board::Merge::No, wendle_core::board::Touched::all()) = std::move(*board);
    tab.edits = tab.doc->version;
    tab.seen = tab.edits;
    tab.saved = tab.edits;
    if (tab.view)
        tab.view->saved = tab.edits;
    return true;
}

/// Reads open tabs' files again that something else wrote: every half
/// second at most unless `force`, for shared storage only.
void WendleApp::check_disk(bool force, double now)
{
    // Storage that isn't shared is ours alone but for its one file, which
    // is looked at on its own.
    if (!m_fs || !m_fs->shared())
        return;
    if (!force && now - m_outside.last_check < 0.5)
        return;
    m_outside.last_check = std::max(m_outside.last_check, now);
    auto tell = [&](std::string text) {
        trace("toast " + text);
        flash(std::move(text), now);
    };

    std::vector<std::uint64_t> reloaded;
    // Each folder is opened once for the whole look, and closed after it.
    wendle_fs::atomic::Stamper& stamper = m_outside.stamper;
    std::shared_ptr<wendle_fs::Fs> const storage = VaultFilesSteps::vault_files(*this);
    // Most tabs lie in the vault: one handle on it serves them all.
    if (storage)
        stamper.below(storage->root());
    for (Tab& tab : m_tabs.notes) {
        if (!tab.editor || m_writing.in_flight.contains(tab.path))
            continue;
        std::optional<wendle_fs::atomic::Stamp> const stamp = looked_stamp(tab, storage, stamper);
        if (!stamp || stamp == tab.stamp || tab.dirty())
            continue;
        auto text = read_in_vault(tab.path);
        if (!text)
            continue;
        tab.stamp = stamp;
        wendle_core::document::Document& doc = tab.editor->document;
        std::string_view const body = wendle_shared::utf8::without_mark(*text);
        if (same_text(doc.text(), body) && doc.marked() == (body.size() != text->size()))
            continue;
        std::size_t const caret = doc.selections().empty() ? 0 : doc.selections()[doc.primary()].head;
        if (!doc.replace_with_file(*text))
            continue;
        doc.set_selection(wendle_core::document::Selection::caret(std::min(caret, doc.len_chars())));
        doc.set_saved_edits(doc.edits());
        tab.seen = doc.edits();
        // From the text just read: the editor parses its own copy later.
        tab.color = tab_color(wendle_core::markdown::front_matter_field(*text, "color"));
        tab.title = wendle_core::markdown::front_matter_field(*text, "title");
        reloaded.push_back(tab.id);
    }
    stamper.close();

    std::vector<std::string> told;
    for (BoardTab& tab : m_tabs.boards) {
        // A board with unsaved changes keeps them; its save keeps the other
        // program's file beside it.
        if ((tab.doc ? tab.doc->version : tab.edits) != tab.saved)
            continue;
        std::optional<wendle_fs::atomic::Stamp> const stamp = stamp_in_vault(tab.path);
        if (!stamp || stamp == tab.stamp)
            continue;
        // Stored before reading: a file that doesn't read is left until it
        // changes again, not read every half second.
        tab.stamp = stamp;
        if (!OutsideSteps::read_board(*this, tab))
            continue;
        if (m_embeds)
            m_embeds->invalidate(tab.path);
        told.push_back(plain_stem_of(tab.path));
    }
    for (DrawingTab& tab : m_tabs.drawings) {
        if (tab.view && tab.view->revision != tab.saved_revision)
            continue;
        std::optional<wendle_fs::atomic::Stamp> const stamp = stamp_in_vault(tab.path);
        if (!stamp || stamp == tab.stamp)
            continue;
        tab.stamp = stamp;
        auto text = read_in_vault(tab.path);
        if (!text)
            continue;
        auto drawing = wendle_core::excalidraw::Drawing::read(*text);
        if (!drawing || (tab.view && tab.view->drawing == *drawing))
            continue;
        if (tab.view) {
            tab.view->replace(std::move(*drawing));
            tab.saved_revision = tab.seen_revision = tab.view->revision;
        }
        // Notes that embed the drawing draw it again.
        m_images.forget(tab.path);
        told.push_back(plain_stem_of(tab.path));
    }
    for (std::string const& name : told)
        tell("“" + name + "” changed on disk, and was read again");

    for (std::uint64_t id : reloaded) {
        Tab* tab = m_tabs.note(id);
        if (!tab)
            continue;
        if (m_vault_path && within(tab->path, *m_vault_path)) {
            // Shown again wherever it is embedded; plugins hear of saves,
            // and this was none of ours.
            if (m_embeds)
                m_embeds->invalidate(tab->path);
            for (BoardTab& board : m_tabs.boards) {
                if (board.view)
                    board.view->forget_note_text(tab->path);
            }
            m_vault.index.update(tab->path, tab->editor->document.text().to_string());
            m_vault.index.set_dirty(true);
        }
        tell("“" + tab->name + "” changed on disk, and was read again");
    }
}

/// Takes the background writer's reports in without blocking.
void WendleApp::take_written(double now)
{
    for (Writing::Landed& landed : m_writing.drain()) {
        Written& w = landed.written;
        auto at = m_tabs.index_of_path(w.path);
        if (std::string const* error = std::get_if<std::string>(&w.result)) {
            WENDLE_ERROR("wendle_app::app", "A note couldn't be written",
                { logging::plain("path", w.path.string()), logging::plain("error", *error) });
            std::string const name = at ? m_tabs.notes[*at].name : note_title(w.path);
            trace("toast Couldn't save " + name + ": " + *error);
            // The tab keeps its saved count: it stays unsaved, and the next
            // autosave writes it again.
            flash("Couldn't save " + name + ": " + *error, now);
            continue;
        }
        if (!at)
            continue;
        Tab& tab = m_tabs.notes[*at];
        tab.stamp = std::get<std::optional<wendle_fs::atomic::Stamp>>(w.result);
        if (tab.editor)
            tab.editor->document.set_saved_edits(landed.edits);
        note_saved(tab.path);
    }
}

void OutsideSteps::take_writes(WendleApp& app)
{
    app.take_written(app.m_now);
}

/// Every 2 s at most, tells once per opened vault when its encrypted
/// file was written by something else.
void WendleApp::look_at_vault_file(double now)
{
    if (!m_fs || m_fs->shared() || m_outside.told)
        return;
    if (m_outside.last_vault_look && now - *m_outside.last_vault_look < 2.0)
        return;
    m_outside.last_vault_look = now;
    wendle_fs::wvault::VaultFs* vault = m_fs->as_vault();
    if (!vault || !m_vault_path)
        return;
    std::optional<std::uint64_t> const on_disk = wendle_fs::wvault::VaultFs::generation_of(*m_vault_path);
    if (!on_disk || *on_disk == vault->generation())
        return;
    m_outside.told = true;
    WENDLE_INFO("wendle::vault", "The vault's file has been written by something else",
        { logging::plain("ours", vault->generation()), logging::plain("theirs", *on_disk),
            logging::text("path", m_vault_path->string()) });
    VaultsSteps::post_notice(
        *this, wendle_ui::notices::Kind::Warning, std::string(MOVED_ON_TITLE), std::string(MOVED_ON_TEXT));
}

} // namespace wendle_app::app
