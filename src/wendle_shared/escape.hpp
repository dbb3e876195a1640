#pragma once

// Backslash escapes for one-line text fields in files we write ourselves: a
// backslash, tab, line feed and carriage return are written as "\\", "\t",
// "\n" and "\r", and a caller may name further characters that get a
// backslash before them (a quote inside a quoted value).

#include <optional>
#include <string>
#include <string_view>

namespace wendle_shared::escape {

/// Appends `text` to `out` with the escapes above; each character of `also`
/// is written with a backslash before it.
void append_backslashed(std::string& out, std::string_view text, std::string_view also = {});

/// `text` with the escapes above.
std::string backslashed(std::string_view text, std::string_view also = {});

/// What `backslashed` was given. None when a backslash ends the text or comes
/// before anything other than '\', 't', 'n', 'r' or a character of `also`, or
/// when a character of `also` stands without a backslash.
std::optional<std::string> unbackslashed(std::string_view text, std::string_view also = {});

} // namespace wendle_shared::escape
