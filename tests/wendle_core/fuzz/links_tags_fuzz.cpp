// Links, mentions and tags of arbitrary bytes. The first byte gives the length
// of a name (for mentions and as the old tag of a rename); the rest is the
// note. Every range must lie in the text on character boundaries, in order,
// and a link's range must hold its target. A search for any tag the note
// carries, as the tag pane files it, finds the note.
#include "wendle_core/markdown/links.hpp"
#include "wendle_core/markdown/tags.hpp"
#include "wendle_core/search/query.hpp"
#include "wendle_core/vault/index.hpp"

#include "wendle_shared/utf8.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace wendle_core::markdown;
namespace utf8 = wendle_shared::utf8;

[[noreturn]] void fail(char const* what)
{
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

void check_range(std::string_view text, ByteRange range, size_t from, char const* what)
{
    if (range.start < from || range.start > range.end || range.end > text.size())
        fail(what);
    if (!utf8::is_char_boundary(text, range.start) || !utf8::is_char_boundary(text, range.end))
        fail(what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string_view input(reinterpret_cast<char const*>(data) + 1, size - 1);
    size_t name_length = std::min<size_t>(data[0] % 16, input.size());
    std::string_view name = input.substr(0, name_length);
    std::string_view text = input.substr(name_length);

    size_t body = links::body_start(text);
    if (body > text.size())
        fail("body start past the end");

    auto found = links::note_links(text);
    for (size_t i = 0; i < found.size(); ++i) {
        check_range(text, found[i].range, 0, "link range");
        if (text.substr(found[i].range.start, found[i].range.end - found[i].range.start) != found[i].target)
            fail("link range does not hold its target");
        if (i > 0 && found[i - 1].range.start > found[i].range.start)
            fail("links out of order");
        std::string decoded = links::percent_decode(found[i].target);
        if (decoded != found[i].target && !utf8::is_valid(decoded))
            fail("percent decoding made invalid text");
    }

    auto mentions = links::unlinked(text, name);
    for (size_t i = 0; i < mentions.size(); ++i) {
        check_range(text, mentions[i], body, "mention range");
        if (i > 0 && mentions[i - 1].end > mentions[i].start)
            fail("mentions overlap");
    }

    auto spans = tag_spans(text);
    for (size_t i = 0; i < spans.size(); ++i) {
        check_range(text, spans[i], 0, "tag span");
        if (i > 0 && spans[i - 1].end > spans[i].start)
            fail("tag spans out of order");
    }
    auto edits = tag_renamed(text, name, "renamed");
    for (size_t i = 0; i < edits.size(); ++i) {
        check_range(text, edits[i].range, 0, "rename edit");
        if (i > 0 && edits[i - 1].range.end > edits[i].range.start)
            fail("rename edits overlap");
    }
    auto const doc = wendle_core::search::Doc::sieved("/vault/n.md", std::string(text), std::nullopt);
    for (auto const& tag : note_tags(text)) {
        if (is_tag_name(tag) && tag.find_first_of(" \t\r\n#") != std::string::npos)
            fail("tag name with a space or hash");
        wendle_core::search::Filter const filter { wendle_core::search::Filter::Kind::Tag,
            wendle_core::vault::tag_key(tag), nullptr, nullptr };
        if (!filter.text.empty() && !filter.passes("/vault/n.md", std::nullopt, doc))
            fail("a search for a tag the note carries misses it");
    }
    return 0;
}
