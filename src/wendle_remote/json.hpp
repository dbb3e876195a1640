#pragma once

// The service's JSON as it was written: a parsed tree that keeps repeated
// keys, signs and number spellings (a DOM would fold a key given twice into
// one, big integers into floats and -0 into 0), and a writer that puts keys
// in the order the caller gives them.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wendle_shared/result.hpp"

namespace wendle_remote::json {

struct Member;

struct Value {
    enum class Type : uint8_t { Null, Bool, Unsigned, Negative, Float, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    /// An unsigned number as written; a negative number's magnitude is not
    /// kept, as nothing here reads one.
    uint64_t number = 0;
    /// A string's text, or a float's spelling.
    std::string text;
    std::vector<Value> items;
    /// An object's members in the order written, a repeated key each time.
    std::vector<Member> members;
    /// How far the reader had got when it met the value: where a refusal
    /// about it is reported.
    size_t at = 0;
};

/// A struct of its own, not a pair: a standard container may hold a type
/// that is still incomplete, a pair may not.
struct Member {
    std::string key;
    Value value;
};

/// The tree of `body`, or the reader's description of a syntax error with its
/// line and column. Nesting deeper than 128 is refused.
wendle_shared::Result<Value> parse(std::string_view body);

/// "line {} column {}" of a byte offset.
std::string position(std::string_view body, size_t offset);

/// `text` as a JSON string, quotes included; bytes that aren't UTF-8 are
/// written as U+FFFD.
void quote(std::string& out, std::string_view text);

/// A compact object or array writer: keys and values in call order.
class Writer {
public:
    Writer& open_object();
    Writer& close_object();
    Writer& open_array();
    Writer& close_array();
    Writer& key(std::string_view name);
    Writer& string(std::string_view text);
    Writer& number(uint64_t value);
    Writer& boolean(bool value);
    Writer& null();
    /// Bytes already written as JSON.
    Writer& raw(std::string_view json);
    std::string take() { return std::move(m_out); }
    /// Room for what is about to be written, so a long document isn't
    /// copied each time it outgrows its buffer.
    void reserve(size_t bytes) { m_out.reserve(bytes); }

private:
    void comma();
    std::string m_out;
    bool m_first = true;
};

} // namespace wendle_remote::json
