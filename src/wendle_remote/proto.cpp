#include "wendle_remote/proto.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <re2/re2.h>

#include "wendle_shared/utf8.hpp"

namespace wendle_remote::proto {

namespace {

    bool email_like(std::string_view value)
    {
        size_t const at = value.find('@');
        if (at == std::string_view::npos || at == 0 || value.find('@', at + 1) != std::string_view::npos)
            return false;
        std::string_view const domain = value.substr(at + 1);
        size_t const dot = domain.find('.');
        if (dot == std::string_view::npos || dot == 0 || domain.back() == '.')
            return false;
        return std::ranges::none_of(value, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    }

} // namespace

bool Info::offers(std::string_view way) const
{
    return std::ranges::find(auth, way) != auth.end();
}

std::optional<std::string> Field::check(
    std::optional<Field> const& rule, std::string_view value, std::string_view label)
{
    if (!rule)
        return std::nullopt;
    std::string_view const name = rule->label ? std::string_view(*rule->label) : label;
    if (rule->min && wendle_shared::utf8::count_chars(value) < *rule->min) {
        uint32_t const min = *rule->min;
        return fmt::format("{} needs at least {} {}.", name, min, min == 1 ? "character" : "characters");
    }
    if (rule->kind == "email" && !email_like(value))
        return fmt::format("{} doesn't look like an email address.", name);
    if (rule->pattern) {
        // RE2 runs in time linear in the value whatever the server sends.
        RE2::Options options;
        options.set_log_errors(false);
        RE2 const pattern(*rule->pattern, options);
        if (pattern.ok() && !RE2::FullMatch(value, pattern))
            return rule->invalid ? *rule->invalid : fmt::format("{} isn't in the form this server wants.", name);
    }
    return std::nullopt;
}

} // namespace wendle_remote::proto
