// Lexes and parses any bytes: never a crash or a hang, at most one error per
// source, every diagnostic inside its source, and a tree that dumps.
#include "rune/diagnostics.hpp"
#include "rune/syntax/dump.hpp"
#include "rune/syntax/lexer.hpp"
#include "rune/syntax/parser.hpp"
#include "support/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

// Runs the input through the lexer on its own, then through the parser, which takes the same text
// again and not the tokens. The text is read back from the source store, so spans are checked
// against the very bytes that diagnostics refer to.
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    rune::Sources sources;
    // The size is passed along, so zero bytes in the input stay part of the text.
    rune::SourceId const id = sources.insert({ "fuzz.rn", std::string(reinterpret_cast<char const*>(data), size), {} });
    std::string const& text = sources.get(id)->text;

    rune::Arena arena;
    rune::syntax::Lexed const lexed = rune::syntax::lex(text, arena);
    FUZZ_CHECK(!lexed.tokens.empty() && lexed.tokens.back().kind == rune::syntax::TokenKind::End);
    for (auto const& token : lexed.tokens)
        FUZZ_CHECK(token.span.start <= token.span.end && token.span.end <= text.size());

    rune::Diagnostics diagnostics;
    auto tree = rune::syntax::parse(text, id, diagnostics);
    // A tree and a diagnostic exclude each other; with the next check, a failed parse leaves
    // exactly one diagnostic.
    FUZZ_CHECK(tree.has_value() == diagnostics.empty());
    FUZZ_CHECK(diagnostics.size() <= 1);
    for (auto const& d : diagnostics) {
        FUZZ_CHECK(d.source == id);
        FUZZ_CHECK(d.span.start <= d.span.end && d.span.end <= text.size());
    }
    std::string out;
    rune::emit_plain(diagnostics, sources, out);
    // Holds even when the input itself contains escape bytes.
    FUZZ_CHECK(out.find('\x1b') == std::string::npos);
    if (tree)
        FUZZ_CHECK(!rune::syntax::dump(*tree->root).empty());
    return 0;
}
