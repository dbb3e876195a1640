/*
 * Checks the functions that read the markup at the start of one Markdown line: list prefixes,
 * callout markers and names, code fences and link definitions. Each test holds a table of inputs
 * with the full result expected, and a loop compares them, so a new case is a new row. A result of
 * std::nullopt says the line must not match at all. The functions get no context beyond their
 * arguments, and the tests share no state.
 */
#include "wendle_core/markdown/markers.hpp"

#include <gtest/gtest.h>

namespace wendle_core::markdown {
namespace markdown_markers_tests {

    TEST(ListPrefix, ReadsMarkersIndentAndTaskBoxes)
    {
        // expected holds the indent, the marker, the offset where the content starts and the task
        // state. That state is empty without a task box, which is not the same as false for an
        // open one.
        struct Case {
            char const* name;
            std::string_view line;
            std::optional<ListPrefix> expected;
        };
        // Offsets count from the start of the line: two spaces and "- " give 4, while "- " and "[
        // ] " give 6. At the end of the line a box needs no space, hence 5 for "* [X]". A lone ">"
        // still reports the marker "> ", but its offset stays at 1, the length of the line. A
        // number may have nine digits, not ten. A malformed box does not reject the line; it is
        // left as content.
        Case const cases[] = {
            { "indented bullet", "  - item", ListPrefix { "  ", "- ", 4, std::nullopt } },
            { "open task", "- [ ] task", ListPrefix { "", "- ", 6, false } },
            { "ticked task at the end", "* [X]", ListPrefix { "", "* ", 5, true } },
            { "lower x ticked", "+ [x] a", ListPrefix { "", "+ ", 6, true } },
            { "number with paren", "10) x", ListPrefix { "", "10) ", 4, std::nullopt } },
            { "nine digits", "123456789. x", ListPrefix { "", "123456789. ", 11, std::nullopt } },
            { "ten digits", "1234567890. x", std::nullopt },
            { "digits to the end", "12", std::nullopt },
            { "quote alone", ">", ListPrefix { "", "> ", 1, std::nullopt } },
            { "quote has no task", "> [x] a", ListPrefix { "", "> ", 2, std::nullopt } },
            { "dash alone", "-", std::nullopt },
            { "blank", "   ", std::nullopt },
            { "empty", "", std::nullopt },
            { "no space after dash", "-x", std::nullopt },
            { "no space after quote", ">x", std::nullopt },
            { "no space after number", "1.x", std::nullopt },
            { "tab after marker", "-\tx", ListPrefix { "", "-\t", 2, std::nullopt } },
            { "box without space", "- [ ]x", ListPrefix { "", "- ", 2, std::nullopt } },
            { "wrong box letter", "- [y] a", ListPrefix { "", "- ", 2, std::nullopt } },
            { "empty box", "- [] a", ListPrefix { "", "- ", 2, std::nullopt } },
            { "tab indent", "\t1. a", ListPrefix { "\t", "1. ", 4, std::nullopt } },
            { "letter", "a. x", std::nullopt },
        };
        for (auto const& c : cases)
            EXPECT_EQ(list_prefix(c.line), c.expected) << c.name;
    }

    TEST(CalloutMarker, FindsMarkerAtDepth)
    {
        // depth counts from 0, so 0 asks for a marker right after the first quote sign and 1 after
        // the second.
        struct Case {
            char const* name;
            std::string_view line;
            size_t depth;
            std::optional<CalloutMarker> expected;
        };
        // The two numbers run from the "[" to where the title starts: in "> [!tip]+ Title" the
        // bracket is at 2, the name closes at 8, and the fold sign and one space bring the end to
        // 10. An unknown name falls back to Note, but an empty one makes no marker.
        Case const cases[] = {
            { "open with title", "> [!tip]+ Title", 0, CalloutMarker { 2, 10, Callout::Tip, Fold::Open } },
            { "upper case kind", "> [!WARNING]", 0, CalloutMarker { 2, 12, Callout::Warning, Fold::Fixed } },
            { "nested closed", "> > [!bug]-", 1, CalloutMarker { 4, 11, Callout::Bug, Fold::Closed } },
            { "nested asked at depth 0", "> > [!bug]-", 0, std::nullopt },
            { "nested without space", ">>[!info] x", 1, CalloutMarker { 2, 10, Callout::Info, Fold::Fixed } },
            { "empty name", "> [!]", 0, std::nullopt },
            { "space in name", "> [! x]", 0, std::nullopt },
            { "no quote marker", "[!tip]", 0, std::nullopt },
            { "two spaces", ">  [!tip]", 0, std::nullopt },
            { "no closing bracket", "> [!tip", 0, std::nullopt },
            { "unknown name is a note", "> [!whatever] x", 0, CalloutMarker { 2, 14, Callout::Note, Fold::Fixed } },
            { "leading white space", "  > [!faq]", 0, CalloutMarker { 4, 10, Callout::Question, Fold::Fixed } },
            { "list marker first", "- > [!note]", 0, std::nullopt },
        };
        for (auto const& c : cases)
            EXPECT_EQ(callout_marker(c.line, c.depth), c.expected) << c.name;
    }

    TEST(CalloutMarker, NamesSelectKinds)
    {
        // Names are trimmed and matched without regard to case, and several can select one kind.
        // The empty name gives Note here, although callout_marker does not accept "[!]".
        std::pair<std::string_view, Callout> const cases[] = {
            { " FAQ ", Callout::Question },
            { "notes", Callout::Note },
            { "", Callout::Note },
            { "tldr", Callout::Abstract },
            { "Hint", Callout::Tip },
            { "important", Callout::Tip },
            { "done", Callout::Success },
            { "attention", Callout::Warning },
            { "missing", Callout::Failure },
            { "error", Callout::Danger },
            { "cite", Callout::Quote },
            { "example", Callout::Example },
            { "todo", Callout::Todo },
            { "info", Callout::Info },
            { "bug", Callout::Bug },
        };
        for (auto [name, kind] : cases)
            EXPECT_EQ(callout_from_name(name), kind) << name;
    }

    TEST(FenceOpen, ReadsFenceCharacterAndLength)
    {
        struct Case {
            std::string_view line;
            std::optional<FenceOpening> expected;
        };
        // A backtick later in the line rules out a backtick fence, since the line could then hold
        // a code span; a tilde fence has no such limit.
        Case const cases[] = {
            { "```rust", FenceOpening { '`', 3 } },
            { "````", FenceOpening { '`', 4 } },
            { "~~~ a`b", FenceOpening { '~', 3 } },
            { "``` a`b", std::nullopt },
            { "``", std::nullopt },
            { "", std::nullopt },
            { "- ```", std::nullopt },
        };
        for (auto const& c : cases)
            EXPECT_EQ(fence_open(c.line), c.expected) << c.line;
    }

    TEST(DefinitionSpans, StylesLabelDestinationAndTitle)
    {
        using S = std::vector<Span>;
        struct Case {
            std::string_view line;
            std::optional<S> expected;
        };
        // The space after the colon is unstyled, while the one before the title belongs to the
        // title's span, 7 to 11. An empty label leaves no LINK span, so brackets and colon merge
        // into 0 to 3. An indent of three spaces joins the first span; with four the line is no
        // definition.
        Case const cases[] = {
            { "[a]: /x 't'",
                S { { 0, 1, Style::MARKUP }, { 1, 2, Style::LINK }, { 2, 4, Style::MARKUP }, { 4, 5, 0 },
                    { 5, 7, Style::URL }, { 7, 11, Style::MARKUP } } },
            { "    [a]: /x", std::nullopt },
            { "[a] /x", std::nullopt },
            { "[]: /x", S { { 0, 3, Style::MARKUP }, { 3, 4, 0 }, { 4, 6, Style::URL } } },
            { "   [a]:", S { { 0, 4, Style::MARKUP }, { 4, 5, Style::LINK }, { 5, 7, Style::MARKUP } } },
            { "x[a]: b", std::nullopt },
        };
        for (auto const& c : cases)
            EXPECT_EQ(definition_spans(c.line), c.expected) << c.line;
    }

} // namespace markdown_markers_tests
} // namespace wendle_core::markdown
