#pragma once

// Text written into what other programs read: backslash escapes for one-line
// text fields in files we write ourselves, and the forms of HTML, XML, JSON
// strings and shell words. Every place that escapes text goes through here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wendle_shared::escape {

// Backslash escapes: a backslash, tab, line feed and carriage return are
// written as "\\", "\t", "\n" and "\r", and a caller may name further
// characters that get a backslash before them (a quote inside a quoted value).

/// Appends `text` to `out` with the escapes above; each character of `also`
/// is written with a backslash before it.
void append_backslashed(std::string& out, std::string_view text, std::string_view also = {});

/// `text` with the escapes above.
std::string backslashed(std::string_view text, std::string_view also = {});

/// What `backslashed` was given. None when a backslash ends the text or comes
/// before anything other than '\', 't', 'n', 'r' or a character of `also`, or
/// when a character of `also` stands without a backslash.
std::optional<std::string> unbackslashed(std::string_view text, std::string_view also = {});

/// Where escaped text goes.
enum class Form : std::uint8_t {
    /// HTML text or a quoted attribute: "&", "<", ">", '"' and "'" become
    /// entities ("&#39;" for the last).
    Html,
    /// XML text or a quoted attribute: the same but for "'", kept as it is.
    Xml,
    /// A JSON string literal, its quotes included: '"', "\\" and control
    /// characters escaped (\b \f \n \r \t, else \u00XX); malformed UTF-8
    /// becomes U+FFFD, so the literal is always valid.
    Json,
    /// One word for a POSIX shell: in single quotes, each quote inside
    /// written as '\''.
    Shell,
};

/// Appends `text` to `out` in that form. Markup can't carry U+0000 at all:
/// it becomes U+FFFD in HTML and XML.
void append(std::string& out, std::string_view text, Form form);
std::string escaped(std::string_view text, Form form);

/// The text without the characters XML 1.0 forbids (controls other than tab,
/// line feed and carriage return, U+FFFE, U+FFFF) and without bytes that are
/// no UTF-8: either makes a whole document unreadable, so what we write as
/// XML drops them before escaping.
std::string xml_chars(std::string_view text);

} // namespace wendle_shared::escape
