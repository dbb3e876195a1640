#pragma once

#include "rune/arena.hpp"
#include "rune/source.hpp"
#include "rune/syntax/token.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rune::syntax {

/// A doc comment, kept beside the tokens: `before` is the index of the
/// token it stands in front of. `text` is everything after the marker,
/// leading blank included (`/// x` gives " x").
struct DocComment {
    uint32_t before = 0;
    Span span;
    std::string_view text;
    bool inner = false;
};

struct LexError {
    Span span;
    std::string message;
};

/// The tokens of one source. They end with `End`, preceded by `Error` when
/// the lexer stopped at a fault (described by `error`).
struct Lexed {
    std::vector<Token> tokens;
    std::vector<DocComment> docs;
    std::optional<LexError> error;
};

/// Splits `text` into tokens. Decoded string texts are put in `arena`;
/// identifiers and names point into `text`, which must outlive both.
/// Sources of 4 GiB and more are refused with an error token.
Lexed lex(std::string_view text, Arena& arena);

/// Whether `word` is a keyword or a reserved word, which can never be an
/// identifier.
bool is_keyword(std::string_view word);

/// A scalar value quoted for a message: itself when printable, `\u{..}` for
/// a control character.
std::string printable(char32_t scalar);

} // namespace rune::syntax
