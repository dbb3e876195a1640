/*
 * Locates HTML tags in a text and matches the opening and closing tags of coloured "span" and
 * "font" elements. html_tags makes one pass from left to right; both colour functions walk its
 * ranges, push opening tags on a stack per name and let closing tags pop them. One returns the
 * pairs, the other the tags left without a partner. The ranges must stay in text order, since a
 * closing tag takes the latest opening tag on its stack.
 */
#include "wendle_core/markdown/html_tags.hpp"

#include "wendle_core/markdown/parse.hpp"

#include <algorithm>
#include <string>

namespace wendle_core::markdown {

namespace {

    std::string_view slice(std::string_view text, ByteRange range)
    {
        return text.substr(range.start, range.end - range.start);
    }

    // The lower-case name of an opening tag: after its "<" characters, up to white
    // space, "/" or ">".
    std::string opening_name(std::string_view tag)
    {
        // For a closing tag the "/" stops the scan at once and the name is empty, which matches
        // neither stack.
        size_t at = 0;
        while (at < tag.size() && tag[at] == '<')
            ++at;
        std::string name;
        for (; at < tag.size(); ++at) {
            char c = tag[at];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == '/' || c == '>')
                break;
            name.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
        return name;
    }

} // namespace

std::vector<ByteRange> html_tags(std::string_view text)
{
    std::vector<ByteRange> tags;
    size_t at = 0;
    while (at < text.size()) {
        char c = text[at];
        if (c == '<') {
            size_t close = text.find('>', at + 1);
            if (close == std::string_view::npos)
                break;
            // The tag starts at the last "<" before the ">", so a stray one earlier is passed
            // over: "1 < 2 <b>" gives [6, 9), not [2, 9).
            size_t open = text.rfind('<', close);
            if (open == std::string_view::npos || open < at)
                open = at;
            tags.push_back({ open, close + 1 });
            at = close + 1;
            continue;
        }
        if (c == '`') {
            size_t run_end = text.find_first_not_of('`', at);
            if (run_end == std::string_view::npos)
                run_end = text.size();
            size_t run = run_end - at;
            size_t search = run_end;
            // Code closes only at a backtick run of the same length: in "``a`b``" the single one
            // is skipped and the scan resumes at 7. With no such run it resumes right after the
            // opening backticks, and tags beyond them still count.
            size_t resume = run_end;
            while (search < text.size()) {
                size_t found = text.find('`', search);
                if (found == std::string_view::npos)
                    break;
                size_t found_end = text.find_first_not_of('`', found);
                if (found_end == std::string_view::npos)
                    found_end = text.size();
                if (found_end - found == run) {
                    resume = found_end;
                    break;
                }
                search = found_end;
            }
            at = resume;
            continue;
        }
        ++at;
    }
    return tags;
}

namespace {

    // Open tags of the two names a colour tag can have. A closing tag pairs
    // with the latest open tag of its own name, so one stack per name finds it
    // at once.
    template<typename Open> struct ByName {
        std::vector<Open> spans;
        std::vector<Open> fonts;

        std::vector<Open>* of(std::string_view name)
        {
            if (name == "span")
                return &spans;
            if (name == "font")
                return &fonts;
            // Callers must check for null: tags of other names have no stack.
            return nullptr;
        }
    };

} // namespace

std::vector<ColorPair> color_tags(std::string_view text)
{
    ByName<ByteRange> open;
    std::vector<ColorPair> pairs;
    for (ByteRange range : html_tags(text)) {
        std::string_view tag = slice(text, range);
        if (auto reading = parse::html_color(tag)) {
            if (auto* stack = open.of(reading->name))
                stack->push_back(range);
            continue;
        }
        auto name = parse::closing_tag(tag);
        if (!name)
            continue;
        auto* stack = open.of(*name);
        if (!stack || stack->empty())
            continue;
        pairs.push_back({ stack->back(), range });
        stack->pop_back();
    }
    // Pairs are found in the order they close, inner before outer, so they need sorting by their
    // opening tags.
    std::stable_sort(
        pairs.begin(), pairs.end(), [](ColorPair const& a, ColorPair const& b) { return a.open.start < b.open.start; });
    return pairs;
}

std::vector<ByteRange> unpaired_color_tags(std::string_view text)
{
    struct Open {
        ByteRange range;
        // Uncoloured opening tags are stacked too, so that their closing tags pop them and not a
        // coloured tag further out. The flag keeps them out of the result when they stay open.
        bool colored;
    };
    ByName<Open> open;
    std::vector<ByteRange> unpaired;
    for (ByteRange range : html_tags(text)) {
        std::string_view tag = slice(text, range);
        if (auto name = parse::closing_tag(tag)) {
            auto* stack = open.of(*name);
            if (!stack)
                continue;
            // A closing tag with no partner is reported whatever its colour, as it carries none to
            // test.
            if (stack->empty())
                unpaired.push_back(range);
            else
                stack->pop_back();
            continue;
        }
        std::string name = opening_name(tag);
        auto* stack = open.of(name);
        // A tag ending in "/>" has no closing tag to wait for and is never stacked.
        if (stack && !tag.ends_with("/>"))
            stack->push_back({ range, parse::html_color(tag).has_value() });
    }
    for (auto const* stack : { &open.spans, &open.fonts }) {
        for (Open const& entry : *stack) {
            if (entry.colored)
                unpaired.push_back(entry.range);
        }
    }
    // Closing tags were added during the walk and leftovers afterwards, one name after the other,
    // so text order has to be restored.
    std::stable_sort(
        unpaired.begin(), unpaired.end(), [](ByteRange const& a, ByteRange const& b) { return a.start < b.start; });
    return unpaired;
}

} // namespace wendle_core::markdown
