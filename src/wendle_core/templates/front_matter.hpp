#pragma once

// The front matter of a template note, where a "template-for:" line names the
// folder whose new notes start from the template. The line is the
// template's own: it is removed before the template is used, so that notes
// made from it do not inherit it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::templates {

struct FrontMatter {
    /// Bytes from the start of the text to the end of the closing "---" line,
    /// its line end included.
    size_t length = 0;
    /// The lines between the delimiters, each with its own line end.
    std::vector<std::string> lines;
    friend bool operator==(FrontMatter const&, FrontMatter const&) = default;
};

/// The block opened by a first line "---" and closed by the next line reading
/// "---" (trailing white space ignored). None without an opening line or
/// when no line closes the block.
std::optional<FrontMatter> front_matter(std::string_view text);

/// The folder named by the first front-matter line that starts with
/// "template-for:" (quotes and slashes trimmed from the value), past a
/// byte-order mark. None without such a line, or when that line's value is
/// empty.
std::optional<std::string> template_for(std::string_view text);

/// The text without its "template-for:" lines; a front matter left with only
/// blank lines goes altogether. Text without such a line comes back unchanged
/// but for a byte-order mark at its head, which is always left out.
std::string without_template_for(std::string_view text);

} // namespace wendle_core::templates
