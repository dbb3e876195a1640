#pragma once
// The kinds of syntax colour a highlighted piece of code carries, and the
// per-line spans a highlighting gives, which the highlighter makes and the
// code views only read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace wendle_ui::theme {

/// One byte; the numbers are fixed, readers index tables by them.
enum class Token : uint8_t {
    Keyword = 0,
    String = 1,
    Comment = 2,
    Function = 3,
    Type = 4,
    Number = 5,
    Property = 6,
    Punctuation = 7,
};

inline constexpr size_t TOKEN_COUNT = 8;

/// The key of the theme's colour slot a token is drawn with.
constexpr std::string_view color_key(Token token)
{
    constexpr std::array<std::string_view, TOKEN_COUNT> keys { "syntax_keyword", "syntax_string", "syntax_comment",
        "syntax_function", "syntax_type", "syntax_number", "syntax_property", "syntax_punctuation" };
    return keys[static_cast<size_t>(token) % TOKEN_COUNT];
}

/// A byte range (start inclusive, end exclusive) and its colour; relative to
/// a whole text or to one line, as the holder says.
struct TokenSpan {
    size_t start = 0;
    size_t end = 0;
    Token token = Token::Keyword;

    bool operator==(TokenSpan const&) const = default;
};

/// One list of spans per line of a text (split at LF), each in text order and
/// never covering the line's LF.
using LineSpans = std::vector<std::vector<TokenSpan>>;

/// A highlighting once made is never changed: holders share it, and its
/// address tells a fresh one from an old one.
using SharedLineSpans = std::shared_ptr<LineSpans const>;

} // namespace wendle_ui::theme
