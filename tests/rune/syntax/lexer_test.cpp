// Token boundaries the parser relies on and authors trip over.
#include "rune/syntax/lexer.hpp"
#include "rune/syntax/parser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lexer_tests {

using namespace rune;
using namespace rune::syntax;
using K = TokenKind;

// Checks the lexer mostly through the sequence of token kinds it gives for short texts. `kinds`
// lexes a text, expects no error and returns those kinds with the closing `End`, so a comparison
// also catches surplus or missing tokens at the end. Tests that need token text, doc comments or
// positions call `lex` or `parse` themselves.
std::vector<TokenKind> kinds(std::string_view text)
{
    // Declared before the lexer's result, so it is destroyed after it.
    Arena arena;
    Lexed const lexed = lex(text, arena);
    // The message is read only if the check fails, that is, when `error` is set. A streamed
    // operand of a passing check is not evaluated.
    EXPECT_FALSE(lexed.error) << text << ": " << lexed.error->message;
    std::vector<TokenKind> out;
    for (Token const& t : lexed.tokens)
        out.push_back(t.kind);
    return out;
}

// A dot after digits belongs to the number unless a second dot or the start of a name follows:
// `1.` is a float, but `1..2` and `1.min(2)` begin with an integer.
TEST(RuneLexer, NumbersAndDots)
{
    struct Row {
        char const* text;
        std::vector<TokenKind> kinds;
    };
    // In `t.0.0` the part `0.0` is one float token, so two steps into a tuple need parentheses. In
    // `0x1e` and `0x1f32` the letters are hex digits, not an exponent or a suffix.
    Row const rows[] = {
        { "t.0.0", { K::Ident, K::Dot, K::Float, K::End } },
        { "(t.0).0", { K::OpenParen, K::Ident, K::Dot, K::Integer, K::CloseParen, K::Dot, K::Integer, K::End } },
        { "1.min(2)", { K::Integer, K::Dot, K::Ident, K::OpenParen, K::Integer, K::CloseParen, K::End } },
        { "1..2", { K::Integer, K::DotDot, K::Integer, K::End } },
        { "1..=2", { K::Integer, K::DotDotEq, K::Integer, K::End } },
        { "1._x", { K::Integer, K::Dot, K::Ident, K::End } },
        { "1.", { K::Float, K::End } },
        { "1.5", { K::Float, K::End } },
        { "1e3", { K::Float, K::End } },
        { "1f64", { K::Float, K::End } },
        { "0x1e", { K::Integer, K::End } },
        { "0x1f32", { K::Integer, K::End } },
    };
    for (Row const& row : rows)
        EXPECT_EQ(kinds(row.text), row.kinds) << row.text;
}

// A quote starts a character if a closing quote follows it, as in `'a'`, and a label otherwise, as
// in `'a:`. A `b` is a prefix only directly before a quote.
TEST(RuneLexer, QuotesAreCharactersOrLabels)
{
    struct Row {
        char const* text;
        std::vector<TokenKind> kinds;
    };
    Row const rows[] = {
        { "'a'", { K::Char, K::End } },
        { "'\\''", { K::Char, K::End } },
        { "'今'", { K::Char, K::End } },
        { "'a: loop", { K::Label, K::Colon, K::Loop, K::End } },
        { "break 'l2", { K::Break, K::Label, K::End } },
        { "b'a'", { K::Byte, K::End } },
        { "b\"a\"", { K::ByteString, K::End } },
        { "b", { K::Ident, K::End } },
    };
    for (Row const& row : rows)
        EXPECT_EQ(kinds(row.text), row.kinds) << row.text;
}

TEST(RuneLexer, TemplatesNestAndBalanceBraces)
{
    // The first `}` closes the inner brace and the second ends the expression, so the lexer has to
    // count braces inside `${`.
    EXPECT_EQ(kinds("`a${ {1} }b`"),
        (std::vector<TokenKind> { K::TemplateOpen, K::TemplateText, K::TemplateExprOpen, K::OpenBrace, K::Integer,
            K::CloseBrace, K::TemplateExprClose, K::TemplateText, K::TemplateClose, K::End }));
    // No `TemplateText` appears here: empty stretches between the delimiters give no token.
    EXPECT_EQ(kinds("`${`${x}`}`"),
        (std::vector<TokenKind> { K::TemplateOpen, K::TemplateExprOpen, K::TemplateOpen, K::TemplateExprOpen, K::Ident,
            K::TemplateExprClose, K::TemplateClose, K::TemplateExprClose, K::TemplateClose, K::End }));
}

TEST(RuneLexer, ShebangOnlyAtTheStart)
{
    EXPECT_EQ(kinds("#!/usr/bin/rune\nfn"), (std::vector<TokenKind> { K::Fn, K::End }));
    // One blank before it is enough to turn the shebang into ordinary tokens.
    EXPECT_EQ(kinds(" #!x"), (std::vector<TokenKind> { K::Pound, K::Bang, K::Ident, K::End }));
}

TEST(RuneLexer, KeywordsAndReservedWordsAreNeverIdentifiers)
{
    for (char const* word : { "as", "async", "await", "break", "const", "continue", "crate", "else", "enum", "false",
             "fn", "for", "if", "impl", "in", "is", "let", "loop", "match", "mod", "move", "not", "pub", "return",
             "select", "self", "Self", "struct", "super", "true", "use", "while", "yield", "abstract", "alignof",
             "become", "default", "do", "extern", "final", "macro", "mut", "offsetof", "override", "priv", "proc",
             "pure", "ref", "sizeof", "static", "typeof", "unsafe", "virtual" }) {
        EXPECT_TRUE(is_keyword(word)) << word;
        // Checks just that it is no identifier, not which kind it gets.
        EXPECT_NE(kinds(word)[0], K::Ident) << word;
    }
    // `trait` is an ordinary name to the lexer, and the case of letters matters, as with `Mut`.
    EXPECT_FALSE(is_keyword("trait"));
    EXPECT_FALSE(is_keyword("Mut"));
}

TEST(RuneLexer, CrlfKeepsColumnsAndLeavesNoCarriageReturnInStrings)
{
    std::string const text = "fn f() {\r\n    let s = \"a\\\r\n        b\r\nc\";\r\n    x y\r\n}\r\n";
    Diagnostics diagnostics;
    // Fails on purpose, at `x y`, to obtain a position after several CRLF line ends.
    EXPECT_FALSE(parse(text, SourceId {}, diagnostics));
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(locate(text, diagnostics[0].span.start), (Location { 5, 7 }));

    Arena arena;
    Lexed const lexed = lex(text, arena);
    auto const string
        = std::find_if(lexed.tokens.begin(), lexed.tokens.end(), [](Token const& t) { return t.kind == K::String; });
    // The iterator is dereferenced next, so the test must stop if no string was found.
    ASSERT_NE(string, lexed.tokens.end());
    // The backslash swallows its line end and the indentation after it, and the other CRLF becomes
    // a single `\n`.
    EXPECT_EQ(string->text(), "ab\nc");
}

TEST(RuneLexer, ColumnsCountCharacters)
{
    std::string const text = "fn f() { let 世界 = \"世界\"; @ }";
    Diagnostics diagnostics;
    EXPECT_FALSE(parse(text, SourceId {}, diagnostics));
    ASSERT_EQ(diagnostics.size(), 1u);
    // The four wide characters before `@` count as one column each. Counted in UTF-8 bytes, the
    // column would be 33.
    EXPECT_EQ(locate(text, diagnostics[0].span.start), (Location { 1, 25 }));
}

TEST(RuneLexer, DocCommentsStandBeforeTheirToken)
{
    Arena arena;
    Lexed const lexed = lex("/// one\n//// plain\n/** two */ fn /*! three */", arena);
    // Three, not four: the line with four slashes is a plain comment.
    ASSERT_EQ(lexed.docs.size(), 3u);
    EXPECT_EQ(lexed.docs[0].text, " one");
    EXPECT_EQ(lexed.docs[1].text, " two ");
    EXPECT_EQ(lexed.docs[2].text, " three ");
    EXPECT_FALSE(lexed.docs[0].inner);
    EXPECT_TRUE(lexed.docs[2].inner);
    EXPECT_EQ(lexed.docs[0].before, 0u);
    // `before` is an index into the tokens. `fn` is token 0, so the last comment stands before
    // token 1, the `End`.
    EXPECT_EQ(lexed.docs[2].before, 1u);
}

} // namespace lexer_tests
