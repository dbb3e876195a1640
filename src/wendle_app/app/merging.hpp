#pragma once

// The texts of merging and extracting notes, apart from the files they go to.

#include <string>
#include <string_view>

namespace wendle_app::app {

/// The title a note made from `selected` takes: its first line that isn't
/// blank, without heading, list and quote marks, task boxes and markup
/// tags, fit for a file name, cut at a space to 60 characters and without
/// trailing punctuation; "Untitled" when nothing is left.
std::string extracted_title(std::string_view selected);

/// What merging a note's `body` into the text `into` appends: a blank line
/// between them (one line break when `into` ends a line), the body without
/// line breaks at its ends, and one line break.
std::string merged_text(std::string_view into, std::string_view body);

} // namespace wendle_app::app
