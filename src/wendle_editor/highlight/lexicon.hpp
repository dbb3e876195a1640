#pragma once
// Small lexicons plugins give for their own languages, and colouring a text
// with one. Lexicons come from plugins, so nothing in them is trusted: empty
// markers are passed over and every step moves on by at least one character.

#include "wendle_plugin/looks.hpp"
#include "wendle_ui/theme/token.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace wendle_editor::highlight {

using wendle_ui::theme::Token;
/// A byte range in a whole text and its colour.
using Span = wendle_ui::theme::TokenSpan;

/// The lexing rules of one plugin language.
struct Lexicon {
    std::vector<std::string> names;
    std::vector<std::string> keywords;
    std::vector<std::string> types;
    /// Drawn like numbers.
    std::vector<std::string> constants;
    /// Tried in order; a comment runs to the end of its line.
    std::vector<std::string> line_comments;
    /// Tried in order; each closes the string it opened.
    std::vector<std::string> strings;
    /// Opener and closer.
    std::optional<std::pair<std::string, std::string>> block_comment;
    bool ignore_case = false;
    /// A word in none of the lists followed by "(" is a `Function`.
    bool calls = false;

    /// The lexicon of a manifest entry that gives one (its `like` is not read).
    static Lexicon from_spec(wendle_plugin::looks::LanguageSpec const& spec);
};

struct WordHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
};

/// A registered lexicon, shared read-only with the highlighting thread.
struct Lexer {
    Lexicon lexicon;
    /// Each listed word with its colour; lower-cased when the lexicon ignores
    /// case. A word listed twice is a keyword before a type before a constant.
    std::unordered_map<std::string, Token, WordHash, std::equal_to<>> words;

    explicit Lexer(Lexicon lexicon);
};

/// The spans of a text by the lexer's rules, in text order, never
/// overlapping and never over white space between tokens. Never `Property`.
std::vector<Span> lex(Lexer const& lexer, std::string_view text);

} // namespace wendle_editor::highlight
