#pragma once

#include <string>
#include <string_view>

namespace wendle_shared::ascii {

/// 'A'-'Z' to 'a'-'z'; every other byte unchanged, whatever the locale.
constexpr char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// The text with ASCII letters lower-cased; other bytes (UTF-8 included) kept.
inline std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = lower(c);
    return out;
}

/// The text with ASCII letters upper-cased; other bytes (UTF-8 included) kept.
inline std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

/// Byte-wise equality ignoring the case of ASCII letters only.
constexpr bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

/// The text without any straight quotes (' or ") at either end: the loose
/// unquoting note fields get, where `"red'` still means red.
constexpr std::string_view strip_quotes(std::string_view text)
{
    while (!text.empty() && (text.front() == '"' || text.front() == '\''))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == '"' || text.back() == '\''))
        text.remove_suffix(1);
    return text;
}

} // namespace wendle_shared::ascii
