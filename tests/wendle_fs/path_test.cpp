/*
 * Pins down which texts become vault paths and how such paths are taken apart, joined and mapped
 * to absolute ones. Most tests are tables in which an empty optional means the input must be
 * refused. parse cleans the ends of its text, exact accepts text just as it stands, and from_abs
 * is the most lenient about the slashes and dots inside. The last test ties to_abs and from_abs
 * together by sending generated paths through both.
 */
#include "wendle_fs/path.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

namespace path_tests {

using wendle_fs::path::part_ok;
using wendle_fs::path::VPath;

std::optional<std::string> parsed(std::string_view text)
{
    auto path = VPath::parse(text);
    // can_hold must agree with parse on each text that passes through here, so the table below
    // tests both functions.
    EXPECT_EQ(path.has_value(), VPath::can_hold(text)) << testing::PrintToString(text);
    if (!path)
        return std::nullopt;
    return path->text();
}

TEST(VPath, ParseCleansOrRefuses)
{
    struct Case {
        std::string_view text;
        std::optional<std::string_view> expected;
    };
    // The first row loses its outer spaces, then the leading "./" and the trailing slash. A
    // leading "./" may repeat, but a dot part, a ".." or an empty part further in is refused, not
    // resolved.
    Case const cases[] = {
        { "  ./notes/a.md/ ", "notes/a.md" },
        { "././a", "a" },
        { ".//a", "a" },
        { "./ a", " a" }, // only the ends of the whole text are trimmed
        { "\u00A0a b\u3000", "a b" }, // Unicode White_Space at the ends
        { "a/ b /c", "a/ b /c" },
        { ".wendle/x", ".wendle/x" },
        { "Notes/A.md", "Notes/A.md" }, // no case folding
        { "#?\x01/é", "#?\x01/é" },
        { "/./a", std::nullopt },
        { "a//b", std::nullopt },
        { "a/../b", std::nullopt },
        { "a/./b", std::nullopt },
        { "a:b.md", std::nullopt },
        { "x\\y", std::nullopt },
        { "", std::nullopt },
        { "   ", std::nullopt },
        { "/", std::nullopt },
        { "./", std::nullopt },
        { "//", std::nullopt },
        { ".", std::nullopt },
        { "..", std::nullopt },
    };
    for (auto const& c : cases) {
        auto expected = c.expected ? std::optional<std::string>(*c.expected) : std::nullopt;
        EXPECT_EQ(parsed(c.text), expected) << testing::PrintToString(c.text);
    }
}

TEST(VPath, ExactTakesOnlyCleanText)
{
    struct Case {
        std::string_view text;
        bool clean;
    };
    // Nothing is trimmed here: " a /b c.md" keeps its spaces, and "./a" and "a/", which parse
    // would clean to "a", are refused.
    Case const cases[] = {
        { "a", true },
        { " a /b c.md", true },
        { ".hidden/x", true },
        { "é/\x01", true },
        { "a\\b", false },
        { "", false },
        { "/a", false },
        { "a/", false },
        { "a//b", false },
        { "f/.", false },
        { "./a", false },
        { "a/../b", false },
        { "..", false },
        { "a:b", false },
    };
    for (auto const& c : cases) {
        auto path = VPath::exact(c.text);
        EXPECT_EQ(path.has_value(), c.clean) << testing::PrintToString(c.text);
        if (path) {
            EXPECT_EQ(path->text(), c.text);
        }
    }
}

TEST(VPath, PartCheck)
{
    EXPECT_TRUE(part_ok("..."));
    EXPECT_TRUE(part_ok(".hidden"));
    // A single space is a valid part, although parse refuses a text of spaces because it trims the
    // ends first.
    EXPECT_TRUE(part_ok(" "));
    EXPECT_FALSE(part_ok(""));
    EXPECT_FALSE(part_ok("."));
    EXPECT_FALSE(part_ok(".."));
    EXPECT_FALSE(part_ok("a:b"));
    EXPECT_FALSE(part_ok("a\\b"));
}

TEST(VPath, PartsOfTheNameAreViewsIntoTheText)
{
    struct Case {
        std::string_view path;
        std::string_view name;
        std::string_view stem;
        std::optional<std::string_view> extension;
        std::optional<std::string_view> parent;
    };
    // The last dot splits the name, so a.tar.gz has the stem a.tar. A leading dot counts as well,
    // leaving .hidden with an empty stem, while a dot at the very end gives no extension at all.
    Case const cases[] = {
        { "top.md", "top.md", "top", "md", std::nullopt },
        { "x/y/z.md", "z.md", "z", "md", "x/y" },
        { "a/.hidden", ".hidden", "", "hidden", "a" },
        { "a/file.", "file.", "file", std::nullopt, "a" },
        { "a.tar.gz", "a.tar.gz", "a.tar", "gz", std::nullopt },
        { "Photo.PNG", "Photo.PNG", "Photo", "PNG", std::nullopt },
        { "d/noext", "noext", "noext", std::nullopt, "d" },
    };
    for (auto const& c : cases) {
        // The path is held in a variable because the views taken below point into its text.
        auto path = *VPath::parse(c.path);
        std::string_view text = path.text();
        auto inside = [&](std::string_view view) {
            // An empty view may point anywhere, as the "" standing in for a missing extension
            // does, so just the views with characters are checked against the bounds.
            return view.empty()
                || (view.data() >= text.data() && view.data() + view.size() <= text.data() + text.size());
        };
        EXPECT_EQ(path.name(), c.name) << c.path;
        EXPECT_EQ(path.stem(), c.stem) << c.path;
        EXPECT_EQ(path.extension(), c.extension) << c.path;
        EXPECT_TRUE(inside(path.name()) && inside(path.stem()) && inside(path.extension().value_or("")));
        auto parent = path.parent();
        EXPECT_EQ(parent ? std::optional<std::string_view>(parent->text()) : std::nullopt, c.parent) << c.path;
    }
}

TEST(VPath, Join)
{
    auto base = *VPath::parse("a");
    struct Case {
        std::string_view relative;
        std::optional<std::string_view> expected;
    };
    // The relative text is cleaned as parse would clean it, so "./b/" adds just b. An empty one is
    // refused rather than giving back the base, and ".." can't be used to climb.
    Case const cases[] = {
        { "b/c.md", "a/b/c.md" },
        { "./b/", "a/b" },
        { "", std::nullopt },
        { "/", std::nullopt },
        { "b/../c", std::nullopt },
        { "n:ame", std::nullopt },
    };
    for (auto const& c : cases) {
        auto joined = base.join(c.relative);
        EXPECT_EQ(joined ? std::optional<std::string_view>(joined->text()) : std::nullopt, c.expected) << c.relative;
    }
}

TEST(VPath, AbsolutePaths)
{
    auto daily = *VPath::parse("daily/2024.md");
    // Exactly one slash joins root and path, whether or not the root ends in one.
    EXPECT_EQ(daily.to_abs("/Users/me/Notes"), "/Users/me/Notes/daily/2024.md");
    EXPECT_EQ(daily.to_abs("/Users/me/Notes/"), "/Users/me/Notes/daily/2024.md");
    EXPECT_EQ(daily.to_abs("/"), "/daily/2024.md");

    struct Case {
        std::string_view root;
        std::string_view abs;
        std::optional<std::string_view> expected;
    };
    // Unlike parse, from_abs drops dot parts and doubled slashes: /vault/a/b//c gives a/b/c. A
    // ".." is refused even where it would stay inside, as in /vault/a/../b. The root is matched by
    // whole parts, so /vault2/x isn't below /vault, and the root itself has no path. A byte that
    // isn't valid UTF-8 turns into U+FFFD, so that result doesn't lead back to the same absolute
    // path.
    Case const cases[] = {
        { "/vault", "/vault/a", "a" },
        { "/vault", "/vault//a", "a" },
        { "/vault/", "/vault/a/b.md", "a/b.md" },
        { "/vault", "/vault/a/", "a" },
        { "/vault", "/vault/./a", "a" },
        { "/vault", "/vault/a/./b", "a/b" },
        { "/vault", "/vault/a/b//c", "a/b/c" },
        { "/vault", "/vault/a/..", std::nullopt },
        { "/vault", "/vault", std::nullopt },
        { "/vault", "/vault/", std::nullopt },
        { "/vault", "/vault2/x", std::nullopt },
        { "/vault", "/other/a", std::nullopt },
        { "/vault", "/vault/a/../b", std::nullopt },
        { "/vault", "/vault/a:b.md", std::nullopt },
        { "/vault", "/vault/x\\y", std::nullopt },
        { "/vault", "/vault/bad\xFF.md", "bad\uFFFD.md" },
        { "/vault/.", "/vault/a", "a" },
        { "/vault", "/vault/.", std::nullopt },
        { "/", "/a/b", "a/b" },
        { "vault", "vault/a", "a" },
        { "vault", "/vault/a", std::nullopt },
        { "/vault/deep", "/vault", std::nullopt },
        // No root: nothing lies below it (its "/" once came out as "//a").
        { "", "/a", std::nullopt },
        { "", "a", std::nullopt },
        { ".", "/a", std::nullopt },
        { "./", "/Na/.", std::nullopt },
        { ".", "a", "a" },
    };
    for (auto const& c : cases) {
        auto path = VPath::from_abs(c.root, c.abs);
        EXPECT_EQ(path ? std::optional<std::string_view>(path->text()) : std::nullopt, c.expected)
            << c.root << " " << c.abs;
    }
}

TEST(VPath, FromAbsUndoesToAbsForGeneratedPaths)
{
    // The fixed seed makes each run generate the same texts.
    std::mt19937 random(20261217);
    // The space and the dot are here on purpose: they give texts that parse trims or refuses. Some
    // entries take several bytes, so the length below counts entries, not bytes.
    std::string const alphabet[] = { "a", "B", " ", ".", "-", "é", "日", "#", "\x01", "😀", "z" };
    std::string const roots[] = { "/vault", "/vault/", "/", "/deep/er/root" };
    int checked = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        int parts = 1 + static_cast<int>(random() % 4);
        for (int p = 0; p < parts; ++p) {
            if (p > 0)
                text.push_back('/');
            int length = 1 + static_cast<int>(random() % 5);
            for (int i = 0; i < length; ++i)
                text += alphabet[random() % std::size(alphabet)];
        }
        auto path = VPath::parse(text);
        // A text such as "a/../z" can be generated and is refused, so there is nothing to send
        // round.
        if (!path)
            continue;
        ++checked;
        auto const& root = roots[random() % std::size(roots)];
        // The result is compared with the parsed path, not the generated text, because parse may
        // have trimmed it: " a" becomes a, then /vault/a, then a again.
        EXPECT_EQ(VPath::from_abs(root, path->to_abs(root)), path) << text;
    }
    // Without this floor the test would pass even if parse refused everything. More than half of
    // the 2000 rounds must reach the comparison.
    EXPECT_GT(checked, 1000);
}

} // namespace path_tests
