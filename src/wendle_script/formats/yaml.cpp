#include "wendle_script/formats/yaml.hpp"

#include <fmt/format.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <utility>

namespace wendle_script::formats {

namespace {

    std::string too_deep()
    {
        return fmt::format("it nests more than {} deep", NEST_LIMIT);
    }

    std::string too_many()
    {
        return fmt::format("it holds more than {} values (an alias counts all it stands for, each time)", VALUE_LIMIT);
    }

    std::string no_anchor()
    {
        return "an alias to an anchor that isn't there";
    }

    bool is_digit(char c)
    {
        return c >= '0' && c <= '9';
    }

    // An integer as JSON holds it: unsigned from 0 up, as JSON text reads.
    Json integer(std::int64_t n)
    {
        if (n >= 0)
            return Json(static_cast<std::uint64_t>(n));
        return Json(n);
    }

    template<typename T> std::optional<T> whole_number(std::string_view digits, int base)
    {
        if (digits.empty())
            return std::nullopt;
        T out {};
        auto const [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out, base);
        if (error != std::errc() || end != digits.data() + digits.size())
            return std::nullopt;
        return out;
    }

    // An optional sign, digits with an optional fraction or a fraction
    // alone, an optional exponent; the decimal exponent the number reaches
    // tells an overflow from an underflow.
    struct DecimalFloat {
        bool negative = false;
        std::string_view unsigned_text;
        long magnitude = 0;
    };

    std::optional<DecimalFloat> decimal_float(std::string_view text)
    {
        DecimalFloat out;
        std::size_t at = 0;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            out.negative = text[at] == '-';
            ++at;
        }
        out.unsigned_text = text.substr(at);
        std::size_t whole = 0;
        std::size_t leading = 0;
        bool significant = false;
        for (; at < text.size() && is_digit(text[at]); ++at) {
            ++whole;
            significant = significant || text[at] != '0';
            if (significant)
                ++leading;
        }
        std::size_t fraction = 0;
        if (at < text.size() && text[at] == '.') {
            ++at;
            for (; at < text.size() && is_digit(text[at]); ++at)
                ++fraction;
        }
        if (whole == 0 && fraction == 0)
            return std::nullopt;
        long exponent = 0;
        if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            ++at;
            bool const minus = at < text.size() && text[at] == '-';
            if (at < text.size() && (text[at] == '+' || text[at] == '-'))
                ++at;
            std::size_t digits = 0;
            for (; at < text.size() && is_digit(text[at]); ++at, ++digits) {
                if (exponent < 100'000)
                    exponent = exponent * 10 + (text[at] - '0');
            }
            if (digits == 0)
                return std::nullopt;
            if (minus)
                exponent = -exponent;
        }
        if (at != text.size())
            return std::nullopt;
        out.magnitude = static_cast<long>(leading) + exponent;
        return out;
    }

    // A value as the key of a mapping.
    rune::Result<std::string, std::string> key_text(Json const& value)
    {
        switch (value.type()) {
        case Json::value_t::null:
            return std::string();
        case Json::value_t::boolean:
            return std::string(value.get<bool>() ? "true" : "false");
        case Json::value_t::string:
            return value.get<std::string>();
        case Json::value_t::array:
        case Json::value_t::object:
        case Json::value_t::binary:
        case Json::value_t::discarded:
            return rune::fail(std::string("a map's keys are text, numbers or true and false"));
        default:
            return value.dump();
        }
    }

} // namespace

std::string too_long()
{
    return fmt::format("it's more than {} MB", TEXT_LIMIT / 1'048'576);
}

std::size_t size(Json const& json)
{
    // A stack of our own: the JSON may come from anywhere.
    std::size_t total = 0;
    std::vector<Json const*> pending { &json };
    while (!pending.empty()) {
        Json const* at = pending.back();
        pending.pop_back();
        ++total;
        if (at->is_structured()) {
            for (Json const& item : *at)
                pending.push_back(&item);
        }
    }
    return total;
}

Json plain_scalar(std::string_view text)
{
    if (text.empty() || text == "~" || text == "null")
        return Json(nullptr);
    if (text == "true" || text == "True" || text == "TRUE")
        return Json(true);
    if (text == "false" || text == "False" || text == "FALSE")
        return Json(false);
    if (text.starts_with("0x")) {
        if (auto const n = whole_number<std::int64_t>(text.substr(2), 16))
            return integer(*n);
        return Json(std::string(text));
    }
    if (text.starts_with("0o")) {
        if (auto const n = whole_number<std::int64_t>(text.substr(2), 8))
            return integer(*n);
        return Json(std::string(text));
    }
    {
        std::string_view digits = text;
        if (digits.starts_with('+'))
            digits.remove_prefix(1);
        // from_chars takes a leading '-' itself, and nothing after a '+'.
        if (!digits.empty() && digits.front() != '+' && !(text.starts_with('+') && digits.front() == '-')) {
            if (auto const n = whole_number<std::int64_t>(digits, 10))
                return integer(*n);
        }
    }
    if (auto const decimal = decimal_float(text)) {
        double value = 0.0;
        auto const* first = decimal->unsigned_text.data();
        auto const* last = first + decimal->unsigned_text.size();
        auto const [end, error] = std::from_chars(first, last, value);
        if (error == std::errc() && end == last)
            return Json(decimal->negative ? -value : value);
        if (error == std::errc::result_out_of_range) {
            // Too small rounds to zero; too large is no number here.
            if (decimal->magnitude < 0)
                return Json(decimal->negative ? -0.0 : 0.0);
            return Json(std::string(text));
        }
    }
    return Json(std::string(text));
}

rune::Result<void, std::string> Build::open(Frame frame)
{
    if (frames.size() >= NEST_LIMIT)
        return rune::fail(too_deep());
    if (++count > VALUE_LIMIT)
        return rune::fail(too_many());
    frames.push_back(std::move(frame));
    return {};
}

rune::Result<void, std::string> Build::put(Json value, std::uint64_t anchor, std::size_t size)
{
    count += size;
    if (count > VALUE_LIMIT)
        return rune::fail(too_many());
    if (anchor != 0)
        anchors.insert_or_assign(anchor, std::pair { value, formats::size(value) });
    if (frames.empty()) {
        if (!root)
            root = std::move(value);
        return {};
    }
    Frame& top = frames.back();
    if (top.kind == Frame::Kind::Sequence) {
        top.value.push_back(std::move(value));
        return {};
    }
    if (!top.pending) {
        auto key = key_text(value);
        if (!key)
            return rune::fail(std::move(key).error());
        top.pending = std::move(*key);
        return {};
    }
    top.value[*top.pending] = std::move(value);
    top.pending.reset();
    return {};
}

void Build::on_event(Event const& event)
{
    if (error)
        return;
    auto const failed = [this](rune::Result<void, std::string> result) {
        if (!result)
            error = std::move(result).error();
    };
    std::visit(
        [&](auto const& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, event::Alias>) {
                auto const found = anchors.find(e.anchor);
                if (found == anchors.end()) {
                    error = no_anchor();
                    return;
                }
                // Counted before it is copied, so a copy past the limit is
                // never made.
                std::size_t const stands_for = found->second.second;
                if (count + stands_for > VALUE_LIMIT) {
                    error = too_many();
                    return;
                }
                failed(put(found->second.first, 0, stands_for));
            } else if constexpr (std::is_same_v<E, event::Scalar>) {
                bool const text = !e.plain || e.tag.ends_with("str");
                failed(put(text ? Json(e.text) : plain_scalar(e.text), e.anchor, 1));
            } else if constexpr (std::is_same_v<E, event::SequenceStart>) {
                failed(open(Frame::sequence(e.anchor)));
            } else if constexpr (std::is_same_v<E, event::MappingStart>) {
                failed(open(Frame::mapping(e.anchor)));
            } else if constexpr (std::is_same_v<E, event::SequenceEnd> || std::is_same_v<E, event::MappingEnd>) {
                if (frames.empty())
                    return;
                Frame done = std::move(frames.back());
                frames.pop_back();
                failed(put(std::move(done.value), done.anchor, 0));
            }
        },
        event);
}

namespace {

    // yaml-cpp's events handed on as ours. yaml-cpp reports the plain
    // scalars "Null" and "NULL" as nulls, where for us they are texts, and
    // reports an empty node as a null at the place of the next token, which
    // may be such a word. So a null found where one of those words is
    // written waits for the next event: a second null at the same place
    // makes a pair of the word and an empty node, and of the two the one
    // in a key's place is the word. Collections that end between the two
    // wait with it: the empty node then ended the collection, and the word
    // stands after it.
    class Handler final : public YAML::EventHandler {
    public:
        Handler(Build& build, std::string_view text)
            : m_build(build)
            , m_text(text)
        {
        }

        void OnDocumentStart(YAML::Mark const&) override { }
        void OnDocumentEnd() override { release(); }

        void OnNull(YAML::Mark const& mark, YAML::anchor_t anchor) override
        {
            if (m_held && m_held->pos == mark.pos) {
                Held const first = *m_held;
                m_held.reset();
                if (!m_ends.empty()) {
                    scalar("", first.anchor);
                    end_held_collections();
                    scalar(first.word, anchor);
                    return;
                }
                bool const first_is_key = !m_build.frames.empty() && m_build.frames.back().kind == Frame::Kind::Mapping
                    && !m_build.frames.back().pending;
                if (first_is_key) {
                    scalar(first.word, first.anchor);
                    scalar("", anchor);
                } else {
                    scalar("", first.anchor);
                    scalar(first.word, anchor);
                }
                return;
            }
            release();
            std::string_view const word = word_at(mark.pos);
            if (word.empty()) {
                scalar("", anchor);
                return;
            }
            m_held = Held { mark.pos, anchor, std::string(word) };
        }

        void OnAlias(YAML::Mark const&, YAML::anchor_t anchor) override
        {
            release();
            m_build.on_event(event::Alias { anchor });
        }

        void OnScalar(
            YAML::Mark const& mark, std::string const& tag, YAML::anchor_t anchor, std::string const& value) override
        {
            release();
            // yaml-cpp tags a quoted or block scalar without a tag of its own
            // "!" and a plain one "?"; one with a tag of its own tells its
            // style only by the text after its properties.
            bool const plain = tag == "?" || (tag != "!" && written_plain(mark.pos));
            m_build.on_event(event::Scalar { value, plain, anchor, tag });
        }

        void OnSequenceStart(
            YAML::Mark const&, std::string const&, YAML::anchor_t anchor, YAML::EmitterStyle::value) override
        {
            release();
            m_build.on_event(event::SequenceStart { anchor });
        }
        void OnSequenceEnd() override
        {
            if (m_held) {
                m_ends.push_back(End::Sequence);
                return;
            }
            m_build.on_event(event::SequenceEnd {});
        }
        void OnMapStart(
            YAML::Mark const&, std::string const&, YAML::anchor_t anchor, YAML::EmitterStyle::value) override
        {
            release();
            m_build.on_event(event::MappingStart { anchor });
        }
        void OnMapEnd() override
        {
            if (m_held) {
                m_ends.push_back(End::Mapping);
                return;
            }
            m_build.on_event(event::MappingEnd {});
        }

    private:
        struct Held {
            int pos;
            YAML::anchor_t anchor;
            std::string word;
        };
        enum class End : std::uint8_t { Mapping, Sequence };

        void scalar(std::string text, YAML::anchor_t anchor)
        {
            m_build.on_event(event::Scalar { std::move(text), true, anchor, "?" });
        }

        // A held word with no second null after it is the word.
        void release()
        {
            if (!m_held)
                return;
            Held const held = std::move(*m_held);
            m_held.reset();
            scalar(held.word, held.anchor);
            end_held_collections();
        }

        void end_held_collections()
        {
            for (End const end : m_ends) {
                if (end == End::Mapping)
                    m_build.on_event(event::MappingEnd {});
                else
                    m_build.on_event(event::SequenceEnd {});
            }
            m_ends.clear();
        }

        // Whether the node whose properties (tags and anchors) start at
        // `pos` is a scalar written neither quoted nor as a block.
        bool written_plain(int pos) const
        {
            if (pos < 0)
                return true;
            std::size_t at = static_cast<std::size_t>(pos);
            auto const blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
            for (;;) {
                while (at < m_text.size() && blank(m_text[at]))
                    ++at;
                if (at >= m_text.size() || (m_text[at] != '!' && m_text[at] != '&'))
                    break;
                while (at < m_text.size() && !blank(m_text[at]))
                    ++at;
            }
            return at >= m_text.size() || std::string_view("'\"|>").find(m_text[at]) == std::string_view::npos;
        }

        // "Null" or "NULL" written whole at `pos`, or nothing.
        std::string_view word_at(int pos) const
        {
            if (pos < 0 || static_cast<std::size_t>(pos) + 4 > m_text.size())
                return {};
            std::string_view const word = m_text.substr(static_cast<std::size_t>(pos), 4);
            if (word != "Null" && word != "NULL")
                return {};
            std::size_t const after = static_cast<std::size_t>(pos) + 4;
            if (after < m_text.size()) {
                static constexpr std::string_view ENDS = " \t\r\n,]}:#";
                if (ENDS.find(m_text[after]) == std::string_view::npos)
                    return {};
            }
            return word;
        }

        Build& m_build;
        std::string_view m_text;
        std::optional<Held> m_held;
        std::vector<End> m_ends;
    };

    // Reads the plain block YAML of plain_yaml line by line into the same
    // events the full reader gives for it. Anything else, it gives up on.
    class PlainReader {
    public:
        PlainReader(std::string_view text, Build& build)
            : m_build(build)
        {
            for (std::size_t start = 0; start <= text.size();) {
                auto end = text.find('\n', start);
                if (end == std::string_view::npos)
                    end = text.size();
                auto const line = text.substr(start, end - start);
                auto const indent = std::min(line.find_first_not_of(' '), line.size());
                m_lines.push_back({ indent, line.substr(indent) });
                start = end + 1;
            }
        }

        bool read()
        {
            if (!next())
                return false;
            auto const indent = m_lines[m_at].indent;
            if (!(dash(m_lines[m_at].text) ? sequence(indent) : mapping(indent)))
                return false;
            // Nothing may follow the one collection.
            return !next() && !m_build.error;
        }

    private:
        struct Line {
            std::size_t indent;
            /// The line after its indent.
            std::string_view text;
        };

        static bool dash(std::string_view text) { return text == "-" || text.starts_with("- "); }

        /// Moves to the next line that holds more than spaces or a comment;
        /// false at the end, or at a line the reader doesn't take.
        bool next()
        {
            for (; m_at < m_lines.size(); ++m_at) {
                auto const& line = m_lines[m_at];
                if (line.text.empty() || line.text.front() == '#')
                    continue;
                if (line.indent == 0 && (line.text.starts_with("---") || line.text.starts_with("...")))
                    m_refused = true;
                return !m_refused;
            }
            return false;
        }

        void emit(Event const& event) { m_build.on_event(event); }
        void plain(std::string_view text) { emit(event::Scalar { std::string(text), true, 0, "?" }); }
        void quoted(std::string text) { emit(event::Scalar { std::move(text), false, 0, "!" }); }

        /// A plain scalar of one line the reader takes as written: no
        /// indicator first, no ": " or " #" in it, not ending in ':' or a
        /// space.
        static bool plain_text(std::string_view text, bool in_brackets)
        {
            if (text.empty() || text.back() == ' ' || text.back() == ':')
                return false;
            if (std::string_view("-?:,[]{}#&*!|>'\"%@`").find(text.front()) != std::string_view::npos) {
                // A dash before a digit or a letter starts a plain text.
                if (text.front() != '-' || text.size() < 2 || text[1] == ' ' || text[1] == '-')
                    return false;
            }
            if (text.find(": ") != std::string_view::npos || text.find(" #") != std::string_view::npos)
                return false;
            return !in_brackets || text.find_first_of(",[]{}:#") == std::string_view::npos;
        }

        /// A quoted scalar at the start of `text`: its value and the length
        /// it takes, none when the reader doesn't take it.
        static std::optional<std::pair<std::string, std::size_t>> quoted_text(std::string_view text)
        {
            std::string value;
            char const quote = text.front();
            for (std::size_t at = 1; at < text.size(); ++at) {
                char const c = text[at];
                if (quote == '\'') {
                    if (c != '\'')
                        value += c;
                    else if (at + 1 < text.size() && text[at + 1] == '\'')
                        value += text[++at];
                    else
                        return std::pair { std::move(value), at + 1 };
                    continue;
                }
                if (c == '"')
                    return std::pair { std::move(value), at + 1 };
                if (c != '\\') {
                    value += c;
                    continue;
                }
                if (++at == text.size())
                    return std::nullopt;
                switch (text[at]) {
                case '"':
                case '\\':
                case '/':
                    value += text[at];
                    break;
                case 'n':
                    value += '\n';
                    break;
                case 't':
                    value += '\t';
                    break;
                default:
                    return std::nullopt;
                }
            }
            return std::nullopt;
        }

        /// A value written on its key's or its dash's line, the collection
        /// it is in at `indent`.
        bool inline_value(std::string_view text, std::size_t indent)
        {
            if (text.front() == '"' || text.front() == '\'') {
                auto read = quoted_text(text);
                if (!read || text.find_first_not_of(' ', read->second) != std::string_view::npos)
                    return false;
                quoted(std::move(read->first));
                return true;
            }
            if (text.front() == '[')
                return brackets(text);
            if (text.front() == '|')
                return text.find_first_not_of(' ', 1) == std::string_view::npos && literal(indent);
            // A plain text ends before the spaces after it.
            text = text.substr(0, text.find_last_not_of(' ') + 1);
            if (!plain_text(text, false))
                return false;
            plain(text);
            return true;
        }

        /// A list of plain or quoted texts in brackets, on one line.
        bool brackets(std::string_view text)
        {
            emit(event::SequenceStart { 0 });
            std::size_t at = text.find_first_not_of(' ', 1);
            if (at != std::string_view::npos && text[at] == ']') {
                ++at;
            } else {
                for (;;) {
                    if (at == std::string_view::npos)
                        return false;
                    if (text[at] == '"' || text[at] == '\'') {
                        auto read = quoted_text(text.substr(at));
                        if (!read)
                            return false;
                        quoted(std::move(read->first));
                        at += read->second;
                    } else {
                        auto const end = text.find_first_of(",]", at);
                        if (end == std::string_view::npos)
                            return false;
                        auto item = text.substr(at, end - at);
                        item = item.substr(0, item.find_last_not_of(' ') + 1);
                        if (!plain_text(item, true))
                            return false;
                        plain(item);
                        at = end;
                    }
                    at = text.find_first_not_of(' ', at);
                    if (at == std::string_view::npos)
                        return false;
                    if (text[at] == ']') {
                        ++at;
                        break;
                    }
                    if (text[at] != ',')
                        return false;
                    at = text.find_first_not_of(' ', at + 1);
                    if (at != std::string_view::npos && text[at] == ']')
                        return false;
                }
            }
            if (text.find_first_not_of(' ', at) != std::string_view::npos)
                return false;
            emit(event::SequenceEnd {});
            return true;
        }

        /// A "|" block under a key or dash of the collection at `indent`:
        /// its lines, kept as written past the first one's indent, each
        /// with its line break, but for the blank ones at the end.
        bool literal(std::size_t indent)
        {
            ++m_at;
            if (m_at >= m_lines.size() || m_lines[m_at].text.empty() || m_lines[m_at].indent <= indent)
                return false;
            std::size_t const own = m_lines[m_at].indent;
            std::string value;
            std::size_t blanks = 0;
            for (; m_at < m_lines.size(); ++m_at) {
                auto const& line = m_lines[m_at];
                if (line.text.empty()) {
                    if (line.indent > own)
                        return false;
                    ++blanks;
                    continue;
                }
                if (line.indent < own)
                    break;
                value.append(blanks, '\n');
                blanks = 0;
                value.append(line.indent - own, ' ');
                value += line.text;
                value += '\n';
            }
            // The last line of a text that ends without a line break has
            // none either.
            if (m_at == m_lines.size() && blanks == 0)
                return false;
            quoted(std::move(value));
            return true;
        }

        /// What stands under a key with nothing after it: a collection
        /// indented deeper, or else nothing.
        bool under(std::size_t indent)
        {
            ++m_at;
            if (!next()) {
                if (m_refused)
                    return false;
                plain("");
                return true;
            }
            auto const& line = m_lines[m_at];
            if (line.indent > indent)
                return dash(line.text) ? sequence(line.indent) : mapping(line.indent);
            // A list may stand at its key's own indent, and the full
            // reader pairs an empty value with a "Null" after it by place:
            // both are left to it.
            if ((line.indent == indent && dash(line.text)) || line.text.starts_with("Null")
                || line.text.starts_with("NULL"))
                return false;
            plain("");
            return true;
        }

        bool mapping(std::size_t indent)
        {
            emit(event::MappingStart { 0 });
            if (m_build.error)
                return false;
            while (next()) {
                auto const& line = m_lines[m_at];
                if (line.indent < indent)
                    break;
                if (line.indent > indent || dash(line.text))
                    return false;
                auto const colon = line.text.find(':');
                if (colon == std::string_view::npos || colon > 1000)
                    return false;
                auto const key = line.text.substr(0, colon);
                auto rest = line.text.substr(colon + 1);
                if (!rest.empty() && rest.front() != ' ')
                    return false;
                if (!plain_text(key, false))
                    return false;
                plain(key);
                auto const start = rest.find_first_not_of(' ');
                if (start == std::string_view::npos) {
                    if (!under(indent))
                        return false;
                    continue;
                }
                if (rest[start] == '#')
                    return false;
                if (!inline_value(rest.substr(start), indent))
                    return false;
                if (rest[start] != '|')
                    ++m_at;
            }
            if (m_refused)
                return false;
            emit(event::MappingEnd {});
            return true;
        }

        bool sequence(std::size_t indent)
        {
            emit(event::SequenceStart { 0 });
            if (m_build.error)
                return false;
            while (next()) {
                auto& line = m_lines[m_at];
                if (line.indent < indent)
                    break;
                if (line.indent > indent || !dash(line.text))
                    return false;
                auto const start = line.text.find_first_not_of(' ', 1);
                if (start == std::string_view::npos || line.text[start] == '#' || dash(line.text.substr(start)))
                    return false;
                auto const item = line.text.substr(start);
                auto const colon = item.find(": ");
                bool const keyed = item.front() != '"' && item.front() != '\'' && item.front() != '['
                    && (colon != std::string_view::npos || item.back() == ':');
                if (keyed) {
                    // "- key: value" opens a mapping at the key's column,
                    // its first line the rest of this one.
                    line = { indent + start, item };
                    if (!mapping(indent + start))
                        return false;
                    continue;
                }
                if (!inline_value(item, indent))
                    return false;
                if (item.front() != '|')
                    ++m_at;
            }
            if (m_refused)
                return false;
            emit(event::SequenceEnd {});
            return true;
        }

        Build& m_build;
        std::vector<Line> m_lines;
        std::size_t m_at = 0;
        /// A line was met that the reader doesn't take.
        bool m_refused = false;
    };

} // namespace

std::optional<Json> plain_yaml(std::string_view text)
{
    if (text.size() > TEXT_LIMIT)
        return std::nullopt;
    // Other bytes than printable ASCII and line breaks (tabs, carriage
    // returns, a byte-order mark, the line breaks beyond ASCII) are the
    // full reader's.
    bool const printable = std::ranges::all_of(text, [](char c) { return (c >= ' ' && c < 0x7F) || c == '\n'; });
    if (!printable)
        return std::nullopt;
    Build build;
    PlainReader reader(text, build);
    if (!reader.read() || build.error || !build.root)
        return std::nullopt;
    return std::move(*build.root);
}

rune::Result<Json, std::string> yaml_parse(std::string_view text)
{
    if (auto read = plain_yaml(text))
        return std::move(*read);
    return full_yaml(text);
}

rune::Result<Json, std::string> full_yaml(std::string_view text)
{
    if (text.size() > TEXT_LIMIT)
        return rune::fail(too_long());
    Build build;
    try {
        std::istringstream stream { std::string(text) };
        YAML::Parser parser(stream);
        Handler handler(build, text);
        parser.HandleNextDocument(handler);
    } catch (YAML::ParserException const& fault) {
        // An alias to a name never anchored is ours to word.
        if (fault.msg == YAML::ErrorMsg::UNKNOWN_ANCHOR)
            return rune::fail(no_anchor());
        return rune::fail(fmt::format(
            "{} at byte {} line {} column {}", fault.msg, fault.mark.pos, fault.mark.line + 1, fault.mark.column + 1));
    } catch (YAML::Exception const& fault) {
        return rune::fail(std::string(fault.msg));
    } catch (std::exception const& fault) {
        return rune::fail(std::string(fault.what()));
    }
    if (build.error)
        return rune::fail(std::move(*build.error));
    return build.root ? std::move(*build.root) : Json(nullptr);
}

} // namespace wendle_script::formats
