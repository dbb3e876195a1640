#pragma once

// TOML that scripts hand over, read as TOML 1.1 into JSON values within the
// same size cap as YAML, and plain values written back as TOML that TOML 1.0
// readers take too.

#include "rune/result.hpp"
#include "wendle_core/json.hpp"
#include "wendle_plugin/toml/document.hpp"

#include <string>
#include <string_view>

namespace wendle_plugin::store {
struct Value;
}

namespace wendle_script::formats {

/// The JSON of a TOML value: a date or time as its TOML text, a float that
/// isn't finite as null, integers from 0 up held unsigned.
wendle_core::json::Value toml_json(wendle_plugin::toml::Node const& node);

/// The object of a TOML 1.1 text: "it's more than 1 MB" past the cap before
/// any reading, else the reader's own message, trimmed.
rune::Result<wendle_core::json::Value, std::string> toml_parse(std::string_view text);

/// A table as a TOML document: its plain entries, then a `[section]` for each
/// table and `[[section]]`s for each list of tables, inline tables on one
/// line. "TOML is an object at the top" for any other value.
rune::Result<std::string, std::string> toml_text(wendle_plugin::store::Value const& value);

} // namespace wendle_script::formats
