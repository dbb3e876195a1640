#pragma once
// Highlight configurations of the built-in languages: a grammar with its
// highlights, injections and locals queries compiled into one query, the
// capture names mapped to the colours we draw, and the text predicates of
// each pattern, which the tree-sitter runtime reports but does not evaluate.

#include "wendle_editor/highlight/lang.hpp"
#include "wendle_shared/result.hpp"
#include "wendle_ui/theme/token.hpp"

#include <tree_sitter/api.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
} // namespace re2

namespace wendle_editor::highlight {

/// The capture names given a colour of their own or recognised as colourless;
/// a highlight index is a position in this list.
inline constexpr std::array<std::string_view, 26> RECOGNISED_NAMES {
    "attribute",
    "boolean",
    "comment",
    "constant",
    "constant.builtin",
    "constructor",
    "embedded",
    "escape",
    "function",
    "function.builtin",
    "function.macro",
    "keyword",
    "keyword.function",
    "label",
    "module",
    "number",
    "operator",
    "property",
    "punctuation",
    "string",
    "string.special",
    "tag",
    "type",
    "type.builtin",
    "variable.builtin",
    "variable.parameter",
};

/// The recognised name a query's capture name stands for: the one whose
/// dot-separated parts all occur in the capture's name, the one with most
/// parts first and the earlier among equals. None when no name fits.
std::optional<uint16_t> recognise(std::string_view capture_name);

/// The colour of a highlight index; none for the colourless names ("embedded",
/// "variable.parameter"), through which an enclosing colour shows.
std::optional<wendle_ui::theme::Token> token_of(uint16_t highlight);

/// The top-level patterns of a query text in reverse order, each trimmed and
/// joined by single LFs. Comments and captures after a pattern stay with it.
/// Since a node takes the colour of the first pattern that captures it, this
/// lets the later pattern of a query file win, as its authors meant.
std::string reverse_patterns(std::string_view text);

/// A Lua pattern as an RE2 expression: the "%" classes and escapes and the
/// lazy "-" repetition; anchors, sets and the other repetitions are shared.
std::string lua_pattern_regex(std::string_view pattern);

/// A text predicate of one pattern, tested against each match.
struct TextPredicate {
    enum class Op : uint8_t {
        /// The capture's text equals `text`.
        EqText,
        /// The capture's text equals the text of `other`.
        EqCapture,
        /// `regex` finds a match in the capture's text.
        Match,
        /// The capture's text is one of `values`.
        AnyOf,
    };
    Op op = Op::EqText;
    /// False for the "not-" forms.
    bool positive = true;
    /// True for the "any-" forms: one node of a repeated capture suffices,
    /// where otherwise every node must pass.
    bool any = false;
    uint32_t capture = 0;
    uint32_t other = 0;
    std::string text;
    std::vector<std::string> values;
    std::shared_ptr<re2::RE2 const> regex;
};

/// Deletes a compiled query.
struct QueryDeleter {
    void operator()(TSQuery* query) const { ts_query_delete(query); }
};

/// One language's compiled queries and what the highlight walk needs of them.
struct Configuration {
    std::string name;
    TSLanguage const* language = nullptr;
    /// Injections, then locals, then highlights, as one query.
    std::unique_ptr<TSQuery, QueryDeleter> query;
    /// Patterns before this index are injections.
    uint32_t locals_pattern_index = 0;
    /// Patterns before this index (and from the one above) are locals.
    uint32_t highlights_pattern_index = 0;
    /// The highlight index of each capture of the query, by capture id.
    std::vector<std::optional<uint16_t>> highlight_of_capture;
    /// Per pattern: its text predicates.
    std::vector<std::vector<TextPredicate>> predicates;
    /// Per pattern: "#is-not? local", the pattern does not apply to a node
    /// known to be a local variable.
    std::vector<bool> non_local;
    /// Per pattern: false where a scope pattern says "#set!
    /// local.scope-inherits false".
    std::vector<bool> scope_inherits;
    std::optional<uint32_t> local_scope_capture;
    std::optional<uint32_t> local_definition_capture;
    std::optional<uint32_t> local_definition_value_capture;
    std::optional<uint32_t> local_reference_capture;
    /// Predicates and directives met that colouring has no use for (with
    /// the "#" and the mark): their patterns stay in force as if they were
    /// not there.
    std::set<std::string> ignored;

    /// Compiles the three query texts against `language` (an empty text where
    /// a language has no such query). Fails, naming `name` and the place,
    /// when the grammar's language version is one the runtime cannot load,
    /// when a query does not compile, or when a known predicate is malformed
    /// or its regular expression invalid.
    static wendle_shared::Result<Configuration> make(TSLanguage const* language, std::string name,
        std::string_view highlights, std::string_view injections, std::string_view locals);
};

/// The grammar of a built-in language; none for plugin languages.
TSLanguage const* grammar_of(Lang lang);

/// The highlights query text of a built-in language as it is compiled: the
/// language's query files joined and reversed, or rewritten, as each needs.
std::string highlights_text(Lang lang);

/// The configuration of a built-in language from its grammar and queries.
/// Fails for a plugin language and where `Configuration::make` fails.
wendle_shared::Result<Configuration> build_configuration(Lang lang);

} // namespace wendle_editor::highlight
