/*
 * Checks, byte by byte, which parts of a line the inline rules claim as comment, address, tag or
 * highlight. run() seeds styles and taken flags with what earlier constructs left, hands both to
 * scan_all() and returns them as changed. The tests draw one style bit, or the taken flags, as a
 * picture and compare it with carets laid out like the text. Line anchors are tested directly,
 * without a scan.
 */
#include "wendle_core/markdown/rules.hpp"

#include "wendle_core/markdown/rule_support.hpp"

#include <gtest/gtest.h>

namespace wendle_core::markdown::rules {
namespace rules_tests {

    using testing::flags_from;
    using testing::picture;

    // Both vectors have one entry per byte of the text, not per character, so a two-byte letter
    // fills two places in a picture.
    struct Scanned {
        std::vector<Style> styles;
        std::vector<uint8_t> taken;
    };

    // Runs the four rules in the parse's order over a line; `taken_before` and
    // `link_before` are pictures of bytes an earlier construct took or styled LINK,
    // `url_before` of bytes styled URL.
    Scanned run(std::string_view text, std::string_view taken_before = "", std::string_view link_before = "",
        std::string_view url_before = "")
    {
        // A picture shorter than the text leaves the remaining flags at 0, so a case gives just
        // the bytes that matter.
        Scanned s { std::vector<Style>(text.size()), flags_from(taken_before, text.size()) };
        auto link = flags_from(link_before, text.size());
        auto url = flags_from(url_before, text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            if (link[i])
                s.styles[i] |= Style::LINK;
            if (url[i])
                s.styles[i] |= Style::URL;
        }
        // RuleLine refers to the vectors in s, so what the rules mark is there when s is returned.
        scan_all(RuleLine { text, s.styles, s.taken });
        return s;
    }

    struct Case {
        char const* name;
        std::string_view text;
        uint32_t bit;
        // Pictures lose their trailing spaces: an empty string means that no byte has the bit, and
        // an expected string must not end in a space.
        std::string_view expected;
        std::string_view taken_before = "";
        std::string_view link_before = "";
        std::string_view url_before = "";
    };

    TEST(Rules, MarkWhatEachRuleClaims)
    {
        // In "==a ==b ==c==" the pairs at 4 and 8 follow a space and cannot close, while the pair
        // at 11 follows c, so bytes 2 to 10 are highlighted. One taken byte is enough to reject a
        // whole match: "#abc" with byte 2 taken gets no tag.
        Case const cases[] = {
            // Comments
            { "closed comment", "a %%note%% b", Style::MARKUP, "  ^^^^^^^^" },
            { "open comment runs to the end", "a %% b", Style::MARKUP, "  ^^^^" },
            { "empty comment is four bytes", "%%%%x", Style::MARKUP, "^^^^" },
            { "taken comment stays unmarked", "a %%b%%", Style::MARKUP, "", "   ^" },
            { "a tag inside a comment is no tag", "%% #x %%", Style::TAG, "" },
            // Bare addresses
            { "address", "see https://a.b/c now", Style::URL, "    ^^^^^^^^^^^^^" },
            { "final full stop dropped", "https://a.b.", Style::URL, "^^^^^^^^^^^" },
            { "balanced paren kept", "https://w.org/a_(x)", Style::URL, "^^^^^^^^^^^^^^^^^^^" },
            { "unbalanced paren dropped", "(https://w.org/x)", Style::URL, " ^^^^^^^^^^^^^^^" },
            { "prefix alone marks nothing", "https:// x", Style::URL, "" },
            { "http too", "http://x", Style::URL, "^^^^^^^^" },
            { "stops at <", "https://x<b", Style::URL, "^^^^^^^^^" },
            { "trailing punctuation run", "https://x?!.", Style::URL, "^^^^^^^^^" },
            { "taken address stays unmarked", "https://x", Style::URL, "", "^" },
            // Tags
            { "tag at line start", "#tag x", Style::TAG, "^^^^" },
            { "tag after space", "a #b-c/d_e", Style::TAG, "  ^^^^^^^^" },
            { "no tag inside a word", "a#tag", Style::TAG, "" },
            { "digits only", "#123", Style::TAG, "" },
            { "line anchor range", "#L12-L40", Style::TAG, "" },
            { "line anchor with column", "#L3C5-7", Style::TAG, "" },
            { "bare L is a tag", "#L", Style::TAG, "^^" },
            { "dangling dash is a tag", "#L12-", Style::TAG, "^^^^^" },
            { "anchor with a tail is a tag", "#L12-34x", Style::TAG, "^^^^^^^^" },
            { "double hash", "##", Style::TAG, "" },
            { "hash alone", "# x", Style::TAG, "" },
            { "hash in link text", "[a #x]", Style::TAG, "", "", " ^^^^" },
            { "after a taken >", "<b>#x", Style::TAG, "   ^^", "^^^" },
            { "after an autolink's >", "<https://a>#x", Style::TAG, "", "^^^^^^^^^^^", "", "^^^^^^^^^^^" },
            { "after an untaken >", "a>#x", Style::TAG, "" },
            { "tag in a taken range", "#abc", Style::TAG, "", "  ^" },
            { "tag after a tab", "\t#x", Style::TAG, " ^^" },
            // Highlights
            { "highlight", "==x==", Style::HIGHLIGHT, "  ^" },
            { "highlight delimiters are markup", "==x==", Style::MARKUP, "^^ ^^" },
            { "space after opener", "== x==", Style::HIGHLIGHT, "" },
            { "space before closer", "==x ==", Style::HIGHLIGHT, "" },
            { "four equals", "====", Style::HIGHLIGHT, "" },
            { "first pair only", "==a==b==", Style::HIGHLIGHT, "  ^" },
            { "refused closer stops the rule", "==a ==b", Style::HIGHLIGHT, "" },
            { "refused closers are passed over", "==a ==b ==c==", Style::HIGHLIGHT, "  ^^^^^^^^^" },
            { "highlight over taken text", "==`c`==", Style::HIGHLIGHT, "  ^^^", "  ^^^" },
            { "taken opener is skipped", "==a== ==b==", Style::HIGHLIGHT, "        ^", "^^" },
            { "tag inside highlight", "==a #t==", Style::TAG, "    ^^" },
        };
        for (auto const& c : cases) {
            auto s = run(c.text, c.taken_before, c.link_before, c.url_before);
            // Other bits are not compared, which is why "==x==" appears once for HIGHLIGHT and
            // once for MARKUP.
            EXPECT_EQ(picture(s.styles, c.bit), c.expected) << c.name << ": " << c.text;
        }
    }

    TEST(Rules, TakenBytesFollowWhatWasMarked)
    {
        // Highlighted text stays free for later syntaxes; its delimiters do not.
        EXPECT_EQ(picture(run("==a #t==").taken), "^^  ^^^^");
        // The address covers bytes 2 to 12; the full stop at 13 was dropped from it and so stays
        // free. The tag takes 15 and 16, the open comment 18 to the end.
        EXPECT_EQ(picture(run("x https://a.b. #t %%c").taken), "  ^^^^^^^^^^^  ^^ ^^^");
    }

    TEST(Rules, UnicodeTagNames)
    {
        auto s = run("#café/a_1 x");
        // "é" is two bytes: the tag covers 10 bytes.
        EXPECT_EQ(picture(s.styles, Style::TAG), "^^^^^^^^^^");
        // A non-breaking space does not start a tag, and ends none either.
        auto nbsp = run("a\xC2\xA0#t");
        EXPECT_EQ(picture(nbsp.styles, Style::TAG), "");
        // The name stops before the two-byte space, so just # and a carry the tag.
        auto ends = run("#a\xC2\xA0z");
        EXPECT_EQ(picture(ends.styles, Style::TAG), "^^");
        // A broken sequence ends a name without splitting a character.
        auto broken = run("#ab\xC3");
        EXPECT_EQ(picture(broken.styles, Style::TAG), "^^^");
    }

    TEST(Rules, LineAnchorShapes)
    {
        struct Case {
            std::string_view name;
            bool anchor;
        };
        // Names come without their #. The shape is L and digits, optionally C and digits, then
        // optionally a dash and a second position whose L may be left out. The whole name has to
        // fit, so a tail as in "L12-34x" makes it an ordinary tag name.
        Case const cases[] = { { "L1", true }, { "L12C3", true }, { "L1-2", true }, { "L1-L2C3", true }, { "L", false },
            { "LC5", false }, { "L12C", false }, { "L12-", false }, { "L12-34x", false }, { "l12", false } };
        for (auto const& c : cases)
            EXPECT_EQ(is_line_anchor(c.name), c.anchor) << c.name;
    }

} // namespace rules_tests
} // namespace wendle_core::markdown::rules
