/*
 * Turns template text into a list of literal, field and call parts in one forward pass. The
 * scanner gathers plain text in a buffer and hands each "{{" or "<%" to a handler that either
 * appends a finished part or adds nothing, so that the text can still be kept as literal. For a
 * call the closing is looked up first, then a Reader parses what lies before it into a dotted path
 * and arguments; one failure anywhere in there rejects the whole tag. The text forms of arguments,
 * from which questions are built, are made here too.
 */
#include "wendle_core/templates/template.hpp"

#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

namespace wendle_core::templates {

namespace {

    namespace utf8 = wendle_shared::utf8;

    // ASCII only, by plain comparison, so that neither the locale nor a negative char matters; the
    // bytes of a multi-byte character never belong to an identifier.
    bool is_ident_char(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }

    bool is_digit(char c)
    {
        return c >= '0' && c <= '9';
    }

    bool is_quote(char c)
    {
        return c == '"' || c == '\'' || c == '`';
    }

    // Finds the "%>" closing a call, skipping quoted strings. A template full
    // of "<%" that are no calls asks for many closings over the same text, so
    // the closing for every start is worked out once, from the end of the
    // text backwards: a search outside a string at p ends at p, goes on inside
    // a string at a quote, and otherwise ends where the search from p + 1
    // ends; a search inside a string leaves it at its quote and skips the
    // character after a backslash.
    class Closer {
    public:
        explicit Closer(std::string_view text)
            : m_text(text)
        {
        }

        std::optional<size_t> find(size_t from)
        {
            // A built table has at least one entry, even for empty text, so an empty one means it
            // is not built yet. Text without a "<%" never pays for it.
            if (m_outside.empty())
                build();
            size_t const close = m_outside[std::min(from, m_text.size())];
            return close == NONE ? std::nullopt : std::optional(close);
        }

    private:
        static constexpr size_t NONE = SIZE_MAX;
        static constexpr std::string_view QUOTES = "\"'`";

        // Example: in "%>"%> with its quotes, the pair at 1 lies inside the string. Going
        // backwards, position 4 closes at 4, the quote at 3 makes 4 the closing for a search
        // inside the string, and the quote at 0 takes that over: find(0) gives 4, not 1.
        void build()
        {
            size_t const n = m_text.size();
            // The extra entry stands for a search starting at the very end, which finds nothing;
            // it also lets the loop read p + 1 at the last character.
            m_outside.assign(n + 1, NONE);
            // For each quote, the closing of a search inside such a string at
            // p + 1 and p + 2.
            std::array<std::array<size_t, 2>, 3> inside {};
            for (auto& next : inside)
                next = { NONE, NONE };
            for (size_t p = n; p-- > 0;) {
                char const c = m_text[p];
                std::array<size_t, 3> here {};
                for (size_t q = 0; q < QUOTES.size(); ++q) {
                    // A string of kind q ends at its own quote, and the search goes on outside
                    // right after it. The two other quote characters are ordinary text in it.
                    if (c == QUOTES[q])
                        here[q] = m_outside[p + 1];
                    else if (c == '\\')
                        here[q] = inside[q][1];
                    else
                        here[q] = inside[q][0];
                }
                // The index into QUOTES is also the index into `inside`, so both must keep the
                // same order.
                size_t const quote = QUOTES.find(c);
                if (c == '%' && p + 1 < n && m_text[p + 1] == '>')
                    m_outside[p] = p;
                else if (quote != std::string_view::npos)
                    m_outside[p] = inside[quote][0];
                else
                    m_outside[p] = m_outside[p + 1];
                // Moves the window one place down: for the next p, this position is p + 1 and the
                // former p + 1 is p + 2. It must come after m_outside[p] is set, which still needs
                // the old values.
                for (size_t q = 0; q < QUOTES.size(); ++q)
                    inside[q] = { here[q], inside[q][0] };
            }
        }

        std::string_view m_text;
        std::vector<size_t> m_outside;
    };

    // What a mark next to a tag's delimiter does to the white space on that side: Chomp takes one
    // line end, Trim takes the whole run, Keep takes nothing.
    enum class Space { Keep, Chomp, Trim };

    Space space_mark(char c)
    {
        if (c == '-')
            return Space::Chomp;
        if (c == '_')
            return Space::Trim;
        return Space::Keep;
    }

    // Reads the inside of a tag, its delimiters and marks already cut off. " tp.file.cursor(1); "
    // gives the path tp, file, cursor and the one argument 1. Without parentheses `args` stays
    // absent, with "()" it is an empty list. The list ends the path, so "tp.a.b().c" leaves text
    // over and is no call.
    std::optional<Call> parse_call(std::string_view text)
    {
        Reader reader(text);
        reader.skip_space();
        auto first = reader.ident();
        if (!first)
            return std::nullopt;
        Call call;
        call.path.push_back(std::move(*first));
        while (true) {
            reader.skip_space();
            if (reader.skip('.')) {
                reader.skip_space();
                auto name = reader.ident();
                if (!name)
                    return std::nullopt;
                call.path.push_back(std::move(*name));
                continue;
            }
            if (reader.skip('(')) {
                call.args = reader.list(')');
                if (!call.args)
                    return std::nullopt;
            }
            break;
        }
        reader.skip_space();
        // The semicolon is optional, hence the ignored result; a second one would fail the end
        // check below.
        reader.skip(';');
        reader.skip_space();
        if (!reader.at_end() || call.path.front() != "tp")
            return std::nullopt;
        return call;
    }

    // Works through the text once: `run` looks for openings, while `field` and `call` append
    // parts. Every part goes in through `flush` first, so that the literal text before a tag
    // precedes it in the result.
    class Scanner {
    public:
        explicit Scanner(std::string_view text)
            : m_text(text)
            , m_closer(text)
        {
        }

        Template run()
        {
            size_t at = 0;
            // The next of each opening is remembered: searching afresh from
            // every tag would scan to the end of the text for an opening that
            // never comes again.
            size_t braces = m_text.find("{{");
            size_t percent = m_text.find("<%");
            while (at < m_text.size()) {
                // Only a remembered position that lies behind `at` is out of date, for example a
                // "{{" inside the quoted argument of a call just read. Once npos, it stays npos.
                if (braces != std::string_view::npos && braces < at)
                    braces = m_text.find("{{", at);
                if (percent != std::string_view::npos && percent < at)
                    percent = m_text.find("<%", at);
                // npos is the largest size_t, so the minimum is the nearer opening, or npos when
                // neither is left.
                size_t const tag = std::min(braces, percent);
                if (tag == std::string_view::npos) {
                    m_buffer += m_text.substr(at);
                    break;
                }
                m_buffer += m_text.substr(at, tag - at);
                if (tag == braces) {
                    auto const next = field(tag);
                    // Without a "}}" ahead, no later field could close either, and the whole rest
                    // is kept as literal text, any "<%" in it included.
                    if (!next) {
                        m_buffer += m_text.substr(tag);
                        break;
                    }
                    at = *next;
                    continue;
                }
                auto const next = call(tag);
                if (next) {
                    at = *next;
                    continue;
                }
                // No call: the "<%" stays literal and whatever follows it is
                // scanned as ordinary text, where a later tag may still start.
                m_buffer += "<%";
                // Only the opening is passed over. "<% {{title}} %>" is no call, but still gives
                // the literal "<% ", the field and the literal " %>".
                at = tag + 2;
            }
            flush();
            return std::move(m_result);
        }

    private:
        // Empties the buffer into one literal part. Skipping an empty buffer keeps the rule that a
        // literal is never empty, so adjacent tags have nothing between them.
        void flush()
        {
            if (!m_buffer.empty())
                m_result.parts.push_back(Literal { std::exchange(m_buffer, {}) });
        }

        // Returns where scanning goes on, or none when the rest is literal.
        std::optional<size_t> field(size_t open)
        {
            size_t const close = m_text.find("}}", open + 2);
            if (close == std::string_view::npos)
                return std::nullopt;
            std::string_view const inner = utf8::trim(m_text.substr(open + 2, close - open - 2));
            Field field;
            // The first colon splits, later ones belong to the format: "{{time:HH:mm}}" has the
            // name "time" and the format "HH:mm". Since `inner` is trimmed but the format is not,
            // "{{date: YYYY }}" keeps the space before YYYY and loses the one after it.
            size_t const colon = inner.find(':');
            if (colon == std::string_view::npos) {
                field.name = inner;
            } else {
                field.name = utf8::trim(inner.substr(0, colon));
                field.format = std::string(inner.substr(colon + 1));
            }
            field.raw = m_text.substr(open, close + 2 - open);
            flush();
            m_result.parts.push_back(std::move(field));
            return close + 2;
        }

        // Returns where scanning goes on after the tag, or none when the tag
        // is no call.
        std::optional<size_t> call(size_t open)
        {
            size_t start = open + 2;
            Space left = Space::Keep;
            if (start < m_text.size()) {
                // A tag starting with "<%*" is rejected before a closing is sought, so it stays as
                // written.
                if (m_text[start] == '*')
                    return std::nullopt;
                left = space_mark(m_text[start]);
                if (left != Space::Keep)
                    ++start;
            }
            auto const close = m_closer.find(start);
            if (!close)
                return std::nullopt;
            // The text starts after the left mark, so in "<%-%>" the single mark is not read again
            // as a right one.
            std::string_view call_text = m_text.substr(start, *close - start);
            Space right = Space::Keep;
            if (!call_text.empty()) {
                // The last character counts as a mark even when it could end a name: "<%
                // tp.a.b_%>" calls b and trims what follows.
                right = space_mark(call_text.back());
                if (right != Space::Keep)
                    call_text.remove_suffix(1);
            }
            auto parsed = parse_call(call_text);
            if (!parsed)
                return std::nullopt;
            // The buffer may change only now that the call has parsed, since a rejected tag must
            // leave the text before it intact. It holds just the text since the last part, so
            // trimming cannot reach past an earlier tag.
            if (left == Space::Chomp && m_buffer.ends_with('\n')) {
                m_buffer.pop_back();
                if (m_buffer.ends_with('\r'))
                    m_buffer.pop_back();
            } else if (left == Space::Trim) {
                m_buffer.resize(utf8::trim_end(m_buffer).size());
            }
            flush();
            m_result.parts.push_back(
                CallTag { std::move(*parsed), std::string(m_text.substr(open, *close + 2 - open)) });
            // White space taken by the right mark is skipped in the source and ends up in no part:
            // "a", a line feed, "<%- tp.a.b -%>", a line feed and "b" give the literals "a" and
            // "b" around the call.
            size_t next = *close + 2;
            std::string_view const rest = m_text.substr(next);
            if (right == Space::Chomp && rest.starts_with("\r\n"))
                next += 2;
            else if (right == Space::Chomp && rest.starts_with('\n'))
                next += 1;
            else if (right == Space::Trim)
                next += rest.size() - utf8::trim_start(rest).size();
            return next;
        }

        std::string_view m_text;
        Template m_result;
        std::string m_buffer;
        Closer m_closer;
    };

} // namespace

std::string Arg::text() const
{
    if (auto const* text = std::get_if<std::string>(&value))
        return *text;
    if (auto const* flag = std::get_if<bool>(&value))
        return *flag ? "true" : "false";
    if (auto const* number = std::get_if<double>(&value)) {
        // Below this bound a double holds whole numbers exactly and the cast to int64_t cannot
        // overflow. Negative zero comes out as "0".
        if (std::abs(*number) < 1e15 && std::trunc(*number) == *number)
            return std::to_string(static_cast<int64_t>(*number));
        // Fixed notation with no precision given is the shortest text that
        // reads back as the same value; 310 digits hold the largest double.
        std::array<char, 400> buffer {};
        auto const result
            = std::to_chars(buffer.data(), buffer.data() + buffer.size(), *number, std::chars_format::fixed);
        return std::string(buffer.data(), result.ptr);
    }
    std::string out;
    // The list is the only kind left. Nested lists flatten into the same text: [1, ["a", true]]
    // becomes "1, a, true", and an empty list the empty text.
    List const& list = std::get<List>(value);
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += list[i].text();
    }
    return out;
}

// Only the outer list is split: [["a", "b"], "c"] gives "a, b" and "c". An empty list gives no
// texts, whereas an empty text gives one.
std::vector<std::string> Arg::texts() const
{
    auto const* list = std::get_if<List>(&value);
    if (list == nullptr)
        return { text() };
    std::vector<std::string> out;
    out.reserve(list->size());
    for (Arg const& element : *list)
        out.push_back(element.text());
    return out;
}

std::vector<Call> Template::calls() const
{
    std::vector<Call> out;
    for (Part const& part : parts) {
        if (auto const* tag = std::get_if<CallTag>(&part))
            out.push_back(tag->call);
    }
    return out;
}

// The parts hold copies, not views, so `text` need only live as long as this call.
Template parse(std::string_view text)
{
    return Scanner(text).run();
}

void Reader::skip_space()
{
    while (m_at < m_text.size()) {
        char const c = m_text[m_at];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r')
            return;
        ++m_at;
    }
}

bool Reader::skip(char c)
{
    if (m_at >= m_text.size() || m_text[m_at] != c)
        return false;
    ++m_at;
    return true;
}

std::optional<std::string> Reader::ident()
{
    size_t const start = m_at;
    while (m_at < m_text.size() && is_ident_char(m_text[m_at]))
        ++m_at;
    // The first test also covers the end of the text, where m_text[start] must not be read.
    if (m_at == start || is_digit(m_text[start]))
        return std::nullopt;
    return std::string(m_text.substr(start, m_at - start));
}

std::optional<std::vector<Arg>> Reader::list(char close)
{
    return list(close, 0);
}

// The parentheses of a call are depth 0 and each "[" inside adds one, so 63 nested brackets pass
// and the 64th fails.
std::optional<std::vector<Arg>> Reader::list(char close, int depth)
{
    if (depth >= MAX_DEPTH)
        return std::nullopt;
    std::vector<Arg> args;
    while (true) {
        skip_space();
        if (at_end())
            return std::nullopt;
        // Tested before each argument, which allows an empty list and a comma before the closing
        // bracket: "[1, ]" has one element.
        if (skip(close))
            return args;
        auto arg = argument(depth);
        if (!arg)
            return std::nullopt;
        args.push_back(std::move(*arg));
        skip_space();
        if (at_end())
            return std::nullopt;
        if (skip(close))
            return args;
        if (!skip(','))
            return std::nullopt;
    }
}

// Must not be called at the end of the text; `list` checks that first. The first character alone
// picks the kind, with no second attempt at another.
std::optional<Arg> Reader::argument(int depth)
{
    char const c = m_text[m_at];
    if (is_quote(c)) {
        auto text = quoted();
        if (!text)
            return std::nullopt;
        return Arg { std::move(*text) };
    }
    if (c == '[') {
        ++m_at;
        auto list = this->list(']', depth + 1);
        if (!list)
            return std::nullopt;
        return Arg { std::move(*list) };
    }
    if (c == '-' || is_digit(c)) {
        auto const value = number();
        if (!value)
            return std::nullopt;
        return Arg { *value };
    }
    auto const name = ident();
    if (name == "true" || name == "false")
        return Arg { *name == "true" };
    // Becomes an empty text, so is_text() holds for it. Any other bare word fails, and the whole
    // call with it.
    if (name == "null" || name == "undefined")
        return Arg { std::string() };
    return std::nullopt;
}

std::optional<std::string> Reader::quoted()
{
    char const quote = m_text[m_at++];
    std::string out;
    while (m_at < m_text.size()) {
        char const c = m_text[m_at++];
        // Bytes are copied one by one, so validity is judged once the string is complete.
        if (c == quote)
            return utf8::is_valid(out) ? std::optional(std::move(out)) : std::nullopt;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (m_at >= m_text.size())
            return std::nullopt;
        char const escaped = m_text[m_at++];
        // Any character but t and n stands for itself after a backslash, which covers quotes and
        // the backslash. Closer skips that same character, so both agree on where a string ends.
        out += escaped == 't' ? '\t' : escaped == 'n' ? '\n' : escaped;
    }
    return std::nullopt;
}

std::optional<double> Reader::number()
{
    // Steps over the first character, a "-" or a digit, which the loop would not accept as a sign.
    size_t const start = m_at++;
    while (m_at < m_text.size() && (is_digit(m_text[m_at]) || m_text[m_at] == '.'))
        ++m_at;
    std::string_view const text = m_text.substr(start, m_at - start);
    double value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole run must be one number: "1.2.3" converts only up to "1.2" and fails, as do a lone
    // "-" and a value too large for a double.
    if (error != std::errc {} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace wendle_core::templates
