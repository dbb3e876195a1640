#pragma once

// Work inside one line counts bytes, the document counts chars; these convert
// at the boundary. Texts are the rope's own lines, so they are valid UTF-8.

#include "wendle_shared/utf8.hpp"

#include <cstddef>
#include <string_view>

namespace wendle_core::document {

/// The byte length of the first `chars` chars of the text (all of it when
/// it holds fewer).
inline size_t bytes_of_chars(std::string_view text, size_t chars)
{
    size_t at = 0;
    for (size_t n = 0; n < chars && at < text.size(); ++n)
        at += wendle_shared::utf8::decode(text, at).length;
    return at;
}

/// The number of chars before byte offset `byte`.
inline size_t chars_before(std::string_view text, size_t byte)
{
    return wendle_shared::utf8::count_chars(text.substr(0, byte));
}

} // namespace wendle_core::document
