#include "wendle_script/formats/front_matter.hpp"

#include "wendle_script/formats/yaml.hpp"

namespace wendle_script::formats {

// Not the editor's front_matter_lines: that passes over a byte-order mark
// and drops only one carriage return before a line feed, where a script's
// note opens at its very first byte and a closing line may end in any run
// of carriage returns; and it gives lines, where this gives pieces of the
// text.
Split split_front_matter(std::string_view text)
{
    std::size_t opened = 0;
    if (text.starts_with("---\n"))
        opened = 4;
    else if (text.starts_with("---\r\n"))
        opened = 5;
    else
        return { std::nullopt, text };
    for (std::size_t at = opened; at < text.size();) {
        std::size_t const newline = text.find('\n', at);
        std::size_t const next = newline == std::string_view::npos ? text.size() : newline + 1;
        std::string_view line = text.substr(at, next - at);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        if (line == "---" || line == "...")
            return { text.substr(opened, at - opened), text.substr(next) };
        at = next;
    }
    return { std::nullopt, text };
}

rune::Result<wendle_core::json::Value, std::string> properties(std::string_view text)
{
    Split const split = split_front_matter(text);
    if (!split.front_matter)
        return wendle_core::json::Value::object();
    auto read = yaml_parse(*split.front_matter);
    if (!read)
        return read;
    if (read->is_null())
        return wendle_core::json::Value::object();
    if (!read->is_object())
        return rune::fail(std::string("its front matter isn't key: value lines"));
    return read;
}

} // namespace wendle_script::formats
