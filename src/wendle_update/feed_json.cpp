/*
 * Reads a JSON document into a tree of `Node`s and gives typed access to it. `parse` runs the
 * library's event parser over `Counted` iterators, which publish the read position through a
 * shared pointer; `TreeBuilder` takes the events and stamps that position on each node. `Fields`
 * and the `as_` functions then check kinds and turn a stored offset into a line and column with
 * `where`. The document's text is needed again for that, so it must outlive any `Fields` made over
 * it.
 */
#include "wendle_update/feed_json.hpp"

#include <iterator>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace wendle_update::feed_json {

using wendle_shared::Result;

namespace {

    using wendle_shared::ErrorKind;

    // A character iterator that tells how far the parser has read, so each
    // event knows where in the document it happened.
    struct Counted {
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = char const*;
        using reference = char const&;

        char const* at = nullptr;
        // Shared by the copies of the iterator: the parser works on its own copy, yet each step
        // shows up in the one variable `parse` owns.
        char const** read = nullptr;

        reference operator*() const { return *at; }
        Counted& operator++()
        {
            ++at;
            *read = at;
            return *this;
        }
        Counted operator++(int)
        {
            Counted before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(Counted const& a, Counted const& b) { return a.at == b.at; }
    };

    // Receives the parser's events in document order. `m_open` holds the containers not yet
    // closed, innermost last, and a new value goes into the last of them. A handler that returns
    // false ends the parse, with the reason in `m_error`.
    class TreeBuilder {
    public:
        using json = nlohmann::json;

        TreeBuilder(char const* start, char const* const* read)
            : m_start(start)
            , m_read(read)
        {
        }

        bool null() { return scalar(Node::Kind::Null); }
        bool boolean(bool) { return scalar(Node::Kind::Boolean); }
        // The parser sends negative integers here and non-negative ones to `number_unsigned`. So
        // -5 becomes an `Integer`, which `as_size` refuses.
        bool number_integer(json::number_integer_t value)
        {
            Node& node = add(Node::Kind::Integer);
            node.text = std::to_string(value);
            return true;
        }
        bool number_unsigned(json::number_unsigned_t value)
        {
            Node& node = add(Node::Kind::Unsigned);
            node.unsigned_value = value;
            node.text = std::to_string(value);
            return true;
        }
        // An integer too large for 64 bits arrives here as well: 18446744073709551616 becomes a
        // `Float` and is no size. The source text is kept, so an error can quote the number as it
        // was written.
        bool number_float(json::number_float_t, json::string_t const& text)
        {
            add(Node::Kind::Float).text = text;
            return true;
        }
        bool string(json::string_t& value)
        {
            add(Node::Kind::String).text = std::move(value);
            return true;
        }
        bool binary(json::binary_t&) { return scalar(Node::Kind::Null); }
        bool start_object(std::size_t) { return open(Node::Kind::Object); }
        bool key(json::string_t& name)
        {
            // Held until the value's own event, when `add` pairs the two. The offset is taken now
            // because by then the parser has read on.
            m_key = std::move(name);
            m_key_at = offset();
            return true;
        }
        bool end_object() { return close(); }
        bool start_array(std::size_t) { return open(Node::Kind::Array); }
        bool end_array() { return close(); }
        bool parse_error(std::size_t, std::string const&, nlohmann::detail::exception const& error)
        {
            std::string_view text = error.what();
            // "[json.exception.parse_error.101] parse error at line 1, ...": the
            // bracketed name is the library's, not a description.
            if (text.starts_with('[')) {
                if (std::size_t const close = text.find("] "); close != std::string_view::npos)
                    text.remove_prefix(close + 2);
            }
            m_error = std::string(text);
            return false;
        }

        Node take_root() { return std::move(m_root); }
        std::string const& error() const { return m_error; }

    private:
        // How far the parser has read, not where the current token began.
        std::size_t offset() const { return static_cast<std::size_t>(*m_read - m_start); }

        Node& add(Node::Kind kind)
        {
            Node node;
            node.kind = kind;
            node.at = offset();
            // Nothing open means this is the document's outermost value.
            if (m_open.empty()) {
                m_root = std::move(node);
                return m_root;
            }
            Node& parent = *m_open.back();
            if (parent.kind == Node::Kind::Array) {
                parent.items.push_back(std::move(node));
                return parent.items.back();
            }
            // `members` and `key_at` must grow together: `Fields::optional` uses one index for
            // both.
            parent.members.emplace_back(std::move(m_key), std::move(node));
            parent.key_at.push_back(m_key_at);
            return parent.members.back().second;
        }

        bool scalar(Node::Kind kind)
        {
            add(kind);
            return true;
        }

        bool open(Node::Kind kind)
        {
            // Tested before the node is added: 64 containers may be open at once and the 65th is
            // refused. The limit also bounds the recursion when the nested nodes are destroyed.
            if (m_open.size() >= MAX_DEPTH) {
                m_error = fmt::format("it nests deeper than {} levels at {}", MAX_DEPTH,
                    where(std::string_view(m_start, offset()), offset()));
                return false;
            }
            // Pointers on the stack stay valid: only the innermost open
            // container grows, and it is never an element of itself.
            m_open.push_back(&add(kind));
            return true;
        }

        bool close()
        {
            // The end is what `Fields::required` points to when a field is missing, as an absent
            // field has no place of its own.
            m_open.back()->end = offset();
            m_open.pop_back();
            return true;
        }

        char const* m_start;
        char const* const* m_read;
        Node m_root;
        std::vector<Node*> m_open;
        std::string m_key;
        std::size_t m_key_at = 0;
        std::string m_error;
    };

    // The words for a node in `wrong_type`. Numbers are quoted, while strings are named by kind
    // alone, so a long value doesn't fill the message.
    std::string found(Node const& node)
    {
        switch (node.kind) {
        case Node::Kind::Null:
            return "null";
        case Node::Kind::Boolean:
            return "a boolean";
        case Node::Kind::Integer:
        case Node::Kind::Unsigned:
            return fmt::format("integer `{}`", node.text);
        case Node::Kind::Float:
            return fmt::format("floating point `{}`", node.text);
        case Node::Kind::String:
            return "a string";
        case Node::Kind::Array:
            return "a list";
        case Node::Kind::Object:
            return "an object";
        }
        return "a value";
    }

    tl::unexpected<wendle_shared::Error> refuse(std::string message)
    {
        return wendle_shared::fail(ErrorKind::InvalidData, std::move(message));
    }

} // namespace

Result<Node> parse(std::string_view document)
{
    char const* read = document.data();
    Counted const first { document.data(), &read };
    Counted const last { document.data() + document.size(), &read };
    TreeBuilder builder(document.data(), &read);
    // The final `true` makes the parser refuse anything but white space after the value, so two
    // documents in a row don't pass as the first one.
    bool const parsed = nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json, true);
    if (!parsed)
        return refuse(builder.error().empty() ? "it isn't JSON" : builder.error());
    return builder.take_root();
}

std::string where(std::string_view document, std::size_t at)
{
    at = std::min(at, document.size());
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < at; ++i) {
        if (document[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return fmt::format("line {}, column {}", line, at - line_start);
}

wendle_shared::Error wrong_type(Node const& node, std::string_view document, std::string_view expected)
{
    return wendle_shared::Error(ErrorKind::InvalidData,
        fmt::format("invalid type: {}, expected {} at {}", found(node), expected, where(document, node.at)));
}

Result<std::string> as_string(Node const& node, std::string_view document)
{
    if (node.kind != Node::Kind::String)
        return tl::unexpected(wrong_type(node, document, "a string"));
    return node.text;
}

Result<std::uint64_t> as_size(Node const& node, std::string_view document)
{
    if (node.kind != Node::Kind::Unsigned)
        return tl::unexpected(wrong_type(node, document, "a 64-bit unsigned integer"));
    return node.unsigned_value;
}

// The result points into `node` and views `document` without copying either, so both must outlive
// it.
Result<Fields> Fields::of(Node const& node, std::string_view document, std::string_view type)
{
    if (node.kind != Node::Kind::Object)
        return tl::unexpected(wrong_type(node, document, type));
    return Fields(node, document);
}

Result<Node const*> Fields::optional(std::string_view key, bool null_is_absent) const
{
    // Goes through the whole list even after a match, since that is how a second one is found. The
    // error names the later key's place.
    Node const* value = nullptr;
    for (std::size_t i = 0; i < m_node->members.size(); ++i) {
        if (m_node->members[i].first != key)
            continue;
        if (value)
            return refuse(fmt::format("duplicate field `{}` at {}", key, where(m_document, m_node->key_at[i])));
        value = &m_node->members[i].second;
    }
    // Comes after the search, so a repeated key fails even if its values are null.
    if (value && null_is_absent && value->kind == Node::Kind::Null)
        return nullptr;
    return value;
}

Result<Node const*> Fields::required(std::string_view key) const
{
    // Null counts as present here; the typed readers then refuse it as a wrong type.
    Node const* value = WENDLE_TRY(optional(key));
    if (!value)
        return refuse(fmt::format("missing field `{}` at {}", key, where(m_document, m_node->end)));
    return value;
}

Result<std::string> Fields::string(std::string_view key) const
{
    return as_string(*WENDLE_TRY(required(key)), m_document);
}

Result<std::string> Fields::string_or_empty(std::string_view key) const
{
    Node const* value = WENDLE_TRY(optional(key));
    if (!value)
        return std::string();
    return as_string(*value, m_document);
}

Result<std::uint64_t> Fields::size(std::string_view key) const
{
    return as_size(*WENDLE_TRY(required(key)), m_document);
}

} // namespace wendle_update::feed_json
