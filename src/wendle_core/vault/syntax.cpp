#include "wendle_core/vault/syntax.hpp"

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
    auto reader = installed().field;
    return reader ? reader(text, key) : std::nullopt;
}

Span front_matter(std::string_view text)
{
    auto reader = installed().front_matter;
    return reader ? reader(text) : Span { 0, 0 };
}

std::string percent_decode(std::string_view text)
{
    auto reader = installed().percent_decode;
    return reader ? reader(text) : std::string(text);
}

} // namespace wendle_core::vault::syntax
