// A tag renamed, or a text or pattern replaced, in every note of the vault
// through one dialog with a live preview. Open notes change through their
// editors as one undo step and are written by their autosave; the others are
// written at once, their old text kept first as a version.
//
// The find text may be a regular expression the user typed. The matcher runs
// in time linear in the text, but a large pattern that defeats its fast path
// still costs its size for every byte of the vault, so a preview that runs
// past `rewrite::BUDGET` stops and says so instead of freezing the window.

#include "wendle_app/app/rewrite.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "gui/memory.hpp"
#include "gui/scroll.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/outside.hpp"
#include "wendle_app/app/vaults_steps.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/history/history.hpp"
#include "wendle_core/markdown/tags.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/meta.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/find.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/dialog.hpp"
#include "wendle_ui/widgets/block.hpp"
#include "wendle_ui/widgets/field.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using wendle_core::markdown::ByteRange;
using wendle_core::vault::Edit;
using Excerpt = std::pair<std::string, std::vector<ByteRange>>;

namespace rewrite {

    namespace {

        // Zero takes the plural, as in "0 notes"; just 1 takes `one`.
        std::string_view plural(std::size_t n, std::string_view one, std::string_view many)
        {
            return n == 1 ? one : many;
        }

    } // namespace

    // The inputs a preview depends on, as one string for `preview_rewrite` to compare with the
    // last. For a tag that is the typed text alone, since the old tag stays the same while the
    // dialog is open.
    std::string key(Rewrite const& rewrite)
    {
        auto const* replacing = std::get_if<rewrite_kind::Replacing>(&rewrite.kind);
        if (!replacing)
            return rewrite.text;
        std::string out = rewrite.text;
        // The zero byte keeps the fields apart: without it, finding "ab" to put "c" and finding
        // "a" to put "bc" would give one key, and the second would keep the preview of the first.
        out += '\0';
        out += replacing->with;
        out += '\0';
        out += replacing->match_case ? "true" : "false";
        out += replacing->pattern ? "true" : "false";
        return out;
    }

    // Trimmed first and the "#"s dropped after, so "  ##work " gives "work". The result may be
    // empty, which `preview_rewrite` reports as a problem.
    std::string typed_name(std::string_view text)
    {
        std::string_view name = wendle_shared::utf8::trim(text);
        while (name.starts_with('#'))
            name.remove_prefix(1);
        return std::string(name);
    }

    // Shows the lines as they will read after the edits, with the byte range of each new text in
    // its line. The edits must be in text order. Those on one line share an excerpt: with "cat"
    // made "dog" at 4 and 13, "one cat, two cats" gives "one dog, two dogs" with marks 4 to 7 and
    // 13 to 16.
    std::vector<Excerpt> excerpts(std::string_view text, std::vector<Edit> const& edits)
    {
        std::vector<Excerpt> out;
        std::size_t next = 0;
        while (next < edits.size() && out.size() < EXCERPTS) {
            std::size_t const start = std::min(edits[next].range.start, text.size());
            // An edit at 0 is handled apart because `start - 1` would wrap round and make `rfind`
            // search the whole text, giving its last line break. Starting one byte before the edit
            // also keeps a break that the edit itself begins on from counting as the line's start.
            std::size_t const before = start == 0 ? std::string_view::npos : text.rfind('\n', start - 1);
            std::size_t const line_start = before == std::string_view::npos ? 0 : before + 1;
            std::size_t const found = text.find('\n', start);
            std::size_t const line_end = found == std::string_view::npos ? text.size() : found;
            std::string line;
            std::vector<ByteRange> marks;
            std::size_t at = line_start;
            // The body runs once before the test. An edit that starts on the line break or at the
            // text's end has its start equal to `line_end`; a plain `while` would never take it,
            // and the outer loop would not move on.
            do {
                Edit const& edit = edits[next];
                if (edit.range.start > at)
                    line.append(text.substr(at, edit.range.start - at));
                marks.push_back({ line.size(), line.size() + edit.text.size() });
                line += edit.text;
                // An edit may reach past the line break. `at` is then beyond `line_end`, and the
                // check after the loop adds no rest of the line.
                at = std::max(at, edit.range.end);
                ++next;
            } while (next < edits.size() && edits[next].range.start < line_end);
            if (at < line_end)
                line.append(text.substr(at, line_end - at));
            std::string_view const trimmed = wendle_shared::utf8::trim(line);
            // `trimmed` looks into `line`, so the distance between their starts is the number of
            // bytes cut from the front. The marks move back by as much, held between 0 and the
            // trimmed length: with two spaces cut, a mark at 4 to 7 becomes 2 to 5, and one inside
            // the cut part shrinks to nothing.
            std::size_t const cut = static_cast<std::size_t>(trimmed.data() - line.data());
            for (ByteRange& mark : marks) {
                mark.start = std::min(mark.start - std::min(mark.start, cut), trimmed.size());
                mark.end = std::min(mark.end - std::min(mark.end, cut), trimmed.size());
            }
            out.emplace_back(std::string(trimmed), std::move(marks));
        }
        return out;
    }

    // Drops the last extension only: "a.tar.gz" gives "a.tar". A name whose only dot comes first,
    // like ".hidden", stays whole, and ".." is returned early because its last dot is at 1 and
    // would leave ".".
    std::string file_stem(fs::path const& path)
    {
        std::string const name = wendle_fs::text::lossy(path.filename());
        if (name == "..")
            return name;
        std::size_t const dot = name.rfind('.');
        return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    }

    std::vector<Edit> tag_edits(std::string_view text, std::string_view tag, std::string_view name)
    {
        // The places are found past a file's byte-order mark, so the front
        // matter after it counts, and given in the whole text.
        std::string_view const body = wendle_shared::utf8::without_mark(text);
        // The length of the mark, 3 bytes in UTF-8 or 0 when there is none. A tag found at 10 to
        // 14 in the body of a marked file is thus given as 13 to 17, which fits the text that will
        // be written.
        std::size_t const mark = text.size() - body.size();
        std::vector<Edit> out;
        for (wendle_core::markdown::TagEdit& edit : wendle_core::markdown::tag_renamed(body, tag, name))
            out.push_back({ { edit.range.start + mark, edit.range.end + mark }, std::move(edit.text) });
        return out;
    }

    // What the preview adds up to. `ready` is the one test for whether the rewrite may be carried
    // out: it turns the button and the Enter key on, and it picks the wording of the summary and
    // the button.
    Totals totals(Rewrite const& rewrite)
    {
        Totals out;
        for (RewriteNote const& note : rewrite.preview)
            out.places += note.count;
        out.notes = rewrite.preview.size();
        out.ready = out.notes > 0 && !rewrite.problem;
        return out;
    }

    std::string summary(Rewrite const& rewrite, bool corpus_ready, bool merges)
    {
        Totals const t = totals(rewrite);
        if (std::holds_alternative<rewrite_kind::Replacing>(rewrite.kind)) {
            // The order of these checks matters: until the corpus is read there is no preview at
            // all, and an empty find text has none either, so "Found in no note." must come after
            // both.
            if (!corpus_ready)
                return "Reading your notes\u2026";
            if (rewrite.text.empty())
                return "Type what to find.";
            if (t.ready)
                return fmt::format("{} {} in {} {}.", t.places, plural(t.places, "match", "matches"), t.notes,
                    plural(t.notes, "note", "notes"));
            return "Found in no note.";
        }
        auto const& renaming = std::get<rewrite_kind::RenamingTag>(rewrite.kind);
        if (t.ready) {
            std::string const name = typed_name(rewrite.text);
            std::string const also = merges ? fmt::format(" #{} is a tag already, so the two become one.", name) : "";
            return fmt::format("{} {} in {} {} become #{}.{}", t.places, plural(t.places, "place", "places"), t.notes,
                plural(t.notes, "note", "notes"), name, also);
        }
        // Also the line shown on opening, when the field still holds the old tag and the preview
        // is empty. It counts the notes gathered when the dialog opened, for example "#work is in
        // 3 notes. Type its new name."
        return fmt::format("#{} is in {} {}. Type its new name.", renaming.tag, rewrite.notes.size(),
            plural(rewrite.notes.size(), "note", "notes"));
    }

    std::optional<std::string> more(std::size_t notes)
    {
        // Returning here also keeps the unsigned subtraction below from wrapping round when there
        // are fewer notes than cards.
        if (notes <= CARDS)
            return std::nullopt;
        return fmt::format("And {} more.", notes - CARDS);
    }

    // The bare verb while nothing can be done, otherwise with the count, such as "Replace in 3
    // notes".
    std::string confirm_label(Rewrite const& rewrite)
    {
        std::string_view const verb
            = std::holds_alternative<rewrite_kind::Replacing>(rewrite.kind) ? "Replace" : "Rename";
        Totals const t = totals(rewrite);
        if (!t.ready)
            return std::string(verb);
        return fmt::format("{} in {} {}", verb, t.notes, plural(t.notes, "note", "notes"));
    }

} // namespace rewrite

namespace {

    /// The dialog's id; its "shown" mark says the field took the keyboard.
    gui::Id shown_mark()
    {
        return gui::id::child(gui::id::make("rewrite"), "shown");
    }

    /// One excerpt as spans: the new text heavier and in the accent.
    std::vector<wendle_ui::widgets::Span> excerpt_spans(Excerpt const& excerpt, wendle_ui::theme::Theme const& theme)
    {
        // Walks the marks in order, with `at` as the end of what is already covered. "one dog, two
        // dogs" gives five spans: "one ", "dog", ", two ", "dog" and "s". A mark of no length,
        // where text was deleted, adds no span.
        std::vector<wendle_ui::widgets::Span> spans;
        std::string_view const line = excerpt.first;
        std::size_t at = 0;
        for (ByteRange const& mark : excerpt.second) {
            if (mark.start > at)
                spans.push_back({ line.substr(at, mark.start - at), theme.text, 420.0f });
            if (mark.end > mark.start)
                spans.push_back({ line.substr(mark.start, mark.end - mark.start), theme.accent, 600.0f });
            at = std::max(at, mark.end);
        }
        if (at < line.size())
            spans.push_back({ line.substr(at), theme.text, 420.0f });
        return spans;
    }

} // namespace

/// Opens the dialog that renames the tag (no "#") in every note.
void WendleApp::ask_rename_tag(std::string_view tag)
{
    wendle_perf::Span span("ask_rename_tag");
    Rewrite rewrite;
    // The texts are gathered once, on opening, so each change of the name is previewed from memory
    // without reading files again. A note that can't be read is left out of the preview.
    for (wendle_core::vault::Node const* note : wendle_core::vault::notes(m_vault.tree)) {
        if (!m_vault.index.has_tag(note->path, tag))
            continue;
        // Only for the preview, which shows lines: a file's byte-order mark
        // is no part of them. Carried out, the notes are read again.
        if (auto text = note_text_now(note->path))
            rewrite.notes.emplace_back(note->path, std::string(wendle_shared::utf8::without_mark(*text)));
    }
    rewrite.kind = rewrite_kind::RenamingTag { std::string(tag) };
    // The field starts with the old tag. `preview_rewrite` finds the name unchanged and reports
    // neither places nor a problem, so the button stays off until something else is typed.
    rewrite.text = std::string(tag);
    m_modals.rewrite = std::move(rewrite);
}

/// Opens the dialog that replaces a text or pattern in every note.
void WendleApp::ask_replace_in_notes()
{
    // A corpus never filled is out of date: the frame's corpus step starts
    // filling it while the palette is closed only so.
    if (!m_search.ready && !refreshing()) {
        // The dialog opens at once either way; `preview_rewrite` computes nothing until
        // `m_search.ready` is set, and the summary says the notes are being read.
        m_search.wanted = true;
        m_search.stale = true;
    }
    Rewrite rewrite;
    rewrite.kind = rewrite_kind::Replacing {};
    m_modals.rewrite = std::move(rewrite);
}

/// The notes that may hold `find`, with their current texts, by path:
/// the corpus's (every note's for a pattern) and the open tabs'.
std::vector<std::pair<fs::path, std::string>> WendleApp::replace_candidates(std::string_view find, bool pattern) const
{
    // Keyed by path, so a note that is both in the corpus and in a tab comes out once, and the
    // result is in path order.
    std::map<fs::path, std::string> found;
    for (auto const& [path, text] : m_search.corpus.holding(pattern ? std::string_view() : find))
        found.emplace(path, text);
    if (m_vault_path) {
        for (Tab const& tab : m_tabs.notes) {
            // Replaces the corpus's text with the editor's, which may have changes not saved yet.
            // The tab is added whether or not it holds `find`: a note without a match gives no
            // edits and is dropped by the callers' own checks.
            if (tab.editor && within(tab.path, *m_vault_path))
                found.insert_or_assign(tab.path, tab.editor->document.text().to_string());
        }
    }
    return { std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()) };
}

// The parts of `show_rewrite` (app/rewrite.cpp).
RewriteNote WendleApp::rewrite_preview(
    fs::path const& path, std::string_view text, std::vector<Edit> const& edits) const
{
    RewriteNote note;
    std::optional<std::string> title = m_vault.index.title_of(path);
    note.title = title ? std::move(*title) : rewrite::file_stem(path);
    if (m_vault_path && path.has_parent_path() && within(path.parent_path(), *m_vault_path)) {
        // A note in the vault's top folder gives ".", which leaves `place` empty, and its card
        // then has no subtitle. For a vault at /v, the note /v/work/plan.md gives "work".
        fs::path const folder = path.parent_path().lexically_relative(*m_vault_path);
        if (!folder.empty() && folder != ".") {
            note.place = wendle_fs::text::lossy(folder.generic_string());
            std::ranges::replace(note.place, '\\', '/');
        }
    }
    // Counts every edit, while the excerpts stop at `EXCERPTS`, so the totals can be higher than
    // the marks on show.
    note.count = edits.size();
    note.excerpts = rewrite::excerpts(text, edits);
    return note;
}

/// Brings the rewrite's preview and problem up to date with its inputs;
/// true when it was computed anew.
bool WendleApp::preview_rewrite(Rewrite& rewrite)
{
    std::string key = rewrite::key(rewrite);
    if (rewrite.previewed && *rewrite.previewed == key)
        return false;
    auto const* replacing = std::get_if<rewrite_kind::Replacing>(&rewrite.kind);
    // A replace waits for the corpus; the first frame after it is ready
    // computes the preview without the user typing again.
    if (replacing && !m_search.ready)
        return false;
    wendle_perf::Span span("rewrite_preview");
    trace("rewrite preview");
    rewrite.preview.clear();
    rewrite.problem.reset();
    // Set before the work and kept when it ends in a problem, so a broken or slow pattern is tried
    // once and not again on every frame; the next attempt waits for an input to change. The early
    // return above leaves it unset, which is what makes a waiting replace try again.
    rewrite.previewed = std::move(key);
    if (!replacing) {
        std::string const& tag = std::get<rewrite_kind::RenamingTag>(rewrite.kind).tag;
        std::string const name = rewrite::typed_name(rewrite.text);
        if (name.empty()) {
            rewrite.problem = "A tag needs a name.";
        } else if (!wendle_core::markdown::is_tag_name(name)) {
            // The old tag typed again is no problem, just nothing to do. The comparison is exact,
            // so "work" to "Work" does count as a rename.
            rewrite.problem = "A tag can't have a space, a # or a comma in it.";
        } else if (name != tag) {
            for (auto const& [path, text] : rewrite.notes) {
                std::vector<Edit> const edits = rewrite::tag_edits(text, tag, name);
                if (!edits.empty())
                    rewrite.preview.push_back(rewrite_preview(path, text, edits));
            }
        }
        return true;
    }
    auto replacer = wendle_editor::find::Replacer::create(
        rewrite.text, replacing->with, replacing->match_case, replacing->pattern);
    if (!replacer) {
        rewrite.problem = fmt::format("That isn't a pattern: {}", replacer.error().message());
        return true;
    }
    // Nothing to find: every note would be read for no match.
    if (rewrite.text.empty())
        return true;
    wendle_perf::Instant const started = m_clocks.now();
    for (auto const& [path, text] : replace_candidates(rewrite.text, replacing->pattern)) {
        std::vector<Edit> const edits = replacer->edits(text);
        if (!edits.empty())
            rewrite.preview.push_back(rewrite_preview(path, text, edits));
        // Checked after each note, the last included, so one long note can run past the budget
        // before it is noticed. The partial preview is cleared because its counts would cover only
        // some of the notes; with it empty, the button stays off.
        if (m_clocks.now() - started > rewrite::BUDGET) {
            rewrite.preview.clear();
            rewrite.problem = "That pattern takes too long to look for in every note. Try a simpler one.";
            break;
        }
    }
    return true;
}

/// Changes each note by its edits: open ones through their editors,
/// closed ones on storage after keeping a version; (changed, failed).
std::pair<std::size_t, std::size_t> WendleApp::rewrite_notes(
    std::vector<fs::path> const& paths, std::function<std::vector<Edit>(std::string_view)> const& edits_of)
{
    std::size_t changed = 0;
    std::size_t failed = 0;
    std::optional<wendle_core::history::History> history;
    if (m_fs)
        history.emplace(wendle_core::history::History::new_in(m_fs, m_device_id));
    wendle_core::vault::PathEqual const same;
    // Brings the index in line with a note's new text, for open and closed notes alike. The list
    // of tags is not touched here: it is rebuilt from the index once, after the loop.
    auto index_text = [&](fs::path const& path, std::string_view text) {
        wendle_core::vault::NoteMeta meta = wendle_core::vault::NoteMeta::from_text_with(text, std::nullopt);
        meta.stamp = stamp_in_vault(path);
        m_vault.index.put(path, std::move(meta));
        m_vault.index.set_dirty(true);
    };
    for (fs::path const& path : paths) {
        auto const shows = std::ranges::find_if(
            m_tabs.notes, [&](Tab const& tab) { return tab.editor && (tab.path == path || same(tab.path, path)); });
        Tab* const open = shows == m_tabs.notes.end() ? nullptr : &*shows;
        // An editable tab's edits go into its document, whose places hold
        // no byte-order mark.
        bool const in_editor = open && !open->read_only;
        // For an editable tab the text must come from its document: the edits' places are applied
        // to that document further on, and the file may lack its latest changes.
        auto read = in_editor ? wendle_shared::Result<std::string>(open->editor->document.text().to_string())
                              : note_text_now(path);
        if (!read) {
            ++failed;
            continue;
        }
        std::string const& text = *read;
        // Computed from the text as it is now, not taken from the preview, so the places fit even
        // if the note changed while the dialog was open. A note with no edits counts as neither
        // changed nor failed.
        std::vector<Edit> const edits = edits_of(text);
        if (edits.empty())
            continue;
        auto const whole = wendle_core::vault::apply_edits(text, edits);
        if (!whole) {
            ++failed;
            continue;
        }
        // A read-only tab never saves what its document holds, so its note
        // is written as if it were closed and the tab shown the result.
        if (in_editor) {
            // One replacement from the first edit's start to the last one's end makes the whole
            // change a single undo step. Edits at 10 to 13 and 40 to 43 give the stretch 10 to 43,
            // in which they become 0 to 3 and 30 to 33. This relies on the edits being in order
            // and not overlapping.
            std::size_t const start = edits.front().range.start;
            std::size_t const end = edits.back().range.end;
            std::vector<Edit> shifted = edits;
            for (Edit& edit : shifted) {
                edit.range.start -= start;
                edit.range.end -= start;
            }
            auto const span
                = wendle_core::vault::apply_edits(std::string_view(text).substr(start, end - start), shifted);
            wendle_core::document::Document& doc = open->editor->document;
            rope::Rope const& now = doc.text();
            // The edits count bytes and the document counts characters, so both ends are
            // converted. `now` refers to the document's own text; the conversions are done before
            // the replacement starts, so they still see the old text.
            if (!span || !doc.replace_range(now.byte_to_char(start), now.byte_to_char(end), *span)) {
                ++failed;
                continue;
            }
            index_text(path, *whole);
            ++changed;
            continue;
        }
        // The old text is recorded before the file is written. History names a note by its path
        // inside the vault's root, so a path that can't be expressed that way gets no version.
        if (history && m_vault_path && within(path, *m_vault_path)) {
            if (auto inside = wendle_fs::VPath::from_abs(m_fs->root(), path))
                (void)history->record(
                    inside->text(), text, VaultsSteps::unix_now(*this), wendle_core::history::Force::Yes);
        }
        // A failed write leaves before the index, the corpus and the tab are touched, so all three
        // go on describing the text that is still in the file.
        if (!write_in_vault(path, *whole)) {
            ++failed;
            continue;
        }
        index_text(path, *whole);
        // A corpus with nothing in it is left alone rather than started with this one note.
        if (!m_search.corpus.docs().empty())
            m_search.corpus.update(path, *whole, wendle_core::search::TakeStamp::Yes);
        // Only a read-only tab gets this far, as editable ones have already moved on to the next
        // note. Its document takes the new text and counts as saved, and the stamp is read after
        // the write so that it belongs to the file just written.
        if (open) {
            wendle_core::document::Document& doc = open->editor->document;
            if (doc.replace_with_file(*whole))
                doc.set_saved_edits(doc.edits());
            open->seen = doc.edits();
            open->stamp = stamp_in_vault(path);
        }
        ++changed;
    }
    m_vault.tags = m_vault.index.all();
    return { changed, failed };
}

namespace {

    // `failed` also counts notes that couldn't be read or whose edits didn't apply. With 5 changed
    // and 2 failed: "Replaced in 5 notes; 2 couldn't be written, and are as they were".
    std::string closing(std::string said, std::size_t failed)
    {
        if (failed > 0)
            said += fmt::format("; {} couldn't be written, and are as they were", failed);
        return said;
    }

} // namespace

// Expects a `name` the preview has accepted; it isn't checked again here.
void WendleApp::rename_tag(Rewrite const& rewrite, std::string const& name, double now)
{
    std::string const tag = std::get<rewrite_kind::RenamingTag>(rewrite.kind).tag;
    std::vector<fs::path> paths;
    // The notes are looked up again instead of taken from `rewrite.notes`, so ones tagged since
    // the dialog opened are included. The list is finished before any note changes, because
    // `rewrite_notes` updates the same index that `has_tag` asks.
    for (wendle_core::vault::Node const* note : wendle_core::vault::notes(m_vault.tree)) {
        if (m_vault.index.has_tag(note->path, tag))
            paths.push_back(note->path);
    }
    auto const [changed, failed]
        = rewrite_notes(paths, [&](std::string_view text) { return rewrite::tag_edits(text, tag, name); });
    flash(closing(
              fmt::format("Renamed #{} to #{} in {} {}", tag, name, changed, changed == 1 ? "note" : "notes"), failed),
        now);
}

void WendleApp::replace_in_notes(Rewrite const& rewrite, double now)
{
    auto const& replacing = std::get<rewrite_kind::Replacing>(rewrite.kind);
    auto replacer
        = wendle_editor::find::Replacer::create(rewrite.text, replacing.with, replacing.match_case, replacing.pattern);
    if (!replacer)
        return;
    std::vector<fs::path> paths;
    // Only the paths are kept. `rewrite_notes` reads each text again and skips the notes in which
    // the replacer finds nothing.
    for (auto& [path, text] : replace_candidates(rewrite.text, replacing.pattern))
        paths.push_back(std::move(path));
    auto const [changed, failed] = rewrite_notes(paths, [&](std::string_view text) { return replacer->edits(text); });
    // The replaced text may have been part of a link, so links already read are marked stale and
    // the search step is asked to run.
    if (m_last_read.links) {
        m_last_read.links_all_stale();
        m_search.wanted = true;
    }
    flash(closing(fmt::format("Replaced in {} {}", changed, changed == 1 ? "note" : "notes"), failed), now);
}

/// The line under the dialog's fields for the rewrite as last previewed.
std::string WendleApp::rewrite_summary(Rewrite const& rewrite) const
{
    auto const* renaming = std::get_if<rewrite_kind::RenamingTag>(&rewrite.kind);
    std::string const name = rewrite::typed_name(rewrite.text);
    // A change of case alone, such as "work" to "Work", is not a merge, although the tag list
    // already holds that name when case is ignored. Renaming "work" to "Job" where "job" exists is
    // one.
    bool const merges = renaming && !wendle_shared::ascii::equals_ignoring_case(name, renaming->tag)
        && std::ranges::any_of(
            m_vault.tags, [&](auto const& tag) { return wendle_shared::ascii::equals_ignoring_case(tag.first, name); });
    return rewrite::summary(rewrite, m_search.ready, merges);
}

/// Draws the open rewrite's dialog and acts on its answer.
void WendleApp::show_rewrite(gui::Context& ctx, double now)
{
    if (!m_modals.rewrite)
        return;
    // Taken out of the modal state while the dialog is drawn. Putting it back is what keeps the
    // dialog open, so a path that returns without doing so closes it.
    Rewrite rewrite = std::move(*m_modals.rewrite);
    m_modals.rewrite.reset();
    (void)preview_rewrite(rewrite);

    auto const* renaming = std::get_if<rewrite_kind::RenamingTag>(&rewrite.kind);
    // Taken before the fields are drawn, so this is the name the preview checked, even if a key
    // pressed in this frame changes the text.
    std::string const name = rewrite::typed_name(rewrite.text);
    rewrite::Totals const totals = rewrite::totals(rewrite);
    std::string const summary = rewrite_summary(rewrite);
    std::string const key = rewrite::key(rewrite);

    using wendle_ui::dialog::ButtonKind;
    using wendle_ui::icons::Icon;
    wendle_ui::widgets::Kit const kit { m_theme, m_fonts };
    wendle_ui::dialog::Dialog dialog;
    if (renaming) {
        dialog.icon = Icon::Tag;
        dialog.title = fmt::format("Rename #{}", renaming->tag);
        dialog.text = "Everywhere it is written, in front matter and in text, and every tag nested below it with "
                      "it. Each note that isn't open keeps its old version in its History.";
    } else {
        dialog.icon = Icon::Search;
        dialog.title = "Replace in all notes";
        dialog.text = "In every note, as Replace in the find bar would in one. Each note that isn't open keeps its "
                      "old version in its History.";
    }
    // The order is relied on below: answer 0 carries out the rewrite and any other closes the
    // dialog without changes.
    dialog.buttons = { { rewrite::confirm_label(rewrite), ButtonKind::Primary }, { "Cancel", ButtonKind::Plain } };
    dialog.callout = rewrite.problem;
    dialog.enter = totals.ready;
    // Nothing to do (a broken pattern, no match, no new name): the button
    // says so rather than waiting to be pressed in vain.
    dialog.first_enabled = totals.ready;
    dialog.body = [&](gui::ui::Ui& ui) {
        gui::Id const field_id = gui::id::make("rewrite-text");
        // Focus is asked for on the first frame only. Asking on each one would pull the keyboard
        // back here whenever the second field was clicked.
        if (bool& shown = gui::memory_of(ui.ctx()).get_temp_or_insert<bool>(shown_mark(), false); !shown) {
            shown = true;
            gui::request_focus(ui.ctx(), field_id);
        }
        wendle_ui::widgets::Field field(kit, field_id, rewrite.text);
        field.icon = renaming ? Icon::Tag : Icon::Search;
        field.hint = renaming ? "Its new name" : "What to find";
        field.show(ui);
        if (auto* replacing = std::get_if<rewrite_kind::Replacing>(&rewrite.kind)) {
            ui.add_space(6.0f);
            wendle_ui::widgets::Field with(kit, gui::id::make("with"), replacing->with);
            with.icon = Icon::Rename;
            with.hint = "What to put in its place";
            with.show(ui);
            ui.add_space(4.0f);
            gui::Rect const match_case
                = kit.row_with(ui, Icon::Number, "Match case", 44.0f, "Only where it's written in this case");
            (void)kit.switch_(ui, match_case, gui::id::make("rewrite-case"), replacing->match_case);
            gui::Rect const pattern = kit.row_with(
                ui, Icon::Search, "A pattern", 44.0f, "A regular expression; $1 in what replaces it is what it caught");
            (void)kit.switch_(ui, pattern, gui::id::make("rewrite-pattern"), replacing->pattern);
        }
        ui.add_space(8.0f);
        kit.note_with(ui, summary, m_theme.text_muted, std::nullopt);
        if (rewrite.preview.empty())
            return;
        ui.add_space(6.0f);
        // The card's body is as tall as it was last frame, so the list takes
        // the height its cards had then (at most 260 points) rather than
        // the room left, which would keep it shut.
        gui::Id const list_id = gui::id::make("list");
        gui::Id const tall_id = gui::id::child(list_id, "tall");
        float const tall = gui::memory_of(ui.ctx()).get_copy<float>(tall_id).value_or(260.0f);
        float const height = std::min(260.0f, tall);
        auto [area, hover] = ui.allocate_exact_size({ ui.available_width(), height }, gui::Sense::hover());
        (void)hover;
        gui::ui::Ui room = ui.child(area);
        gui::scroll::ScrollOutput const out
            = gui::ScrollArea(list_id).vertical(true).max_height(height).show(room, [&](gui::ui::Ui& list) {
                  std::size_t const shown = std::min(rewrite.preview.size(), rewrite::CARDS);
                  for (std::size_t i = 0; i < shown; ++i) {
                      RewriteNote const& note = rewrite.preview[i];
                      wendle_ui::widgets::Block block { kit, gui::id::child(gui::id::make("note"), i), note.title,
                          Icon::File };
                      if (!note.place.empty())
                          block.subtitle = note.place;
                      for (Excerpt const& excerpt : note.excerpts)
                          block.lines.emplace_back(excerpt_spans(excerpt, m_theme), m_theme.accent_soft);
                      (void)std::move(block).show(list);
                      list.add_space(4.0f);
                  }
                  if (std::optional<std::string> const more = rewrite::more(rewrite.preview.size()))
                      kit.note_with(list, *more, m_theme.text_faint, std::nullopt);
              });
        // With cards 90 points tall, the first frame uses 260, stores 90 and asks for another
        // frame; that one uses 90, finds no difference and settles. The half point of tolerance
        // keeps rounding from asking for frames without end.
        if (std::abs(out.content_size.y - tall) > 0.5f) {
            gui::memory_of(ui.ctx()).insert_temp<float>(tall_id, out.content_size.y);
            ui.ctx().request_repaint();
        }
    };
    std::optional<std::size_t> const answer = wendle_ui::dialog::show(ctx, m_theme, m_fonts, dialog);
    // No answer means the dialog is still open. The first button is checked against `totals.ready`
    // here too, so an answer that comes while there is nothing to do keeps the dialog open.
    if (!answer || (*answer == 0 && !totals.ready)) {
        // What was typed this frame is previewed in the next one.
        if (rewrite::key(rewrite) != key)
            ctx.request_repaint();
        m_modals.rewrite = std::move(rewrite);
        return;
    }
    // Removed for Cancel as well, so that the field takes the keyboard the next time the dialog
    // opens.
    gui::memory_of(ctx).remove<bool>(shown_mark());
    if (*answer != 0)
        return;
    // `renaming` points into `rewrite`, which is moved away only on the path that has already
    // returned, so it still holds here.
    if (renaming)
        rename_tag(rewrite, name, now);
    else
        replace_in_notes(rewrite, now);
}

} // namespace wendle_app::app
