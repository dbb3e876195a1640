#include "wendle_core/templates/front_matter.hpp"

#include "wendle_shared/utf8.hpp"

#include <algorithm>

namespace wendle_core::templates {

namespace {

    constexpr std::string_view KEY = "template-for:";

    bool is_key_line(std::string_view line)
    {
        return line.starts_with(KEY);
    }

    bool is_quote_or_slash(char c)
    {
        return c == '"' || c == '\'' || c == '/';
    }

    // Quotes and slashes in any mix: "Projects"/ and "/Projects/" both name
    // the folder Projects.
    std::string_view strip_quotes_and_slashes(std::string_view text)
    {
        while (!text.empty() && is_quote_or_slash(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && is_quote_or_slash(text.back()))
            text.remove_suffix(1);
        return text;
    }

    // Every leading mark: a file saved again by a program that adds one
    // without looking can start with several, and what is left must not
    // start with one, or passing it through again would change it.
    std::string_view without_marks(std::string_view text)
    {
        while (text.starts_with(wendle_shared::utf8::BYTE_ORDER_MARK))
            text.remove_prefix(wendle_shared::utf8::BYTE_ORDER_MARK.size());
        return text;
    }

} // namespace

std::optional<FrontMatter> front_matter(std::string_view text)
{
    size_t at = 0;
    if (text.starts_with("---\n"))
        at = 4;
    else if (text.starts_with("---\r\n"))
        at = 5;
    else
        return std::nullopt;
    FrontMatter block;
    while (at < text.size()) {
        size_t const feed = text.find('\n', at);
        size_t const end = feed == std::string_view::npos ? text.size() : feed + 1;
        std::string_view const line = text.substr(at, end - at);
        if (wendle_shared::utf8::trim_end(line) == "---") {
            block.length = end;
            return block;
        }
        block.lines.emplace_back(line);
        at = end;
    }
    return std::nullopt;
}

std::optional<std::string> template_for(std::string_view text)
{
    auto const block = front_matter(without_marks(text));
    if (!block)
        return std::nullopt;
    auto const line
        = std::find_if(block->lines.begin(), block->lines.end(), [](auto const& l) { return is_key_line(l); });
    if (line == block->lines.end())
        return std::nullopt;
    std::string_view value = std::string_view(*line).substr(KEY.size());
    value = strip_quotes_and_slashes(wendle_shared::utf8::trim(value));
    if (value.empty())
        return std::nullopt;
    return std::string(value);
}

std::string without_template_for(std::string_view text)
{
    // The mark tells how the template's file is encoded; in the note the
    // text goes into it would be a stray character.
    text = without_marks(text);
    auto const block = front_matter(text);
    if (!block || std::none_of(block->lines.begin(), block->lines.end(), [](auto const& l) { return is_key_line(l); }))
        return std::string(text);
    std::string kept;
    bool has_content = false;
    for (std::string const& line : block->lines) {
        if (is_key_line(line))
            continue;
        kept += line;
        has_content = has_content || !wendle_shared::utf8::trim(line).empty();
    }
    std::string_view const after = text.substr(block->length);
    if (has_content)
        return "---\n" + kept + "---\n" + std::string(after);
    // Only the template's own block goes. A body that opens with a block of
    // its own (a thematic break, a line, another "---") keeps an empty block
    // before it, or the note would read that part of the body as its
    // properties, a "template-for" among them making the note a template.
    std::string_view const body = without_marks(after);
    if (front_matter(body))
        return "---\n---\n" + std::string(body);
    return std::string(body);
}

} // namespace wendle_core::templates
