/*
 * Decides what a line that consists of a single embed or link stands for: a note, image, PDF,
 * audio or video file, or a YouTube video. Two helpers take apart the "![[...]]" and "![...](...)"
 * forms, and the public readers then sort the target mostly by its extension. The readers are
 * independent and return none for a line that is not theirs, so their checks have to exclude one
 * another; `image_ref` does so by asking `media_ref` first. Results own their strings, so they
 * outlive the line.
 */
#include "wendle_core/markdown/embeds.hpp"

#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace wendle_core::markdown {

namespace utf8 = wendle_shared::utf8;

namespace {

    constexpr std::string_view MAIN_HOST = "youtube.com";
    constexpr std::string_view SHORT_HOST = "youtu.be";
    constexpr std::string_view PRIVATE_HOST = "youtube-nocookie.com";

    // Takes what follows the last dot of the whole path, so a fragment or query left on the end
    // becomes part of the extension: "a.mp4#t=5" yields "mp4#t=5" and matches nothing. Callers cut
    // the fragment first where it should be ignored.
    std::optional<std::string_view> extension(std::string_view path)
    {
        size_t const dot = path.rfind('.');
        if (dot == std::string_view::npos)
            return std::nullopt;
        return path.substr(dot + 1);
    }

    // With `trim` set, white space around the extension is ignored, so "a.pdf " still matches
    // "pdf"; without it the match is exact but for ASCII case.
    template<size_t N>
    bool extension_is(std::string_view path, std::array<std::string_view, N> const& extensions, bool trim)
    {
        std::optional<std::string_view> found = extension(path);
        if (!found)
            return false;
        std::string_view const text = trim ? utf8::trim(*found) : *found;
        return std::any_of(extensions.begin(), extensions.end(),
            [text](std::string_view each) { return wendle_shared::ascii::equals_ignoring_case(text, each); });
    }

    bool has_pdf_extension(std::string_view path)
    {
        return extension_is(path, std::array<std::string_view, 1> { "pdf" }, true);
    }

    bool holds(std::string_view text, std::string_view part)
    {
        return text.find(part) != std::string_view::npos;
    }

    std::string_view before_first(std::string_view text, char c)
    {
        // When the character is absent, find gives npos and substr returns the whole text.
        return text.substr(0, text.find(c));
    }

    // Widths are read locale-free; std::from_chars refuses the leading '+'.
    std::optional<float> read_float(std::string_view text)
    {
        if (!text.empty() && text.front() == '+') {
            text.remove_prefix(1);
            // Without this check "+-5" would be read as -5 once the plus is gone.
            if (!text.empty() && (text.front() == '+' || text.front() == '-'))
                return std::nullopt;
        }
        // "nan(...)" is no width.
        if (holds(text, "("))
            return std::nullopt;
        float value = 0;
        auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return value;
    }

    std::string_view strip_angles(std::string_view text)
    {
        while (!text.empty() && (text.front() == '<' || text.front() == '>'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == '<' || text.back() == '>'))
            text.remove_suffix(1);
        return text;
    }

    // The inner text of a trimmed "![[inner]]" line.
    std::optional<std::string_view> wiki_inner(std::string_view line)
    {
        if (line.size() < 5 || !line.starts_with("![[") || !line.ends_with("]]"))
            return std::nullopt;
        return line.substr(3, line.size() - 5);
    }

    // Reads from the first bar to the next 'x', so "a.png|300x200" gives 300 and the height is
    // ignored. With "a.png|caption|300" the text after the first bar is no number, and there is no
    // width.
    std::optional<float> wiki_width(std::string_view inner)
    {
        size_t const bar = inner.find('|');
        if (bar == std::string_view::npos)
            return std::nullopt;
        return read_float(utf8::trim(before_first(inner.substr(bar + 1), 'x')));
    }

    // The destination of a trimmed markdown image line, and where its
    // alternative text ends.
    std::optional<std::pair<std::string, size_t>> bang_destination(std::string_view line)
    {
        if (line.size() <= 2 || !line.starts_with("!["))
            return std::nullopt;
        size_t const open = line.find("](", 2);
        if (open == std::string_view::npos || open + 2 >= line.size() || line.back() != ')')
            return std::nullopt;
        // A second "](" means more than one link on the line, which is then no single embed.
        if (holds(line.substr(open + 2), "]("))
            return std::nullopt;
        std::string_view inside = utf8::trim(line.substr(open + 2, line.size() - 1 - (open + 2)));
        size_t const title = inside.find(" \"");
        // The title goes before the angle brackets do: in <a b.png> "t" the '>' is at the end only
        // once the title is cut.
        if (title != std::string_view::npos)
            inside = utf8::trim(inside.substr(0, title));
        inside = strip_angles(inside);
        if (inside.empty())
            return std::nullopt;
        return std::pair { std::string(inside), open };
    }

    bool is_id_character(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    }

    std::optional<size_t> read_page(std::string_view text)
    {
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        size_t page = 0;
        auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), page);
        // Only digits remain at this point, so what fails here is a number too large for size_t.
        if (error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return page;
    }

    size_t page_of(std::string_view fragment)
    {
        size_t at = 0;
        for (;;) {
            size_t const amp = fragment.find('&', at);
            // At the last piece `amp` is npos; the count is then huge and substr cuts it to what
            // is left.
            std::string_view const piece = utf8::trim(fragment.substr(at, amp - at));
            if (piece.starts_with("page=")) {
                std::optional<size_t> const page = read_page(utf8::trim(piece.substr(5)));
                // The first "page=" piece decides: "zoom=50&page=3&page=7" gives 3, while "page=0"
                // or an unreadable number gives 1 without looking further.
                return page && *page > 0 ? *page : 1;
            }
            if (amp == std::string_view::npos)
                return 1;
            at = amp + 1;
        }
    }

    // The value of the first "v=" piece of a query: it decides, even when a
    // later piece holds a better id.
    std::optional<std::string_view> first_v_piece(std::string_view query)
    {
        size_t at = 0;
        for (;;) {
            size_t const amp = query.find('&', at);
            std::string_view const piece = query.substr(at, amp - at);
            if (piece.starts_with("v="))
                return piece.substr(2);
            if (amp == std::string_view::npos)
                return std::nullopt;
            at = amp + 1;
        }
    }

} // namespace

std::optional<MediaKind> media_kind(std::string_view path)
{
    if (extension_is(path, std::array<std::string_view, 5> { "wav", "mp3", "ogg", "oga", "flac" }, false))
        return MediaKind::Audio;
    if (extension_is(path, std::array<std::string_view, 5> { "mp4", "mov", "mkv", "m4v", "webm" }, false))
        return MediaKind::Video;
    return std::nullopt;
}

bool is_image_path(std::string_view path)
{
    return extension_is(
        path, std::array<std::string_view, 8> { "png", "jpg", "jpeg", "gif", "svg", "bmp", "webp", "avif" }, false);
}

// A '#' anywhere refuses the path, so a board with a section is not a board here. `embed_ref`
// relies on this split: "x.canvas" is left to `image_ref`, "x.canvas#part" becomes an embed with a
// section.
bool is_board_path(std::string_view path)
{
    return !holds(path, "#") && extension_is(path, std::array<std::string_view, 1> { "canvas" }, true);
}

bool is_drawing_path(std::string_view path)
{
    return extension_is(path, std::array<std::string_view, 1> { "excalidraw" }, true);
}

bool is_pdf_path(std::string_view path)
{
    return has_pdf_extension(path);
}

// For ![cat|200](a.png "A cat") the destination is "a.png" and the alternative text "cat|200",
// whose last bar gives 200. The number must fill the rest of the text, so "cat|300x200" has no
// width here, unlike in the wiki form.
std::optional<std::pair<std::string, std::optional<float>>> bang_link(std::string_view line)
{
    auto destination = bang_destination(line);
    if (!destination)
        return std::nullopt;
    std::string_view const alt = line.substr(2, destination->second - 2);
    std::optional<float> width;
    size_t const bar = alt.rfind('|');
    if (bar != std::string_view::npos)
        width = read_float(utf8::trim(alt.substr(bar + 1)));
    return std::pair { std::move(destination->first), width };
}

std::optional<EmbedRef> embed_ref(std::string_view line)
{
    std::optional<std::string_view> const inner = wiki_inner(utf8::trim(line));
    if (!inner)
        return std::nullopt;
    std::string_view const target = utf8::trim(before_first(*inner, '|'));
    std::string_view name = target;
    std::optional<std::string> section;
    size_t const hash = target.find('#');
    if (hash != std::string_view::npos) {
        name = utf8::trim(target.substr(0, hash));
        std::string_view const part = utf8::trim(target.substr(hash + 1));
        // "![[Note#]]" counts as the whole note, but "![[#Part]]" is refused because it names no
        // note.
        if (!part.empty()) {
            if (name.empty())
                return std::nullopt;
            section = std::string(part);
        }
    }
    if (!section && (name.empty() || is_board_path(name)))
        return std::nullopt;
    // The "[[" test catches two embeds on one line: "![[a]] ![[b]]" has the inner text "a]] ![[b".
    if (is_image_path(name) || is_drawing_path(name) || has_pdf_extension(name) || media_kind(name)
        || holds(name, "[["))
        return std::nullopt;
    return EmbedRef { std::string(name), std::move(section) };
}

// The wiki form needs a known extension, but the markdown form takes whatever destination it
// finds, since an address may have none. That is why media and PDF targets must be ruled out
// explicitly.
std::optional<ImageRef> image_ref(std::string_view line)
{
    if (media_ref(line))
        return std::nullopt;
    std::string_view const trimmed = utf8::trim(line);
    if (std::optional<std::string_view> const inner = wiki_inner(trimmed)) {
        std::string_view const target = utf8::trim(before_first(*inner, '|'));
        if (!is_image_path(target) && !is_drawing_path(target) && !is_board_path(target))
            return std::nullopt;
        return ImageRef { std::string(target), wiki_width(*inner) };
    }
    auto link = bang_link(trimmed);
    if (!link || has_pdf_extension(before_first(link->first, '#')))
        return std::nullopt;
    return ImageRef { std::move(link->first), link->second };
}

// "![[doc.pdf#page=4|300]]" gives the path "doc.pdf", width 300 and page 4; with no fragment the
// page is 1. `path` is a view into `target`, so `target` must not change or be moved before the
// result is built.
std::optional<PdfRef> pdf_ref(std::string_view line)
{
    std::string_view const trimmed = utf8::trim(line);
    std::string target;
    std::optional<float> width;
    if (std::optional<std::string_view> const inner = wiki_inner(trimmed)) {
        target = std::string(before_first(*inner, '|'));
        width = wiki_width(*inner);
    } else if (auto link = bang_link(trimmed)) {
        target = std::move(link->first);
        width = link->second;
    } else {
        return std::nullopt;
    }
    size_t const hash = target.find('#');
    std::string_view const path = utf8::trim(std::string_view(target).substr(0, hash));
    if (!has_pdf_extension(path) || holds(path, "[["))
        return std::nullopt;
    size_t const page = hash == std::string::npos ? 1 : page_of(std::string_view(target).substr(hash + 1));
    return PdfRef { std::string(path), width, page };
}

std::optional<MediaRef> media_ref(std::string_view line)
{
    std::string_view const trimmed = utf8::trim(line);
    std::string target;
    if (std::optional<std::string_view> const inner = wiki_inner(trimmed))
        target = std::string(utf8::trim(before_first(*inner, '|')));
    else if (auto destination = bang_destination(trimmed))
        target = std::move(destination->first);
    else
        return std::nullopt;
    if (target.empty() || holds(target, "[["))
        return std::nullopt;
    // The kind is judged without the fragment, but the returned target keeps it: "clip.mp4#t=10"
    // is a video and stays whole.
    std::optional<MediaKind> const kind = media_kind(before_first(target, '#'));
    if (!kind)
        return std::nullopt;
    return MediaRef { std::move(target), *kind };
}

// Accepts "[label](address)", a bare address or one in angle brackets. An empty label gives no
// title.
std::optional<VideoRef> video_ref(std::string_view line)
{
    std::string_view const trimmed = utf8::trim(line);
    std::string_view address;
    std::optional<std::string> title;
    if (trimmed.starts_with("[")) {
        size_t const open = trimmed.find("](", 1);
        if (open == std::string_view::npos || open + 2 >= trimmed.size() || trimmed.back() != ')')
            return std::nullopt;
        address = utf8::trim(trimmed.substr(open + 2, trimmed.size() - 1 - (open + 2)));
        std::string_view const label = utf8::trim(trimmed.substr(1, open - 1));
        if (!label.empty())
            title = std::string(label);
    } else {
        address = strip_angles(trimmed);
    }
    for (size_t at = 0; at < address.size();) {
        auto const decoded = utf8::decode(address, at);
        if (utf8::is_white_space(decoded.code_point))
            return std::nullopt;
        at += decoded.length;
    }
    std::optional<std::string> id = youtube_id(address);
    if (!id)
        return std::nullopt;
    return VideoRef { std::move(*id), std::string(address), std::move(title) };
}

// Cuts the address into host and path, picks the candidate id by the host's path form, then checks
// its shape. The scheme must be in lower case, while the host may be in mixed case.
std::optional<std::string> youtube_id(std::string_view address)
{
    std::string_view rest;
    if (address.starts_with("https://"))
        rest = address.substr(8);
    else if (address.starts_with("http://"))
        rest = address.substr(7);
    else
        return std::nullopt;
    size_t const slash = rest.find('/');
    std::string host(rest.substr(0, slash));
    std::string_view const path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    for (char& c : host) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    for (std::string_view label : { "www.", "m.", "music." }) {
        if (host.starts_with(label)) {
            host.erase(0, label.size());
            break;
        }
    }

    std::string_view candidate;
    if (host == SHORT_HOST) {
        candidate = path.substr(0, path.find_first_of("/?#"));
    } else if (host == MAIN_HOST || host == PRIVATE_HOST) {
        size_t const question = path.find('?');
        std::string_view const path_part = path.substr(0, question);
        std::string_view const query
            = question == std::string_view::npos ? std::string_view() : path.substr(question + 1);
        size_t const segment_end = path_part.find('/');
        // A path of one segment must be "watch" with the id in its query; longer paths carry the
        // id as second segment, as in "embed/abcdefghijk/more", where the rest is ignored.
        if (segment_end == std::string_view::npos) {
            if (path_part != "watch")
                return std::nullopt;
            std::optional<std::string_view> const video = first_v_piece(query);
            if (!video)
                return std::nullopt;
            candidate = *video;
        } else {
            std::string_view const first = path_part.substr(0, segment_end);
            if (first != "v" && first != "live" && first != "embed" && first != "shorts")
                return std::nullopt;
            std::string_view const after = path_part.substr(segment_end + 1);
            candidate = after.substr(0, after.find('/'));
        }
    } else {
        return std::nullopt;
    }
    // The query value and the path segment may still carry a fragment, which has to go before the
    // length is tested. An id is exactly 11 characters, so an empty candidate, as from a host
    // without a path, fails here too.
    candidate = before_first(candidate, '#');
    if (candidate.size() != 11 || !std::all_of(candidate.begin(), candidate.end(), is_id_character))
        return std::nullopt;
    return std::string(candidate);
}

} // namespace wendle_core::markdown
