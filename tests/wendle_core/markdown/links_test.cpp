/*
 * Checks how links to notes and files are found in a text, how targets are spelled and decoded,
 * and how plain mentions of a note are found. Results of note_links are looked at twice: read
 * drops the ranges so a table can state target, form and embed flag, and expect_sound then holds
 * the ranges against the text. The same soundness check runs on random syntax fragments, and a
 * round trip joins spell, note_links and percent_decode. Offsets are bytes from the start of the
 * whole note, front matter included.
 */
#include "wendle_core/markdown/links.hpp"

#include "wendle_shared/utf8.hpp"

#include <gtest/gtest.h>

#include <random>

namespace wendle_core::markdown::links {
namespace links_tests {

    // A link as a test states it; the range is checked against the text.
    struct Expected {
        // The target as it stands in the text, with percent codes still encoded and without the
        // part after #.
        std::string target;
        Written written;
        bool embed = false;

        bool operator==(Expected const&) const = default;
    };

    // Lets a failed comparison print the link in readable form. The test library finds it by
    // argument-dependent lookup, so it has to stay in the namespace of Expected.
    std::ostream& operator<<(std::ostream& out, Expected const& link)
    {
        return out << "{" << link.target << ", form " << int(link.written.form) << (link.embed ? ", embed" : "") << "}";
    }

    std::vector<Expected> read(std::vector<NoteLink> const& links)
    {
        std::vector<Expected> out;
        for (auto const& link : links)
            out.push_back({ link.target, link.written, link.embed });
        return out;
    }

    // What must hold of every list note_links gives, whatever the text.
    void expect_sound(std::string_view text, std::vector<NoteLink> const& links)
    {
        for (size_t i = 0; i < links.size(); ++i) {
            auto const& link = links[i];
            // The bounds are asserted because substr throws when the start lies beyond the text.
            // An assertion leaves this function only; the calling test goes on.
            ASSERT_LE(link.range.start, link.range.end) << text;
            ASSERT_LE(link.range.end, text.size()) << text;
            EXPECT_EQ(text.substr(link.range.start, link.range.end - link.range.start), link.target) << text;
            EXPECT_FALSE(link.target.empty()) << text;
            EXPECT_TRUE(wendle_shared::utf8::is_char_boundary(text, link.range.start)) << text;
            EXPECT_TRUE(wendle_shared::utf8::is_char_boundary(text, link.range.end)) << text;
            // Order is by start, and equal starts are let through.
            if (i > 0) {
                EXPECT_LE(links[i - 1].range.start, link.range.start) << text;
            }
        }
    }

    using W = Written;
    using List = std::vector<Expected>;

    TEST(NoteLinks, FindsVaultLinksAndRefusesTheRest)
    {
        struct Case {
            char const* name;
            std::string_view text;
            List links;
        };
        // A destination with a backslash escape or an entity gives no link: the name it stands for
        // is not in the text byte for byte, as expect_sound demands. Addresses are refused by
        // their scheme in either case, while a colon alone is no scheme, so Note: one.md and :x.md
        // are kept. A reference definition gives one link where it is defined, however often it is
        // used. Front matter is searched for wiki links alone, and their brackets have to open and
        // close on one line; with a nested opening the inner one counts.
        Case const cases[] = {
            { "wiki link", "[[Note]]", { { "Note", W::Wiki } } },
            { "wiki embed", "![[Note]]", { { "Note", W::Wiki, true } } },
            { "wiki name trimmed before part and alias", "[[ Note #Part | Shown ]]", { { "Note", W::Wiki } } },
            { "wiki part alone", "[[#Part]]", {} },
            { "wiki blank", "[[ ]]", {} },
            { "wiki multibyte name", "see [[Caf\xC3\xA9 \xE2\x80\x83]] here", { { "Caf\xC3\xA9", W::Wiki } } },
            { "percent-encoded path without its part", "[a](other%20note.md#part)",
                { { "other%20note.md", W::Markdown } } },
            { "angled destination", "[a](<other note.md>)", { { "other note.md", W::Angled } } },
            { "image", "![p](pic.png)", { { "pic.png", W::Markdown, true } } },
            { "address with a scheme", "[a](https://example.org/a.md) [b](ftp://x/y)", {} },
            { "mail, phone, script and data addresses",
                "[a](mailto:me@x.org) [b](TEL:123) [c](JavaScript:void) [d](Data:x)", {} },
            { "part alone", "[a](#part)", {} },
            { "colon in a file name", "[a](<Note: one.md>)", { { "Note: one.md", W::Angled } } },
            { "colon before a name", "[a](:x.md)", { { ":x.md", W::Markdown } } },
            { "reference definition, used or not", "[ref]: notes/one.md\n\n[x][ref] [ref] [ref][]",
                { { "notes/one.md", W::Markdown } } },
            { "angled reference definition", "[r]:\n  <my note.md> 'title'", { { "my note.md", W::Angled } } },
            { "reference to an address", "[r]: https://x.org/a.md", {} },
            { "escaped destination", "[a](my\\_note.md)", {} },
            { "entity in destination", "[a](caf&eacute;.md)", {} },
            { "code span and fence", "`[[x]]` and `[a](b.md)`\n\n```\n[[y]]\n```\n\n    [[z]]", {} },
            { "autolinks", "<https://x.org/a.md> <me@x.org>", {} },
            { "unresolved reference", "[x][nowhere] [[", {} },
            { "image inside a link", "[![i](pic.png)](note.md)",
                { { "pic.png", W::Markdown, true }, { "note.md", W::Markdown } } },
            { "wiki link in a table cell", "| a | b |\n|---|---|\n| [[Note\\|alias]] | x |", { { "Note", W::Wiki } } },
            { "title with parentheses", "[a](b.md \"t (x)\")", { { "b.md", W::Markdown } } },
            { "front-matter wiki link", "---\nup: \"[[Parent]]\"\n---\nBody [[Child]]",
                { { "Parent", W::Wiki }, { "Child", W::Wiki } } },
            { "front-matter brackets on two lines", "---\na: \"[[x\"\nb: \"y]]\"\n---\n", {} },
            { "front-matter nested opening", "---\na: [[a [[b]]\n---\n", { { "b", W::Wiki } } },
            { "front matter is not markdown", "---\na: '[b](b.md)'\n---\n", {} },
            { "unclosed front matter is body", "---\n[[a]]\n", { { "a", W::Wiki } } },
            { "sorted by position", "[r]: r.md\n\n[x](x.md) [[w]]\n\n[s]: s.md",
                { { "r.md", W::Markdown }, { "x.md", W::Markdown }, { "w", W::Wiki }, { "s.md", W::Markdown } } },
        };
        for (auto const& c : cases) {
            auto links = note_links(c.text);
            EXPECT_EQ(read(links), c.links) << c.name;
            expect_sound(c.text, links);
        }
    }

    TEST(NoteLinks, RangesPointIntoTheWholeNote)
    {
        std::string_view text = "---\r\nup: '[[P]]'\r\n---\r\n![[Note]] [a](<b c.md>)";
        auto links = note_links(text);
        ASSERT_EQ(links.size(), 3u);
        // The first line takes 5 bytes with its CRLF, and the key, quote and brackets fill 5 to
        // 11, which puts P at 12. The body starts at 23, and the offsets of its links count on
        // from there: Note comes after three more bytes, at 26.
        EXPECT_EQ(links[0], (NoteLink { "P", { 12, 13 }, false, W::Wiki }));
        EXPECT_EQ(links[1], (NoteLink { "Note", { 26, 30 }, true, W::Wiki }));
        EXPECT_EQ(links[2], (NoteLink { "b c.md", { 38, 44 }, false, W::Angled }));
    }

    // Retargeting replaces each range with a new spelling; on texts made of
    // link syntax fragments every range must hold its target exactly.
    TEST(NoteLinks, EveryRangeHoldsItsTargetOnMixedSyntax)
    {
        // Openers and closers are separate pieces, so broken and crossed syntax comes up as well
        // as whole links. The two-byte letter puts character boundaries at risk, and the two line
        // endings give lines of either kind.
        std::string_view const pieces[]
            = { "[[", "]]", "![", "](", "[a", "]", "<", ">", "#", "|", "\\", "&amp;", "\n", "\r\n", "---\n", "\xC3\xA9",
                  " ", "x.md", "y", ")", "(", ":", "[r]: ", "%20", "`", "```\n", "//", "mailto:", "\t" };
        // The seed is fixed, so a failure repeats with the same standard library; the
        // distributions below may give other texts with another one.
        std::mt19937 random(20261217);
        std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
        std::uniform_int_distribution<int> length(1, 40);
        size_t found = 0;
        for (int round = 0; round < 1500; ++round) {
            std::string text;
            for (int i = length(random); i > 0; --i)
                text += pieces[piece(random)];
            auto links = note_links(text);
            found += links.size();
            expect_sound(text, links);
            // Stops at the first text that fails, so the report is not buried under later rounds.
            if (::testing::Test::HasFailure())
                return;
        }
        // Soundness holds trivially for an empty list, so the run has to find links for its checks
        // to mean something.
        EXPECT_GT(found, 50u);
    }

    TEST(BodyStart, AfterAClosedFrontMatterOnly)
    {
        // The result lies behind the closing line and its terminator: 4, 9 and 4 bytes make 17 in
        // the first case. Three dots close the block too. Spaces may follow the dashes but not
        // precede them, and a fourth dash spoils the line. Without a closed block the body starts
        // at 0, or at 3 when a byte-order mark leads the text.
        std::pair<std::string_view, size_t> const cases[] = {
            { "---\ntitle: x\n---\nBody", 17 },
            { "---\ntitle: x\n...", 16 },
            { "---  \r\ntitle: x\r\n--- \r\nBody", 23 },
            { "---\n---\n", 8 },
            { "---\ntitle: x", 0 },
            { " ---\n---\n", 0 },
            { "---", 0 },
            { "----\n---\n", 0 },
            { "", 0 },
            { "Body\n---\nx\n---\n", 0 },
            // A byte-order mark goes with what stands before the body.
            { "\xEF\xBB\xBF---\ntitle: x\n---\nBody", 20 },
            { "\xEF\xBB\xBF# Body", 3 },
            { "\xEF\xBB\xBF---\ntitle: x", 3 },
            { "Body\xEF\xBB\xBF", 0 },
        };
        for (auto const& [text, start] : cases)
            EXPECT_EQ(body_start(text), start) << text;
    }

    TEST(PercentDecode, DecodesOnlyToValidText)
    {
        // Decoding is all or nothing: when the decoded bytes are not valid UTF-8 the input comes
        // back whole, so the last code in ok%20%C3 also keeps the %20 from becoming a space. A
        // percent sign without two hex digits stays as it is, which is why %%41 gives %A.
        std::pair<std::string_view, std::string_view> const cases[] = {
            { "other%20note.md", "other note.md" },
            { "a%2Fb", "a/b" },
            { "a%2fb%2E%2e", "a/b.." },
            { "caf%C3%A9", "caf\xC3\xA9" },
            { "100%", "100%" },
            { "%zz", "%zz" },
            { "%2", "%2" },
            { "%%41", "%A" },
            { "%FF", "%FF" },
            { "ok%20%C3", "ok%20%C3" },
            { "plain", "plain" },
            { "", "" },
        };
        for (auto const& [input, output] : cases)
            EXPECT_EQ(percent_decode(input), output) << input;
    }

    TEST(Written, SpellsATargetInEachForm)
    {
        struct Case {
            Written form;
            std::string_view target;
            // Nothing means that the target cannot be written in this form at all.
            std::optional<std::string> spelled;
        };
        // A wiki link has no encoding to fall back on, so a name with a bar, caret, hash or square
        // bracket is refused. The other forms encode what would end the target early; the angled
        // one can leave spaces and parentheses alone. Both also encode the percent sign, so
        // 50%20off.md becomes 50%2520off.md and a single decoding gives back the name and not a
        // space.
        Case const cases[] = {
            { W::Wiki, "folder/my note", "folder/my note" },
            { W::Wiki, "a|b", std::nullopt },
            { W::Wiki, "a^b", std::nullopt },
            { W::Wiki, "a#b", std::nullopt },
            { W::Wiki, "[a]", std::nullopt },
            { W::Markdown, "my (1) note.md", "my%20%281%29%20note.md" },
            { W::Markdown, "100% <#>.md", "100%25%20%3C%23%3E.md" },
            { W::Markdown, "caf\xC3\xA9/a.md", "caf\xC3\xA9/a.md" },
            { W::Angled, "a b>c", "a b%3Ec" },
            { W::Angled, "(x) #1 <y>", "(x) %231 %3Cy%3E" },
            { W::Angled, "50%20off.md", "50%2520off.md" },
        };
        for (auto const& c : cases)
            EXPECT_EQ(c.form.spell(c.target), c.spelled) << int(c.form.form) << " " << c.target;
    }

    // A spelled target read back through a link gives the same file again.
    TEST(Written, SpelledTargetsReadBackAsTheSameFile)
    {
        // Each name holds something that would break or change a link if written plainly:
        // parentheses, percent signs, angle brackets, or a hash that would start a part.
        std::string_view const targets[]
            = { "my (1) note.md", "100% sure.md", "50%20off.md", "a<b>.md", "caf\xC3\xA9 #2.md" };
        for (auto target : targets) {
            std::string markdown = "[x](" + *Written(W::Markdown).spell(target) + ")";
            auto links = note_links(markdown);
            ASSERT_EQ(links.size(), 1u) << markdown;
            // The target in a link is still encoded, so it is decoded once before it is compared
            // with the file name.
            EXPECT_EQ(percent_decode(links[0].target), target) << markdown;

            std::string angled = "[x](<" + *Written(W::Angled).spell(target) + ">)";
            links = note_links(angled);
            ASSERT_EQ(links.size(), 1u) << angled;
            EXPECT_EQ(links[0].written, W::Angled);
            EXPECT_EQ(percent_decode(links[0].target), target) << angled;
        }
    }

    TEST(Unlinked, FindsWholeUnlinkedMentionsInTheBody)
    {
        struct Case {
            char const* name;
            std::string_view text;
            // Trimmed before the search; a name that is blank after that finds nothing. Spaces
            // inside it have to match exactly, so two spaces in the text do not stand for one in
            // the name.
            std::string_view note;
            // Counted in bytes: a four-letter name with an accented first letter covers 0 to 5.
            std::vector<ByteRange> found;
        };
        Case const cases[] = {
            { "any case", "Alpha and ALPHA", "alpha", { { 0, 5 }, { 10, 15 } } },
            { "name trimmed", "an alpha.", " alpha\t", { { 3, 8 } } },
            { "inside longer words",
                "alphabet alpha2 2alpha \xC3\xA9"
                "alpha",
                "alpha", {} },
            { "underscore and dash are boundaries", "alpha_beta -alpha-", "alpha", { { 0, 5 }, { 12, 17 } } },
            { "linked, code, math", "[[alpha]] [a](alpha.md) `alpha` $alpha$\n\n```\nalpha\n```", "alpha", {} },
            { "addresses", "https://x.org/alpha www.alpha.org <https://alpha.org>", "alpha", {} },
            { "www without a dot is a word", "wwwalpha www alpha", "alpha", { { 13, 18 } } },
            { "front matter", "---\ntitle: alpha\n---\nalpha", "alpha", { { 21, 26 } } },
            { "only front matter", "---\ntitle: alpha\n---", "alpha", {} },
            { "no overlaps", "a-a-a", "a-a", { { 0, 3 } } },
            { "several words", "the Big  Note and the big note", "big note", { { 22, 30 } } },
            { "full case mapping", "ipek \xC4\xB0PEK", "\xC4\xB0pek", { { 5, 10 } } },
            { "dotted capital is not plain i", "\xC4\xB0pek", "ipek", {} },
            { "non-ascii name", "\xC3\x89LAN and \xC3\xA9lan", "\xC3\xA9lan", { { 0, 5 }, { 10, 15 } } },
            { "blank name", "alpha", "  ", {} },
            { "html block", "<div>\nalpha\n</div>\n\nalpha", "alpha", { { 20, 25 } } },
            // Several matches share one word, and words follow one another:
            // each is judged by its own word.
            { "matches in one address", "https://x/a/a/a a", "a", { { 16, 17 } } },
            { "plain words around an address", "a a https://a.org/a a", "a", { { 0, 1 }, { 2, 3 }, { 20, 21 } } },
            { "www word then a plain one", "www.a.org/a a", "a", { { 12, 13 } } },
            { "a spaced name reaching into an address", "see my note://x my note", "my note", { { 16, 23 } } },
            { "unclosed links are text", "[a]([a]([a]( a", "a", { { 1, 2 }, { 5, 6 }, { 9, 10 }, { 13, 14 } } },
            { "matches between links", "[a](x) a [b](a) a", "a", { { 7, 8 }, { 16, 17 } } },
        };
        // A word with a scheme or a leading www and dot is an address, and a match that touches it
        // is dropped. In the case with the spaced name the first match, 4 to 11, runs into such a
        // word and only the one at 16 remains.
        for (auto const& c : cases)
            EXPECT_EQ(unlinked(c.text, c.note), c.found) << c.name;
    }

    TEST(WikiName, TrimsTheNameOfAnElement)
    {
        struct Case {
            std::string_view text;
            std::optional<ByteRange> name;
        };
        // The range covers the name alone, without the spaces around it: in the first case the
        // brackets end at 4 and the name is 5 to 8, inner space included. A backslash before the
        // bar belongs to the separator, as a table cell needs it, and not to the name. The closing
        // brackets may be missing, but both opening ones are required.
        Case const cases[] = {
            { "x [[ a b |c]]", ByteRange { 5, 8 } },
            { "![[a#b]]", ByteRange { 3, 4 } },
            { "[[a", ByteRange { 2, 3 } },
            { "[[|a]]", std::nullopt },
            { "[a]]", std::nullopt },
            { "[[a \\|b]]", ByteRange { 2, 3 } },
            { "[[\\|b]]", std::nullopt },
        };
        // The whole text is passed as the element, so whatever stands before the opening brackets
        // has to be skipped.
        for (auto const& c : cases)
            EXPECT_EQ(wiki_name(c.text, 0, c.text.size()), c.name) << c.text;
    }

} // namespace links_tests
} // namespace wendle_core::markdown::links
