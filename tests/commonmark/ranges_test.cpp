/*
 * Parses spec examples and random documents and checks the positions in the resulting events
 * against the input. check_events walks the event list once with a stack of open elements and
 * returns the first problem as text, or an empty string when its rules hold. The main test feeds
 * it the examples of two spec files and 3000 generated documents, under the default options and
 * under Options::all(). A second test needs no stack: it marks which bytes of one plain document
 * the text and break events cover, which also shows gaps that the nesting rules would let pass.
 */
#include "commonmark/parser.hpp"
#include "commonmark/spec_support.hpp"
#include "wendle_shared/utf8.hpp"

#include <gtest/gtest.h>

#include "support/skips.hpp"
#include <random>

namespace ranges_tests {

using commonmark::Event;
using commonmark::EventKind;
using commonmark::Tag;

/// Checks what every parse must hold: ranges inside the input and on
/// character boundaries, starts and ends balanced with equal ranges, every
/// event inside the element around it, and text that is its own source
/// unless an entity or a code line's padding is involved.
std::string check_events(std::string_view source, std::span<const Event> events)
{
    // Points into the events span, which must stay unchanged during the walk. The last entry is
    // the innermost element still open.
    std::vector<Event const*> open;
    auto where = [&](Event const& e) {
        return " at [" + std::to_string(e.range.start) + ", " + std::to_string(e.range.end) + ")";
    };
    for (Event const& e : events) {
        // This must come first: the boundary checks and the substr below rely on start <= end <=
        // size.
        if (e.range.start > e.range.end || e.range.end > source.size())
            return "range outside the input" + where(e);
        if (!wendle_shared::utf8::is_char_boundary(source, e.range.start)
            || !wendle_shared::utf8::is_char_boundary(source, e.range.end))
            return "range off a character boundary" + where(e);
        // Runs before the push and pop below, so a Start is compared with the element around it,
        // while an End is compared with its own Start.
        if (!open.empty()) {
            Event const& parent = *open.back();
            if (e.range.start < parent.range.start || e.range.end > parent.range.end)
                return "event outside its parent" + where(e) + " parent" + where(parent);
        }
        std::string_view slice = source.substr(e.range.start, e.range.end - e.range.start);
        bool in_code = !open.empty() && open.back()->tag == Tag::CodeBlock;
        if (e.kind == EventKind::Text && e.text != slice) {
            // For the source "&amp;" the text is "&", so the two differ rightly.
            bool entity = slice.size() > 2 && slice.front() == '&' && slice.back() == ';';
            bool code_line = in_code
                && (std::string(e.text) == std::string(slice) + "\n" || (!slice.empty() && slice.front() == '\t'));
            if (!entity && !code_line)
                return "text differs from its source" + where(e) + ": \"" + std::string(e.text) + "\"";
        }
        if (e.kind == EventKind::Start)
            open.push_back(&e);
        if (e.kind == EventKind::End) {
            if (open.empty() || open.back()->tag != e.tag)
                return "unbalanced end" + where(e);
            // An End carries the range of the whole element, not just the place where it closes.
            if (!(open.back()->range == e.range))
                return "end range differs from its start" + where(e);
            open.pop_back();
        }
    }
    if (!open.empty())
        return "element left open";
    return {};
}

std::vector<std::string> spec_inputs()
{
    // A file that cannot be opened adds nothing, so the list is empty only if neither file gives
    // an example.
    std::vector<std::string> inputs;
    for (char const* name : { "spec.txt", "gfm-spec.txt" })
        for (auto const& example : commonmark_test::read_examples(commonmark_test::spec_path(name)))
            inputs.push_back(example.markdown);
    return inputs;
}

/// Random documents built from fragments that stress containers, lazy
/// lines, tabs, CRLF and every inline construct.
std::vector<std::string> generated_inputs(size_t count)
{
    // "\xff" is no valid UTF-8 and tests the boundary rule on broken input. "\n" is listed twice,
    // which doubles its chance of being picked.
    static char const* const FRAGMENTS[] = { "> ", ">", "- ", "1. ", "  ", "\t", "    ", "*", "**", "_", "~~", "`",
        "``", "$", "$$", "[", "]", "(", ")", "![", "[[", "]]", "|", "---", "===", "```", "~~~", "<div>", "</div>",
        "<a href='x'>", "<!-- c -->", "\\", "&amp;", "&#x263A;", "&bogus;", "[^n]", "[^n]: ", "[r]: /u 't'", "[r]",
        "<http://a.b>", "<m@a.b>", "é", "日本", "😀", "\xff", "a", "word ", " ", "\n", "\n", "\n\n", "\r\n", "\r",
        "- [ ] ", "- [x] ", "# ", "| a | b |\n|---|:-:|\n", "(b \"t\")", "](u)", "<", ">", "#", "\\\n", "  \n" };
    // A fixed seed gives the same number sequence on every run, so a failure can be repeated.
    std::mt19937 random(20261217);
    std::uniform_int_distribution<size_t> pick(0, std::size(FRAGMENTS) - 1);
    std::uniform_int_distribution<int> length(1, 40);
    std::vector<std::string> inputs;
    for (size_t i = 0; i < count; ++i) {
        std::string text;
        int parts = length(random);
        for (int k = 0; k < parts; ++k)
            text += FRAGMENTS[pick(random)];
        inputs.push_back(text);
    }
    return inputs;
}

TEST(Ranges, HoldForSpecExamplesAndGeneratedDocuments)
{
    std::vector<std::string> inputs = spec_inputs();
    // Must be tested before the generated documents are added, since after that the list could not
    // be empty.
    if (inputs.empty())
        WENDLE_MISSING("the spec texts in third_party/cache/commonmark",
            "scripts/setup.d/test/commonmark-spec.sh (scripts/setup)");
    for (auto& generated : generated_inputs(3000))
        inputs.push_back(std::move(generated));
    for (commonmark::Options options : { commonmark::Options {}, commonmark::Options::all() }) {
        // One parser serves all inputs of an option set, so state left over from an earlier parse
        // would show up here too.
        commonmark::Parser parser(options);
        for (std::string const& input : inputs) {
            auto parsed = parser.parse(input);
            std::string problem = check_events(input, parsed.events);
            ASSERT_EQ(problem, "") << "input: " << ::testing::PrintToString(input);
            for (auto const& def : parsed.definitions) {
                ASSERT_LE(def.range.end, input.size());
                // With the check above this gives start < end <= size, which keeps the index in
                // the next check inside the input.
                ASSERT_LT(def.range.start, def.range.end);
                ASSERT_EQ(input[def.range.start], '[') << ::testing::PrintToString(input);
            }
        }
    }
}

TEST(Ranges, PlainTextIsCoveredExactlyOnce)
{
    // Without markup every byte of a paragraph's lines is text or a break,
    // all but the final line ending.
    std::string input = "one two\nthree  \nfour\\\nfive é 日本\n";
    commonmark::Parser parser;
    auto parsed = parser.parse(input);
    // One mark per input byte: '.' is not covered yet, '#' is covered.
    std::string covered(input.size(), '.');
    for (Event const& e : parsed.events) {
        // Start and End ranges enclose the text inside them and would mark the same bytes again.
        if (e.kind != EventKind::Text && e.kind != EventKind::SoftBreak && e.kind != EventKind::HardBreak)
            continue;
        for (uint32_t i = e.range.start; i < e.range.end; ++i) {
            ASSERT_EQ(covered[i], '.') << "byte " << i << " covered twice";
            covered[i] = '#';
        }
    }
    // The two spaces before one line ending and the backslash before another must be covered as
    // well; just the last newline keeps its '.'.
    EXPECT_EQ(covered, std::string(input.size() - 1, '#') + ".");
}

} // namespace ranges_tests
