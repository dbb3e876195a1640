/*
 * Checks the exported HTML page from the outside in: the fixed style sheet, print script and
 * security policy, then the page template, the rewriting of note lines before parsing, and finally
 * whole bodies. The template tests split pages into lines and compare them one by one, while the
 * body tests cut out what lies between the main tags. FakeParts supplies pictures and files, so
 * the results depend only on the note and on what the test puts there. The last test compares a
 * complete page with a stored one.
 */
#include "wendle_core/export/html.hpp"

#include "wendle_core/export/fake_parts.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include "support/skips.hpp"
#include "support/source_root.hpp"
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace export_html_tests {

using namespace wendle_core::export_;
using wendle_test::FakeParts;

// The text after the last newline is added even when empty, so "a\n" gives "a" and "". A carriage
// return stays part of its line.
std::vector<std::string> split_lines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\n') {
            lines.emplace_back(text.substr(start, at - start));
            start = at + 1;
        }
    }
    lines.emplace_back(text.substr(start));
    return lines;
}

TEST(ExportPage, StyleSheetAndPrintScriptShapes)
{
    EXPECT_EQ(STYLE_SHEET.size(), 3075u);
    ASSERT_EQ(STYLE_SHEET.front(), '\n');
    ASSERT_EQ(STYLE_SHEET.back(), '\n');
    // Removes the newline at each end, checked just above, as they would otherwise add two empty
    // lines to the count.
    std::vector<std::string> lines = split_lines(STYLE_SHEET.substr(1, STYLE_SHEET.size() - 2));
    ASSERT_EQ(lines.size(), 45u);
    for (size_t i = 0; i < lines.size(); ++i) {
        bool indented = i + 1 >= 41 && i + 1 <= 44;
        EXPECT_EQ(lines[i].starts_with("  "), indented) << "line " << i + 1;
    }
    EXPECT_EQ(PRINT_SCRIPT.size(), 58u);
    EXPECT_EQ(PRINT_SCRIPT, "\n<script>addEventListener(\"load\", () => print());</script>");
}

// A browser runs an inline script under this policy only if the hash of its exact text is listed.
// The hash is computed afresh here, so changing even one space in the script without updating the
// policy makes the test fail.
TEST(ExportPage, PolicyAllowsExactlyThePrintScript)
{
    // The result is 0 on the first call and 1 if the library was already set up, so both must
    // pass; only a negative value is a failure.
    ASSERT_GE(sodium_init(), 0);
    // Cuts the 9 characters of the newline and opening tag and the 9 of the closing tag, leaving
    // 58 - 18 = 40. The hash must cover the script text without its tags.
    std::string_view body = PRINT_SCRIPT.substr(9, PRINT_SCRIPT.size() - 9 - 9);
    ASSERT_EQ(body, "addEventListener(\"load\", () => print());");
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<unsigned char const*>(body.data()), body.size());
    // The length macro counts the terminating zero, 44 digits plus 1 for a 32 byte digest, so the
    // buffer can be read as a C string below.
    char encoded[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(encoded, sizeof encoded, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    EXPECT_NE(SECURITY_POLICY.find("script-src 'sha256-" + std::string(encoded) + "'"), std::string_view::npos);
    EXPECT_NE(SECURITY_POLICY.find("default-src 'none'"), std::string_view::npos);
    EXPECT_EQ(SECURITY_POLICY.find("unsafe-eval"), std::string_view::npos);
    EXPECT_EQ(SECURITY_POLICY.find("script-src 'unsafe-inline'"), std::string_view::npos);
}

TEST(ExportPage, TemplateLinesAreExact)
{
    FakeParts parts;
    for (Print print : { Print::No, Print::Yes }) {
        // The title holds characters that need escaping, while the empty note leaves nothing
        // between the main tags, so the whole page is template.
        std::string page = html("a<b & \"c\"", "", parts, print);
        std::vector<std::string> lines = split_lines(page);
        std::vector<std::string> head {
            "<!doctype html>",
            "<html>",
            "<head>",
            "<meta charset=\"utf-8\">",
            std::string(SECURITY_POLICY),
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
            "<meta name=\"generator\" content=\"wendle\">",
            "<title>a&lt;b &amp; &quot;c&quot;</title>",
            "<style>",
        };
        // Guards the indexing below: the 9 head lines and 45 style lines must exist before they
        // are read.
        ASSERT_GT(lines.size(), head.size() + 45);
        for (size_t i = 0; i < head.size(); ++i)
            EXPECT_EQ(lines[i], head[i]) << "line " << i + 1;
        std::vector<std::string> sheet = split_lines(STYLE_SHEET.substr(1, STYLE_SHEET.size() - 2));
        for (size_t i = 0; i < sheet.size(); ++i)
            EXPECT_EQ(lines[head.size() + i], sheet[i]);
        std::vector<std::string> tail { "</style>" };
        if (print == Print::Yes)
            tail.push_back("<script>addEventListener(\"load\", () => print());</script>");
        // The final empty entry stands for the newline that ends the page, since split_lines
        // returns the empty text after it.
        for (char const* line : { "</head>", "<body>", "<main>", "</main>", "</body>", "</html>", "" })
            tail.push_back(line);
        // Comparing everything left over as one list also catches extra lines, which checks on
        // single lines would miss.
        std::vector<std::string> rest(lines.begin() + static_cast<long>(head.size() + sheet.size()), lines.end());
        EXPECT_EQ(rest, tail);
        EXPECT_TRUE(page.ends_with("</html>\n"));
        // "</style>" and its newline are 9 characters, so the first script tag in the page must be
        // the one right after the style sheet. Without printing there must be no script tag at
        // all.
        EXPECT_EQ(page.find("<script"), print == Print::Yes ? page.find("</style>\n<script>") + 9 : std::string::npos);
    }
}

TEST(ExportPage, LinePrePass)
{
    struct Case {
        char const* name;
        char const* note;
        char const* source;
    };
    // Front matter lines become empty lines, so later lines keep their numbers, and one newline is
    // added at the end: three lines of front matter alone give four newlines. Container tags get
    // blank lines around them because in CommonMark a blank line ends such an HTML block, and the
    // text after it is parsed as Markdown again. A width of 30% becomes "flex: 30 1 0".
    const Case cases[] = {
        { "front matter dropped", "---\ntitle: A\n---\nText\n", "\n\n\nText\n\n" },
        { "front matter only", "---\ntitle: A\n---\n", "\n\n\n\n" },
        { "columns with widths", "::: columns\n::: column 30%\nA\n:::\n::: column\nB\n:::\n:::\n",
            "<div class=\"columns\">\n\n<div class=\"column\" style=\"flex: 30 1 0\">\n\nA\n\n</div>\n\n"
            "<div class=\"column\">\n\nB\n\n</div>\n\n\n</div>\n\n\n" },
        { "alignment", "::: center\nMid\n:::\n", "<div style=\"text-align: center\">\n\nMid\n\n</div>\n\n\n" },
        { "line endings kept", "# H\r\n```\r\ncode\r\n```\r\n| a |\r\n|---|\r\n",
            "# H\r\n```\r\ncode\r\n```\r\n| a |\r\n|---|\r\n\n" },
        // A lone CR ends a line for the parser: the fences after it must still
        // be the lines rewritten, not the ones before.
        { "lone carriage return",
            "x\ry\n::: center\nMid\n:::", "x\ry\n<div style=\"text-align: center\">\n\nMid\n\n</div>\n\n" },
        { "empty note", "", "\n" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(rebuilt_source(c.note), c.source) << c.name;
}

// The 7 skips "<main>" and its newline. The end is searched from the back, so a closing main tag
// inside the note would not cut the body short. The parts are left empty, so files, pictures and
// formulas are declined.
std::string body_of(std::string_view note)
{
    FakeParts parts;
    std::string page = html("t", note, parts, Print::No);
    size_t start = page.find("<main>\n") + 7;
    return page.substr(start, page.rfind("</main>") - start);
}

TEST(ExportPage, Bodies)
{
    struct Case {
        char const* name;
        char const* note;
        char const* body;
    };
    // These run the same constructs through the whole export. The blank lines added before parsing
    // leave no trace in the body, and the Markdown inside the containers comes out as real
    // elements.
    const Case cases[] = {
        { "empty", "", "" },
        { "front matter only", "---\ntitle: A\n---\n", "" },
        { "front matter then text", "---\ntags: [a]\n---\nHello\n", "<p>Hello</p>\n" },
        { "markdown inside columns", "::: columns\n::: column 30%\n# Head\n- *item*\n:::\n:::\n",
            "<div class=\"columns\">\n<div class=\"column\" style=\"flex: 30 1 "
            "0\">\n<h1>Head</h1>\n<ul>\n<li><em>item</em></li>\n"
            "</ul>\n</div>\n</div>\n" },
        { "centred text", "::: center\n**Mid**\n:::\n",
            "<div style=\"text-align: center\">\n<p><strong>Mid</strong></p>\n</div>\n" },
        { "lone CR before a column block", "a\rb\n::: center\nc\n:::\n",
            "<p>a<br />\nb</p>\n<div style=\"text-align: center\">\n<p>c</p>\n</div>\n" },
        { "alert syntax reaches the callout rewrite", "> [!warning] Careful\n",
            "<div class=\"callout\" data-kind=\"warning\">\n<p class=\"callout-title\">Careful</p>\n</div>\n" },
        { "task list", "- [x] done\n",
            "<ul>\n<li><input checked=\"\" disabled=\"\" type=\"checkbox\"> done</li>\n</ul>\n" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(body_of(c.note), c.body) << c.name;
}

std::string read_file(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Set WENDLE_REBASELINE=1 to write the golden page again after a deliberate change.
TEST(ExportPage, GoldenPage)
{
    std::string const dir = wendle_test::source_path("tests/wendle_core/export/golden/").string();
    std::string note = read_file(dir + "sample.md");
    // A missing sample reads as an empty string, so stop here before an empty page can be compared
    // or written as the new golden page.
    ASSERT_FALSE(note.empty());
    FakeParts parts;
    parts.files = { { "dot.png", read_file(dir + "dot.png") } };
    parts.pictures = { { "chart",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"40\"><rect width=\"120\" "
        "height=\"40\" rx=\"6\" fill=\"#7c5cff\"/></svg>" } };
    // The title contains an ampersand and angle brackets, so the stored page covers title escaping
    // too.
    std::string page = html("Sample & <notes>", note, parts, Print::No);
    if (std::getenv("WENDLE_REBASELINE")) {
        // The temporary stream is closed at the end of this statement, so the page is fully
        // written before anything else runs.
        std::ofstream(dir + "sample.html", std::ios::binary) << page;
        WENDLE_CANNOT(Rebaselined);
    }
    EXPECT_EQ(page, read_file(dir + "sample.html"));
}

} // namespace export_html_tests
