#include "wendle_core/marks.hpp"

#include "commonmark/parser.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>

namespace wendle_core::marks {

namespace {

    enum class Marker : uint8_t {
        None,
        Emphasis,
        Strong,
        Strike,
        Code,
        Highlight,
    };

    Marker marker_of(std::string_view marker)
    {
        if (marker == "*")
            return Marker::Emphasis;
        if (marker == "**")
            return Marker::Strong;
        if (marker == "~~")
            return Marker::Strike;
        if (marker == "`")
            return Marker::Code;
        if (marker == "==")
            return Marker::Highlight;
        return Marker::None;
    }

    /// The parser gives byte offsets; runs count chars. Lines are mostly
    /// ASCII, where the two agree and no table is needed.
    class CharIndex {
    public:
        explicit CharIndex(std::string_view text)
        {
            bool const ascii
                = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            if (ascii)
                return;
            m_before.resize(text.size() + 1);
            size_t chars = 0;
            for (size_t at = 0; at < text.size(); ++at) {
                m_before[at] = chars;
                if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
                    ++chars;
            }
            m_before[text.size()] = chars;
        }

        size_t operator()(size_t byte) const { return m_before.empty() ? byte : m_before[byte]; }

    private:
        std::vector<size_t> m_before;
    };

    size_t leading(std::string_view text, char c)
    {
        size_t n = 0;
        while (n < text.size() && text[n] == c)
            ++n;
        return n;
    }

    commonmark::Options line_options()
    {
        commonmark::Options options;
        options.strikethrough = true;
        return options;
    }

    commonmark::Parser& line_parser()
    {
        // One per thread, reused: its buffers stay grown between lines.
        thread_local commonmark::Parser parser(line_options());
        return parser;
    }

    /// The longest line after whose parse the parser keeps its buffers. They
    /// take several times the line: a paragraph of ten thousand chars left
    /// about seventy kilobytes behind for as long as the thread lived, while
    /// growing them again costs little beside parsing such a line.
    constexpr size_t KEPT_LINE_BYTES = 4096;

    struct ByteRun {
        size_t start = 0;
        size_t end = 0;
        /// Marker length in chars at each end; markers are ASCII.
        size_t marker = 0;
    };

    /// A run for each element of the marker's kind, and the code spans that
    /// a highlight scan must step over.
    std::vector<ByteRun> parsed_runs(std::string_view line, Marker marker, std::vector<ByteRun>& code_spans)
    {
        std::vector<ByteRun> found;
        auto const parsed = line_parser().parse(line);
        for (commonmark::Event const& event : parsed.events) {
            size_t const start = event.range.start;
            size_t const end = event.range.end;
            std::string_view const source = line.substr(start, end - start);
            if (event.kind == commonmark::EventKind::Code) {
                size_t const fence = leading(source, '`');
                if (marker == Marker::Code)
                    found.push_back({ start, end, fence });
                code_spans.push_back({ start, end, fence });
                continue;
            }
            if (event.kind != commonmark::EventKind::Start)
                continue;
            if (marker == Marker::Emphasis && event.tag == commonmark::Tag::Emphasis)
                found.push_back({ start, end, 1 });
            else if (marker == Marker::Strong && event.tag == commonmark::Tag::Strong && source.starts_with("**"))
                found.push_back({ start, end, 2 });
            else if (marker == Marker::Strike && event.tag == commonmark::Tag::Strikethrough)
                found.push_back({ start, end, leading(source, '~') });
        }
        if (line.size() > KEPT_LINE_BYTES)
            line_parser() = commonmark::Parser(line_options());
        return found;
    }

    struct CharRange {
        size_t start = 0;
        size_t end = 0;
    };

    bool excluded(size_t at, std::vector<CharRange> const& ranges)
    {
        return std::any_of(
            ranges.begin(), ranges.end(), [at](CharRange const& range) { return range.start <= at && at < range.end; });
    }

    /// "==" pairs around content that neither starts nor ends with white
    /// space, outside code spans. Positions are chars.
    std::vector<Run> highlights(std::string_view line, std::vector<ByteRun> const& code_spans, CharIndex const& index)
    {
        std::vector<char32_t> chars;
        for (size_t at = 0; at < line.size();) {
            auto const decoded = wendle_shared::utf8::decode(line, at);
            chars.push_back(decoded.code_point);
            at += decoded.length;
        }
        std::vector<CharRange> in_code;
        for (ByteRun const& span : code_spans)
            in_code.push_back({ index(span.start), index(span.end) });
        auto const blank = [](char32_t c) { return wendle_shared::utf8::is_white_space(c); };

        std::vector<Run> found;
        size_t const n = chars.size();
        constexpr size_t NONE = static_cast<size_t>(-1);
        size_t open = NONE;
        size_t i = 0;
        while (i + 1 < n) {
            if (chars[i] != U'=' || chars[i + 1] != U'=' || excluded(i, in_code)) {
                ++i;
                continue;
            }
            if (open == NONE) {
                if (i + 2 < n && !blank(chars[i + 2]) && chars[i + 2] != U'=') {
                    open = i;
                    i += 2;
                } else {
                    ++i;
                }
                continue;
            }
            if (i > open + 2 && !blank(chars[i - 1])) {
                found.push_back(Run { open, open + 2, i, i + 2 });
                open = NONE;
                i += 2;
            } else {
                ++i;
            }
        }
        return found;
    }

} // namespace

std::vector<Run> runs(std::string_view line, std::string_view marker)
{
    Marker const kind = marker_of(marker);
    if (kind == Marker::None)
        return {};
    std::vector<ByteRun> code_spans;
    std::vector<ByteRun> const found = parsed_runs(line, kind, code_spans);
    CharIndex const index(line);
    std::vector<Run> out;
    if (kind == Marker::Highlight) {
        out = highlights(line, code_spans, index);
    } else {
        out.reserve(found.size());
        for (ByteRun const& run : found) {
            size_t const s = index(run.start);
            size_t const e = index(run.end);
            size_t const marker_chars = std::min(run.marker, (e - s) / 2);
            out.push_back(Run { s, s + marker_chars, e - marker_chars, e });
        }
    }
    std::stable_sort(out.begin(), out.end(), [](Run const& a, Run const& b) { return a.open_start < b.open_start; });
    return out;
}

} // namespace wendle_core::marks
