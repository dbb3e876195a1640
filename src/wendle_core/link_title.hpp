#pragma once

// The title of a web page behind a pasted address, and the markdown link
// written from it. Page text is untrusted and may be large: every operation
// makes a fixed number of linear passes and never backtracks.

#include <optional>
#include <string>
#include <string_view>

namespace wendle_core::link_title {

/// A short, clean title for the page: the title element, else "og:title",
/// else "twitter:title", entity-decoded, white space collapsed, site names
/// ("og:site_name", a name from `host`) cut from either end, at most 200
/// characters plus "…". None when no candidate holds anything.
std::optional<std::string> page_title(std::string_view html, std::string_view host);

/// The raw "content" of the first meta tag whose "name" or "property" equals
/// `key` ignoring ASCII case; not decoded, not trimmed.
std::optional<std::string> meta_content(std::string_view html, std::string_view key);

/// Replaces the few HTML entities titles use, and numeric references, one
/// level deep; anything it does not know stays as written.
std::string decode(std::string_view text);

/// White-space runs become one space; the ends lose theirs.
std::string collapse(std::string_view text);

/// "[title](address)" that reads back as a link to exactly `address`:
/// brackets, backslashes, backticks, dollars, '<' and a leading '^' of the
/// title escaped and its line breaks made spaces; the address in angle brackets when it would not survive bare,
/// its backslashes, entity-like text and (inside angles) angle brackets
/// escaped, and line breaks and NUL, which no destination holds,
/// percent-encoded.
std::string titled_link(std::string_view title, std::string_view address);

} // namespace wendle_core::link_title
