/*
 * Feeds 300 pseudo-random notes to the HTML export, the plain text conversion and the page title
 * reader. No exact output is known for such notes, so the test checks properties that must hold
 * for any input: the page is complete, link targets are not empty, and collapsing a title twice
 * changes nothing. A failed check prints the note, so the case can be repeated.
 */
#include "wendle_core/export/html.hpp"
#include "wendle_core/link_title.hpp"
#include "wendle_core/markdown/plain.hpp"

#include "wendle_core/export/fake_parts.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace robustness_tests {

using namespace wendle_core;

/// Notes stitched from pieces of note syntax, cut at random places, so that
/// unclosed and half-written constructs meet each other.
std::string random_note(std::mt19937& random)
{
    // Mixes openers without closers, all three line endings, a valid two byte letter and the byte
    // 0xFF, which is never valid in UTF-8.
    static char const* const PIECES[] = { "> [!tip] ", "> ", "[[", "]]", "![[", "|300", "#tag", "==", "__", "%%", "$",
        "$$", "```dot\n", "```\n", "::: columns\n", "::: column 30%\n", ":::\n", "::: center\n", "---\n", "title: x\n",
        "\n", "\r", "\r\n", "- [ ] ", "| a | b |\n|---|---|\n", "<div>", "</div>", "&amp;", "*", "\\", "`", "x", " ",
        "\xC3\xA9", "\xFF", "#", "[a](b.png \"t\")", "![m](s.mp3)", "[^1]", "[^1]: n\n" };
    // Both bounds are inclusive, hence the size minus one. The length may be 0, so empty notes can
    // occur.
    std::uniform_int_distribution<size_t> piece(0, std::size(PIECES) - 1);
    std::uniform_int_distribution<int> length(0, 40);
    std::string note;
    for (int i = length(random); i > 0; --i)
        note += PIECES[piece(random)];
    return note;
}

TEST(ExportRobustness, RandomNotesExportWithoutFaults)
{
    // The fixed seed makes runs with the same standard library repeat the same notes. One engine
    // serves all rounds, so drawing an extra number changes every later note.
    std::mt19937 random(17);
    for (int round = 0; round < 300; ++round) {
        std::string note = random_note(random);
        wendle_test::FakeParts parts;
        parts.files = { { "s.mp3", "ID3" }, { "b.png", "PNG" } };
        parts.pictures = { { "dot", "<svg></svg>" } };
        // Even rounds get drawn formulas and odd rounds take the fallback.
        parts.draw_math = round % 2 == 0;
        std::string page = export_::html("t", note, parts, export_::Print::No);
        ASSERT_TRUE(page.ends_with("</main>\n</body>\n</html>\n")) << note;

        std::vector<std::string> asked;
        std::string plain = markdown::plain::markdown(
            note, markdown::plain::KeepFrontMatter::No, [&](std::string_view target) -> std::optional<std::string> {
                asked.emplace_back(target);
                // Alternates the answers within one note: the first target resolves, the second
                // does not, and so on.
                return asked.size() % 2 ? std::optional<std::string>("p.md") : std::nullopt;
            });
        for (std::string const& target : asked)
            EXPECT_FALSE(target.empty()) << note;
        // Kept front matter never changes what a note without any gives.
        if (note.find("---") == std::string::npos) {
            // Any "---" skips this check, including the one in the table piece. Both calls use a
            // resolver without state, because the alternating one above would answer them
            // differently.
            EXPECT_EQ(markdown::plain::markdown(note, markdown::plain::KeepFrontMatter::Yes,
                          [](std::string_view) { return std::optional<std::string>("p.md"); }),
                markdown::plain::markdown(note, markdown::plain::KeepFrontMatter::No,
                    [](std::string_view) { return std::optional<std::string>("p.md"); }))
                << note;
        }

        // The note goes in unescaped, so its tags and quotes can break the surrounding markup. No
        // title at all is an accepted result.
        std::string html_text = "<title>" + note + "</title><meta property='og:title' content=\"" + note + "\">";
        auto title = link_title::page_title(html_text, "www.x.example.com");
        if (title) {
            // A title comes back with its white space already collapsed.
            EXPECT_EQ(link_title::collapse(*title), *title) << note;
        }
    }
}

} // namespace robustness_tests
