/*
 * Turns JSON text into a tree of Values and, separately, builds JSON text piece by piece. parse
 * runs the library's event parser over Counting iterators, which publish the read position through
 * one shared cursor; Builder copies it into the `at` of the values it places. Unreadable or too
 * deeply nested text comes back as InvalidData. Writer's calls append straight to m_out in
 * document order, and a single flag decides where commas go.
 */
#include "wendle_remote/json.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <iterator>

#include "wendle_shared/escape.hpp"

namespace wendle_remote::json {

namespace {

    // Containers that may be open at once: the 128th is accepted, the 129th ends the parse. The
    // bound also limits the recursion when a nested Value is destroyed.
    constexpr size_t MAX_DEPTH = 128;

    // Tells the tree builder how far the parser has read, so refusals about
    // a value can say where it is.
    struct Counting {
        using iterator_category = std::forward_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = char const*;
        using reference = char const&;

        char const* at = nullptr;
        // Points to a position held outside the iterator: the parser works on its own copies, and
        // each of them has to report to the same place.
        char const** cursor = nullptr;

        reference operator*() const { return *at; }
        Counting& operator++()
        {
            ++at;
            *cursor = at;
            return *this;
        }
        Counting operator++(int)
        {
            Counting before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(Counting const& a, Counting const& b) { return a.at == b.at; }
    };

    class Builder {
    public:
        using number_integer_t = nlohmann::json::number_integer_t;
        using number_unsigned_t = nlohmann::json::number_unsigned_t;
        using number_float_t = nlohmann::json::number_float_t;
        using string_t = std::string;
        using binary_t = nlohmann::json::binary_t;

        Builder(char const* begin, char const* const* cursor)
            : m_begin(begin)
            , m_cursor(cursor)
        {
        }

        bool null() { return put(of(Value::Type::Null)); }
        bool boolean(bool value)
        {
            Value v = of(Value::Type::Bool);
            v.boolean = value;
            return put(std::move(v));
        }
        // The library sends only numbers with a minus sign here, so the type alone records that
        // and the value itself is dropped.
        bool number_integer(number_integer_t) { return put(of(Value::Type::Negative)); }
        bool number_unsigned(number_unsigned_t value)
        {
            Value v = of(Value::Type::Unsigned);
            v.number = value;
            return put(std::move(v));
        }
        // Also receives whole numbers too large for 64 bits, such as 18446744073709551616. Keeping
        // the spelling loses no digit to rounding.
        bool number_float(number_float_t, string_t const& spelled)
        {
            Value v = of(Value::Type::Float);
            v.text = spelled;
            return put(std::move(v));
        }
        bool string(string_t& text)
        {
            Value v = of(Value::Type::String);
            v.text = std::move(text);
            return put(std::move(v));
        }
        bool binary(binary_t&) { return false; }
        bool start_object(size_t) { return open(Value::Type::Object); }
        bool key(string_t& name)
        {
            // m_keys has one slot for each open container, arrays included, so the top slot
            // belongs to the object being read. In {"a":{"b":1}} the "a" waits one slot below
            // while "b" is filled and used.
            m_keys.back() = std::move(name);
            return true;
        }
        bool end_object() { return close(); }
        bool start_array(size_t) { return open(Value::Type::Array); }
        bool end_array() { return close(); }
        bool parse_error(size_t, std::string const&, nlohmann::detail::exception const& error)
        {
            std::string_view what = error.what();
            // "[json.exception.parse_error.101] parse error at line 1, ..."
            if (size_t const bracket = what.find("] "); what.starts_with('[') && bracket != std::string_view::npos)
                what.remove_prefix(bracket + 2);
            m_problem = std::string(what);
            return false;
        }

        std::optional<Value> take() { return std::move(m_root); }
        std::string const& problem() const { return m_problem; }
        bool too_deep() const { return m_too_deep; }

    private:
        static Value of(Value::Type type)
        {
            Value v;
            v.type = type;
            return v;
        }
        // How far the parser has read, which is past a scalar's last character rather than at its
        // start. A number ends only when the next character is seen, so 12 in [12,3] gives 4.
        size_t offset() const { return static_cast<size_t>(*m_cursor - m_begin); }

        bool put(Value value)
        {
            value.at = offset();
            if (m_stack.empty()) {
                m_root = std::move(value);
                return true;
            }
            Value& parent = m_stack.back();
            // Members are appended without a lookup: a repeated name stays as a second member, in
            // source order, for the reader of the tree to notice.
            if (parent.type == Value::Type::Object)
                parent.members.push_back(Member { std::move(m_keys.back()), std::move(value) });
            else
                parent.items.push_back(std::move(value));
            return true;
        }
        bool open(Value::Type type)
        {
            if (m_stack.size() >= MAX_DEPTH) {
                m_too_deep = true;
                return false;
            }
            Value v = of(type);
            v.at = offset();
            m_stack.push_back(std::move(v));
            m_keys.emplace_back();
            return true;
        }
        bool close()
        {
            // Both stacks are popped before put, so that the finished container lands in its
            // parent under the parent's waiting key. put stamps the closing position on it, hence
            // the opening one is saved first and written back after.
            Value done = std::move(m_stack.back());
            m_stack.pop_back();
            m_keys.pop_back();
            size_t const at = done.at;
            bool const ok = put(std::move(done));
            // A container is reported where it began.
            Value& placed = m_stack.empty()                  ? *m_root
                : m_stack.back().type == Value::Type::Object ? m_stack.back().members.back().value
                                                             : m_stack.back().items.back();
            placed.at = at;
            return ok;
        }

        char const* m_begin;
        char const* const* m_cursor;
        std::vector<Value> m_stack;
        std::vector<std::string> m_keys;
        std::optional<Value> m_root;
        std::string m_problem;
        bool m_too_deep = false;
    };

} // namespace

std::string position(std::string_view body, size_t offset)
{
    offset = std::min(offset, body.size());
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < offset; ++i) {
        if (body[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return fmt::format("line {} column {}", line, column);
}

wendle_shared::Result<Value> parse(std::string_view body)
{
    char const* cursor = body.data();
    Counting const first { body.data(), &cursor };
    Counting const last { body.data() + body.size(), &cursor };
    Builder builder(body.data(), &cursor);
    bool parsed = false;
    try {
        parsed = nlohmann::json::sax_parse(first, last, &builder);
    } catch (std::exception const& error) {
        return wendle_shared::fail(wendle_shared::ErrorKind::InvalidData, error.what());
    }
    // Comes before the general failure check because a refusal by open never reaches parse_error:
    // m_problem is empty then, and the user would read just "not JSON".
    if (builder.too_deep())
        return wendle_shared::fail(wendle_shared::ErrorKind::InvalidData,
            fmt::format("nested too deeply at {}", position(body, static_cast<size_t>(cursor - body.data()))));
    auto root = builder.take();
    if (!parsed || !root)
        return wendle_shared::fail(wendle_shared::ErrorKind::InvalidData,
            builder.problem().empty() ? std::string("not JSON") : builder.problem());
    return std::move(*root);
}

void quote(std::string& out, std::string_view text)
{
    wendle_shared::escape::append(out, text, wendle_shared::escape::Form::Json);
}

// One flag serves every depth, since a closed container counts as an element of the one around it.
// In {"a":[1,2],"b":null}, "[" sets the flag so 1 gets no comma, 2 gets one, and "]" clears it so
// "b" gets one too.
void Writer::comma()
{
    if (!m_first)
        m_out += ',';
    m_first = false;
}

Writer& Writer::open_object()
{
    comma();
    m_out += '{';
    m_first = true;
    return *this;
}

Writer& Writer::close_object()
{
    m_out += '}';
    m_first = false;
    return *this;
}

Writer& Writer::open_array()
{
    comma();
    m_out += '[';
    m_first = true;
    return *this;
}

Writer& Writer::close_array()
{
    m_out += ']';
    m_first = false;
    return *this;
}

Writer& Writer::key(std::string_view name)
{
    comma();
    quote(m_out, name);
    m_out += ':';
    // The value that follows takes no comma of its own.
    m_first = true;
    return *this;
}

Writer& Writer::string(std::string_view text)
{
    comma();
    quote(m_out, text);
    return *this;
}

Writer& Writer::number(uint64_t value)
{
    comma();
    fmt::format_to(std::back_inserter(m_out), "{}", value);
    return *this;
}

Writer& Writer::boolean(bool value)
{
    comma();
    m_out += value ? "true" : "false";
    return *this;
}

Writer& Writer::null()
{
    comma();
    m_out += "null";
    return *this;
}

// The text goes in unchecked and unescaped, so it must be exactly one complete JSON value; an
// empty one after key would leave the member without a value.
Writer& Writer::raw(std::string_view json)
{
    comma();
    m_out += json;
    return *this;
}

} // namespace wendle_remote::json
