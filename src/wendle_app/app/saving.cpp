// Saving a note tab. The autosave hands the text to the background writer and
// counts the tab saved only when the writer reports back; every other save
// writes before it returns. Around the write: the kept undo steps, the
// version history (with the text some other program wrote meanwhile), the
// index and search, and the renaming of a new note after its heading.

#include <algorithm>
#include <system_error>

#include "wendle_app/app.hpp"
#include "wendle_app/app/autosave_steps.hpp"
#include "wendle_app/app/kept_typing.hpp"
#include "wendle_app/app/note_text.hpp"
#include "wendle_app/app/outside.hpp"
#include "wendle_app/app/saving_steps.hpp"
#include "wendle_app/app/vault_files_steps.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_app/vaults.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/history/history.hpp"
#include "wendle_core/kept_undo.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/markdown/properties.hpp"
#include "wendle_core/time.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/embed/embeds.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/notices.hpp"
#include "wendle_ui/reveal_label.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using wendle_core::history::History;

namespace {

    std::string changed_outside(std::string_view title)
    {
        return "“" + std::string(title)
            + "” was changed outside wendle too: yours is saved, and the other is in its History";
    }

    std::string kept_beside(std::string_view title, fs::path const& kept)
    {
        return "“" + std::string(title) + "” was changed outside wendle too: yours is saved, and the other is kept as “"
            + wendle_fs::text::lossy(kept.filename().native()) + "”";
    }

    /// The history's test of "the same": the texts compared without the
    /// lines of properties the application fills by itself.
    auto same_but_keys(std::vector<std::string> keys)
    {
        return [keys = std::move(keys)](std::string_view before, std::string_view after) {
            return without_keys(before, keys) == without_keys(after, keys);
        };
    }

    /// What a background save needs to record its version on the writer's
    /// thread.
    struct Versioned {
        std::shared_ptr<wendle_fs::Fs> storage;
        std::string device;
        std::string relative;
        std::vector<std::string> keys;
    };

    /// Queues the note's write ahead of ordinary jobs. The job owns copies of
    /// all it needs: the tab, the index and the writes in flight stay with the
    /// UI thread, which takes the report from `shared`.
    void queue_save(std::shared_ptr<wendle_fs::Fs> storage, fs::path const& path,
        std::shared_ptr<std::string const> text, std::uint64_t number, std::shared_ptr<Writing::Shared> shared,
        std::shared_ptr<gui::RepaintSignal> repaint, std::optional<Versioned> versioned, std::function<void()> kept)
    {
        wendle_core::later::write_first(path,
            [storage = std::move(storage), path, text = std::move(text), number, shared = std::move(shared),
                repaint = std::move(repaint), versioned = std::move(versioned), kept = std::move(kept)]() {
                Written done { path, std::optional<wendle_fs::atomic::Stamp> {}, number };
                if (kept)
                    kept();
                if (auto written = WendleApp::write_in_vault(storage, path, *text); !written) {
                    done.result = written.error().message();
                } else {
                    done.result = WendleApp::stamp_in_vault(storage, path);
                    if (versioned) {
                        History const history = History::new_in(versioned->storage, versioned->device);
                        (void)history.record_unless(versioned->relative, *text, wendle_core::time::now_secs(),
                            wendle_core::history::Force::No, same_but_keys(versioned->keys));
                    }
                }
                {
                    std::lock_guard lock(shared->mutex);
                    shared->done.push_back(std::move(done));
                }
                if (repaint)
                    repaint->request();
            });
    }

    /// Whether the file of `stamp` holds more than the history records,
    /// a byte-order mark aside.
    bool too_large_to_record(std::optional<wendle_fs::atomic::Stamp> const& stamp)
    {
        return stamp
            && stamp->size > wendle_core::history::LARGEST_RECORDED + wendle_shared::utf8::BYTE_ORDER_MARK.size();
    }

} // namespace

std::optional<SavingSteps::Stamped> SavingSteps::fill_on_save(WendleApp& app, Tab& tab, std::string const& text)
{
    wendle_core::document::Document& doc = tab.editor->document;
    // Stamps tell of this computer's own work: edits another writer made
    // (a shared note taking theirs) are stamped by them, or two open
    // windows would answer each other's stamps for ever.
    if (!doc.own_unsaved())
        return std::nullopt;
    WendleApp::Fills values = app.fills(2, text);
    if (values.empty())
        return std::nullopt;
    std::string const head = front_matter_head(doc.text());
    using wendle_core::markdown::properties::FrontMatter;
    FrontMatter block = FrontMatter::parse(head);
    if (block.unclosed)
        return std::nullopt;
    for (auto& [name, value] : values)
        (void)block.set(name, std::move(value)); // `fills` gives names that read back
    std::string const rendered = block.render();
    std::string_view const before
        = std::string_view(head).substr(block.range.start, block.range.end - block.range.start);
    if (rendered == before)
        return std::nullopt;
    // Only the lines that differ are replaced, each whole: another writer's
    // edit of another property stays, and a value is never merged
    // character by character with someone else's. They are written beside
    // the history: the stamp is no step of its own that Ctrl+Z would take
    // back first, and undo and redo still reach the user's typing.
    std::size_t same_start = 0;
    while (same_start < before.size() && same_start < rendered.size() && before[same_start] == rendered[same_start])
        ++same_start;
    while (same_start > 0 && before[same_start - 1] != '\n')
        --same_start;
    std::size_t same_end = 0;
    while (same_end < before.size() - same_start && same_end < rendered.size() - same_start
        && before[before.size() - 1 - same_end] == rendered[rendered.size() - 1 - same_end])
        ++same_end;
    while (same_end > 0 && before[before.size() - same_end] != '\n')
        --same_end;
    rope::Rope const& rope = doc.text();
    Stamped stamped { block.range.start + same_start, block.range.end - same_end,
        rendered.substr(same_start, rendered.size() - same_start - same_end) };
    std::size_t const from = rope.byte_to_char(stamped.from);
    std::size_t const to = rope.byte_to_char(stamped.to);
    if (!doc.apply_aside({ wendle_core::document::Change { stamped.lines, from, to } }))
        return std::nullopt;
    return stamped;
}

/// Saves the note tab when it has unsaved edits: written before the call
/// returns with `now` (or for a note named after its heading), else by
/// the background writer, whose report `take_written` takes. An immediate
/// write that fails gives its text, shown as a toast too, and leaves the
/// tab unsaved. `index` must be valid.
std::optional<std::string> WendleApp::save_tab(std::size_t index, bool now, double time)
{
    if (index >= m_tabs.notes.size())
        return std::nullopt;
    if (m_tabs.notes[index].read_only || !m_tabs.notes[index].editor)
        return std::nullopt;
    bool const immediate = now || m_tabs.notes[index].follows_heading;
    if (immediate && m_writing.in_flight.contains(m_tabs.notes[index].path)) {
        // The earlier write's report sets the stamp and saved count this
        // save starts from.
        (void)wendle_core::later::wait();
        take_written(time);
    }
    Tab& tab = m_tabs.notes[index];
    tab.editor->finish_edits();
    // A recording or a preview shows the app; it never writes the user's files.
    if (m_harness.recorder || m_harness.preview)
        return std::nullopt;
    wendle_core::document::Document& doc = tab.editor->document;
    if (doc.edits() == doc.saved_edits())
        return std::nullopt;
    if (auto flying = m_writing.in_flight.find(tab.path);
        flying != m_writing.in_flight.end() && flying->second.edits == doc.edits())
        return std::nullopt;

    // The save reads the note's tags and links from the editor's lines: a
    // long note's whole parse, when still being made behind the window, is
    // waited for (the rest of its time, on the worker).
    if (tab.editor->parse_pending())
        tab.editor->finish_parse(&m_registries.syntaxes, m_highlighter.get(), &m_diagrams);
    // Typing after a save is a step of its own, whatever the clock says.
    doc.close_undo_step();
    // One copy of the text, shared with the writer's jobs: a long note is
    // copied once per save, not once per use. The stamp goes into that copy
    // as it goes into the document.
    std::optional<wendle_perf::Span> part;
    part.emplace(wendle_perf::Name("save: the text"));
    std::string bytes = doc.file_text();
    part.emplace(wendle_perf::Name("save: the stamp"));
    if (!tab.editor->code_lang) {
        if (std::optional<SavingSteps::Stamped> const stamped = SavingSteps::fill_on_save(*this, tab, bytes)) {
            std::size_t const mark = doc.marked() ? wendle_shared::utf8::BYTE_ORDER_MARK.size() : 0;
            bytes.replace(mark + stamped->from, stamped->to - stamped->from, stamped->lines);
            // The editor takes the stamp as it takes any edit of the front
            // matter, a re-parse of the block alone, so its lines are the
            // saved text's for the index below and for the next frame.
            if (tab.editor->parsed_edit)
                tab.editor->catch_up(&m_registries.syntaxes, m_highlighter.get(), &m_diagrams);
        }
    }
    part.emplace(wendle_perf::Name("save: read by the editor"));
    auto text = std::make_shared<std::string const>(std::move(bytes));
    SavingSteps::Read read = SavingSteps::read_by_editor(*this, tab);
    part.reset();
    std::uint64_t const edits = doc.edits();
    fs::path const path = tab.path;
    std::function<void()> kept = KeptTypingSteps::saving(*this, tab);

    std::optional<wendle_fs::VPath> const inside
        = m_fs && m_vault_path ? wendle_fs::VPath::from_abs(m_fs->root(), path) : std::nullopt;
    // The kept undo steps go to the writer after an immediate save's own
    // write, which waits for what is queued before it: the window doesn't
    // wait for the steps of a long note to be written out.
    auto const keep_undo = [&] {
        if (inside)
            SavingSteps::keep_undo(
                *this, *inside, doc.marked() ? std::make_shared<std::string const>(doc.text().to_string()) : text, doc);
    };
    if (!immediate)
        keep_undo();

    std::optional<History> history;
    std::string relative;
    if (inside) {
        history = History::new_in(m_fs, m_device_id);
        relative = inside->text();
        // Once a note has versions it keeps them while its tab shows it:
        // the lists are read once, not at every save.
        bool const known = tab.versions_for && tab.versions_for->native() == path.native();
        if (!known && history->exists(relative)) {
            tab.versions_for = path;
        } else if (!known && !too_large_to_record(tab.stamp)) {
            // The text before the first save stays in the history. A file
            // larger than the history takes isn't read back for it: in a
            // note of megabytes that read, and the wait for the writer's
            // queue before it, were most of a save's time on every save.
            if (auto before = read_in_vault(path))
                (void)history->record(
                    relative, *before, wendle_core::time::now_secs(), wendle_core::history::Force::Yes);
        }
    }

    std::optional<std::string> notice;
    if (tab.stamp && !m_writing.in_flight.contains(path))
        notice = SavingSteps::keep_outside_text(*this, tab, *text, history ? &*history : nullptr, relative);

    std::vector<std::string> const keys = auto_keys();
    if (immediate) {
        if (kept)
            kept();
        part.emplace(wendle_perf::Name("save: written and flushed"));
        auto written = write_in_vault(path, *text);
        part.reset();
        if (!written) {
            std::string const failure = "Couldn't save " + tab.name + ": " + written.error().message();
            WENDLE_ERROR("wendle_app::app", "A note couldn't be written",
                { logging::plain("path", path.string()), logging::plain("error", written.error().message()) });
            trace("toast " + failure);
            flash(failure, time);
            keep_undo();
            return failure;
        }
        keep_undo();
        tab.stamp = stamp_in_vault(path);
        doc.set_saved_edits(edits);
        KeptTypingSteps::written(*this, tab, edits);
        if (history)
            (void)history->record_unless(relative, *text, wendle_core::time::now_secs(),
                now ? wendle_core::history::Force::Yes : wendle_core::history::Force::No, same_but_keys(keys));
    } else {
        std::optional<Versioned> versioned;
        if (history)
            versioned = Versioned { m_fs, m_device_id, relative, keys };
        std::uint64_t const number = ++m_writing.write_count;
        m_writing.in_flight[path] = Writing::InFlight { number, edits };
        queue_save(VaultFilesSteps::vault_files(*this), path, text, number, m_writing.shared, m_repaint,
            std::move(versioned), std::move(kept));
    }

    part.emplace(wendle_perf::Name("save: index"));
    bool const title_changed
        = SavingSteps::index_saved(*this, path, *text, std::move(read.tags), std::move(read.links));
    part.reset();
    if (read.tags) {
        wendle_core::vault::NoteMeta const* meta = m_vault.index.meta(path);
        tab.linked = Tab::Linked { tab.editor->links_rev, meta ? meta->stamp : std::nullopt };
    }
    SavingSteps::rename_after_heading(*this, index, *text, now, history ? &*history : nullptr);
    if (notice) {
        trace("toast " + *notice);
        flash(*notice, time);
    }
    if (m_vault_path && within(path, *m_vault_path)) {
        wendle_core::vault::NoteMeta const* meta = m_vault.index.meta(path);
        // A new title shows in other notes' lists; otherwise only the note's own
        // list can have changed.
        if (title_changed)
            refresh_waypoints();
        else if (meta && meta->waypoint)
            refresh_waypoints(path);
    }
    if (immediate)
        note_saved(path);
    return std::nullopt;
}

void SavingSteps::keep_undo(WendleApp& app, wendle_fs::VPath const& inside, std::shared_ptr<std::string const> text,
    wendle_core::document::Document const& doc)
{
    std::optional<wendle_fs::VPath> const file = wendle_core::kept_undo::file_for(inside);
    if (!file)
        return;
    // Copies of the steps; they are written out, and the text marked, on the
    // writer's thread.
    wendle_core::later::write(file->to_abs(app.m_fs->root()),
        [storage = app.m_fs, file = *file, text = std::move(text), undo = doc.undo_entries(),
            redo = doc.redo_entries()] {
            std::string const bytes
                = wendle_core::kept_undo::contents(*text, wendle_core::document::Document::history_of(undo, redo));
            (void)storage->write(file, bytes);
        });
}

std::optional<std::string> SavingSteps::keep_outside_text(
    WendleApp& app, Tab const& tab, std::string_view text, History const* history, std::string const& relative)
{
    std::optional<wendle_fs::atomic::Stamp> const stamp = app.stamp_in_vault(tab.path);
    if (stamp && stamp == tab.stamp)
        return std::nullopt;
    std::optional<wendle_fs::VPath> const inside
        = app.m_fs && app.m_vault_path ? wendle_fs::VPath::from_abs(app.m_fs->root(), tab.path) : std::nullopt;
    // The raw bytes: another program's text needn't be UTF-8, and must not
    // be lost for that.
    (void)wendle_core::later::wait();
    auto bytes = inside ? app.m_fs->read(*inside) : wendle_fs::io::read_file(tab.path);
    if (!bytes || *bytes == text)
        return std::nullopt;
    if (history && wendle_shared::utf8::is_valid(*bytes) && bytes->size() <= wendle_core::history::LARGEST_RECORDED) {
        auto recorded
            = history->record(relative, *bytes, wendle_core::time::now_secs(), wendle_core::history::Force::Yes);
        // Not recorded but fine: the newest version holds that very text.
        if (recorded)
            return changed_outside(tab.name);
    }
    // The history can't take it: written over, it would be gone for good.
    fs::path const folder = tab.path.parent_path();
    std::string const name = note_title(tab.path) + " (changed outside)";
    wendle_shared::Result<fs::path> place = [&]() -> wendle_shared::Result<fs::path> {
        if (inside)
            return wendle_core::vault::unique_note_path_in(*app.m_fs, folder, name);
        wendle_fs::disk::DiskFs const disk(folder);
        return wendle_core::vault::unique_note_path_in(disk, folder, name);
    }();
    if (!place)
        return std::nullopt;
    if (auto kept = app.write_in_vault(*place, *bytes); !kept) {
        WENDLE_ERROR("wendle_app::app", "Another program's text couldn't be kept",
            { logging::plain("path", place->string()), logging::plain("error", kept.error().message()) });
        return std::nullopt;
    }
    return kept_beside(tab.name, *place);
}

SavingSteps::Read SavingSteps::read_by_editor(WendleApp const& app, Tab& tab)
{
    wendle_editor::Editor const& editor = *tab.editor;
    Read read;
    if (editor.code_lang || editor.parsed_edit != editor.document.edits()) {
        tab.linked.reset();
        return read;
    }
    read.tags = AutosaveSteps::tags_of(tab);
    // The index's links are the ones read at the editor's count of link
    // changes, unless something else put the note in the index since.
    wendle_core::vault::NoteMeta const* meta = app.m_vault.index.meta(tab.path);
    if (meta && tab.linked && tab.linked->links_rev == editor.links_rev && tab.linked->stamp == meta->stamp)
        read.links = meta->links;
    return read;
}

bool SavingSteps::index_saved(WendleApp& app, fs::path const& path, std::string_view text,
    std::optional<std::vector<std::string>> tags, std::optional<std::vector<std::string>> links)
{
    if (!app.m_vault_path || !within(path, *app.m_vault_path) || !wendle_core::vault::is_note(path))
        return false;
    wendle_core::vault::NoteMeta const* before = app.m_vault.index.meta(path);
    std::vector<std::string> const links_before = before ? before->links : std::vector<std::string> {};
    std::vector<std::string> const tags_before = before ? before->tags : std::vector<std::string> {};
    std::optional<std::string> const title_before = app.m_vault.index.title_of(path);
    if (tags)
        app.m_vault.index.update_with_tags(path, text, std::move(*tags), std::move(links));
    else
        app.m_vault.index.update(path, text);
    wendle_core::vault::NoteMeta const* after = app.m_vault.index.meta(path);
    if (!after || after->tags != tags_before)
        app.m_vault.tags = app.m_vault.index.all();
    if (!app.m_search.corpus.docs().empty())
        app.m_search.corpus.update(path, text, wendle_core::search::TakeStamp::Yes);
    app.m_last_read.links_saved(path, text, !after || after->links != links_before);
    return app.m_vault.index.title_of(path) != title_before;
}

void SavingSteps::rename_after_heading(
    WendleApp& app, std::size_t index, std::string_view text, bool now, History const* history)
{
    Tab& tab = app.m_tabs.notes[index];
    if (!tab.follows_heading)
        return;
    // The name waits while the user is still typing the heading.
    if (!now && caret_on_heading(tab.editor->document, text))
        return;
    std::optional<std::pair<std::size_t, std::string>> const heading = heading_line(text);
    if (!heading)
        return;
    std::string const name = sanitize(heading->second);
    if (name.empty() || !tab.path.has_parent_path())
        return;
    fs::path const old_path = tab.path;
    fs::path const folder = old_path.parent_path();
    wendle_shared::Result<fs::path> place = [&]() -> wendle_shared::Result<fs::path> {
        if (std::shared_ptr<wendle_fs::Fs> const storage = VaultFilesSteps::vault_files(app);
            storage && wendle_fs::VPath::from_abs(storage->root(), folder))
            return wendle_core::vault::unique_note_path_in(*storage, folder, name);
        wendle_fs::disk::DiskFs const disk(folder);
        return wendle_core::vault::unique_note_path_in(disk, folder, name);
    }();
    if (!place || *place == old_path)
        return;
    if (!app.rename_in_vault(old_path, *place))
        return;
    if (history && app.m_fs) {
        auto const from = wendle_fs::VPath::from_abs(app.m_fs->root(), old_path);
        auto const to = wendle_fs::VPath::from_abs(app.m_fs->root(), *place);
        if (from && to)
            (void)history->rename(from->text(), to->text(), wendle_core::time::now_secs());
    }
    tab.name = note_title(*place);
    tab.path = *place;
    tab.follows_heading = false;
    if (app.m_vault_path)
        tab.detail = vault_relative(*place, *app.m_vault_path);
    app.rescan_from(std::nullopt, std::nullopt);
    app.save_session();
}

// Seams for parts built elsewhere: heard, and doing the least.
/// Saves every note, board and drawing tab at once, then seals an
/// encrypted vault; the failure texts of those that couldn't be saved.
std::vector<std::string> WendleApp::save_all(double now)
{
    trace("save_all");
    std::vector<std::string> failed;
    if (m_stand_ins.saver) {
        failed = m_stand_ins.saver();
    } else {
        for (std::size_t i = 0; i < m_tabs.notes.size(); ++i) {
            if (auto failure = save_tab(i, true, now))
                failed.push_back(std::move(*failure));
        }
        for (std::size_t i = 0; i < m_tabs.boards.size(); ++i) {
            if (auto failure = save_board(i, now))
                failed.push_back(std::move(*failure));
        }
        for (std::size_t i = 0; i < m_tabs.drawings.size(); ++i) {
            if (auto failure = save_drawing(i, now))
                failed.push_back(std::move(*failure));
        }
    }
    // What did save is sealed in, whatever else failed. Until the seal
    // is written nothing of an encrypted vault is on the disk.
    if (std::optional<std::string> unsealed = commit_vault())
        failed.push_back(std::move(*unsealed));
    return failed;
}

/// A note was written: what shows it is told.
void WendleApp::note_saved(fs::path const& path)
{
    if (!m_vault_path || !within(path, *m_vault_path) || !wendle_core::vault::is_note(path))
        return;
    trace("note_saved " + path.filename().string());
    // Cards embedding the note show the text just written or read.
    if (m_embeds)
        m_embeds->invalidate(path);
    for (BoardTab& board : m_tabs.boards) {
        if (board.view)
            board.view->forget_note_text(path);
    }
    publish(wendle_plugin::events::NoteSaved { path });
}

/// Offers to save a copy of the file elsewhere; what fails is told.
void WendleApp::save_a_copy(fs::path const& path, double now)
{
    std::optional<wendle_fs::VPath> const inside
        = m_fs && m_vault_path ? wendle_fs::VPath::from_abs(m_fs->root(), path) : std::nullopt;
    (void)wendle_core::later::wait();
    // The bytes as they are: a copy is no place to mend a file's encoding.
    // A tab with unsaved text holds what the user sees: that is copied.
    std::optional<std::size_t> const open = m_tabs.index_of_path(path);
    auto bytes = open && m_tabs.notes[*open].dirty() ? note_text_now(path)
        : inside                                     ? m_fs->read(*inside)
                                                     : wendle_fs::io::read_file(path);
    if (!bytes) {
        flash("Couldn't read " + path.string() + ": " + bytes.error().message(), now);
        return;
    }
    // In the vault's folder, or beside a vault kept in one file.
    std::optional<fs::path> start;
    if (m_vault_path && m_fs) {
        std::error_code error;
        start = fs::is_directory(*m_vault_path, error) ? *m_vault_path : m_vault_path->parent_path();
    }
    m_asking = FolderAsk::open("Save a copy", start, FolderAsk::Mode::Save);
    m_asking->purpose = FolderAsk::For::SaveCopy;
    m_asking->name = path.has_filename() ? wendle_fs::text::lossy(path.filename().native()) : "note.md";
    m_copy.bytes = std::move(*bytes);
    m_copy.told.clear();
    m_copy.source.reset();
    trace("ask " + m_asking->title + " in " + m_asking->folder.string());
}

void SavingSteps::write_copy(WendleApp& app, fs::path const& to, std::string const& bytes)
{
    // An export over the note it was made of would put its converted text
    // in place of the note's own; the same file however it is reached.
    if (std::optional<fs::path> const source = std::exchange(app.m_copy.source, std::nullopt)) {
        std::error_code to_error;
        std::error_code from_error;
        fs::path const to_real = fs::canonical(to, to_error);
        fs::path const from_real = fs::canonical(*source, from_error);
        if (!to_error && !from_error && to_real == from_real) {
            app.m_copy.told.clear();
            app.flash(
                fmt::format("{}: That's the note itself: export it somewhere else", app.m_copy.command), app.m_now);
            return;
        }
    }
    if (auto written = wendle_fs::atomic::write(to, bytes); !written) {
        app.flash("Couldn't write " + to.string() + ": " + written.error().message(), app.m_now);
        return;
    }
    if (!app.m_copy.told.empty())
        app.m_copy.last_folder = to.parent_path();
    app.exported(app.m_copy.told.empty() ? std::string("Copy saved") : std::exchange(app.m_copy.told, {}), to);
}

/// Tells about a file written outside the vault, offering to open or
/// reveal it.
void WendleApp::exported(std::string text, fs::path const& path)
{
    trace("notice " + text + ": " + path.string());
    if (!m_notices)
        return;
    // The file by name and where it went, under what was done.
    std::string file = path.has_filename() ? wendle_fs::text::lossy(path.filename().string()) : path.string();
    std::string const folder = path.has_parent_path() && path != path.root_path()
        ? ", in " + wendle_fs::text::lossy(path.parent_path().string())
        : std::string();
    wendle_ui::notices::Notice notice;
    notice.title = std::move(text);
    notice.text = std::move(file) + folder;
    notice.kind = wendle_ui::notices::Kind::Success;
    notice.life = std::chrono::seconds(5);
    (void)m_notices->notifier().notify(
        std::move(notice).open("Open", path).reveal(std::string(wendle_ui::REVEAL_LABEL), path));
}

} // namespace wendle_app::app
