// Language names, plugin languages and colouring with a plugin lexicon.

#include "wendle_editor/highlight/highlighter.hpp"

#include <gtest/gtest.h>

namespace wendle_editor::highlight {
namespace languages_tests {

    // Hands over a null repaint signal, because the tests that call this look at names and lexers
    // and ask for no colouring. The highlighter is moved out of the result, so each test owns its
    // own, with plugin ids starting afresh.
    Highlighter make()
    {
        auto made = Highlighter::create(std::shared_ptr<gui::RepaintSignal>());
        EXPECT_TRUE(made);
        return std::move(*made);
    }

    // Fills in names alone, which is enough to register a language; none of the tests using it
    // colours text.
    Lexicon named(std::vector<std::string> names)
    {
        Lexicon lexicon;
        lexicon.names = std::move(names);
        return lexicon;
    }

    // Folds success into the word "ok", so that accepted and refused calls can be compared as
    // plain strings, and a wrong outcome prints its message.
    std::string error_of(wendle_shared::Result<void> const& result)
    {
        return result ? std::string("ok") : result.error().message();
    }

    // The number places a language in the list and a plugin language comes right after Yaml's 12.
    // The id given to plugin is kept too: it shows in the display name and takes part in
    // comparison.
    TEST(Lang, NumbersAndDisplay)
    {
        EXPECT_EQ(Lang(Lang::Rust).variant, 0);
        EXPECT_EQ(Lang(Lang::Yaml).variant, 12);
        EXPECT_EQ(Lang::plugin(3).variant, 13);
        EXPECT_EQ(Lang(Lang::JavaScript).display(), "JavaScript");
        EXPECT_EQ(Lang::plugin(3).display(), "Plugin(3)");
        EXPECT_NE(Lang::plugin(3), Lang::plugin(4));
        // This lookup neither trims nor changes case. Both are done by the highlighter's lang,
        // which the next test covers, so text typed by a user has to go through that one.
        EXPECT_EQ(Lang::named("c++"), Lang(Lang::Cpp));
        EXPECT_EQ(Lang::named("Rust"), std::nullopt) << "named takes lower-case names only";
        EXPECT_EQ(Lang::named(" rust"), std::nullopt);
    }

    TEST(Lang, InfoStrings)
    {
        Highlighter h = make();
        // The first lexicon registered gets id 1, which the FOO rows below rely on. It is
        // registered as "Foo" and found as "FOO" and "foo", so case does not matter on either
        // side.
        ASSERT_TRUE(h.register_lexicon("p1", named({ "Foo" })));
        struct Case {
            char const* info;
            std::optional<Lang> expected;
        };
        // Leading blanks are skipped and the first word decides: it ends at a space, a tab, a
        // no-break space or a comma, so "rust, x" gives Rust. A brace is not stripped, which is
        // why "{rust}" finds nothing. The full-width R has a lower case of its own and does not
        // become a plain r.
        Case const cases[] = {
            { "Rust", Lang::Rust },
            { " python3 ", Lang::Python },
            { "c++", Lang::Cpp },
            { "h", Lang::C },
            { "rust, x", Lang::Rust },
            { "ts {", Lang::TypeScript },
            { "RUST", Lang::Rust },
            { "tsx\u00a0title", Lang::Tsx },
            { "yaml\tlinenums", Lang::Yaml },
            { "{rust}", std::nullopt },
            { "", std::nullopt },
            { "   ", std::nullopt },
            { "\uff32ust", std::nullopt }, // full-width capital R
            { "mermaid", std::nullopt },
            { "FOO", Lang::plugin(1) },
            { "foo extra", Lang::plugin(1) },
        };
        for (Case const& c : cases)
            EXPECT_EQ(h.lang(c.info), c.expected) << "\"" << c.info << "\"";
    }

    // Adding names is all or nothing. A refused call must leave the revision, the new names and
    // the earlier owner's names as they were.
    TEST(Languages, NamesAreCheckedBeforeAnythingChanges)
    {
        Highlighter h = make();
        struct Case {
            char const* owner;
            std::vector<std::string> names;
            char const* expected;
        };
        // No lexer with id 9 exists here. add_names binds names to whatever language it is given,
        // so the ids in this test can be picked freely.
        ASSERT_EQ(error_of(h.add_names("p1", { "foo" }, Lang::plugin(9))), "ok");
        uint64_t revision = h.revision();
        Case const cases[] = {
            { "p2", {}, "a language needs a name" },
            { "p2", { "mine", "Rust" }, "\u201crust\u201d is one of wendle's own languages" },
            { "p2", { "mine", "FOO" }, "\u201cfoo\u201d is p1's" },
            { "p2", { "foo", "rs" }, "\u201cfoo\u201d is p1's" },
        };
        // In two of the rows "mine" is free and stands before the refused name. If names were
        // stored while being checked, it would stay behind, and the lookup of "mine" would show
        // it. In the last row the complaint is about "foo", the first name in the list.
        for (Case const& c : cases) {
            EXPECT_EQ(error_of(h.add_names(c.owner, c.names, Lang::plugin(10))), c.expected);
            EXPECT_EQ(h.revision(), revision);
            EXPECT_FALSE(h.lang("mine"));
            EXPECT_EQ(h.lang("foo"), Lang::plugin(9));
        }
        // The target of an alias is matched without regard to case but is not trimmed: "ts " with
        // its blank is refused, while "TypeScript" is accepted further down.
        EXPECT_EQ(error_of(h.alias("p2", { "mine" }, "ts ")), "wendle has no language called \u201cts \u201d");
        EXPECT_EQ(error_of(h.alias("p2", { "mine" }, "foo")), "wendle has no language called \u201cfoo\u201d")
            << "a plugin language is no alias target";
        EXPECT_EQ(h.revision(), revision);

        // The owner may give its names again, to another language.
        EXPECT_EQ(error_of(h.add_names("p1", { "foo" }, Lang::plugin(11))), "ok");
        EXPECT_EQ(h.lang("foo"), Lang::plugin(11));
        // One accepted call moves the revision by one; the refused calls before it did not move it
        // at all.
        EXPECT_EQ(h.revision(), revision + 1);
        EXPECT_EQ(error_of(h.alias("p2", { "Typed" }, "TypeScript")), "ok");
        EXPECT_EQ(h.lang("typed"), Lang(Lang::TypeScript));
        // The table is keyed by the lower-cased name, so "Typed" has to be looked up as "typed".
        EXPECT_EQ(h.plugged().names.at("typed").owner, "p2");
    }

    // Follows the id counter through the whole test: 1 for the first lexicon, 2 lost to the
    // refused one, 3 for "two", none for the alias, 4 for "four", and 5 after everything has been
    // removed.
    TEST(Languages, RegisteringAndRemoving)
    {
        Highlighter h = make();
        auto first = h.register_lexicon("p1", named({ "one", "uno" }));
        ASSERT_TRUE(first);
        EXPECT_EQ(*first, Lang::plugin(1));

        // A refused lexicon uses up its id and leaves nothing else.
        uint64_t revision = h.revision();
        // "two" is free and comes first, "one" belongs to p1. The refusal must therefore undo or
        // hold back both the name "two" and the lexer, leaving one lexer in the table.
        auto refused = h.register_lexicon("p2", named({ "two", "one" }));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(), "\u201cone\u201d is p1's");
        EXPECT_EQ(h.revision(), revision);
        EXPECT_FALSE(h.lang("two"));
        EXPECT_EQ(h.plugged().lexers.size(), 1u);
        auto third = h.register_lexicon("p2", named({ "two" }));
        ASSERT_TRUE(third);
        EXPECT_EQ(*third, Lang::plugin(3));

        // A spec that names a language it is like becomes an alias of a built-in one and takes no
        // id. The spec with keywords after it gets a lexer of its own, and its id 4 follows
        // directly on 3.
        wendle_plugin::looks::LanguageSpec like;
        like.names = { "tsy" };
        like.like = "ts";
        ASSERT_TRUE(h.add_language("p3", like));
        EXPECT_EQ(h.lang("tsy"), Lang(Lang::TypeScript));
        wendle_plugin::looks::LanguageSpec own;
        own.names = { "four" };
        own.keywords = { "go" };
        ASSERT_TRUE(h.add_language("p3", own));
        EXPECT_EQ(h.lang("four"), Lang::plugin(4));

        // Dropping a name that leaves another for the same lexer keeps it.
        revision = h.revision();
        // A lexer lives as long as at least one name leads to it. With "uno" gone, "one" still
        // holds lexer 1; the next call takes "one" as well, and the lexer goes with it.
        h.unregister_where([](std::string_view name, NameEntry const&) { return name == "uno"; });
        EXPECT_EQ(h.revision(), revision + 1);
        EXPECT_EQ(h.plugged().lexers.count(1), 1u);
        h.unregister_where([](std::string_view, NameEntry const& entry) { return entry.owner == "p1"; });
        EXPECT_EQ(h.revision(), revision + 2);
        EXPECT_EQ(h.plugged().lexers.count(1), 0u);
        EXPECT_FALSE(h.lang("one"));
        // A call whose predicate matches nothing leaves the revision alone, so whoever compares
        // revisions sees no change.
        h.unregister_where([](std::string_view, NameEntry const& entry) { return entry.owner == "nobody"; });
        EXPECT_EQ(h.revision(), revision + 2) << "nothing went";

        h.unregister_where([](std::string_view, NameEntry const&) { return true; });
        EXPECT_TRUE(h.plugged().names.empty());
        EXPECT_TRUE(h.plugged().lexers.empty());
        // The name "one" is free again, but the old id 1 stays retired, so a Lang kept from before
        // cannot come to mean the new lexicon.
        auto again = h.register_lexicon("p1", named({ "one" }));
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, Lang::plugin(5)) << "ids are never reused";
    }

    // --- Lexicon highlighting.

    char const* token_name(Token token)
    {
        // Indexed by the value of the token, so the order here must be the order of the Token
        // enumerators. A new enumerator needs its entry at the same place.
        static char const* const names[] = { "kw", "str", "com", "fn", "type", "num", "prop", "punct" };
        return names[static_cast<size_t>(token)];
    }

    // "kind:text" per span, spaces between.
    std::string render(std::string_view text, std::vector<Span> const& spans)
    {
        std::string out;
        for (Span const& span : spans) {
            if (!out.empty())
                out += ' ';
            out += token_name(span.token);
            out += ':';
            // Spans are byte offsets with the end excluded, so the length is end minus start, also
            // for text outside ASCII.
            out += text.substr(span.start, span.end - span.start);
        }
        return out;
    }

    // The one lexicon behind the highlighting cases. "dup" is both a keyword and a type, to show
    // that the keyword wins, and "Über" needs more than ASCII case folding.
    Lexer sample(bool calls, bool ignore_case = false)
    {
        Lexicon lexicon;
        lexicon.names = { "sample" };
        lexicon.keywords = { "if", "dup", "Über" };
        lexicon.types = { "Int", "dup" };
        lexicon.constants = { "true" };
        // The empty marker would match at every position and the one with a line break could never
        // lie within a line. Neither may start a comment, and the same goes for the empty string
        // delimiter below.
        lexicon.line_comments = { "", "//", "\n#" };
        lexicon.strings = { "", "\"", "'''" };
        lexicon.block_comment = std::pair<std::string, std::string> { "/*", "*/" };
        lexicon.calls = calls;
        lexicon.ignore_case = ignore_case;
        return Lexer(std::move(lexicon));
    }

    TEST(Lexicon, Highlighting)
    {
        struct Case {
            char const* name;
            char const* text;
            char const* expected;
            bool calls = false;
        };
        // Text without a span is left out of the expected string, so "x" in the first case simply
        // does not show. A string stops at the line break when it is not closed, while a block
        // comment runs on to the end of the text. A call needs the flag and an opening bracket on
        // the same line, blanks allowed between; a known word such as "if" keeps its own kind.
        Case const cases[] = {
            { "escaped quote inside", "x = \"a\\\"b\";", "punct:= str:\"a\\\"b\" punct:;" },
            { "unterminated string", "\"abc\nif", "str:\"abc kw:if" },
            { "longer delimiter", "'''a'b''' if", "str:'''a'b''' kw:if" },
            { "unclosed block comment", "if /* a\nb", "kw:if com:/* a\nb" },
            { "closed block comment", "/**/true", "com:/**/ num:true" },
            { "line comment", "Int // c\ntrue", "type:Int com:// c num:true" },
            { "numbers", "0x1F 1.5e3 1_000 7", "num:0x1F num:1.5e3 num:1_000 num:7" },
            { "keyword before type", "dup Int true", "kw:dup type:Int num:true" },
            { "case counts", "IF Dup", "" },
            { "call", "foo (x)", "fn:foo punct:( punct:)", true },
            { "call on the next line", "foo\n(x)", "punct:( punct:)", true },
            { "call at the end", "foo \t", "", true },
            { "known words are no calls", "if(x)", "kw:if punct:( punct:)", true },
            { "no calls without the flag", "foo(x)", "punct:( punct:)" },
            { "words of other scripts", "\u00e9t\u00e9(1) \u4e2d\u6587(2)",
                "fn:\u00e9t\u00e9 punct:( num:1 punct:) fn:\u4e2d\u6587 punct:( num:2 punct:)", true },
            { "digits and superscripts inside words", "x2\u00b2(", "fn:x2\u00b2 punct:(", true },
            { "underscore is a word", "_a_ (", "fn:_a_ punct:(", true },
            { "punctuation one byte each", "a->b{}@`~", "punct:- punct:> punct:{ punct:} punct:@ punct:` punct:~" },
            { "other characters passed over", "\u00ab\u00b0 \t\x01 \u2014", "" },
            { "a marker made of a line break starts no comment", "\n# not", "punct:#" },
        };
        for (Case const& c : cases) {
            Lexer lexer = sample(c.calls);
            EXPECT_EQ(render(c.text, lex(lexer, c.text)), c.expected) << c.name;
        }
    }

    TEST(Lexicon, IgnoringCaseLowerCasesACopy)
    {
        Lexer lexer = sample(false, true);
        // The lower-cased "İF" is longer than the word; spans still cover the
        // word as written.
        std::string text = "IF \u00dcBER \u0130f if";
        auto spans = lex(lexer, text);
        EXPECT_EQ(render(text, spans), "kw:IF kw:\u00dcBER kw:if");
        // The words of the lexicon are lower-cased too when the lexer is built; otherwise "Über"
        // could never match a lowered word.
        EXPECT_EQ(lexer.words.count("\u00fcber"), 1u);
    }

    // Feeds markers that are empty or only a line break, and bytes that are not valid UTF-8. The
    // lexer must still step forward each time: the test ends at all, no span is empty and none
    // runs past the text.
    TEST(Lexicon, AlwaysMovesOn)
    {
        Lexicon lexicon;
        lexicon.line_comments = { "", "\n" };
        lexicon.strings = { "", "\n" };
        lexicon.block_comment = std::pair<std::string, std::string> { "", "" };
        Lexer lexer(lexicon);
        std::string text = "a\n\"\n\n\xff\xfe x";
        auto spans = lex(lexer, text);
        for (Span const& span : spans) {
            EXPECT_LT(span.start, span.end);
            EXPECT_LE(span.end, text.size());
        }
        // With an empty closing marker the comment ends right behind its opener: "ab" gives a
        // comment over "a", and "b" is read on as an ordinary word.
        lexicon.block_comment = std::pair<std::string, std::string> { "a", "" };
        Lexer empty_closer(lexicon);
        EXPECT_EQ(render("ab", lex(empty_closer, "ab")), "com:a");
    }

} // namespace languages_tests
} // namespace wendle_editor::highlight
