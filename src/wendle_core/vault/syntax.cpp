#include "wendle_core/vault/syntax.hpp"

#include "wendle_core/markdown/front_matter.hpp"
#include "wendle_core/markdown/properties.hpp"

namespace wendle_core::vault::syntax {

namespace {

    Readers& installed()
    {
        static Readers readers;
        return readers;
    }

} // namespace

void install(Readers readers)
{
    installed() = readers;
}

std::vector<std::string> tags(std::string_view text)
{
    auto reader = installed().tags;
    return reader ? reader(text) : std::vector<std::string> {};
}

std::vector<std::string> link_targets(std::string_view text)
{
    auto reader = installed().link_targets;
    return reader ? reader(text) : std::vector<std::string> {};
}

std::optional<std::string> field(std::string_view text, std::string_view key)
{
    return markdown::front_matter_field(text, key);
}

Span front_matter(std::string_view text)
{
    auto range = markdown::properties::FrontMatter::parse(text).range;
    return { range.start, range.end };
}

std::string percent_decode(std::string_view text)
{
    auto reader = installed().percent_decode;
    return reader ? reader(text) : std::string(text);
}

} // namespace wendle_core::vault::syntax
