// Parses arbitrary bytes with extensions chosen by the first byte, checks that
// every range lies inside the input and that starts and ends balance, that a
// parse keeping every block to the end (as one with a broken-link callback
// does) makes the same events as one writing blocks as they close, and
// renders the events.

#include "commonmark/parser.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

bool same_events(std::span<const commonmark::Event> a, std::span<const commonmark::Event> b)
{
    auto fields = [](commonmark::Event const& e) {
        return std::tuple(e.kind, e.tag, e.level, e.setext, e.ordered, e.tight, e.checked, e.code_kind, e.link_type,
            e.alignment, e.fence, e.number, e.range.start, e.range.end, e.text, e.destination, e.title);
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [&](commonmark::Event const& x, commonmark::Event const& y) { return fields(x) == fields(y); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size == 0)
        return 0;
    commonmark::Options options;
    uint8_t flags = data[0];
    options.tables = flags & 1;
    options.footnotes = flags & 2;
    options.strikethrough = flags & 4;
    options.task_lists = flags & 8;
    options.wiki_links = flags & 16;
    options.math = flags & 32;
    std::string_view text(reinterpret_cast<char const*>(data + 1), size - 1);
    commonmark::Parser parser(options);
    if (flags & 64)
        parser.set_broken_link_callback([](std::string_view label) -> std::optional<commonmark::LinkTarget> {
            return commonmark::LinkTarget { std::string(label), {} };
        });
    auto parsed = parser.parse(text);
    std::vector<commonmark::Tag> open;
    for (auto const& e : parsed.events) {
        if (e.range.start > e.range.end || e.range.end > text.size())
            std::abort();
        if (e.kind == commonmark::EventKind::Start)
            open.push_back(e.tag);
        if (e.kind == commonmark::EventKind::End) {
            if (open.empty() || open.back() != e.tag)
                std::abort();
            open.pop_back();
        }
    }
    if (!open.empty())
        std::abort();
    for (auto const& def : parsed.definitions)
        if (def.range.start > def.range.end || def.range.end > text.size())
            std::abort();
    if (!(flags & 64)) {
        commonmark::Parser held(options);
        held.set_broken_link_callback([](std::string_view) { return std::nullopt; });
        if (!same_events(parsed.events, held.parse(text).events))
            std::abort();
    }
    std::string html;
    commonmark::render_html(parsed.events, html);
    auto merged = commonmark::merge_text(parsed.events);
    (void)merged;
    return 0;
}
