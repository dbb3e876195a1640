#pragma once

#include "wendle_core/markdown/style.hpp"

#include <string_view>
#include <vector>

namespace wendle_core::markdown {

/// An opening colour tag and the closing tag that pairs with it.
struct ColorPair {
    ByteRange open;
    ByteRange close;

    bool operator==(ColorPair const&) const = default;
};

/// Where the HTML tags of a text are, in order. Code spans hold no tags, and
/// a "<" with no later ">" ends the scan.
std::vector<ByteRange> html_tags(std::string_view text);

/// The colour tags that pair up, sorted by the opening tag's start.
std::vector<ColorPair> color_tags(std::string_view text);

/// Colour tags left open and "span"/"font" closing tags with no partner,
/// sorted by start.
std::vector<ByteRange> unpaired_color_tags(std::string_view text);

} // namespace wendle_core::markdown
