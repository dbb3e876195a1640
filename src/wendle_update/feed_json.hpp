#pragma once

// The strict reading of the feed's JSON documents. The usual DOM keeps the
// last of two equal keys without a word, so documents are read through the
// parser's event interface into a tree that keeps every member in order;
// the readers then refuse a field given twice, while maps (platforms,
// channel versions) keep the later entry. Each value remembers where it
// stood, so an error names its line and column.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wendle_shared/result.hpp"

namespace wendle_update::feed_json {

struct Node {
    enum class Kind { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };
    Kind kind = Kind::Null;
    /// The byte offset just past the value's first token.
    std::size_t at = 0;
    /// For arrays and objects, the offset just past the closing bracket.
    std::size_t end = 0;
    /// A string's value, or a number's text as written.
    std::string text;
    std::uint64_t unsigned_value = 0;
    std::vector<Node> items;
    /// Every member in document order, repeated keys included.
    std::vector<std::pair<std::string, Node>> members;
    /// Where each member's key ended, beside `members`.
    std::vector<std::size_t> key_at;
};

/// Containers nested deeper than this are refused rather than built.
inline constexpr std::size_t MAX_DEPTH = 64;

/// The one JSON value `document` holds (white space around it only), or the
/// parser's description of the first problem.
wendle_shared::Result<Node> parse(std::string_view document);

/// "line L, column C" of `at` in `document`.
std::string where(std::string_view document, std::size_t at);

/// The members of an object read as a fixed set of fields: each field may
/// come once, anything else is skipped.
class Fields {
public:
    /// Fails unless `node` is an object; `type` names it in the error
    /// ("struct Asset").
    static wendle_shared::Result<Fields> of(Node const& node, std::string_view document, std::string_view type);

    /// The field's value, or none when absent (null included when
    /// `null_is_absent`); fails when the key comes twice.
    wendle_shared::Result<Node const*> optional(std::string_view key, bool null_is_absent = false) const;
    /// Fails also when absent.
    wendle_shared::Result<Node const*> required(std::string_view key) const;

    wendle_shared::Result<std::string> string(std::string_view key) const;
    /// Absent reads as empty.
    wendle_shared::Result<std::string> string_or_empty(std::string_view key) const;
    wendle_shared::Result<std::uint64_t> size(std::string_view key) const;

private:
    Fields(Node const& node, std::string_view document)
        : m_node(&node)
        , m_document(document)
    {
    }
    Node const* m_node;
    std::string_view m_document;
};

/// A string value, or why not.
wendle_shared::Result<std::string> as_string(Node const& node, std::string_view document);
/// A non-negative integer that fits 64 bits, or why not.
wendle_shared::Result<std::uint64_t> as_size(Node const& node, std::string_view document);
/// "invalid type: {what the node is}, expected {expected} at line L, column C".
wendle_shared::Error wrong_type(Node const& node, std::string_view document, std::string_view expected);

} // namespace wendle_update::feed_json
