#pragma once

// The format modules' functions that do more than hand a text to a reader:
// JSON read into script values and script values written as compact JSON
// (the boards and drawings modules send their values so too), and a note's
// front matter split from its body.

#include "rune/result.hpp"
#include "rune/value.hpp"
#include "wendle_plugin/store.hpp"

#include <string>
#include <string_view>

namespace wendle_script::host {

/// `json::parse`: `Ok` of the value, `Err("it isn't JSON: …")` naming the
/// line and column where the reader stopped. A document nesting more than
/// 64 deep stops the call; it is only read that deep, so a megabyte of "["
/// costs no more than its reading.
rune::Result<rune::Value, std::string> json_parse(std::string_view text);

/// The compact JSON of a plain value: no white space, keys in ascending
/// order, integers and floats kept apart, a float that isn't finite as null.
/// Written straight from the value, with no JSON tree between.
std::string compact_json(wendle_plugin::store::Value const& value);

/// The compact JSON of `value` (no white space, keys in ascending order,
/// integers and floats kept apart, a float that isn't finite as null);
/// what can't be kept stops the call with the conversion's text.
rune::Result<std::string, std::string> json_text(rune::Value const& value);

/// `yaml::front_matter`: `Ok(#{ properties, body })`, or `Err` of the YAML
/// reader's text.
rune::Result<rune::Value, std::string> yaml_front_matter(std::string_view text);

} // namespace wendle_script::host
