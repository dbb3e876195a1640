#pragma once

// Reading YAML that scripts hand over into JSON values. Any text may come
// from a script, so the reading is capped: its size, how deep collections
// nest, and how many values it makes, where an alias counts all it stands
// for each time it is used, so aliases that multiply can't exhaust memory.

#include "rune/result.hpp"
#include "wendle_core/json.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wendle_script::formats {

using Json = wendle_core::json::Value;

/// The most text either reader takes: 1 MiB.
inline constexpr std::size_t TEXT_LIMIT = 1'048'576;
/// The most collections open at once while reading YAML.
inline constexpr std::size_t NEST_LIMIT = 64;
/// The most values one YAML read makes.
inline constexpr std::size_t VALUE_LIMIT = 100'000;

/// "it's more than 1 MB".
std::string too_long();

/// 1 for a scalar or an empty collection; 1 and all it holds for the rest.
std::size_t size(Json const& json);

/// The value of a plain scalar read by its text alone: null, true and false
/// in their few spellings, integers (decimal, "+", "0x", "0o"), floats that
/// hold a digit, and otherwise the text itself.
Json plain_scalar(std::string_view text);

/// One collection open while reading.
struct Frame {
    enum class Kind : std::uint8_t { Sequence, Mapping };
    Kind kind = Kind::Sequence;
    /// An array for a sequence, an object for a mapping.
    Json value;
    /// A mapping's key waiting for its value.
    std::optional<std::string> pending;
    /// The parser's anchor number; 0 for none.
    std::uint64_t anchor = 0;

    static Frame sequence(std::uint64_t anchor) { return { Kind::Sequence, Json::array(), std::nullopt, anchor }; }
    static Frame mapping(std::uint64_t anchor) { return { Kind::Mapping, Json::object(), std::nullopt, anchor }; }
};

/// What the YAML parser reports, one event at a time.
namespace event {
    struct Alias {
        std::uint64_t anchor;
    };
    struct Scalar {
        std::string text;
        /// Plain, neither quoted nor a block.
        bool plain;
        std::uint64_t anchor;
        std::string tag;
    };
    struct SequenceStart {
        std::uint64_t anchor;
    };
    struct MappingStart {
        std::uint64_t anchor;
    };
    struct SequenceEnd { };
    struct MappingEnd { };
    /// Stream and document starts and ends.
    struct Other { };
} // namespace event
using Event = std::variant<event::Alias, event::Scalar, event::SequenceStart, event::MappingStart, event::SequenceEnd,
    event::MappingEnd, event::Other>;

/// The state of one YAML read: the first failure, once set, ends it, and
/// every later event is ignored.
struct Build {
    std::optional<std::string> error;
    std::vector<Frame> frames;
    /// What each anchor stands for, with its size worked out once.
    std::map<std::uint64_t, std::pair<Json, std::size_t>> anchors;
    std::optional<Json> root;
    std::size_t count = 0;

    rune::Result<void, std::string> open(Frame frame);
    rune::Result<void, std::string> put(Json value, std::uint64_t anchor, std::size_t size);
    void on_event(Event const& event);
};

/// The JSON value of the first document of `text`: null for none or an
/// empty one. A syntax error there is "{parser's message} at byte {n} line
/// {l} column {c}", lines and columns counted from 1, even after the
/// building failed; otherwise the building's own failure.
rune::Result<Json, std::string> yaml_parse(std::string_view text);

/// The JSON value of `text` when it is YAML of the plain block kind most
/// front matter is: mappings and lists in blocks, texts plain, quoted or as
/// "|" blocks, lists of texts in brackets, comments on lines of their own;
/// ASCII without tabs. None for any other text, which yaml_parse leaves to
/// the full reader, and for a read that fails.
std::optional<Json> plain_yaml(std::string_view text);

/// yaml_parse with the full reader alone, whatever the text.
rune::Result<Json, std::string> full_yaml(std::string_view text);

} // namespace wendle_script::formats

namespace wendle_plugin::store {
struct Value;
}

namespace wendle_script::formats {

/// A float as YAML writes it: a whole number with ".0", any other finite
/// one in its shortest positional form, never an exponent; "NaN", "inf" or
/// "-inf" for the rest.
std::string yaml_real(double x);

/// Whether `text` must be written in double quotes to read back as itself,
/// by our reader and by others.
bool needs_quotes(std::string_view text);

/// `value` as block YAML: two spaces a level, a list's collections starting
/// on its dash's line, a key's on the next line, "[]" and "{}" for empty
/// ones, texts plain where they can be; no "---", one final line break.
rune::Result<std::string, std::string> yaml_text(wendle_plugin::store::Value const& value);

} // namespace wendle_script::formats
