/*
 * Feeds small notes to markdown() and compares the exported text exactly, then tests the helpers
 * apply, relative and slug on their own. check() builds a new FakeResolver per case and hands its
 * callback to markdown(), which asks it for the path behind a link target. The callback logs the
 * question before looking it up, so tests can also assert which targets were asked for and in what
 * order.
 */
#include "wendle_core/markdown/plain.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace plain_tests {

using namespace wendle_core::markdown::plain;
namespace plain = wendle_core::markdown::plain;

/// A vault seen from the exported note's folder "Sub": answers with paths
/// relative to it and records every question.
struct FakeResolver {
    // The transparent comparator lets find() take a string_view without building a string. Lookup
    // is case-sensitive, so "pic.png" and "pic.PNG" are separate entries.
    std::map<std::string, std::string, std::less<>> found {
        { "Note", "Note.md" },
        { "My Note", "My Note.md" },
        { "Other/Page", "../Other/Page.md" },
        { "Page", "Page.md" },
        { "pic.png", "att/pic.png" },
        { "pic.PNG", "att/pic.PNG" },
        { "Other note", "Other note.md" },
        { "win", "att\\win dir\\a.png" },
    };
    std::vector<std::string> calls;

    // The callback captures this, so the FakeResolver must stay alive and in place while it is in
    // use.
    Resolver resolver()
    {
        return [this](std::string_view target) -> std::optional<std::string> {
            calls.emplace_back(target);
            // Without a '#', find() gives npos and substr keeps the whole target; "Other/Page#Next
            // Steps" is looked up as "Other/Page".
            std::string_view name = target.substr(0, target.find('#'));
            auto hit = found.find(name);
            if (hit == found.end())
                return std::nullopt;
            return hit->second;
        };
    }
};

struct Case {
    char const* note;
    char const* expected;
};

void check(std::initializer_list<Case> cases, KeepFrontMatter keep = KeepFrontMatter::No)
{
    for (Case const& c : cases) {
        FakeResolver vault;
        EXPECT_EQ(markdown(c.note, keep, vault.resolver()), c.expected) << c.note;
    }
}

TEST(PlainExport, WikiLinks)
{
    // A non-empty alias replaces the link text, otherwise page and heading are joined with U+203A.
    // A block reference such as "#^a1b2" is dropped from the URL, and an unresolved target leaves
    // bare text.
    check({
        { "[[Note]]", "[Note](Note.md)" },
        { "[[My Note]]", "[My Note](My%20Note.md)" },
        { "[[Other/Page#Next Steps|see]]", "[see](../Other/Page.md#next-steps)" },
        { "[[Page#Next Steps]]", "[Page \u203A Next Steps](Page.md#next-steps)" },
        { "[[#Intro]]", "[Intro](#intro)" },
        { "[[#^block]]", "^block" },
        { "[[Page#^a1b2]]", "[Page](Page.md)" },
        { "[[Page#]]", "[Page](Page.md)" },
        { "[[Missing]]", "Missing" },
        { "[[Missing|the missing one]]", "the missing one" },
        { "[[Missing#Part]]", "Missing \u203A Part" },
        { "[[Note|]]", "[Note](Note.md)" },
        { "a [[ Note | alias ]] b", "a [alias](Note.md) b" },
        { "[md](x.md) ![a](b.png) `[[Note]]`", "[md](x.md) ![a](b.png) `[[Note]]`" },
    });
}

TEST(PlainExport, Embeds)
{
    // An alias of the form 300 or 300x200 is taken as a size, so the alt text falls back to the
    // file's stem. Whether the result is an image depends on the target as written: "win" resolves
    // to a .png yet becomes a plain link.
    check({
        { "![[pic.png]]", "![pic](att/pic.png)" },
        { "![[pic.png|300]]", "![pic](att/pic.png)" },
        { "![[pic.png|300x200]]", "![pic](att/pic.png)" },
        { "![[pic.png|A view]]", "![A view](att/pic.png)" },
        { "![[pic.PNG]]", "![pic](att/pic.PNG)" },
        { "![[gone.png]]", "![gone](gone.png)" },
        { "![[dir/gone pic.jpeg#x]]", "![gone pic](dir/gone%20pic.jpeg)" },
        { "![[win]]", "[win](att/win%20dir/a.png)" },
        { "![[Other note]]", "[Other note](Other%20note.md)" },
        { "![[Missing note]]", "Missing note" },
    });
}

TEST(PlainExport, LineRewrites)
{
    // A line holding nothing but comments disappears with its line break, while a removed ":::"
    // line leaves its break behind.
    check({
        { "==x==", "<mark>x</mark>" },
        { "__x__", "<u>x</u>" },
        { "a ==x **y**== b", "a <mark>x **y**</mark> b" },
        { "**x** and <u>x</u>", "**x** and <u>x</u>" },
        { "`==x==`", "`==x==`" },
        { "text %%note%% more", "text  more" },
        { "text %%note%%", "text" },
        { "%%note%%\nnext", "next" },
        { "a\n  %%one%% %%two%%  \nb", "a\nb" },
        { "::: columns\n::: column\nA\n:::\n:::\n", "\n\nA\n\n\n" },
        { "::: center\r\nA\r\n:::\r\n", "\r\nA\r\n\r\n" },
        { "```\n==x== %%c%%\n```", "```\n==x== %%c%%\n```" },
        { "# ==Head==", "# <mark>Head</mark>" },
    });
}

TEST(PlainExport, LoneCarriageReturnKeepsLinesPaired)
{
    // The parser ends a line at a lone CR; rewrites must still land on the
    // lines they belong to.
    check({
        { "a\rb\n%%gone%%\n==x==", "a\rb\n<mark>x</mark>" },
        { "a\r::: center\rB\r:::", "a\r\rB\r" },
    });
}

TEST(PlainExport, FrontMatter)
{
    check({
        { "---\ntitle: A\n---\n[[Note]] ==x==", "[Note](Note.md) <mark>x</mark>" },
        { "---\ntitle: A\n---", "" },
    });
    // A kept block is copied untouched, so the link inside it stays as written while the one in
    // the body is converted.
    check(
        {
            { "---\nup: \"[[Note]]\"\n---\n[[Note]]", "---\nup: \"[[Note]]\"\n---\n[Note](Note.md)" },
        },
        KeepFrontMatter::Yes);
}

TEST(PlainExport, UnchangedWithoutNoteSyntax)
{
    char const* notes[] = {
        "",
        "# Title\n\nSome *text* with [a link](https://x.org) and `code`.\n",
        "| a | b |\n|---|---|\n| 1 | 2 |\n",
        "- [ ] task\n  - nested\n",
    };
    for (char const* note : notes) {
        FakeResolver vault;
        EXPECT_EQ(markdown(note, KeepFrontMatter::No, vault.resolver()), note);
        EXPECT_TRUE(vault.calls.empty());
    }
}

TEST(PlainExport, ResolverCalledOncePerNamedTargetInOrder)
{
    // "[[#Intro]]" and "[[|alias]]" name no page and are not asked about. The heading is passed
    // along, and outer spaces are trimmed first.
    FakeResolver vault;
    markdown("[[B|x]] [[#Intro]] ![[pic.png|300]]\n\n[[ A#Part ]] [[|alias]]", KeepFrontMatter::No, vault.resolver());
    std::vector<std::string> const expected { "B", "pic.png", "A#Part" };
    EXPECT_EQ(vault.calls, expected);
}

TEST(PlainExport, ApplySortsAndSkipsOverlaps)
{
    // Ranges are half-open. At equal starts the longer one wins, so "LONG" beats "A" and covers
    // 2..3; of two equal ranges the earlier listed wins, and 8..8 inserts without removing.
    std::vector<Replacement> replacements {
        { { 4, 6 }, "Y" },
        { { 0, 2 }, "A" },
        { { 0, 4 }, "LONG" },
        { { 2, 3 }, "skipped" },
        { { 4, 6 }, "second" },
        { { 8, 8 }, "+" },
    };
    EXPECT_EQ(plain::apply("0123456789", replacements), "LONGY67+89");
    EXPECT_EQ(plain::apply("abc", {}), "abc");
}

TEST(PlainExport, RelativePaths)
{
    struct PathCase {
        char const* base;
        char const* target;
        char const* expected;
    };
    // Empty and "." segments are ignored, but a leading slash counts as a level: "/a" to "a/x.md"
    // climbs twice.
    const PathCase cases[] = {
        { "a/b", "a/c/d.md", "../c/d.md" },
        { "", "x.md", "x.md" },
        { "a", "a/x.md", "x.md" },
        { "./a//b/", "a/b/c.md", "c.md" },
        { "a/b/c", "x.md", "../../../x.md" },
        { "Sub", "Other/Page.md", "../Other/Page.md" },
        { "/a", "a/x.md", "../../a/x.md" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(relative(c.base, c.target), c.expected) << c.base << " -> " << c.target;
}

TEST(PlainExport, Slugs)
{
    // Spaces become hyphens one for one, so dropping the "+" in "A + N" leaves two. A tab is
    // dropped, not turned into a hyphen.
    const Case cases[] = {
        { "  Next Steps ", "next-steps" },
        { "Caf\u00E9 au lait!", "caf\u00E9-au-lait" },
        { "A  B", "a--b" },
        { "Q&A + Notes_2", "qa--notes_2" },
        { "\u00DCber\tZeit", "\u00FCberzeit" },
        { "\u65E5\u672C \u0661", "\u65E5\u672C-\u0661" },
        { "", "" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(slug(c.note), c.expected) << c.note;
}

} // namespace plain_tests
