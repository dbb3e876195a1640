// Grammar highlighting: the pinned grammars load, every language's queries
// compile as they are put together, the query texts are reversed and mapped
// as meant, the highlight walk evaluates predicates and locals, and a short
// text of each language comes out with the colours a reader expects.

#include "grammar_fixtures.hpp"
#include "wendle_editor/highlight/grammar.hpp"
#include "wendle_editor/highlight/grammar_files.hpp"
#include "wendle_editor/highlight/grammar_walk.hpp"
#include "wendle_editor/highlight/grammars.hpp"
#include "wendle_editor/highlight/highlighter.hpp"

#include <gtest/gtest.h>

#include "support/eventually.hpp"
#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace wendle_editor::highlight {
namespace grammar_tests {

    using wendle_ui::theme::Token;

    // Used for the text of failure messages only; no check compares these names.
    std::string_view token_name(Token token)
    {
        // The value of the enum is the index, so this order must match the order in which Token
        // declares its values. A new token needs its name here at the same position, since nothing
        // checks the index against the eight entries.
        static constexpr std::string_view NAMES[] { "Keyword", "String", "Comment", "Function", "Type", "Number",
            "Property", "Punctuation" };
        return NAMES[static_cast<size_t>(token)];
    }

    // Writes one line per span, so a failed check shows the whole colouring. For the text "fn f"
    // and a Keyword span from 0 to 2 it gives: [0,2) Keyword 'fn'.
    std::string describe(std::string_view text, std::vector<Span> const& spans)
    {
        std::ostringstream out;
        for (auto const& span : spans) {
            // The third argument of substr is a length, hence end minus start. A start past the
            // end of the text makes substr throw, so spans must belong to this very text.
            out << "  [" << span.start << "," << span.end << ") " << token_name(span.token) << " '"
                << text.substr(span.start, span.end - span.start) << "'\n";
        }
        return out.str();
    }

    /// The token of the span covering byte `at`, if any.
    std::optional<Token> token_at(std::vector<Span> const& spans, size_t at)
    {
        // The first covering span in list order is taken. Ranges are half open: with spans [0,1)
        // and [1,3), byte 1 belongs to the second.
        for (auto const& span : spans) {
            if (span.start <= at && at < span.end)
                return span.token;
        }
        // No span means plain text. A position of npos also ends up here, so a failed find() looks
        // just like an uncoloured byte; a test that expects plain text has to check the position
        // first.
        return std::nullopt;
    }

    // Counts through the enum values, which works only while the built-in languages are numbered
    // from 0 without gaps and BUILT_IN_LANGS is one past the last of them. A language added within
    // that range is picked up by the tests that loop over this list.
    std::vector<Lang> built_in()
    {
        std::vector<Lang> langs;
        for (uint8_t v = 0; v < BUILT_IN_LANGS; ++v)
            langs.emplace_back(static_cast<Lang::Variant>(v));
        return langs;
    }

    // --- Grammars and configurations.

    TEST(GrammarTest, EveryGrammarLoadsAndEveryConfigurationCompiles)
    {
        // One parser serves all the languages; setting a language replaces the one before.
        TSParser* parser = ts_parser_new();
        for (Lang lang : built_in()) {
            SCOPED_TRACE(lang.display());
            TSLanguage const* grammar = grammar_of(lang);
            ASSERT_NE(grammar, nullptr);
            // Both bounds are inclusive, so versions 13 and 14 pass. Checking the number apart
            // from ts_parser_set_language, which refuses versions the library does not support,
            // makes a failure show the version itself.
            EXPECT_GE(ts_language_version(grammar), 13u);
            EXPECT_LE(ts_language_version(grammar), 14u);
            EXPECT_TRUE(ts_parser_set_language(parser, grammar));
            auto config = build_configuration(lang);
            ASSERT_TRUE(config) << config.error().message();
            EXPECT_EQ(config->name, lang.display());
            EXPECT_GT(ts_query_pattern_count(config->query.get()), 0u);
            // A predicate nobody evaluates leaves its pattern colouring every
            // node it captures: the pinned queries bring only directives
            // (Rust's injection settings, a Zig priority) that colours can
            // do without.
            std::set<std::string> const ignored = lang == Lang::Rust || lang == Lang::Zig
                ? std::set<std::string> { "#set!" }
                : std::set<std::string> {};
            // The sets must be equal, so a new predicate that is not evaluated fails here in
            // whichever language brings it, and so does one that disappears from Rust or Zig.
            EXPECT_EQ(config->ignored, ignored);
        }
        ts_parser_delete(parser);
        // A plugin language has no built-in queries to build from, so the result must be an error
        // and not an empty configuration.
        EXPECT_FALSE(build_configuration(Lang::plugin(1)));
    }

    TEST(GrammarTest, QueriesAreAssembledPerLanguage)
    {
        // Only Rust brings injections, only the script languages locals.
        for (Lang lang : built_in()) {
            SCOPED_TRACE(lang.display());
            auto config = build_configuration(lang);
            ASSERT_TRUE(config);
            bool const injections = lang == Lang::Rust;
            bool const locals = lang == Lang::JavaScript || lang == Lang::TypeScript || lang == Lang::Tsx;
            // The parts are joined as injections, locals, highlights, and each index is the number
            // of the first pattern of its part. An empty part leaves two borders equal: with one
            // injection pattern and no locals, both indexes would be 1. That is why a comparison
            // of indexes tells whether a part is there.
            EXPECT_EQ(config->locals_pattern_index > 0, injections);
            EXPECT_EQ(config->highlights_pattern_index > config->locals_pattern_index, locals);
            EXPECT_EQ(config->local_definition_capture.has_value(), locals);
            // The TypeScript and Tsx locals mark definitions but no scopes; JavaScript's mark
            // both.
            EXPECT_EQ(config->local_scope_capture.has_value(), lang == Lang::JavaScript);
        }

        // Zig's Lua patterns become regular expressions; the queries are
        // reversed except Zig's and YAML's.
        std::string zig = highlights_text(Lang::Zig);
        // The first check shows that no Lua predicate is left, the second that the predicates were
        // rewritten and not just dropped.
        EXPECT_EQ(zig.find("#lua-match?"), std::string::npos);
        EXPECT_NE(zig.find("#match?"), std::string::npos);
        EXPECT_EQ(highlights_text(Lang::Yaml), files::yaml_highlights);
        EXPECT_EQ(highlights_text(Lang::Json), reverse_patterns(files::json_highlights));
        // Without this, the line above would also pass if reverse_patterns returned its input
        // unchanged.
        EXPECT_NE(highlights_text(Lang::Json), files::json_highlights);

        // Each language's highlights are the patterns of its parts, compiled
        // on its own grammar.
        auto patterns_of = [](Lang lang, std::string_view part) {
            // Compiles one part alone and returns its number of patterns. A part that fails to
            // compile counts as 0 and reports the byte where compiling stopped.
            uint32_t offset = 0;
            TSQueryError error = TSQueryErrorNone;
            TSQuery* query
                = ts_query_new(grammar_of(lang), part.data(), static_cast<uint32_t>(part.size()), &offset, &error);
            EXPECT_NE(query, nullptr) << lang.display() << " at " << offset;
            uint32_t count = query ? ts_query_pattern_count(query) : 0;
            ts_query_delete(query);
            return count;
        };
        // Only the sum over the parts is compared, so their order in this table has no effect; the
        // order in the joined query is not checked here.
        struct Parts {
            Lang lang;
            std::vector<std::string_view> parts;
        } const assembled[] {
            { Lang::Rust, { files::rust_highlights } },
            { Lang::JavaScript, { files::javascript_jsx, files::javascript_highlights } },
            { Lang::TypeScript, { files::typescript_highlights, files::javascript_highlights } },
            { Lang::Tsx, { files::typescript_highlights, files::javascript_jsx, files::javascript_highlights } },
            { Lang::Cpp, { files::cpp_highlights, files::c_highlights } },
            { Lang::Zig, { files::zig_highlights } },
        };
        for (auto const& [lang, parts] : assembled) {
            SCOPED_TRACE(lang.display());
            auto config = build_configuration(lang);
            ASSERT_TRUE(config);
            uint32_t expected = 0;
            for (auto part : parts)
                expected += patterns_of(lang, part);
            // The patterns before highlights_pattern_index are injections and locals, and the rest
            // must be the highlights. If the parts held 30 and 20 patterns, 50 would have to
            // remain after the subtraction; a part left out or added twice changes that number.
            EXPECT_EQ(ts_query_pattern_count(config->query.get()) - config->highlights_pattern_index, expected);
        }
    }

    TEST(GrammarTest, ConfigurationFailuresNameTheLanguageAndPlace)
    {
        // The byte offsets count from 0 in the query text. In "(number @number" byte 8 is the @
        // sign, reached where the closing parenthesis was due. In the second case the first line
        // takes bytes 0 to 16 with its line break and the parenthesis is byte 17, so the unknown
        // name starts at 18.
        struct Case {
            char const* name;
            std::string_view highlights;
            std::string_view locals;
            std::string_view expected;
        } const cases[] {
            { "syntax", "(number @number", "", "the Test highlights query at byte 8 does not compile: a syntax error" },
            { "node type", "(number) @number\n(no_such_node) @string", "",
                "the Test highlights query at byte 18 does not compile: an unknown node type" },
            { "locals", "(number) @number", "(nope) @local.scope",
                "the Test locals query at byte 1 does not compile: an unknown node type" },
            { "bad regex", "((string) @string (#match? @string \"(\"))", "", "#match? has an invalid pattern" },
            { "eq arity", "((string) @string (#eq? @string))", "", "#eq? takes a capture and a capture or a text" },
        };
        for (auto const& c : cases) {
            SCOPED_TRACE(c.name);
            // The locals go in as the last text, although the table lists them right after the
            // highlights; the text between the two stays empty.
            auto config = Configuration::make(files::json(), "Test", c.highlights, "", c.locals);
            ASSERT_FALSE(config);
            // Looks for a part of the message, so the wording around it may vary, such as the
            // details of what is wrong with a regular expression.
            EXPECT_NE(config.error().message().find(c.expected), std::string::npos) << config.error().message();
        }
    }

    // --- Query texts.

    TEST(GrammarTest, ReversingPatterns)
    {
        // A pattern ends where the next one starts at depth 0, so the cases aim at what could
        // upset the depth. Parentheses inside a comment or a string must not count, and in the
        // escaped quote case the string goes on past the backslash and quote, up to the last
        // quote.
        struct Case {
            char const* name;
            std::string_view text;
            std::string_view reversed;
            /// The patterns in their first order, trimmed and joined.
            std::string_view forward;
        } const cases[] {
            { "simple", "(a) @x\n(b) @y\n", "(b) @y\n(a) @x", "(a) @x\n(b) @y" },
            { "comment stays with the pattern before it", "(a) @x ; about (b)\n(b) @y", "(b) @y\n(a) @x ; about (b)",
                "(a) @x ; about (b)\n(b) @y" },
            { "leading comment is dropped", "; header (x)\n(a) @x\n(b) @y", "(b) @y\n(a) @x", "(a) @x\n(b) @y" },
            { "string with an escaped quote", "((a) @x (#eq? @x \"q\\\")(\"))\n(b) @y",
                "(b) @y\n((a) @x (#eq? @x \"q\\\")(\"))", "((a) @x (#eq? @x \"q\\\")(\"))\n(b) @y" },
            { "nested parentheses and brackets", "(a (b [(c) (d)]) @x)\n[(e) (f)] @y",
                "[(e) (f)] @y\n(a (b [(c) (d)]) @x)", "(a (b [(c) (d)]) @x)\n[(e) (f)] @y" },
            { "bare string pattern at depth 0", "\"fn\" @keyword\n(a) @x\n\"let\" @keyword",
                "\"let\" @keyword\n(a) @x\n\"fn\" @keyword", "\"fn\" @keyword\n(a) @x\n\"let\" @keyword" },
            { "trimmed and single LF", "  (a) @x  \n\n\n  (b) @y \n", "(b) @y\n(a) @x", "(a) @x\n(b) @y" },
            { "quantifier and captures stay", "(a)+ @x @y\n(b)? @z", "(b)? @z\n(a)+ @x @y", "(a)+ @x @y\n(b)? @z" },
            { "empty", "", "", "" },
            { "only a comment", "; nothing\n", "", "" },
        };
        for (auto const& c : cases) {
            SCOPED_TRACE(c.name);
            // Reversing also trims each pattern, joins them with one line break and drops a
            // leading comment. The second pass therefore gives back the tidy form in forward, not
            // the text itself: "  (a) @x  " returns as "(a) @x".
            std::string once = reverse_patterns(c.text);
            EXPECT_EQ(once, c.reversed);
            EXPECT_EQ(reverse_patterns(once), c.forward);
        }
        // A published query: reversing changes it, twice gives its order back.
        std::string rust = reverse_patterns(files::rust_highlights);
        EXPECT_NE(rust, files::rust_highlights);
        // Starts from the text already reversed once, because that one is tidy; from there two
        // more passes must give back exactly the same bytes. The file's own text could differ in
        // blanks and leading comments.
        EXPECT_EQ(reverse_patterns(reverse_patterns(rust)), rust);
    }

    // Lua escapes with a percent sign and has its own character classes, so the translation goes
    // piece by piece. Inside a set the class appears without a second pair of brackets: %a becomes
    // [:alpha:] there, and the set's own brackets complete it.
    TEST(GrammarTest, LuaPatternsAsRegularExpressions)
    {
        // In "a.-b" the minus after the dot is Lua's shortest repetition and becomes *?, while the
        // minus in [A-Z] is a range and stays. Braces and bars are plain characters in Lua but
        // operators in a regular expression, so they gain a backslash.
        struct Case {
            std::string_view lua;
            std::string_view regex;
        } const cases[] {
            { "^[A-Z_][a-zA-Z0-9_]*", "^[A-Z_][a-zA-Z0-9_]*" },
            { "^//!", "^//!" },
            { "^%d+%.%d*$", "^[0-9]+\\.[0-9]*$" },
            { "^[%a_][%w_]*$", "^[[:alpha:]_][[:alnum:]_]*$" },
            { "a.-b", "a.*?b" },
            { "{x}|", "\\{x\\}\\|" },
        };
        for (auto const& c : cases)
            EXPECT_EQ(lua_pattern_regex(c.lua), c.regex) << c.lua;
    }

    TEST(GrammarTest, CaptureNamesTakeTheTokenOfTheBestRecognisedName)
    {
        // A recognised name fits when its parts occur in the capture, not necessarily side by
        // side, and the one with more parts wins. "function.method.builtin" thus takes
        // "function.builtin" over "function". The table keeps two outcomes apart: no recognised
        // name at all, as for "variable", and a recognised name without a colour, as for
        // "embedded".
        struct Case {
            std::string_view capture;
            std::optional<std::string_view> recognised;
            std::optional<Token> token;
        } const cases[] {
            { "keyword.return", "keyword", Token::Keyword },
            { "keyword.function", "keyword.function", Token::Keyword },
            { "function.method", "function", Token::Function },
            { "function.method.builtin", "function.builtin", Token::Function },
            { "punctuation.bracket", "punctuation", Token::Punctuation },
            { "constant.builtin", "constant.builtin", Token::Number },
            { "tag", "tag", Token::Keyword },
            { "variable.builtin", "variable.builtin", Token::Keyword },
            { "string.special.key", "string.special", Token::String },
            // Two one-part names fit: the earlier in the list wins.
            { "string.escape", "escape", Token::Number },
            { "type.definition", "type", Token::Type },
            { "variable.parameter", "variable.parameter", std::nullopt },
            { "embedded", "embedded", std::nullopt },
            { "variable", std::nullopt, std::nullopt },
            { "local.scope", std::nullopt, std::nullopt },
            { "_name", std::nullopt, std::nullopt },
            { "", std::nullopt, std::nullopt },
        };
        for (auto const& c : cases) {
            SCOPED_TRACE(c.capture);
            auto index = recognise(c.capture);
            // Has to stop the test on a mismatch, since the lines below read both optionals.
            ASSERT_EQ(index.has_value(), c.recognised.has_value());
            if (!index)
                continue;
            EXPECT_EQ(RECOGNISED_NAMES[*index], *c.recognised);
            EXPECT_EQ(token_of(*index), c.token);
        }
    }

    // --- The event walk.

    TEST(GrammarTest, EventsBecomeSpans)
    {
        using K = HighlightEvent::Kind;
        // The result of recognise() is read without a check, so only recognised names may be
        // passed; "variable" would not do.
        auto start = [](std::string_view name) { return HighlightEvent { K::Start, *recognise(name) }; };
        // The second field is the name index of a Start event; a Source event has no name and puts
        // 0 there.
        auto source = [](size_t s, size_t e) { return HighlightEvent { K::Source, 0, s, e }; };
        HighlightEvent const end { K::End };
        // In the nested case string opens and colours [0,1), escape opens on top of it and colours
        // [1,3) as Number, its end uncovers string again, and [3,4) is String. Each Source event
        // under a colour gives its own span, even next to one of the same colour. Missing spans
        // mean the whole text failed, which differs from an empty list, the result for plain text.
        struct Case {
            char const* name;
            std::vector<HighlightEvent> events;
            std::optional<std::vector<Span>> spans;
        } const cases[] {
            { "plain text", { source(0, 4) }, std::vector<Span> {} },
            { "one highlight", { source(0, 2), start("keyword"), source(2, 4), end, source(4, 6) },
                std::vector<Span> { { 2, 4, Token::Keyword } } },
            { "nested: inner wins, outer resumes",
                { start("string"), source(0, 1), start("escape"), source(1, 3), end, source(3, 4), end },
                std::vector<Span> { { 0, 1, Token::String }, { 1, 3, Token::Number }, { 3, 4, Token::String } } },
            { "a colourless highlight lets the outer one show",
                { start("function"), source(0, 1), start("variable.parameter"), source(1, 2), end, end },
                std::vector<Span> { { 0, 1, Token::Function }, { 1, 2, Token::Function } } },
            { "not merged", { start("number"), source(0, 1), source(1, 2), end },
                std::vector<Span> { { 0, 1, Token::Number }, { 1, 2, Token::Number } } },
            { "an end with nothing open", { end, end, start("comment"), source(0, 3), end, end, source(3, 4) },
                std::vector<Span> { { 0, 3, Token::Comment } } },
            { "an error fails the text", { start("comment"), source(0, 3), HighlightEvent { K::Error } },
                std::nullopt },
        };
        for (auto const& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(spans_of(c.events), c.spans);
        }
    }

    /// Spans of `text` with a configuration made from test queries on the
    /// JSON grammar.
    std::vector<Span> json_spans(std::string_view highlights, std::string_view text)
    {
        auto config = Configuration::make(files::json(), "Test", highlights, "", "");
        EXPECT_TRUE(config) << config.error().message();
        // EXPECT_TRUE records the failure but goes on, and ASSERT_TRUE cannot be used in a
        // function that returns a value, so the error is caught here before the configuration is
        // read.
        if (!config)
            return {};
        // A new highlighter for each call keeps one query's run from affecting the next.
        GrammarHighlighter highlighter;
        auto spans = highlight(highlighter, *config, text);
        EXPECT_TRUE(spans) << spans.error().message();
        return spans ? *spans : std::vector<Span> {};
    }

    TEST(GrammarTest, PredicatesAreEvaluated)
    {
        // Two keys, "ab" and "cd": which of them a pattern colours.
        std::string_view const text = R"({"ab": 1, "cd": 2})";
        // string_content begins after the opening quote: the brace is byte 0, the quote byte 1 and
        // the a byte 2. The second key's c is byte 11 by the same count.
        size_t const ab = 2;
        size_t const cd = 11;
        // Each query captures both keys, and the predicate decides which of them keep the match.
        // In the case between captures the key is compared with its number, "ab" with "1" and "cd"
        // with "2", so neither passes.
        struct Case {
            char const* name;
            std::string_view query;
            bool colours_ab;
            bool colours_cd;
        } const cases[] {
            { "no predicate", "(string_content) @keyword", true, true },
            { "eq", "((string_content) @keyword (#eq? @keyword \"ab\"))", true, false },
            { "not-eq", "((string_content) @keyword (#not-eq? @keyword \"ab\"))", false, true },
            { "match", "((string_content) @keyword (#match? @keyword \"^c\"))", false, true },
            { "not-match", "((string_content) @keyword (#not-match? @keyword \"^c\"))", true, false },
            { "any-of", "((string_content) @keyword (#any-of? @keyword \"x\" \"cd\"))", false, true },
            { "not-any-of", "((string_content) @keyword (#not-any-of? @keyword \"x\" \"cd\"))", true, false },
            { "lua-match", "((string_content) @keyword (#lua-match? @keyword \"^%a[b]$\"))", true, false },
            { "eq between captures",
                "((pair key: (string (string_content) @keyword) value: (number) @_v) (#eq? @keyword @_v))", false,
                false },
            { "unknown predicates leave the pattern in force",
                "((string_content) @keyword (#set! priority 90) (#is? local) (#strip! @keyword \"x\") (#frob? "
                "@keyword))",
                true, true },
        };
        for (auto const& c : cases) {
            SCOPED_TRACE(c.name);
            auto spans = json_spans(c.query, text);
            // Comparing an optional with a token is false when it is empty, so a plain byte and a
            // byte of another colour both count as not coloured by the pattern.
            EXPECT_EQ(token_at(spans, ab) == Token::Keyword, c.colours_ab) << describe(text, spans);
            EXPECT_EQ(token_at(spans, cd) == Token::Keyword, c.colours_cd) << describe(text, spans);
        }
        // Row 9 is the last one, with the four predicates that are not evaluated. A row inserted
        // above it shifts this index.
        auto config = Configuration::make(files::json(), "Test", cases[9].query, "", "");
        ASSERT_TRUE(config);
        // The names are kept with their # and their closing mark. The set holds each name once,
        // however many patterns use it.
        EXPECT_EQ(config->ignored, (std::set<std::string> { "#frob?", "#is?", "#set!", "#strip!" }));
    }

    TEST(GrammarTest, TheFirstPatternOfANodeWins)
    {
        // The number is byte 1 and true starts at byte 4. Each is captured by two patterns with
        // different results, so the colour tells which pattern won.
        std::string_view const text = "[1, true]";
        auto spans = json_spans("(number) @string\n(number) @number\n(true) @variable\n(true) @keyword", text);
        EXPECT_EQ(token_at(spans, 1), Token::String);
        // A first pattern without a colour still takes the node: it stays plain.
        EXPECT_EQ(token_at(spans, 4), std::nullopt);
    }

    TEST(GrammarTest, LocalsGiveReferencesTheColourOfTheirDefinition)
    {
        // `a` is defined in the function and used there; `b` is not defined
        // anywhere. The "#is-not? local" pattern applies only to `b`; the use
        // of `a` takes the colour its definition got.
        std::string_view const locals = "(statement_block) @local.scope\n"
                                        "(variable_declarator name: (identifier) @local.definition)\n"
                                        "(identifier) @local.reference";
        // A use of `a` fails the predicate of the second pattern, and the third has no colour to
        // give. Function on a use can therefore come only from the definition, which the first
        // pattern coloured.
        std::string_view const highlights = "(variable_declarator name: (identifier) @function)\n"
                                            "((identifier) @keyword (#is-not? local))\n"
                                            "(identifier) @variable";
        std::string_view const text = "function f() { let a = 1; g(a, b); }\nh(a);";
        auto config = Configuration::make(files::javascript(), "Test", highlights, "", locals);
        ASSERT_TRUE(config) << config.error().message();
        GrammarHighlighter highlighter;
        auto spans = highlight(highlighter, *config, text);
        ASSERT_TRUE(spans);
        SCOPED_TRACE(describe(text, *spans));
        // The name `a` occurs three times, so each lookup carries the characters after it: "a ="
        // is the definition, "a, b" the use in the block and "a);" the use after the block has
        // closed.
        EXPECT_EQ(token_at(*spans, text.find("a =")), Token::Function);
        EXPECT_EQ(token_at(*spans, text.find("a, b")), Token::Function);
        EXPECT_EQ(token_at(*spans, text.find("b)")), Token::Keyword);
        // Outside the scope the name is not local any more.
        EXPECT_EQ(token_at(*spans, text.find("a);")), Token::Keyword);
    }

} // namespace grammar_tests
} // namespace wendle_editor::highlight

namespace wendle_editor::highlight {
namespace grammar_tests {

    using wendle_ui::theme::Token;

    TEST(GrammarTest, EachLanguageColoursItsFixture)
    {
        // One object colours all the fixtures in turn, so a state left over from one language
        // would show up in the next.
        Grammars grammars;
        for (auto const& fixture : grammar_fixtures::fixtures()) {
            SCOPED_TRACE(fixture.lang.display());
            auto spans = grammars.colour(fixture.lang, fixture.text);
            ASSERT_TRUE(spans);
            SCOPED_TRACE(describe(fixture.text, *spans));
            for (auto const& [piece, token] : fixture.expected) {
                // Finds the first occurrence only. The check that follows is needed because
                // token_at gives no colour for npos, and a misspelt piece that is expected to be
                // plain would pass.
                size_t at = fixture.text.find(piece);
                ASSERT_NE(at, std::string_view::npos) << piece;
                EXPECT_EQ(token_at(*spans, at), token) << "'" << piece << "'";
            }
            // Spans come in text order, inside the text, never empty.
            for (size_t i = 0; i < spans->size(); ++i) {
                EXPECT_LT((*spans)[i].start, (*spans)[i].end);
                EXPECT_LE((*spans)[i].end, fixture.text.size());
                // The first span has no neighbour before it, and i - 1 would wrap around for 0.
                // Spans may touch, with one ending where the next starts, but not overlap.
                if (i > 0) {
                    EXPECT_LE((*spans)[i - 1].end, (*spans)[i].start);
                }
            }
        }
    }

} // namespace grammar_tests
} // namespace wendle_editor::highlight

namespace wendle_editor::highlight {
namespace grammar_tests {

    using wendle_ui::theme::Token;

    /// The (capture name, node text) pairs of every match of a configuration's
    /// query that passes its predicates.
    std::set<std::pair<std::string, std::string>> passing_captures(Configuration const& config, std::string_view text)
    {
        // Goes below the colours: it parses the text, runs the query over the whole tree and keeps
        // what each accepted match captured. This shows matches that a colour test would hide
        // behind an earlier pattern on the same node.
        TSParser* parser = ts_parser_new();
        EXPECT_TRUE(ts_parser_set_language(parser, config.language));
        TSTree* tree = ts_parser_parse_string(parser, nullptr, text.data(), static_cast<uint32_t>(text.size()));
        TSQueryCursor* cursor = ts_query_cursor_new();
        ts_query_cursor_exec(cursor, config.query.get(), ts_tree_root_node(tree));
        std::set<std::pair<std::string, std::string>> found;
        TSQueryMatch match;
        while (ts_query_cursor_next_match(cursor, &match)) {
            // The query cursor matches by the shape of the tree and leaves text predicates to the
            // caller, so without this test captures such as "constant" would also list names their
            // predicate rejects.
            if (!satisfies(config, match, text))
                continue;
            for (uint16_t i = 0; i < match.capture_count; ++i) {
                uint32_t length = 0;
                char const* name = ts_query_capture_name_for_id(config.query.get(), match.captures[i].index, &length);
                uint32_t start = ts_node_start_byte(match.captures[i].node);
                uint32_t end = ts_node_end_byte(match.captures[i].node);
                // Copies the name and the text, since both are views into memory owned by others.
                // The set merges repeats, so it tells that a pair occurred, not how often.
                found.emplace(std::string(name, length), std::string(text.substr(start, end - start)));
            }
        }
        // Cleans up only after the loop, because the captured nodes refer to the tree while their
        // byte ranges are read.
        ts_query_cursor_delete(cursor);
        ts_tree_delete(tree);
        ts_parser_delete(parser);
        return found;
    }

    TEST(GrammarTest, ZigLuaPatternsMatchAsRegularExpressions)
    {
        // Looks at captures and not at colours: Zig's first pattern takes every identifier and
        // leaves it plain, so a wrongly translated Lua pattern would not show in the spans.
        auto config = build_configuration(Lang::Zig);
        ASSERT_TRUE(config);
        auto found = passing_captures(*config, "const MAX_SIZE = 4;\nconst std = @import(\"std\");\nvar x = Foo;\n");
        using P = std::pair<std::string, std::string>;
        // The names differ only in their letters: MAX_SIZE is all capitals, Foo starts with one
        // and std has none. The rejected pairs matter as much as the accepted ones, for a
        // predicate that let everything through would pass the positive checks alone.
        EXPECT_TRUE(found.contains(P { "constant", "MAX_SIZE" }));
        EXPECT_FALSE(found.contains(P { "constant", "std" }));
        EXPECT_FALSE(found.contains(P { "constant", "Foo" }));
        EXPECT_TRUE(found.contains(P { "type", "Foo" }));
        EXPECT_FALSE(found.contains(P { "type", "x" }));
        EXPECT_TRUE(found.contains(P { "keyword.import", "@import" }));
    }

    TEST(GrammarTest, AConfigurationIsBuiltOncePerLanguageAndAFailureIsKept)
    {
        // Declared before the object whose builder refers to it, so it is destroyed after it.
        size_t calls = 0;
        Grammars grammars({}, [&](Lang lang) -> wendle_shared::Result<Configuration> {
            ++calls;
            // Go gets a query with a node type its grammar does not have, which makes building its
            // configuration fail.
            if (lang == Lang::Go)
                return Configuration::make(grammar_of(lang), "Go", "(no_such_node) @keyword", "", "");
            return build_configuration(lang);
        });
        for (int round = 0; round < 3; ++round) {
            EXPECT_TRUE(grammars.colour(Lang::Json, "[1]"));
            EXPECT_TRUE(grammars.colour(Lang::Rust, "fn f() {}"));
            // The query that did not compile is not tried again; the
            // language stays uncoloured.
            EXPECT_FALSE(grammars.colour(Lang::Go, "package main"));
            // A plugin language must be turned down before the builder is called, or the count
            // below would be higher.
            EXPECT_FALSE(grammars.colour(Lang::plugin(3), "x"));
        }
        // Three rounds of four requests make twelve, but the builder runs once each for Json, Rust
        // and Go. A failed build that was tried again each round would give 5.
        EXPECT_EQ(calls, 3u);
        // The failed build for Go is counted here as well.
        EXPECT_EQ(grammars.builds(), 3u);
    }

    TEST(GrammarTest, ATextWithASyntaxErrorStillGetsSpans)
    {
        // The parser gives a tree even for broken text, with error nodes around what does not fit.
        // The pieces sit inside or after the broken part, so colouring must go on past the first
        // error.
        Grammars grammars;
        struct Case {
            Lang lang;
            std::string_view text;
            std::string_view piece;
            Token token;
        } const cases[] {
            { Lang::Rust, "fn main( { let x = \"open\"; @@ }\n// done", "\"open\"", Token::String },
            { Lang::Python, "def f(:\n    return 1 +\n# done", "# done", Token::Comment },
            { Lang::Json, "{\"a\": [1, 2,, }", "2", Token::Number },
        };
        for (auto const& c : cases) {
            SCOPED_TRACE(c.lang.display());
            auto spans = grammars.colour(c.lang, c.text);
            ASSERT_TRUE(spans);
            EXPECT_EQ(token_at(*spans, c.text.find(c.piece)), c.token) << describe(c.text, *spans);
        }
    }

    TEST(GrammarTest, LimitsFailTheTextAndTheNextTextIsColouredCleanly)
    {
        // A long text against a parse limit of a microsecond, then against a
        // match limit of one; after each failure the same highlighter must
        // colour a small text from scratch (a timed-out parse must not
        // resume on it).
        std::string big;
        // The size is tested before each line is added, so the text ends with a whole function and
        // is at least 200,000 bytes long. The running number gives each function its own name.
        for (int i = 0; big.size() < 200'000; ++i)
            big += "fn f" + std::to_string(i) + "(a: u32) -> u32 { let s = \"x\"; a + " + std::to_string(i) + " }\n";
        std::string_view const small = "fn g() { 7 }";
        auto config = build_configuration(Lang::Rust);
        ASSERT_TRUE(config);
        // The limits are parse time and walk time in microseconds, then matches. Each row makes
        // one of them tiny and leaves the others at larger values. Both time limits report the
        // same kind of error, so the row's name tells them apart.
        struct Case {
            char const* name;
            WalkLimits limits;
            wendle_shared::ErrorKind kind;
        } const cases[] {
            { "parse time", WalkLimits { 1, 1'000'000, 1024 }, wendle_shared::ErrorKind::TimedOut },
            { "walk time", WalkLimits { 10'000'000, 1, 1024 }, wendle_shared::ErrorKind::TimedOut },
            { "matches", WalkLimits { 10'000'000, 10'000'000, 1 }, wendle_shared::ErrorKind::OutOfMemory },
        };
        for (auto const& c : cases) {
            SCOPED_TRACE(c.name);
            GrammarHighlighter highlighter(c.limits);
            auto failed = highlight(highlighter, *config, big);
            ASSERT_FALSE(failed);
            EXPECT_EQ(failed.error().kind(), c.kind) << failed.error().message();
            // The limits belong to the highlighter, and with a single match allowed the small text
            // has no fair chance either. The check that follows is made for the two time limits
            // only.
            if (c.kind == wendle_shared::ErrorKind::OutOfMemory)
                continue;
            // Must use the same highlighter, since a new one would have no interrupted parse to
            // carry over. The 7 is at byte 9 and fn starts at byte 0.
            auto spans = highlight(highlighter, *config, small);
            ASSERT_TRUE(spans) << spans.error().message();
            EXPECT_EQ(token_at(*spans, small.find('7')), Token::Number);
            EXPECT_EQ(token_at(*spans, 0), Token::Keyword);
        }
        // The default limits let an ordinary text through (kept short of the
        // time limits however slow a loaded machine runs this build).
        GrammarHighlighter highlighter;
        // Cuts just after the first line break at or past byte 40,000, so the last function stays
        // whole and the text has no syntax error of the test's making.
        EXPECT_TRUE(highlight(highlighter, *config, big.substr(0, big.find('\n', 40'000) + 1)));
    }

    TEST(GrammarTest, TheWorkerColoursBuiltInLanguages)
    {
        // Takes the whole path an editor would use: the text is handed over with get() and the
        // result comes back later, as spans per line instead of spans over the whole text.
        auto made = Highlighter::create(std::make_shared<gui::RepaintSignal>(), grammar_highlighting());
        ASSERT_TRUE(made);
        Highlighter& h = *made;
        auto text = std::make_shared<std::string const>("fn main() {\n    let n = 42; // answer\n}");
        // Stays empty until get() has a result, so the same request is repeated while poll() is
        // called. What eventually() returns is dropped because the check after it catches a result
        // that never came.
        SharedLineSpans lines;
        (void)wendle_test::eventually([&] { return bool(lines = h.get(7, Lang::Rust, text)); }, [&] { h.poll(); });
        ASSERT_TRUE(lines);
        // Two line breaks make three lines; the last one counts without a break of its own.
        ASSERT_EQ(lines->size(), 3u);
        EXPECT_EQ((*lines)[0].front(), (wendle_ui::theme::TokenSpan { 0, 2, Token::Keyword }));
        // Offsets start again at 0 on each line, so pieces are searched in a copy of the second
        // line. There 42 is at byte 12; in the whole text it would be at 24, after the 12 bytes of
        // the first line.
        std::string_view second = "    let n = 42; // answer";
        // Does for the spans of one line what token_at does for those of a whole text; the list
        // index 1 is the second line.
        auto on_second = [&](std::string_view piece) {
            size_t at = second.find(piece);
            for (auto const& span : (*lines)[1]) {
                if (span.start <= at && at < span.end)
                    return std::optional<Token>(span.token);
            }
            // Spelled out as an empty optional because both returns of the lambda must have the
            // same type; a bare nullopt would not compile.
            return std::optional<Token>();
        };
        EXPECT_EQ(on_second("42"), Token::Number);
        EXPECT_EQ(on_second("// answer"), Token::Comment);
    }

} // namespace grammar_tests
} // namespace wendle_editor::highlight
