/*
 * Turns a note's text and path into what the links and outline panels show, using pure functions
 * that keep nothing between calls. The names from `note_names` feed `count_unlinked` and
 * `still_unlinked`, so a place found earlier can be checked against the text as it is now before
 * `mention_link` writes the link. Headings are found by walking lines with `for_lines`, whose
 * indices count from the start of the whole text even when the walk starts after the front matter.
 * `panel_menu_texts` stands apart and labels the panel menu.
 */
#include "wendle_app/app/panels.hpp"

#include <algorithm>

#include "wendle_core/document/document.hpp"
#include "wendle_core/motion.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/side_panel.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
namespace utf8 = wendle_shared::utf8;
namespace md = wendle_core::markdown;

namespace {

    // Each line of `text` without its break, with its index; stops when `each` says so.
    template<typename Each> void for_lines(std::string_view text, std::size_t from, Each&& each)
    {
        // Breaks before `from` are counted first, so indices fit the whole text; `from` must not
        // be past its end.
        std::size_t line = 0;
        for (std::size_t at = 0; at < from; ++at)
            line += text[at] == '\n';
        // `<=` lets the empty line after a final break through: "a\n" gives "a" and then "", and
        // an empty text gives one empty line.
        for (std::size_t at = from; at <= text.size(); ++line) {
            std::size_t end = text.find('\n', at);
            if (end == std::string_view::npos)
                end = text.size();
            if (!each(line, text.substr(at, end - at)))
                return;
            at = end + 1;
        }
    }

    std::size_t hashes(std::string_view line)
    {
        std::size_t n = 0;
        while (n < line.size() && line[n] == '#')
            ++n;
        return n;
    }

} // namespace

std::vector<std::string> note_names(fs::path const& path, std::optional<std::string> const& title)
{
    std::vector<std::string> names;
    // A path without a file name gives an empty name, which the length filter below removes.
    std::string const first = path.has_filename() ? wendle_fs::text::lossy(path.stem()) : std::string();
    names.push_back(first);
    if (title) {
        std::string_view const trimmed = utf8::trim(*title);
        if (!wendle_shared::ascii::equals_ignoring_case(trimmed, utf8::trim(first)))
            names.emplace_back(trimmed);
    }
    std::erase_if(names, [](std::string const& name) { return utf8::count_chars(utf8::trim(name)) < 2; });
    // The sort is stable, so of two names equally long the file name stays ahead of the title.
    std::ranges::stable_sort(names, std::ranges::greater {}, [](std::string const& n) { return utf8::count_chars(n); });
    return names;
}

Counted count_unlinked(std::string_view text, std::span<std::string const> names)
{
    std::vector<md::ByteRange> ranges;
    for (std::string const& name : names) {
        std::vector<md::ByteRange> const found = md::links::unlinked(text, name);
        ranges.insert(ranges.end(), found.begin(), found.end());
    }
    // At the same start the longer range sorts first, so the pass below keeps it. With 0-4, 0-9
    // and 5-9 the order is 0-9, 0-4, 5-9, and 0-9 alone is counted.
    std::ranges::sort(ranges, [](md::ByteRange const& a, md::ByteRange const& b) {
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });
    Counted counted;
    std::optional<std::size_t> last_end;
    for (md::ByteRange const& r : ranges) {
        // Ranges that merely touch both count, as the end is exclusive.
        if (last_end && r.start < *last_end)
            continue;
        last_end = r.end;
        ++counted.count;
        if (counted.first.size() < 3)
            counted.first.push_back(r);
    }
    return counted;
}

bool still_unlinked(std::string_view text, std::span<std::string const> names, md::ByteRange range)
{
    return std::ranges::any_of(names, [&](std::string const& name) {
        std::vector<md::ByteRange> const found = md::links::unlinked(text, name);
        return std::ranges::find(found, range) != found.end();
    });
}

std::string mention_link(std::string_view target, std::string_view mention)
{
    if (target == mention)
        return "[[" + std::string(target) + "]]";
    return "[[" + std::string(target) + "|" + std::string(mention) + "]]";
}

std::string heading_char(std::string_view text)
{
    // Both sides of a comparison must go through here: "Next-Steps" and "next steps" both become
    // "next steps".
    std::string key = wendle_shared::unicode::to_lower(utf8::trim(text));
    std::ranges::replace(key, '-', ' ');
    return key;
}

std::string heading_words(std::string_view line)
{
    std::string_view words = utf8::trim(line);
    while (!words.empty() && words.front() == '#')
        words.remove_prefix(1);
    while (!words.empty() && words.back() == '#')
        words.remove_suffix(1);
    return std::string(utf8::trim(words));
}

std::optional<std::size_t> heading_named(std::string_view text, std::string_view name)
{
    std::string const key = heading_char(name);
    std::optional<std::size_t> found;
    for_lines(text, 0, [&](std::size_t index, std::string_view line) {
        // Trimming the end first means a marker with no words, such as "## ", has nothing after
        // its hashes and is passed over.
        line = utf8::trim_end(line);
        std::size_t const n = hashes(line);
        // Only a space makes the run a heading marker; "#tag" is a tag.
        if (n < 1 || n > 6 || n >= line.size() || line[n] != ' ')
            return true;
        if (heading_char(line.substr(n)) != key)
            return true;
        found = index;
        return false;
    });
    return found;
}

std::optional<std::pair<std::size_t, std::string>> heading_line(std::string_view text)
{
    std::optional<std::pair<std::size_t, std::string>> found;
    std::size_t seen = 0;
    for_lines(text, md::links::body_start(text), [&](std::size_t index, std::string_view line) {
        if (line.starts_with("# ")) {
            found.emplace(index, std::string(utf8::trim(line.substr(2))));
            return false;
        }
        // The fifth line that isn't a title ends the search; blank lines count towards the five.
        return ++seen < 5;
    });
    return found;
}

bool caret_on_heading(wendle_core::document::Document const& doc, std::string_view text)
{
    std::optional<std::pair<std::size_t, std::string>> const title = heading_line(text);
    if (!title || doc.selections().empty())
        return false;
    // The primary index is clamped to the last selection. The head alone decides, so a selection
    // that merely spans the title doesn't count. `text` must be the document's own text for the
    // lines to agree.
    std::size_t const head = doc.selections()[std::min(doc.primary(), doc.selections().size() - 1)].head;
    return wendle_core::motion::line_of(doc.text(), head) == title->first;
}

std::optional<std::size_t> current_heading(
    std::span<wendle_ui::outline_panel::Heading const> headings, std::size_t caret_line)
{
    for (std::size_t i = headings.size(); i-- > 0;) {
        if (headings[i].line <= caret_line)
            return i;
    }
    return std::nullopt;
}

std::vector<std::optional<std::string>> panel_menu_texts(wendle_ui::side_panel::PanelRegistry const& panels,
    wendle_ui::keymap::Keymap const& keymap, wendle_ui::commands::CommandRegistry const& commands, ShortcutText write)
{
    std::vector<std::optional<std::string>> texts;
    texts.reserve(panels.entries().size());
    for (wendle_ui::side_panel::PanelEntry const& entry : panels.entries()) {
        if (entry.owner) {
            texts.push_back(*entry.owner);
            continue;
        }
        std::optional<wendle_ui::keymap::Shortcut> const bound
            = wendle_ui::keymap::from_id(entry.toggle) ? keymap.get(commands, entry.toggle) : std::nullopt;
        // An entry without a text still gets its empty place, so the result keeps the index of
        // each panel.
        texts.push_back(bound && write ? std::optional(write(*bound)) : std::nullopt);
    }
    return texts;
}

} // namespace wendle_app::app
