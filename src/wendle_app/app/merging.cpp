// One note made out of two, or two out of one: merging a note into another,
// moving a selection into a note of its own, duplicating a note.

#include "wendle_app/app/merging.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/deleting_steps.hpp"
#include "wendle_app/app/outside.hpp"
#include "wendle_app/app/relocate.hpp"
#include "wendle_app/app/system.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/markdown/links.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_core/vault/meta.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

namespace {

    // ASCII white space only, so a no-break space counts as text here.
    constexpr std::string_view SPACE = " \t\r\n\f\v";
    // Counted in decoded characters, not bytes, by `chars_end` and `char_count`.
    constexpr std::size_t TITLE_CHARS = 60;

    // Gives a view into the caller's text, so it lives only as long as that text does. Blank input
    // gives an empty view. "  ab " has its first and last kept bytes at 2 and 3, so the length is
    // 3 - 2 + 1 = 2.
    std::string_view trimmed(std::string_view text)
    {
        std::size_t const from = text.find_first_not_of(SPACE);
        if (from == std::string_view::npos)
            return {};
        return text.substr(from, text.find_last_not_of(SPACE) - from + 1);
    }

    bool ascii_letter(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }

    /// The byte where the first `count` characters of `text` end.
    std::size_t chars_end(std::string_view text, std::size_t count)
    {
        std::size_t at = 0;
        // Text with fewer than `count` characters stops at its own end, so the result always fits
        // a `substr`.
        for (std::size_t n = 0; n < count && at < text.size(); ++n)
            at += wendle_shared::utf8::decode(text, at).length;
        return at;
    }

    std::size_t char_count(std::string_view text)
    {
        std::size_t n = 0;
        for (std::size_t at = 0; at < text.size(); ++n)
            at += wendle_shared::utf8::decode(text, at).length;
        return n;
    }

} // namespace

// Takes the first line that isn't blank and strips list, heading and quote marks, then checkboxes,
// then tags, before the length is limited. From "\n## [ ] Buy <b>milk</b>." the line loses "## ",
// then "[ ] ", then both tags, and "Buy milk." goes to `sanitize`; the full stop goes last.
std::string extracted_title(std::string_view selected)
{
    std::string_view line;
    // With `<=` an empty last line is still looked at, which is harmless as `substr` allows a
    // start at the size. After it `at` is the size plus one, which ends the loop, also for an
    // empty selection.
    for (std::size_t at = 0; at <= selected.size();) {
        std::size_t end = selected.find('\n', at);
        if (end == std::string_view::npos)
            end = selected.size();
        std::string_view one = selected.substr(at, end - at);
        if (one.ends_with('\r'))
            one.remove_suffix(1);
        if (!trimmed(one).empty()) {
            line = trimmed(one);
            break;
        }
        at = end + 1;
    }
    // Any run of these marks goes, in any order, so "> - a" gives "a". A line of marks alone, such
    // as "---", leaves nothing and ends as "Untitled"; later lines aren't tried.
    std::size_t const marks = line.find_first_not_of(" #*+->");
    line = marks == std::string_view::npos ? std::string_view() : line.substr(marks);
    // Runs after the marks are gone, because a checkbox normally stands behind a list dash.
    while (line.starts_with("[ ] "))
        line.remove_prefix(4);
    while (line.starts_with("[x] "))
        line.remove_prefix(4);
    std::string untagged;
    untagged.reserve(line.size());
    for (std::size_t at = 0; at < line.size();) {
        // A "<" opens a tag only before a letter or "/", so "a < b" keeps its sign. Without a
        // closing ">" the "<" is copied as plain text.
        if (line[at] == '<' && at + 1 < line.size() && (ascii_letter(line[at + 1]) || line[at + 1] == '/')) {
            std::size_t const close = line.find('>', at + 1);
            if (close != std::string_view::npos) {
                at = close + 1;
                continue;
            }
        }
        untagged += line[at++];
    }
    std::string_view const plain = trimmed(untagged);
    // `title` below is a view into `fit`, so `fit` must outlive it and the return has to make a
    // copy.
    std::string const fit = sanitize(plain);
    std::string_view title = std::string_view(fit).substr(0, chars_end(fit, TITLE_CHARS));
    // Measured on the text before `sanitize`. A longer line is cut back to the last space within
    // the limit so that no word is left in half; one long word without a space keeps its first 60
    // characters.
    if (char_count(plain) > TITLE_CHARS) {
        if (std::size_t const space = title.rfind(' '); space != std::string_view::npos)
            title = title.substr(0, space);
    }
    title = trimmed(title);
    // Takes off a whole run of closing punctuation: "wait..." becomes "wait".
    while (!title.empty() && std::string_view(".,:;").find(title.back()) != std::string_view::npos)
        title.remove_suffix(1);
    return title.empty() ? std::string("Untitled") : std::string(title);
}

// Returns only the piece to append, not the whole merged note, so callers add it to `into`
// themselves. For "a" and "\nb\n\n" it gives "\n\nb\n"; for "a\n" it gives "\nb\n". Both end up as
// "a", an empty line, then "b".
std::string merged_text(std::string_view into, std::string_view body)
{
    // Only line breaks are dropped, so the indentation of the first line survives.
    while (body.starts_with('\n'))
        body.remove_prefix(1);
    while (body.ends_with('\n'))
        body.remove_suffix(1);
    std::string_view const separator = into.ends_with('\n') ? "\n" : "\n\n";
    std::string out;
    out.reserve(separator.size() + body.size() + 1);
    out += separator;
    out += body;
    out += '\n';
    return out;
}

/// Appends the body of the note `from` to the note `into` (into its tab
/// when open, as one undo step), points links at `from` to `into`, and
/// moves `from` to Recently deleted with a notice that brings it back.
void WendleApp::merge_into(fs::path const& from, fs::path const& into, double now)
{
    // A target shown only to read would take the text into a document that
    // is never saved, while the merged note goes.
    if (kept_to_read(into, now))
        return;
    // Read before anything is changed, so a failure here leaves both notes as they were.
    wendle_shared::Result<std::string> const text = note_text_now(from);
    if (!text) {
        flash(fmt::format("Couldn't read {}", from.string()), now);
        return;
    }
    // Whatever stands before `body_start` isn't carried into the target.
    std::string_view const body = std::string_view(*text).substr(wendle_core::markdown::links::body_start(*text));
    wendle_core::vault::PathEqual const same;
    auto open = std::ranges::find_if(m_tabs.notes, [&](Tab const& tab) { return tab.path == into; });
    // A tab that shows the target under another spelling of its path would
    // write its older text over the merge later.
    if (open == m_tabs.notes.end())
        open = std::ranges::find_if(m_tabs.notes, [&](Tab const& tab) { return same(tab.path, into); });
    // An open editor gets the text through its document, so edits not yet saved in that tab are
    // kept. A tab without an editor takes the other branch and its file is written.
    if (open != m_tabs.notes.end() && open->editor) {
        wendle_core::document::Document& doc = open->editor->document;
        std::string const whole = doc.text().to_string();
        // The insert replaces the selection, so a caret at the very end makes it an append.
        doc.set_selection(wendle_core::document::Selection::caret(doc.len_chars()));
        doc.insert(merged_text(whole, body));
    } else {
        wendle_shared::Result<std::string> const target = read_in_vault(into);
        if (!target) {
            flash(fmt::format("Couldn't merge it: {}", target.error().message()), now);
            return;
        }
        if (auto written = write_in_vault(into, *target + merged_text(*target, body)); !written) {
            flash(fmt::format("Couldn't merge it: {}", written.error().message()), now);
            return;
        }
    }
    // Links move only once the text is in the target: both failures above return before this, with
    // the merged note and the links to it untouched.
    Retargeted const report = retarget_links(from, into, [&](fs::path const& path) -> std::optional<fs::path> {
        if (path == from || same(path, from))
            return into;
        return std::nullopt;
    });
    // Both titles are taken before the delete, for the notice.
    std::string const gone = tab_title(from);
    std::string const kept = tab_title(into);
    DeleteOutcome const outcome = delete_now(from, false, now);
    if (outcome.kind != DeleteOutcome::Kind::Kept)
        return;
    std::string message = fmt::format("Merged \u201c{}\u201d into \u201c{}\u201d", gone, kept);
    if (report.links > 0) {
        std::string links = updated_links(report.links, report.notes);
        // The phrase follows a dot in the middle of the notice, hence lower case. The parameter is
        // `unsigned char` because `std::tolower` is undefined for negative values.
        std::ranges::transform(
            links, links.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        message += " \u00b7 " + links;
    }
    DeletingSteps::post_undo(*this, std::move(message), "Bring it back", { outcome.id });
}

/// Moves the active note's selections into a new note beside it, named
/// from their first line, leaving a link to it in their place.
void WendleApp::extract_to_note(double now)
{
    Tab* tab = front_tab_mut();
    if (!tab || !tab->editor) {
        cant("Open a note first", now);
        return;
    }
    if (tab->read_only) {
        cant("This is only to read", now);
        return;
    }
    wendle_core::document::Document& doc = tab->editor->document;
    std::string const selected = doc.selected_text();
    // Selected white space alone counts as nothing selected.
    if (trimmed(selected).empty()) {
        cant("Select what to move to a new note", now);
        return;
    }
    // A path without a parent falls back to the vault's folder.
    std::optional<fs::path> const folder
        = tab->path.has_parent_path() ? std::optional(tab->path.parent_path()) : m_vault_path;
    if (!folder || !m_fs)
        return;
    wendle_shared::Result<fs::path> const place
        = wendle_core::vault::unique_note_path_in(*m_fs, *folder, extracted_title(selected));
    if (!place) {
        flash(fmt::format("Couldn't make the note: {}", place.error().message()), now);
        return;
    }
    // The new note is written before the selection is replaced, so a failed write leaves the text
    // where it was.
    if (auto written = write_in_vault(*place, selected); !written) {
        flash(fmt::format("Couldn't make the note: {}", written.error().message()), now);
        return;
    }
    // Taken from the path really chosen, which can differ from the extracted title when that name
    // is in use; the link has to name the note that exists.
    std::string const stem = tab_title(*place);
    std::string const link = fmt::format("[[{}]]", stem);
    // Its own undo step, never joined to the typing before it.
    (void)doc.edit_each(wendle_core::document::EditKind::Other,
        [&](wendle_core::document::Document const&,
            wendle_core::document::Selection const& selection) -> std::optional<wendle_core::document::SelectionEdit> {
            // Bare carets among several selections stay as they are. Each real selection gets its
            // own link, though all their text went into the one note.
            if (selection.is_caret())
                return std::nullopt;
            return wendle_core::document::SelectionEdit { selection.start(), selection.end(), link, std::nullopt };
        });
    fs::path const made = *place;
    rescan_from(std::nullopt, std::nullopt);
    publish(wendle_plugin::events::NoteCreated { made });
    trace("notice : Moved it to \u201c" + stem + "\u201d");
    if (!m_notices)
        return;
    wendle_ui::notices::Notice notice;
    notice.text = fmt::format("Moved it to \u201c{}\u201d", stem);
    notice.kind = wendle_ui::notices::Kind::Success;
    notice.life = std::chrono::seconds(5);
    (void)m_notices->notifier().notify(std::move(notice).open("Open", made));
}

/// Copies the note to a free "{name} copy" note beside it and opens it.
void WendleApp::duplicate(fs::path const& asked, double now)
{
    if (kept_to_read(asked, now))
        return;
    fs::path path = asked;
    if (std::optional<std::size_t> const open = m_tabs.index_of_path(asked)) {
        // The tab is found again by id because the save can change its path.
        std::uint64_t const id = m_tabs.notes[*open].id;
        (void)save_tab(*open, true, now);
        // The save names a new note after its heading: the copy is of the
        // note where it is now.
        if (Tab const* tab = m_tabs.note(id))
            path = tab->path;
    }
    if (!path.has_parent_path() || !m_fs)
        return;
    // Worked out from the path after the save, so the copy lands beside the note's present place.
    fs::path const folder = path.parent_path();
    wendle_shared::Result<fs::path> const place
        = wendle_core::vault::unique_note_path_in(*m_fs, folder, tab_title(path) + " copy");
    auto failed = [&](std::string const& why) { flash(fmt::format("Couldn't duplicate: {}", why), now); };
    if (!place)
        return failed(place.error().message());
    std::optional<wendle_fs::VPath> const from = wendle_fs::VPath::from_abs(m_fs->root(), path);
    std::optional<wendle_fs::VPath> const to = wendle_fs::VPath::from_abs(m_fs->root(), *place);
    // Paths that both lie under the root go through `m_fs`; otherwise the file is copied directly.
    if (from && to) {
        (void)wendle_core::later::wait();
        wendle_shared::Result<std::string> const bytes = m_fs->read(*from);
        if (!bytes)
            return failed(bytes.error().message());
        if (auto made = m_fs->create_new(*to, *bytes); !made)
            return failed(made.error().message());
    } else {
        std::error_code error;
        // With `copy_options::none` an existing target is reported as an error instead of being
        // overwritten.
        fs::copy_file(path, *place, fs::copy_options::none, error);
        if (error)
            return failed(error.message());
    }
    rescan_from(std::nullopt, std::nullopt);
    open_looking(*place, true);
}

} // namespace wendle_app::app
