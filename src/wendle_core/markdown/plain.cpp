/*
 * Turns a note into plainer markdown by collecting replacements as byte ranges of the original
 * text and applying them in one pass. Wiki links and embeds come from one parse of the body;
 * comments, highlight and underline markers, layout lines and front matter come from the line
 * records of a second parse. Neither step edits the text, so their ranges stay valid side by side
 * and may overlap. The last step sorts them and skips a range that starts inside one already
 * applied. The path and heading helpers stand apart from this, though section links use the
 * heading one for their anchors.
 */
#include "wendle_core/markdown/plain.hpp"

#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/markdown/line.hpp"
#include "wendle_core/markdown/links.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_core/markdown/parse_adapter.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"

#include "commonmark/parser.hpp"

#include <algorithm>
#include <array>

namespace wendle_core::markdown::plain {

namespace utf8 = wendle_shared::utf8;

namespace {

    std::string_view last_component(std::string_view path)
    {
        // Both separators count, so "img\a.png" and "img/a.png" both give "a.png". A path that
        // ends in a separator gives an empty view.
        size_t slash = path.find_last_of("/\\");
        return slash == std::string_view::npos ? path : path.substr(slash + 1);
    }

    /// The component without its extension, or all of it when it has none (a
    /// leading dot starts no extension).
    std::string_view stem(std::string_view component)
    {
        // The last dot decides: "a.tar.gz" becomes "a.tar".
        size_t dot = component.rfind('.');
        return dot == std::string_view::npos || dot == 0 ? component : component.substr(0, dot);
    }

    /// A picture by its extension; a leading dot starts no extension.
    bool is_picture(std::string_view name)
    {
        std::string_view component = last_component(name);
        // The dot is looked for in the last component, so one in a folder name, as in "v1.2/pic",
        // does not count as an extension.
        size_t dot = component.rfind('.');
        return dot != std::string_view::npos && dot != 0 && is_image_path(component);
    }

    /// True for "300", "300x200", "x": what reads as a size, not a caption.
    bool is_size(std::string_view alias)
    {
        return std::all_of(alias.begin(), alias.end(), [](char c) { return (c >= '0' && c <= '9') || c == 'x'; });
    }

    // Gives a path as a markdown link destination, with backslashes turned into slashes before it
    // is spelled. If the speller returns nothing, the destination is empty.
    std::string spelled(std::string path)
    {
        std::replace(path.begin(), path.end(), '\\', '/');
        return links::Written(links::Written::Markdown).spell(path).value_or(std::string());
    }

    /// The markdown that stands for one wiki link or embed, from its text.
    std::optional<std::string> converted(std::string_view element, Resolver const& resolve)
    {
        std::string_view rest = element;
        bool const embed = !rest.empty() && rest.front() == '!';
        while (!rest.empty() && rest.front() == '!')
            rest.remove_prefix(1);
        // The exclamation marks are off by now. Whatever is not in double brackets is refused, and
        // the caller then leaves that element as it was written.
        if (rest.size() < 4 || !rest.starts_with("[[") || !rest.ends_with("]]"))
            return std::nullopt;
        std::string_view inner = rest.substr(2, rest.size() - 4);

        // "[[Note#Some Part|see]]" splits into target "Note#Some Part" and alias "see", then name
        // "Note" and section "Some Part". Without a bar or hash, find gives npos and substr takes
        // the whole string.
        size_t bar = inner.find('|');
        std::string_view target = utf8::trim(inner.substr(0, bar));
        std::optional<std::string_view> alias;
        if (bar != std::string_view::npos)
            alias = utf8::trim(inner.substr(bar + 1));

        size_t hash = target.find('#');
        std::string_view name = utf8::trim(target.substr(0, hash));
        std::string_view section;
        std::string anchor;
        if (hash != std::string_view::npos) {
            section = utf8::trim(target.substr(hash + 1));
            // A section that starts with a caret gets no anchor, so "[[Note#^id]]" points at the
            // note as a whole and is labelled "Note".
            if (!section.empty() && section.front() != '^')
                anchor = "#" + slug(section);
        }

        std::optional<std::string> found;
        // The resolver receives the target with its section still attached, not the bare name. A
        // link within the same note, such as "[[#Part]]", has no name and is not looked up.
        if (!name.empty())
            found = resolve(target);

        if (embed && is_picture(name)) {
            // An alias serves as alt text unless it is a size. An empty alias passes the size test
            // too, so both "![[img/cat.png|300]]" and "![[img/cat.png|]]" get the alt text "cat".
            // A picture that was not found stays a picture, with the name as written for its
            // destination.
            std::string_view alt = alias && !is_size(*alias) ? *alias : stem(last_component(name));
            std::string out = "![";
            out.append(alt);
            out.append("](");
            out.append(spelled(found ? *found : std::string(name)));
            out.append(")");
            return out;
        }

        std::string label;
        if (alias && !alias->empty())
            label = *alias;
        else if (!anchor.empty())
            label = name.empty() ? std::string(section) : std::string(name) + " \u203A " + std::string(section);
        else if (name.empty())
            label = section; // "[[#^id]]": keep the reference visible rather than drop it
        else
            label = name;

        // An embed that is not a picture also ends up here and becomes an ordinary link.
        if (found)
            return "[" + label + "](" + spelled(*found) + anchor + ")";
        // A named target that was not found is reduced to its label, since there is no path to
        // link to. Without a name, a heading still works as a link inside the note: "[[#Some
        // Part]]" gives "[Some Part](#some-part)".
        if (!name.empty() || anchor.empty())
            return label;
        return "[" + label + "](" + anchor + ")";
    }

    void wiki_elements(std::string_view text, Resolver const& resolve, std::vector<Replacement>& out)
    {
        size_t const base = links::body_start(text);
        // The parser below takes these options on a thread's first call and keeps them for later
        // calls, so they must not vary from note to note.
        commonmark::Options const options = parse::note_options(false);
        // One parser per thread, so a large note's buffers are not faulted in
        // again on every export.
        thread_local commonmark::Parser parser(options);
        commonmark::Parsed parsed = parser.parse(text.substr(base));
        for (commonmark::Event const& event : parsed.events) {
            if (event.kind != commonmark::EventKind::Start || event.link_type != commonmark::LinkType::Wiki
                || (event.tag != commonmark::Tag::Link && event.tag != commonmark::Tag::Image))
                continue;
            // Event ranges count from the start of the parsed part; adding the base makes them
            // offsets into the whole text, as the other replacements are.
            ByteRange range { base + event.range.start, base + event.range.end };
            if (range.end > text.size() || range.start >= range.end)
                continue;
            if (auto replacement = converted(text.substr(range.start, range.end - range.start), resolve))
                out.push_back({ range, std::move(*replacement) });
        }
    }

    bool only_white_space(std::string_view text)
    {
        return utf8::trim(text).empty();
    }

    struct Marker {
        uint32_t bit;
        std::string_view text;
        std::string_view open;
        std::string_view close;
    };

    // The rewriting code replaces exactly two bytes per marker, so a marker of another length
    // needs that changed as well.
    constexpr std::array<Marker, 2> MARKERS { {
        { Style::HIGHLIGHT, "==", "<mark>", "</mark>" },
        { Style::UNDERLINE, "__", "<u>", "</u>" },
    } };

    // True for a span of markup outside code. Other style bits may be set as well, so markers
    // nested in styled text still count.
    bool markup_only(Style style)
    {
        return (style.bits() & (Style::MARKUP | Style::CODE)) == Style::MARKUP;
    }

    /// Rewrites one body line's comments and markers; `start` is where the line
    /// begins in the note.
    void line_rewrites(std::string_view line, size_t start, size_t next, LineInfo const& info,
        std::vector<Replacement>& out, std::vector<ByteRange>& line_deletions)
    {
        size_t const first = out.size();
        std::vector<Span> const& spans = info.spans;
        for (size_t i = 0; i < spans.size(); ++i) {
            Span const& span = spans[i];
            // A start past the end of the line would make the substr calls below throw.
            if (span.end > line.size())
                break;
            if (span.style.bits() == Style::MARKUP && line.substr(span.start).starts_with("%%")) {
                size_t from = span.start;
                // When a comment ends the line, the spaces and tabs before it go too: in "Text
                // %%note%%" the range 5-13 grows to 4-13 and leaves "Text". With text after the
                // comment, the white space stays.
                if (only_white_space(line.substr(span.end))) {
                    while (from > 0 && (line[from - 1] == ' ' || line[from - 1] == '\t'))
                        --from;
                }
                out.push_back({ { start + from, start + span.end }, {} });
                continue;
            }
            if (span.style.has(Style::CODE))
                continue;
            for (Marker const& marker : MARKERS) {
                if (!span.style.has(marker.bit))
                    continue;
                // The styled run starts at this span if the one before lacks the bit. Its opening
                // marker lies in the markup just before, perhaps behind other markers as in
                // "==**hi**==", so the walk goes back over touching markup spans.
                if (i == 0 || !spans[i - 1].style.has(marker.bit)) {
                    size_t from = span.start;
                    for (size_t j = i; j > 0 && markup_only(spans[j - 1].style) && spans[j - 1].end == from; --j)
                        from = spans[j - 1].start;
                    // The last match is the one nearest the text. In "==a====b==" the four signs
                    // at 3-7 lie between two runs: the search for b's opening takes 5-7 and the
                    // search for a's closing takes 3-5, so the two do not collide.
                    size_t found = line.substr(from, span.start - from).rfind(marker.text);
                    if (found != std::string_view::npos)
                        out.push_back({ { start + from + found, start + from + found + 2 }, std::string(marker.open) });
                }
                // The mirror image for the end of the run: walk forward over touching markup and
                // take the first match.
                if (i + 1 == spans.size() || !spans[i + 1].style.has(marker.bit)) {
                    size_t to = span.end;
                    for (size_t j = i + 1; j < spans.size() && markup_only(spans[j].style) && spans[j].start == to; ++j)
                        to = spans[j].end;
                    size_t found = line.substr(span.end, to - span.end).find(marker.text);
                    if (found != std::string_view::npos)
                        out.push_back(
                            { { start + span.end + found, start + span.end + found + 2 }, std::string(marker.close) });
                }
            }
        }
        if (out.size() == first)
            return;
        // An opening or closing tag has text, so a line with one keeps its content and cannot be a
        // line of comments alone.
        bool all_deletions = std::all_of(out.begin() + static_cast<long>(first), out.end(),
            [](Replacement const& replacement) { return replacement.text.empty(); });
        if (!all_deletions)
            return;
        // What the deletions leave of the line; nothing but white space means the
        // line held only comments, and it goes with its line ending.
        size_t cursor = start;
        for (size_t k = first; k < out.size(); ++k) {
            if (out[k].range.start > cursor
                && !only_white_space(line.substr(cursor - start, out[k].range.start - cursor)))
                return;
            cursor = std::max(cursor, out[k].range.end);
        }
        if (!only_white_space(line.substr(cursor - start)))
            return;
        // The single deletion up to the next line's start takes the place of the separate ones, so
        // no empty line is left behind.
        out.resize(first);
        line_deletions.push_back({ start, next });
    }

} // namespace

// Both passes read the original text, and the order in which replacements are gathered matters
// only for equal ranges, where the earlier one wins.
std::string markdown(std::string_view text, KeepFrontMatter keep, Resolver const& resolve)
{
    std::vector<Replacement> replacements;
    wiki_elements(text, resolve, replacements);

    syntax::SyntaxRegistry registry;
    std::vector<LineInfo> records = parse::parse_with(text, registry);
    // The records follow the parser's lines, which a lone CR ends too.
    std::vector<ByteRange> lines = parse::line_ranges(text);
    std::vector<ByteRange> line_deletions;
    size_t const count = std::min(records.size(), lines.size());
    for (size_t i = 0; i < count; ++i) {
        ByteRange const line = lines[i];
        // The last line has no successor, so its deletion runs to the end of the text.
        size_t const next = i + 1 < lines.size() ? lines[i + 1].start : text.size();
        switch (records[i].role.tag) {
        case RoleTag::ColumnsOpen:
        case RoleTag::ColumnAuto:
        case RoleTag::ColumnWidth:
        case RoleTag::ColumnClose:
        case RoleTag::ColumnsClose:
        case RoleTag::AlignOpen:
        case RoleTag::AlignClose:
            // Layout lines are emptied up to their own end, while front matter below is removed up
            // to the next line's start.
            if (line.end > line.start)
                replacements.push_back({ line, {} });
            break;
        case RoleTag::FrontMatter:
        case RoleTag::FrontMatterItem:
            if (keep == KeepFrontMatter::No)
                line_deletions.push_back({ line.start, next });
            break;
        case RoleTag::Body:
        case RoleTag::SetextText:
            line_rewrites(text.substr(line.start, line.end - line.start), line.start, next, records[i], replacements,
                line_deletions);
            break;
        default:
            break;
        }
    }
    for (ByteRange const range : line_deletions)
        replacements.push_back({ range, {} });
    return apply(text, std::move(replacements));
}

// Ranges refer to the original text, and the output is built from the untouched stretches between
// them.
std::string apply(std::string_view text, std::vector<Replacement> replacements)
{
    if (replacements.size() >= 2) {
        std::stable_sort(replacements.begin(), replacements.end(), [](Replacement const& a, Replacement const& b) {
            if (a.range.start != b.range.start)
                return a.range.start < b.range.start;
            // At equal starts the longer range comes first, so deleting a whole line beats a
            // replacement at its beginning.
            return a.range.end > b.range.end;
        });
    }
    std::string out;
    out.reserve(text.size());
    size_t cursor = 0;
    for (Replacement const& replacement : replacements) {
        // A range that starts before the cursor overlaps one already applied and is dropped whole;
        // this is how a wiki link inside a deleted comment disappears. Ranges that are reversed or
        // run past the text are skipped too.
        if (replacement.range.start < cursor || replacement.range.end > text.size()
            || replacement.range.end < replacement.range.start)
            continue;
        out.append(text.substr(cursor, replacement.range.start - cursor));
        out.append(replacement.text);
        cursor = replacement.range.end;
    }
    out.append(text.substr(cursor));
    return out;
}

namespace {

    // Splits at slashes and drops empty and "." parts, so "/a//b/./c" gives "/", "a", "b", "c".
    // The root is a part of its own, which keeps "/a" and "a" apart. The views point into the
    // path, which must outlive them.
    std::vector<std::string_view> components(std::string_view path)
    {
        std::vector<std::string_view> parts;
        if (path.starts_with('/'))
            parts.push_back("/");
        size_t start = 0;
        while (start <= path.size()) {
            size_t slash = path.find('/', start);
            std::string_view part
                = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
            if (!part.empty() && part != ".")
                parts.push_back(part);
            if (slash == std::string_view::npos)
                break;
            start = slash + 1;
        }
        return parts;
    }

} // namespace

// The base is taken as a folder: from "/notes/a" to "/notes/img/p.png" two parts are shared, the
// leftover "a" becomes "..", and the result is "../img/p.png". Equal paths give an empty string.
// The work is purely textual, and ".." is compared like any other name.
std::string relative(std::string_view base, std::string_view target)
{
    std::vector<std::string_view> from = components(base);
    std::vector<std::string_view> to = components(target);
    size_t shared = 0;
    while (shared < from.size() && shared < to.size() && from[shared] == to[shared])
        ++shared;
    std::string out;
    auto add = [&](std::string_view part) {
        if (!out.empty())
            out.push_back('/');
        out.append(part);
    };
    for (size_t i = shared; i < from.size(); ++i)
        add("..");
    for (size_t i = shared; i < to.size(); ++i)
        add(to[i]);
    return out;
}

// Trimming comes first, so outer white space makes no hyphens. Each inner space makes one, and
// runs are not merged: "A & B" loses the ampersand and gives "a--b".
std::string slug(std::string_view heading)
{
    std::string lowered = wendle_shared::unicode::to_lower(utf8::trim(heading));
    std::string out;
    out.reserve(lowered.size());
    size_t at = 0;
    while (at < lowered.size()) {
        // Whole code points are tested and copied, so letters of several bytes stay intact.
        auto decoded = utf8::decode(lowered, at);
        char32_t c = decoded.code_point;
        if (c == U' ')
            out.push_back('-');
        else if (c == U'-' || c == U'_' || wendle_shared::unicode::is_alphanumeric(c))
            out.append(lowered.substr(at, decoded.length));
        at += decoded.length;
    }
    return out;
}

} // namespace wendle_core::markdown::plain
