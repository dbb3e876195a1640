#pragma once
// Short markdown texts that are not notes (plugin read-mes, help in plugin
// views), parsed once with the note parser and kept per thread for reuse.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "wendle_core/markdown/columns.hpp"
#include "wendle_core/markdown/line.hpp"

namespace wendle_ui::widgets {

/// A kept parse.
struct ParsedMarkdown {
    /// The text's first 20,000 characters (all of it when shorter).
    std::string text;
    std::vector<wendle_core::markdown::LineInfo> lines;
    std::vector<wendle_core::markdown::columns::Columns> columns;
    /// The byte length of the whole text passed in.
    std::size_t len = 0;
};

namespace parsed_markdown {

    /// Most characters of a text that are parsed and shown.
    inline constexpr std::size_t MAX_CHARS = 20000;
    /// Most lines drawn.
    inline constexpr std::size_t MAX_LINES = 500;
    /// Most parses kept per thread.
    inline constexpr std::size_t KEPT_LIMIT = 16;

    using Kept = std::deque<std::pair<std::uint64_t, std::shared_ptr<const ParsedMarkdown>>>;

    /// This thread's kept parses, least recently drawn first.
    Kept& kept();

    /// The parse of `text`: the kept one (now the most recent), or a new one
    /// pushed at the back, dropping the least recent beyond 16.
    std::shared_ptr<const ParsedMarkdown> get(std::string_view text);

    /// Parses made on this thread so far.
    std::uint64_t parse_count();

} // namespace parsed_markdown

} // namespace wendle_ui::widgets
