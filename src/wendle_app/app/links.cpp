// The links panel's lists for the active note, kept between frames and
// rebuilt only where something they depend on changed, and what its answers
// do: open a note at a place, follow a link to a note not made yet, or turn
// a mention into a link.

#include <map>

#include "gui/ui.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/links_steps.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/markdown/links.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/link_menu.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/theme/color.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
namespace lp = wendle_ui::links_panel;
namespace md = wendle_core::markdown;
using wendle_core::vault::PathEqual;

namespace {

    // None when the index doesn't know the note, when the note sets no colour, or when the theme
    // makes no colour of what it set.
    std::optional<gui::Color32> color_of(wendle_core::vault::NoteIndex const& index, fs::path const& path)
    {
        wendle_core::vault::NoteMeta const* meta = index.meta(path);
        return meta && meta->color ? wendle_ui::theme::note_color(*meta->color) : std::nullopt;
    }

    // Stands in for a title the index doesn't have: "a/Plan.md" gives "Plan", and a path that ends
    // in a separator has no file name and gives an empty string.
    std::string stem_of(fs::path const& path)
    {
        return path.has_filename() ? path.stem().string() : std::string();
    }

    // The holding folder below the root, parts joined by "/"; empty at the
    // root, outside it, or without a root.
    std::string folder_of(fs::path const& path, std::optional<fs::path> const& root)
    {
        if (!root)
            return {};
        // Worked out from the text of the paths, without a look at the disk. With the root "/v",
        // "/v/a/b/n.md" gives "a/b", "/v/n.md" gives "." and "/x/n.md" gives "../x". The empty
        // result is tested first, as an empty path has no first part to read.
        fs::path const relative = path.parent_path().lexically_relative(*root);
        if (relative.empty() || relative == "." || *relative.begin() == "..")
            return {};
        std::string text = relative.generic_string();
        std::ranges::replace(text, '\\', '/');
        return text;
    }

    // The open tab showing the note, whose text is newer than the file's.
    Tab const* open_note(Tabs const& tabs, fs::path const& path)
    {
        // A tab without an editor counts as not open, so callers fall back to the text they have
        // from elsewhere. The pointer goes into the tab list and holds until that list changes.
        std::optional<std::size_t> const at = tabs.index_of_path(path);
        return at && tabs.notes[*at].editor ? &tabs.notes[*at] : nullptr;
    }

    // The folder a note's relative links are resolved from; a path with no parent part falls back
    // to the vault's root.
    fs::path links_from(fs::path const& note, fs::path const& root)
    {
        return note.has_parent_path() ? note.parent_path() : root;
    }

} // namespace

/// The names the note at `path` is looked for under, longest first.
std::vector<std::string> WendleApp::names_of(fs::path const& path) const
{
    return note_names(path, m_vault.index.title_of(path));
}

// The index says which notes link here; their texts are then gone through again to find the places
// to show. The index alone decides who is listed: a note whose text can't be read, or no longer
// holds such a link, stays in the list without mentions.
std::vector<lp::Backlink> WendleApp::backlinks_of(fs::path const& path) const
{
    std::vector<lp::Backlink> list;
    for (fs::path& other : m_vault.index.backlinks(m_vault.resolver, path)) {
        std::string text;
        if (Tab const* tab = open_note(m_tabs, other))
            text = tab->editor->document.text().to_string();
        else if (wendle_shared::Result<std::string> read = read_in_vault(other))
            text = std::move(*read);
        lp::Backlink entry;
        // A link is read from the folder of the note that holds it, not of the note shown: the
        // same target written in two folders can mean two files.
        fs::path const folder = links_from(other, m_vault.resolver.root());
        for (md::links::NoteLink const& link : md::links::note_links(text)) {
            fs::path const* target = m_vault.resolver.resolve_in(folder, link.target);
            if (!target || !PathEqual {}(*target, path))
                continue;
            entry.mentions.push_back(lp::mention(text, link.range.start, link.range.end));
            // Three places are enough for one entry; the rest of the note's links aren't resolved.
            if (entry.mentions.size() == 3)
                break;
        }
        entry.title = m_vault.index.title_of(other).value_or(stem_of(other));
        entry.folder = folder_of(other, m_vault_path);
        entry.color = color_of(m_vault.index, other);
        // Moved last, since the title, folder and colour above are still read from it.
        entry.path = std::move(other);
        list.push_back(std::move(entry));
    }
    return list;
}

// Works in two passes: the search corpus names the notes that hold any of the names, then each
// one's text is counted for mentions that aren't links yet. An open tab's text replaces the
// corpus's for the count, so the ranges fit what the user sees there.
std::vector<lp::Backlink> WendleApp::unlinked_of(fs::path const& path, std::vector<std::string> const& names) const
{
    // Each note is looked at once however many names let it through, in
    // path order.
    std::map<fs::path, std::string const*> candidates;
    // The map keeps addresses of the corpus's texts, not copies, so the corpus must not change
    // until the loop below is done with them.
    for (std::string const& name : names) {
        for (auto const& [other, text] : m_search.corpus.holding(name))
            candidates.try_emplace(other, &text);
    }
    struct Listed {
        lp::Backlink entry;
        std::size_t count = 0;
    };
    std::vector<Listed> listed;
    // Declared outside the loop because the view named text may point into it until the mentions
    // have been cut out.
    std::string live;
    for (auto const& [other, corpus_text] : candidates) {
        if (PathEqual {}(other, path))
            continue;
        std::string_view text = *corpus_text;
        if (Tab const* tab = open_note(m_tabs, other)) {
            live = tab->editor->document.text().to_string();
            text = live;
        }
        Counted const counted = count_unlinked(text, names);
        // Holding a name isn't enough: where every occurrence is already part of a link, nothing
        // is left to offer.
        if (counted.count == 0)
            continue;
        Listed item;
        item.count = counted.count;
        for (md::ByteRange const& r : counted.first)
            item.entry.mentions.push_back(lp::mention(text, r.start, r.end));
        item.entry.title = m_vault.index.title_of(other).value_or(stem_of(other));
        item.entry.folder = folder_of(other, m_vault_path);
        item.entry.color = color_of(m_vault.index, other);
        item.entry.path = other;
        listed.push_back(std::move(item));
    }
    // Most mentions first, then by title: B with 5, A with 2 and C with 2 come out as B, A, C. The
    // sort is stable, so notes equal in both keep the path order of the map.
    std::ranges::stable_sort(listed, [](Listed const& a, Listed const& b) {
        return a.count != b.count ? a.count > b.count : a.entry.title < b.entry.title;
    });
    std::vector<lp::Backlink> list;
    list.reserve(listed.size());
    for (Listed& item : listed)
        list.push_back(std::move(item.entry));
    return list;
}

// Takes the text from the caller, so links typed but not saved yet are listed too. Targets are
// told apart by their lower-case spelling alone: "Plan" and "plan" make one entry, the first one
// written, while two different spellings of one file make two.
std::vector<lp::Outgoing> WendleApp::outgoing_of(fs::path const& path, std::string_view text) const
{
    std::vector<lp::Outgoing> list;
    std::vector<std::string> seen;
    fs::path const folder = links_from(path, m_vault.resolver.root());
    for (md::links::NoteLink const& link : md::links::note_links(text)) {
        std::string key = wendle_shared::unicode::to_lower(link.target);
        if (std::ranges::find(seen, key) != seen.end())
            continue;
        seen.push_back(std::move(key));
        lp::Outgoing out;
        out.target = link.target;
        if (fs::path const* found = m_vault.resolver.resolve_in(folder, link.target)) {
            out.path = *found;
            if (wendle_core::vault::is_note(*found)) {
                out.label = m_vault.index.title_of(*found).value_or(stem_of(*found));
                out.color = color_of(m_vault.index, *found);
            } else {
                std::string const name = found->filename().string();
                // The label is shown as text, so a file name that isn't valid UTF-8 gives way to
                // the target as the note has it.
                out.label = !name.empty() && wendle_shared::utf8::is_valid(name) ? name : link.target;
                out.file = true;
            }
        } else {
            // Decoded for the eye: "My%20Plan" reads "My Plan". The target itself stays as it was
            // written.
            out.label = md::links::percent_decode(link.target);
            // A missing picture or attachment can't be made by following it;
            // a missing note can.
            fs::path const written(link.target);
            // An extension alone doesn't make it a file: a plain link to "v1.2" has the extension
            // ".2" but isn't embedded, so it can still become a note.
            out.file = md::is_image_path(link.target)
                || (link.embed && written.has_extension() && !wendle_core::vault::is_note(written));
        }
        list.push_back(std::move(out));
    }
    return list;
}

/// The links panel of the note tab at `index` over `rect`.
void WendleApp::links_panel(gui::ui::Ui& ui, std::size_t index, gui::Rect const& rect, double now)
{
    if (index >= m_tabs.notes.size() || !m_tabs.notes[index].editor)
        return;
    // A copy, because the answers at the end use it after tabs may have closed.
    fs::path const path = m_tabs.notes[index].path;
    wendle_core::document::Document const& doc = m_tabs.notes[index].editor->document;
    std::uint64_t const edits = doc.edits();
    LastRead::Builds& builds = m_last_read.builds;

    // The cache is taken out whole; each list is then either moved back from it or built anew, and
    // a fresh cache is stored below. Another note's cache is dropped, so all three lists are built
    // again.
    std::optional<lp::Cache> cache = std::exchange(m_last_read.links, std::nullopt);
    if (cache && !PathEqual {}(cache->path, path))
        cache.reset();
    lp::Links links;
    if (cache && !cache->backlinks_stale) {
        links.backlinks = std::move(cache->links.backlinks);
    } else {
        links.backlinks = backlinks_of(path);
        ++builds.backlinks;
    }
    // A corpus never filled is out of date: the frame's corpus step starts
    // filling it, also while the palette is closed.
    if (!m_search.ready && !refreshing())
        m_search.wanted = true;
    // Asked for in each frame, so a changed title shows as different names and rebuilds the
    // unlinked mentions even though no stale flag was set.
    std::vector<std::string> names = names_of(path);
    if (cache && !cache->unlinked_stale && cache->names == names) {
        links.unlinked = std::move(cache->links.unlinked);
    } else {
        links.unlinked = unlinked_of(path, names);
        ++builds.unlinked;
    }
    // The edit count stands for the text: typing in the shown note rebuilds this list and leaves
    // the other two alone.
    if (cache && cache->edit_count == edits) {
        links.outgoing = std::move(cache->links.outgoing);
    } else {
        links.outgoing = outgoing_of(path, doc.text().to_string());
        ++builds.outgoing;
    }
    links.reading = !m_search.ready;

    std::vector<lp::Action> answers;
    wendle_ui::widgets::Kit const kit { m_theme, m_fonts };
    kit.panel_body(
        ui, rect, gui::id::make("links-scroll"), [&](gui::ui::Ui& body) { lp::show(body, kit, links, answers); }, 6.0f);
    // Stored before the answers run, so that linking a mention can mark this cache stale. The edit
    // count is the one read before the lists were built; an edit made since then differs from it
    // and rebuilds the outgoing links in the next frame.
    m_last_read.links = lp::Cache { path, std::move(names), std::move(links), edits, false, false };
    // Answers may open or close tabs: nothing above is used past here.
    for (lp::Action const& answer : answers)
        links_answer(answer, path, now);
}

/// Carries out one answer of the links panel shown for `shown`.
void WendleApp::links_answer(lp::Action const& answer, fs::path const& shown, double now)
{
    if (auto const* open = std::get_if<lp::action::Open>(&answer))
        open_at(open->path, open->at);
    else if (auto const* create = std::get_if<lp::action::Create>(&answer))
        follow_link({ std::uint8_t { 1 }, create->target }, now);
    else if (auto const* ask = std::get_if<lp::action::Link>(&answer))
        LinksSteps::link_mention(*this, *ask, shown, now);
}

// Writes a link to the shown note over a mention in another note. The text is fetched, checked and
// changed within this one call, through the document when the note is open and through the file
// when it isn't; each failure leaves the note as it was and tells the user.
void LinksSteps::link_mention(WendleApp& app, lp::action::Link const& ask, fs::path const& shown, double now)
{
    std::optional<std::size_t> const at = app.m_tabs.index_of_path(ask.path);
    std::string text;
    if (at && app.m_tabs.notes[*at].editor) {
        Tab const& tab = app.m_tabs.notes[*at];
        // A note shown for reading only isn't changed behind its back.
        if (tab.read_only) {
            app.flash("Couldn't write that note: it is open for reading only", now);
            return;
        }
        text = tab.editor->document.text().to_string();
    } else {
        wendle_shared::Result<std::string> read = app.read_in_vault(ask.path);
        if (!read) {
            app.flash("Couldn't read that note: " + read.error().message(), now);
            return;
        }
        text = std::move(*read);
    }
    // The places were found in the text as it was when the list was built;
    // they are used only once found again in the text as it is now.
    if (!still_unlinked(text, app.names_of(shown), ask.range)) {
        app.flash("That mention has moved since; the list is looked at again", now);
        if (app.m_last_read.links)
            app.m_last_read.links->unlinked_stale = true;
        return;
    }
    std::string const target = wendle_editor::link_menu::link_target(shown, app.m_vault.tree, app.m_vault_path);
    // The range counts bytes of the text just checked; cutting by it before that check could reach
    // past the end of a text that has become shorter.
    std::string const replacement
        = mention_link(target, std::string_view(text).substr(ask.range.start, ask.range.end - ask.range.start));
    if (at && app.m_tabs.notes[*at].editor) {
        wendle_core::document::Document& doc = app.m_tabs.notes[*at].editor->document;
        rope::Rope const& rope = doc.text();
        // The document counts characters where the range counts bytes: in "é Plan" the mention
        // starts at byte 3 but at character 2. Both ends are converted before the replacement
        // changes the text.
        std::size_t const from = rope.byte_to_char(ask.range.start);
        std::size_t const to = rope.byte_to_char(ask.range.end);
        if (wendle_shared::Result<void> replaced = doc.replace_range(from, to, replacement); !replaced) {
            app.flash("Couldn't write that note: " + replaced.error().message(), now);
            return;
        }
    } else {
        text.replace(ask.range.start, ask.range.end - ask.range.start, replacement);
        if (wendle_shared::Result<void> written = app.write_in_vault(ask.path, text); !written) {
            app.flash("Couldn't write that note: " + written.error().message(), now);
            return;
        }
        // No tab holds this note, so the index is brought up to date here. The stamp is taken
        // after the write, to belong to the file as it is now.
        wendle_core::vault::NoteMeta meta = wendle_core::vault::NoteMeta::from_text_with(text, std::nullopt);
        meta.stamp = app.stamp_in_vault(ask.path);
        app.m_vault.index.put(ask.path, std::move(meta));
        app.m_vault.index.set_dirty(true);
        // A corpus without texts is left empty rather than given this one note.
        if (!app.m_search.corpus.docs().empty())
            app.m_search.corpus.update(ask.path, text, wendle_core::search::TakeStamp::Yes);
    }
    // The mention leaves one list and its note belongs in the other, so both are built again when
    // the panel is next drawn.
    if (app.m_last_read.links) {
        app.m_last_read.links->backlinks_stale = true;
        app.m_last_read.links->unlinked_stale = true;
    }
}

// Decides from a saved note's text which lists of the cached panel it can have changed. The
// outgoing links aren't touched, as they follow the edit count of the shown note.
void LastRead::links_saved(fs::path const& path, std::string_view text, bool links_changed)
{
    if (!links)
        return;
    lp::Cache& cache = *links;
    auto listed = [&](std::vector<lp::Backlink> const& list) {
        return std::ranges::any_of(list, [&](lp::Backlink const& b) { return PathEqual {}(b.path, path); });
    };
    // Changed links can add or remove a backlink. A note already listed counts even with the same
    // links, because the text around them may differ.
    if (links_changed || listed(cache.links.backlinks))
        cache.backlinks_stale = true;
    // Being listed covers mentions that moved or went; the search by name covers a note that has
    // just gained its first one. The names are those the cached list was built with.
    if (listed(cache.links.unlinked) || std::ranges::any_of(cache.names, [&](std::string const& name) {
            return !md::links::unlinked(text, name).empty();
        }))
        cache.unlinked_stale = true;
}

// Sets flags and builds nothing: the old lists stay until the panel is next drawn. Without a cache
// there is nothing to mark, since the next drawing builds every list.
void LastRead::links_all_stale()
{
    if (links) {
        links->backlinks_stale = true;
        links->unlinked_stale = true;
    }
}

} // namespace wendle_app::app
