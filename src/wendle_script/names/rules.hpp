#pragma once

// Build-time checks of the name tables: the rule an id follows from its
// variant, distinct ids, and the shapes of variant names that a rule could
// read two ways.

#include <cstddef>
#include <string_view>

namespace wendle_script::names::rules {

constexpr bool is_upper(char c)
{
    return c >= 'A' && c <= 'Z';
}
constexpr bool is_lower(char c)
{
    return c >= 'a' && c <= 'z';
}
constexpr bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

enum class Digits : bool { InWord, AreWords };

/// Whether `id` is `variant` in lower case with `separator` before each
/// capital that follows a lower-case letter and, where digits are words,
/// before each run of digits (`Heading1` is "heading_1").
constexpr bool follows_rule(std::string_view variant, std::string_view id, char separator, Digits digits)
{
    std::size_t at = 0;
    auto put = [&](char c) {
        if (at >= id.size() || id[at] != c)
            return false;
        ++at;
        return true;
    };
    for (std::size_t i = 0; i < variant.size(); ++i) {
        char const c = variant[i];
        bool const breaks = i > 0
            && ((is_upper(c) && is_lower(variant[i - 1]))
                || (digits == Digits::AreWords && is_digit(c) && !is_digit(variant[i - 1])));
        if (breaks && !put(separator))
            return false;
        if (!put(is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c))
            return false;
    }
    return at == id.size();
}

/// Whether no two of `texts` are equal.
template<std::size_t N> constexpr bool distinct(std::string_view const (&texts)[N])
{
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = i + 1; j < N; ++j) {
            if (texts[i] == texts[j])
                return false;
        }
    }
    return true;
}

/// Whether every id of `ids` follows the rule from its variant.
template<std::size_t N>
constexpr bool all_follow_rule(std::string_view const (&variants)[N], std::string_view const (&ids)[N], char separator)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (!follows_rule(variants[i], ids[i], separator, Digits::InWord))
            return false;
    }
    return true;
}

/// Whether a variant holds a digit or two capitals in a row: a name whose
/// id the rule would spell one way while a reader expects another
/// (`FilePDF`), so it must be decided before it is added.
constexpr bool ambiguous_for_rule(std::string_view variant)
{
    for (std::size_t i = 0; i < variant.size(); ++i) {
        if (is_digit(variant[i]) || (i > 0 && is_upper(variant[i]) && is_upper(variant[i - 1])))
            return true;
    }
    return false;
}

template<std::size_t N> constexpr bool none_ambiguous(std::string_view const (&variants)[N])
{
    for (std::string_view v : variants) {
        if (ambiguous_for_rule(v))
            return false;
    }
    return true;
}

/// Whether every id of `ids` is lower-case ASCII letters and hyphens.
template<std::size_t N> constexpr bool all_lower_case(std::string_view const (&ids)[N])
{
    for (std::string_view id : ids) {
        if (id.empty())
            return false;
        for (char c : id) {
            if (!is_lower(c) && c != '-')
                return false;
        }
    }
    return true;
}

/// Whether every id of `ids` is its variant in capitals.
template<std::size_t N>
constexpr bool all_capitals(std::string_view const (&variants)[N], std::string_view const (&ids)[N])
{
    for (std::size_t i = 0; i < N; ++i) {
        if (variants[i].size() != ids[i].size())
            return false;
        for (std::size_t j = 0; j < ids[i].size(); ++j) {
            char const c = variants[i][j];
            if (ids[i][j] != (is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c) || !is_upper(ids[i][j]))
                return false;
        }
    }
    return true;
}

} // namespace wendle_script::names::rules
