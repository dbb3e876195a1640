// The history side panel: the note's versions gathered into a model kept
// between frames, their plain texts and changed lines worked out once, the
// rows handed to the panel and its answers carried out.

#include "wendle_app/app/history.hpp"

#include <algorithm>

#include "gui/ui.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/note_text.hpp"
#include "wendle_core/time.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_shared/hash.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/history_panel.hpp"
#include "wendle_ui/theme/color.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using wendle_core::history::Change;
using wendle_core::history::ChangeKind;
using wendle_core::history::History;
using wendle_core::history::Meta;

namespace {

    // An empty line counts as blank, since all_of over nothing is true, and so does the lone '\r'
    // that splitting a CRLF text at '\n' leaves behind.
    bool blank(std::string_view line)
    {
        return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
    }

} // namespace

Meta server_meta(wendle_fs::PageVersion const& version)
{
    Meta meta;
    meta.time = version.at;
    // Version 7 is named "server-7". Together with the time, this name is how history_panel finds
    // the version open in the comparison again.
    meta.text = "server-" + std::to_string(version.n);
    // The author travels in the device field, and history_panel reads it back from there for a
    // server model's rows.
    meta.device = version.author;
    return meta;
}

std::uint64_t server_key(std::span<wendle_fs::PageVersion const> versions)
{
    wendle_shared::hash::SipHash13 hash;
    hash.write_u64(versions.size());
    for (wendle_fs::PageVersion const& version : versions) {
        hash.write_u64(version.n);
        hash.write_u64(version.at);
    }
    return hash.finish();
}

std::uint64_t text_key(std::string_view text)
{
    wendle_shared::hash::SipHash13 hash;
    hash.write(text);
    std::uint8_t const end = 0xFF;
    hash.write(std::span<std::uint8_t const>(&end, 1));
    return hash.finish();
}

std::optional<std::string> HistoryModel::plain(
    History const* history, std::size_t index, std::span<std::string const> keys)
{
    // A stored none is an answer too: a local version that couldn't be read isn't tried again for
    // as long as this model lives.
    if (auto const known = texts.find(index); known != texts.end())
        return known->second;
    std::optional<std::string> text;
    if (server) {
        wendle_fs::Synced* synced = server->fs ? server->fs->as_synced() : nullptr;
        // Nothing is stored in `texts` on this path or the next, so the version still counts as
        // being fetched and a later frame asks again.
        if (index >= server->versions.size() || !synced)
            return std::nullopt;
        text = synced->version_text(server->page, server->versions[index].n);
        // Not here yet: asked again on a later frame.
        if (!text)
            return std::nullopt;
    } else {
        if (index < versions.size() && history)
            text = history->text(versions[index], object_texts);
        if (!text) {
            texts[index] = std::nullopt;
            return std::nullopt;
        }
    }
    // With the lines of `keys` gone from both sides, two versions that differ only in those
    // properties show no change.
    std::string made = without_keys(*text, keys);
    texts[index] = made;
    return made;
}

void HistoryModel::work_out(History const* history, std::span<std::string const> keys)
{
    // With 50 versions and 20 shown this runs from 30 to 49. Version 29 isn't listed, but its text
    // is still fetched as the one version 30 is compared with.
    for (std::size_t i = start(); i < versions.size(); ++i) {
        if (changes.contains(i))
            continue;
        std::optional<std::string> const now = plain(history, i, keys);
        std::optional<std::string> const before = i > 0 ? plain(history, i - 1, keys) : std::nullopt;
        // A server text may still be on its way, so no entry is made and the next call tries
        // again. For a local model a missing text is final, and an empty list is stored below.
        if (server && (!now || (i > 0 && !before)))
            continue;
        std::vector<Change> kept;
        // Stays empty for the oldest version, which has nothing before it, and for a local version
        // when either text is missing.
        if (now && before) {
            for (Change& change : wendle_core::history::changes(*before, *now))
                if (change.kind != ChangeKind::Same && !blank(change.line))
                    kept.push_back(std::move(change));
        }
        changes[i] = std::move(kept);
    }
}

/// Takes the note's history model out of the cache, confirmed, rebuilt
/// or made; none without a vault or for a path outside it. `look` says
/// where a kept local model past its second is confirmed.
std::optional<HistoryModel> WendleApp::take_history(fs::path const& path, double now, Look look)
{
    if (!m_fs || !m_vault_path)
        return std::nullopt;
    std::optional<wendle_fs::VPath> const inside = wendle_fs::VPath::from_abs(m_fs->root(), path);
    if (!inside)
        return std::nullopt;

    std::optional<HistoryModel> cached;
    // The model is moved out and its entry erased, so the caller owns it and has to hand it back
    // through put_history. Otherwise its texts, changes and number of shown versions are lost.
    if (auto const found = m_history_models.find(path); found != m_history_models.end()) {
        cached = std::move(found->second);
        m_history_models.erase(found);
    }
    // A model taken at 10.0 is returned unchecked at 10.9 and looked at again from 11.0. The test
    // against zero keeps a clock that went back from making an old model seem fresh.
    if (cached && now - cached->taken_at >= 0.0 && now - cached->taken_at < 1.0)
        return cached;

    if (wendle_fs::Synced* synced = m_fs->as_synced()) {
        std::optional<std::vector<wendle_fs::PageVersion>> listed = synced->versions(*inside);
        // No answer and an empty list both give the key of zero versions, so this flag is compared
        // beside the key. Without it the panel would go on showing the wrong one of the two.
        bool const unavailable = !listed;
        std::vector<wendle_fs::PageVersion> versions
            = listed ? std::move(*listed) : std::vector<wendle_fs::PageVersion> {};
        std::uint64_t const key = server_key(versions);
        if (cached && cached->key == key && cached->server && cached->server->unavailable == unavailable) {
            cached->taken_at = now;
            return cached;
        }
        // `texts` and `changes` are kept by index, and an index can mean another version in the
        // new list, so they start empty. Only the number of shown versions is carried over.
        HistoryModel model;
        for (wendle_fs::PageVersion const& version : versions)
            model.versions.push_back(server_meta(version));
        model.server = ServerHistory { *inside, std::move(versions), m_fs, unavailable };
        model.key = key;
        model.taken_at = now;
        if (cached)
            model.shown = cached->shown;
        return model;
    }

    std::string const relative = inside->text();
    std::optional<std::uint64_t> looked;
    // The answer confirms the model as of when it was asked for, so the
    // next look is a second after that, however late it was read.
    double confirmed_at = now;
    // Only a local model that already exists can wait for a worker. The first build for a note
    // goes on below, on this thread, whatever `look` says.
    if (look == Look::Aside && cached && !cached->server) {
        if (std::shared_ptr<StampLook> const asked = cached->looking) {
            // The acquire pairs with the worker's release: once `done` reads true, `stamp` is
            // fully written. Before that it must not be read, and the old model is shown
            // meanwhile.
            if (!asked->done.load(std::memory_order_acquire))
                return cached;
            cached->looking.reset();
            looked = asked->stamp;
            confirmed_at = asked->asked_at;
        }
        // Asked at 10.0 and read at 10.3, an unchanged stamp confirms the model until 11.0. Read
        // only at 12.0, it is already too old, and another look starts at once.
        bool const within = now - confirmed_at >= 0.0 && now - confirmed_at < 1.0;
        if (!looked || (cached->key == *looked && !within)) {
            auto asked = std::make_shared<StampLook>();
            asked->asked_at = now;
            // Only an answer that changes the panel needs a frame of its own.
            auto job
                = [asked, storage = m_fs, device = m_device_id, relative, known = cached->key, repaint = m_repaint] {
                      // The worker uses only its own copies and the shared look, never the model,
                      // which may be moved, rebuilt or dropped while this runs.
                      asked->stamp = History::new_in(storage, device).stamp(relative);
                      bool const changed = asked->stamp != known;
                      asked->done.store(true, std::memory_order_release);
                      if (changed && repaint)
                          repaint->request();
                  };
            // If the job can't be started, control falls through and the check is finished on this
            // thread.
            if (spawn(std::move(job))) {
                // This time is already a second or more past, so the next frame gets beyond the
                // freshness test above and reads the new look.
                if (looked)
                    cached->taken_at = confirmed_at;
                cached->looking = std::move(asked);
                return cached;
            }
        }
    }

    if (looked && cached->key == *looked) {
        cached->taken_at = confirmed_at;
        return cached;
    }
    History const history = History::new_in(m_fs, m_device_id);
    // The stamp is taken before the list is read. A version stored between the two leaves the
    // model with the older stamp, so the next look differs and rebuilds. The other way round, that
    // version could go unnoticed.
    std::uint64_t const stamp = looked ? *looked : history.stamp(relative);
    if (cached && !cached->server && cached->key == stamp) {
        cached->taken_at = confirmed_at;
        return cached;
    }
    HistoryModel model;
    model.versions = history.list(relative);
    model.key = stamp;
    model.taken_at = now;
    if (cached) {
        model.shown = cached->shown;
        // Stored texts already loaded are kept across the rebuild, while `texts` and `changes` go
        // by index and are worked out anew.
        model.object_texts = std::move(cached->object_texts);
    }
    return model;
}

/// The note's current text without the lines of `keys`, with its key kept
/// in the model.
std::shared_ptr<std::string const> WendleApp::current_text(
    HistoryModel& model, fs::path const& path, std::span<std::string const> keys)
{
    Tab const* open = nullptr;
    for (Tab const& tab : m_tabs.notes)
        if (tab.path == path && tab.editor) {
            open = &tab;
            break;
        }
    std::uint64_t key = 0;
    std::string text;
    if (open) {
        key = open->editor->document.edits();
        // The text now comes from the editor, so the file's stamp no longer describes `current`.
        // Once the tab is closed, the file is read again.
        model.current_stamp.reset();
        // The edit count stands in for the text, so an untouched document isn't written out and
        // stripped again in every frame.
        if (model.current && model.current->first == key)
            return model.current->second;
        text = open->editor->document.file_text();
    } else {
        // Read again only once its file changed: a long note's text would
        // otherwise be read and hashed in every frame that shows it.
        std::optional<wendle_fs::atomic::Stamp> const stamp = stamp_in_vault(path);
        // Without a stamp nothing shows that the file is unchanged, so it is read again.
        if (model.current && stamp && model.current_stamp == stamp)
            return model.current->second;
        wendle_shared::Result<std::string> read = read_in_vault(path);
        if (read)
            text = std::move(*read);
        key = text_key(text);
        model.current_stamp = stamp;
        // A file rewritten with the same bytes has a new stamp but the same key. The text made
        // before is kept, and the stamp just stored spares the next frame the read.
        if (model.current && model.current->first == key)
            return model.current->second;
    }
    auto made = std::make_shared<std::string const>(without_keys(text, keys));
    model.current = std::pair { key, made };
    model.current_plain = text_key(*made);
    return made;
}

/// Keeps the model for the next frame.
void WendleApp::put_history(fs::path const& path, HistoryModel model)
{
    // The model being put back was taken out of the map before, so showing the same eight notes in
    // turn clears nothing. A ninth finds eight others and drops them all, which costs their
    // rebuilding.
    if (m_history_models.size() >= MOST_MODELS)
        m_history_models.clear();
    if (model.object_texts.size() >= MOST_OBJECT_TEXTS)
        model.object_texts.clear();
    m_history_models.insert_or_assign(path, std::move(model));
}

/// The history panel of the note tab at `tab_index` over `area`.
void WendleApp::history_panel(gui::ui::Ui& ui, std::size_t tab_index, gui::Rect const& area, double now)
{
    wendle_perf::Span const span("history_panel");
    if (tab_index >= m_tabs.notes.size() || !m_fs || !m_vault_path)
        return;
    fs::path const path = m_tabs.notes[tab_index].path;
    std::optional<HistoryModel> taken = take_history(path, now, Look::Aside);
    if (!taken)
        return;
    HistoryModel& model = *taken;
    std::optional<History> history;
    // A server model leaves this empty, and `plain` then takes its texts from the server without
    // using the pointer.
    if (!model.server)
        history.emplace(History::new_in(m_fs, m_device_id));
    History const* versions_of = history ? &*history : nullptr;

    std::vector<std::string> const keys = auto_keys();
    std::shared_ptr<std::string const> const current = current_text(model, path, keys);
    // Has to run before the rows are built, because the loop below only looks up what is already
    // in `texts` and `changes`.
    model.work_out(versions_of, keys);

    std::vector<wendle_ui::history_panel::Entry> entries;
    std::size_t const n = model.versions.size();
    for (std::size_t i = model.start(); i < n; ++i) {
        Meta const& meta = model.versions[i];
        wendle_ui::history_panel::Entry entry;
        if (auto const found = model.changes.find(i); found != model.changes.end())
            entry.changes = found->second;
        entry.index = i;
        entry.time = meta.time;
        // Marks the oldest version of all, not the first row listed.
        entry.first = i == 0;
        auto const text = model.texts.find(i);
        entry.readable = text != model.texts.end() && text->second.has_value();
        // Only the newest version can be the current one, and only while its plain text equals the
        // note's. `readable` is tested first because the text is dereferenced after it.
        entry.current = i + 1 == n && entry.readable && *text->second == *current;
        if (model.server) {
            entry.author = meta.device;
            // The model's versions were made from the server's in the same order, so one index
            // serves both.
            std::string const& written = model.server->versions[i].color;
            entry.color = wendle_ui::theme::parse_color(written).value_or(m_theme.accent);
            entry.fetching = text == model.texts.end();
        }
        entries.push_back(std::move(entry));
    }

    namespace hp = wendle_ui::history_panel;
    hp::Source const source = !model.server ? hp::Source::Local
        : model.server->unavailable         ? hp::Source::Fetching
                                            : hp::Source::Server;
    std::optional<std::size_t> selected;
    if (m_modals.history_compare && m_modals.history_compare->path == path) {
        // Found by time and name rather than index, since a rebuilt list may hold the same version
        // at another place.
        for (std::size_t i = 0; i < n; ++i)
            if (model.versions[i].time == m_modals.history_compare->time
                && model.versions[i].text == m_modals.history_compare->name) {
                selected = i;
                break;
            }
    }
    wendle_ui::widgets::Kit const kit { m_theme, m_fonts };
    std::vector<hp::Action> const asked
        = hp::show(ui, area, kit, entries, n, source, wendle_core::time::now_secs(), selected);
    for (hp::Action const& answer : asked) {
        if (auto const* open = std::get_if<hp::action::Open>(&answer)) {
            if (open->index < n) {
                Meta const& meta = model.versions[open->index];
                m_modals.history_compare = HistoryCompare { path, meta.text, meta.time };
            }
        } else {
            // With 120 versions, going from 20 to 50 shown moves the start from 100 to 70. The
            // next frame's work_out fills in the 30 added.
            model.shown += MORE_VERSIONS;
        }
    }
    put_history(path, std::move(model));
}

} // namespace wendle_app::app
