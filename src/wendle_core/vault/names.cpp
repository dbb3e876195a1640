/*
 * Cuts names out of paths and compares them, mostly byte by byte; only lower goes through the
 * Unicode case mapper. has_extension chains the others: plain_name, then extension_of, then
 * equal_ascii_caseless. The views returned point into the caller's text, which must outlive them.
 */
#include "wendle_core/vault/names.hpp"

#include "wendle_shared/unicode.hpp"

#include <algorithm>

namespace wendle_core::vault {

std::optional<std::string_view> plain_name(std::filesystem::path const& path)
{
    std::string_view text = path.native();
    // A path ending in '/' leaves an empty name, so "notes/" and "/" both give none.
    auto slash = text.rfind('/');
    std::string_view name = slash == std::string_view::npos ? text : text.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    return name;
}

std::optional<std::string_view> extension_of(std::string_view name)
{
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    return name.substr(dot + 1);
}

std::string_view stem_of(std::string_view name)
{
    auto dot = name.rfind('.');
    // The last dot of ".." is at 1, not 0, so without its own test it would be cut to ".".
    if (dot == std::string_view::npos || dot == 0 || name == "..")
        return name;
    return name.substr(0, dot);
}

bool equal_ascii_caseless(std::string_view first, std::string_view second)
{
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // The sizes are compared first because std::equal reads as many bytes from the second text as
    // the first one has.
    return first.size() == second.size()
        && std::equal(first.begin(), first.end(), second.begin(), [&](char a, char b) { return fold(a) == fold(b); });
}

bool has_extension(std::filesystem::path const& path, std::string_view extension)
{
    auto name = plain_name(path);
    if (!name)
        return false;
    auto found = extension_of(*name);
    return found && equal_ascii_caseless(*found, extension);
}

bool is_lower_ascii(std::string_view text)
{
    return std::ranges::none_of(text, [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 || (byte >= 'A' && byte <= 'Z');
    });
}

std::string lower(std::string_view text)
{
    return wendle_shared::unicode::to_lower(text);
}

} // namespace wendle_core::vault
