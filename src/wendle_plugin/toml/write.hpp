#pragma once
// How the plugin files spell keys, strings and numbers when they are written.

#include <cstdint>
#include <string>
#include <string_view>

namespace wendle_plugin::toml {

/// Non-empty and only ASCII letters, digits, "-" and "_": written unquoted.
bool is_bare_key(std::string_view key);

/// The key bare when it can be, else as a quoted string, so that a key with
/// a dot or a space reads back as one key.
void append_key(std::string& out, std::string_view key);

/// A basic string in double quotes: quotes, backslashes and control
/// characters escaped, other characters as they are. Bytes that aren't UTF-8
/// become U+FFFD, since TOML can't hold them and a written file must read.
void append_string(std::string& out, std::string_view text);

/// The shortest text that reads back as the same double, always read as a
/// float: "1.0" rather than "1", "inf", "-inf", and "nan" for every NaN.
void append_float(std::string& out, double value);

void append_integer(std::string& out, std::int64_t value);

} // namespace wendle_plugin::toml
