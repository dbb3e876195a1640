/*
 * Turns history objects into the bytes they are stored under and back again, along with the small
 * parsers that the list files share. Encoding writes a one-line head followed by raw text or a run
 * of ops; decoding cuts at the first line feed and hands what follows a patch head to the op
 * reader. Malformed input comes back as nullopt, with nothing partly decoded. The line and tab
 * splitters return views into the caller's text, so that text must outlive them.
 */
#include "wendle_core/history/objects.hpp"

#include "wendle_shared/utf8.hpp"

#include <sodium.h>

#include <array>
#include <charconv>

namespace wendle_core::history {

namespace {

    // Half of the 32-byte hash is kept, and two digits per byte give 32-character names. Tidying
    // skips names of any other length, so the two must agree.
    constexpr size_t DIGEST_BYTES = 16;

    template<int Base> std::optional<uint64_t> parse_unsigned(std::string_view text)
    {
        // from_chars takes neither a sign nor white space; the one plus sign
        // that older writers may have put is stripped here.
        if (text.starts_with('+'))
            text.remove_prefix(1);
        if (text.empty())
            return std::nullopt;
        uint64_t value = 0;
        auto const* end = text.data() + text.size();
        auto [stop, error] = std::from_chars(text.data(), end, value, Base);
        // Parsing stops at the first character that is no digit, so "12x" leaves `stop` short of
        // `end` and is refused, as is a value over 64 bits.
        if (error != std::errc() || stop != end)
            return std::nullopt;
        return value;
    }

    /// Reads the number before `stop` starting at `at`; moves `at` past it.
    std::optional<uint64_t> number_until(std::string_view text, size_t& at, char stop)
    {
        size_t end = text.find(stop, at);
        if (end == std::string_view::npos)
            return std::nullopt;
        auto value = parse_number(text.substr(at, end - at));
        // `at` moves on even when the digits did not parse; it stays put only when `stop` is
        // absent.
        at = end + 1;
        return value;
    }

} // namespace

std::string digest(std::string_view bytes)
{
    std::array<unsigned char, crypto_hash_sha256_BYTES> hash {};
    crypto_hash_sha256(hash.data(), reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size());
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(DIGEST_BYTES * 2);
    for (size_t i = 0; i < DIGEST_BYTES; ++i) {
        out.push_back(HEX[hash[i] >> 4]);
        out.push_back(HEX[hash[i] & 0xf]);
    }
    return out;
}

void encode_ops(std::vector<Op> const& ops, std::string& out)
{
    for (auto const& op : ops) {
        if (auto const* keep = std::get_if<Keep>(&op)) {
            out += '=';
            out += std::to_string(keep->count);
            out += '\n';
        } else if (auto const* skip = std::get_if<Delete>(&op)) {
            out += '-';
            out += std::to_string(skip->count);
            out += '\n';
        } else {
            // The byte count in front lets the text hold line feeds or op signs unescaped: "a\nb"
            // becomes "+3:a\nb", and the next op's sign follows directly.
            auto const& text = std::get<Insert>(op).text;
            out += '+';
            out += std::to_string(text.size());
            out += ':';
            out += text;
        }
    }
}

std::string encode_object(Object const& object)
{
    if (auto const* whole = std::get_if<Whole>(&object))
        return "W\n" + whole->text;
    auto const& patch = std::get<Patch>(object);
    // The depth is part of the hashed bytes, so equal ops on the same base at another depth get
    // another name.
    std::string out = "P\t" + patch.base + "\t" + std::to_string(patch.depth) + "\n";
    encode_ops(patch.ops, out);
    return out;
}

std::optional<std::vector<Op>> decode_ops(std::string_view text)
{
    std::vector<Op> ops;
    size_t at = 0;
    while (at < text.size()) {
        char const sign = text[at++];
        if (sign == '+') {
            auto length = number_until(text, at, ':');
            // `at` is at most the text's size here, so the subtraction can't wrap, whereas adding
            // a huge damaged length to `at` could.
            if (!length || *length > text.size() - at)
                return std::nullopt;
            size_t const end = at + static_cast<size_t>(*length);
            // Lengths count bytes, so a wrong one could end inside a multi-byte character and
            // yield an insert that isn't valid UTF-8.
            if (!wendle_shared::utf8::is_char_boundary(text, at) || !wendle_shared::utf8::is_char_boundary(text, end))
                return std::nullopt;
            ops.emplace_back(Insert { std::string(text.substr(at, end - at)) });
            at = end;
        } else if (sign == '=' || sign == '-') {
            auto count = number_until(text, at, '\n');
            if (!count)
                return std::nullopt;
            if (sign == '=')
                ops.emplace_back(Keep { *count });
            else
                ops.emplace_back(Delete { *count });
        } else {
            return std::nullopt;
        }
    }
    return ops;
}

std::optional<Object> decode_object(std::string_view text)
{
    size_t const line_end = text.find('\n');
    if (line_end == std::string_view::npos)
        return std::nullopt;
    std::string_view const head = text.substr(0, line_end);
    std::string_view const rest = text.substr(line_end + 1);
    if (head == "W")
        return Whole { std::string(rest) };
    auto pieces = split_tabs(head);
    // Pieces after the third are ignored, and the base name is taken as it stands; it is checked
    // when that object is looked up.
    if (pieces.size() < 3 || pieces[0] != "P")
        return std::nullopt;
    auto depth = parse_number(pieces[2]);
    if (!depth)
        return std::nullopt;
    auto ops = decode_ops(rest);
    if (!ops)
        return std::nullopt;
    return Patch { std::string(pieces[1]), std::move(*ops), *depth };
}

std::optional<uint64_t> parse_number(std::string_view text)
{
    return parse_unsigned<10>(text);
}

std::optional<uint64_t> parse_hex_number(std::string_view text)
{
    return parse_unsigned<16>(text);
}

std::vector<std::string_view> cut_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The line feed stays with its line: "a\n\nb" gives "a\n", "\n" and "b".
        end = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

std::string_view without_line_end(std::string_view line)
{
    if (!line.ends_with('\n'))
        return line;
    line.remove_suffix(1);
    // Just one carriage return goes, and only before a line feed: "a\r\r\n" becomes "a\r", while a
    // final "a\r" is returned unchanged.
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

std::vector<std::string_view> list_lines(std::string_view text)
{
    auto lines = cut_lines(text);
    // Every carriage return at a line's end goes, that of a last line cut
    // off before its line feed (a sync stopped partway) too: no field ends
    // in one, and one kept would be written back before a line feed and
    // read one shorter, changing the list at every rewrite.
    for (auto& line : lines) {
        if (line.ends_with('\n'))
            line.remove_suffix(1);
        while (line.ends_with('\r'))
            line.remove_suffix(1);
    }
    return lines;
}

std::vector<std::string_view> split_tabs(std::string_view line)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            // The rest of the line is a piece even when empty, so there is at least one piece and
            // callers may read the first unchecked; "a\t\tb" gives "a", "" and "b".
            pieces.push_back(line.substr(start));
            return pieces;
        }
        pieces.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

} // namespace wendle_core::history
