/*
 * Generates Markdown texts of a requested size, mostly through two builders: repeat strings one
 * unit along, and nest mirrors openers and closers around a middle. Shapes whose pieces change
 * from step to step use their own loops. HOSTILE_SHAPES pairs each generator with a label, so a
 * caller can walk the table and call make with growing sizes. The generators keep no state and use
 * no randomness, so a size gives the same text each time.
 */
#pragma once

// Inputs shaped to make a markdown parser do more than linear work: each
// shape grows to about the size asked for, so the work can be compared at
// several sizes. Shared by the linear-work guard test and the benchmark.

#include <cstddef>
#include <string>
#include <string_view>

namespace commonmark_test {

struct HostileShape {
    char const* name;
    // A plain function pointer, which lets the table below be constexpr. The size is a target:
    // results may be somewhat shorter or longer.
    std::string (*make)(size_t bytes);
};

namespace hostile {

    /// `unit` repeated until the text holds at least `bytes`, between `head` and `tail`.
    inline std::string repeat(
        std::string_view unit, size_t bytes, std::string_view head = {}, std::string_view tail = {})
    {
        std::string out(head);
        // Adds whole units, with the tail counted in advance. For "> " with tail "a\n" and 10
        // bytes, four units give 8 + 2 = 10. An empty unit would loop forever if the size were not
        // yet reached.
        while (out.size() + tail.size() < bytes)
            out += unit;
        out += tail;
        return out;
    }

    /// `open` n times, then `middle`, then `close` n times, with n picked to reach `bytes`.
    inline std::string nest(std::string_view open, std::string_view middle, std::string_view close, size_t bytes)
    {
        // Rounds down, so the text can fall short: nested_strong at 100 bytes has pairs of 14,
        // giving n = 7 and 99 bytes in all. Below one pair only the middle remains.
        size_t n = bytes / (open.size() + close.size());
        std::string out;
        out.reserve(bytes + middle.size());
        for (size_t i = 0; i < n; ++i)
            out += open;
        out += middle;
        for (size_t i = 0; i < n; ++i)
            out += close;
        return out;
    }

    inline std::string nested_strong(size_t bytes)
    {
        return nest("*a **a ", "b", " a** a*", bytes);
    }
    // Each run follows a letter and precedes a space, so it can only close, and a search back for
    // an opener finds none.
    inline std::string emphasis_closers(size_t bytes)
    {
        return repeat("a_ a* ", bytes);
    }
    inline std::string emphasis_openers(size_t bytes)
    {
        return repeat("_a *a ", bytes);
    }
    inline std::string link_closers(size_t bytes)
    {
        return repeat("a]", bytes);
    }
    inline std::string link_openers(size_t bytes)
    {
        return repeat("[a", bytes);
    }
    inline std::string mismatched(size_t bytes)
    {
        return repeat("*a_ ", bytes);
    }
    // The "**" between letters can both open and close, so the rule of three applies: 2 + 1 = 3
    // forbids every later "*" from pairing with it.
    inline std::string multiples_of_three(size_t bytes)
    {
        return repeat("c* ", bytes, "a**b");
    }
    inline std::string nested_brackets(size_t bytes)
    {
        return nest("[", "a", "]", bytes);
    }
    inline std::string nested_quotes(size_t bytes)
    {
        return repeat("> ", bytes, {}, "a\n");
    }
    inline std::string deeper_list_lines(size_t bytes)
    {
        std::string out;
        // The line at a given depth has 2 * depth + 4 bytes, so depth grows with the square root
        // of the size: 10,000 bytes give 99 levels.
        for (size_t depth = 0; out.size() < bytes; ++depth) {
            out.append(2 * depth, ' ');
            out += "- a\n";
        }
        return out;
    }
    /// A deep list, then lines that continue only its paragraph lazily.
    inline std::string lazy_lines_under_deep_list(size_t bytes)
    {
        std::string out = deeper_list_lines(bytes / 2);
        while (out.size() < bytes)
            out += "lazy\n";
        return out;
    }
    inline std::string distinct_backtick_runs(size_t bytes)
    {
        std::string out;
        // Run lengths go 1, 2, 3 and so on, and a code span needs two equal runs, so no run ever
        // finds its partner.
        for (size_t run = 1; out.size() < bytes; ++run) {
            out += 'e';
            out.append(run, '`');
        }
        return out;
    }
    // The text holds no ">" or ")", so neither form of destination can finish.
    inline std::string unclosed_links(size_t bytes)
    {
        return repeat("[a](<b [a](b ", bytes);
    }
    inline std::string unclosed_images(size_t bytes)
    {
        return repeat("![a](<b ![a](b ", bytes);
    }
    inline std::string unclosed_comments(size_t bytes)
    {
        return repeat("<!--", bytes, "</");
    }
    // The leading letter keeps the line from starting an HTML block, which leaves each opener to
    // inline parsing.
    inline std::string unclosed_processing(size_t bytes)
    {
        return repeat("a <?", bytes);
    }
    inline std::string unclosed_cdata(size_t bytes)
    {
        return repeat("a <![CDATA[", bytes);
    }
    inline std::string unclosed_declarations(size_t bytes)
    {
        return repeat("a <!A", bytes);
    }
    inline std::string many_definitions(size_t bytes)
    {
        std::string out;
        std::string uses;
        for (size_t i = 0; out.size() + uses.size() < bytes; ++i) {
            std::string label = "label " + std::to_string(i);
            out += "[" + label + "]: /url/" + std::to_string(i) + " \"title\"\n";
            uses += "[" + label + "] ";
        }
        // The blank line ends the definitions; all uses then form one paragraph, one use per
        // label.
        return out + "\n" + uses + "\n";
    }
    /// A header of 5,000 columns, then rows of one cell each: every row is
    /// padded to the header's width.
    inline std::string wide_table(size_t bytes)
    {
        // Header and delimiter row take 20,004 bytes, so smaller sizes yield that much and no body
        // rows.
        std::string out;
        for (int i = 0; i < 5000; ++i)
            out += "|a";
        out += "|\n";
        for (int i = 0; i < 5000; ++i)
            out += "|-";
        out += "|\n";
        while (out.size() < bytes)
            out += "|b|\n";
        return out;
    }
    inline std::string nul_bytes(size_t bytes)
    {
        // The explicit length carries the view past the first NUL and takes in the literal's
        // terminator, so each unit has four NULs.
        return repeat(std::string_view("abc\0de\0*f\0_", 12), bytes);
    }
    inline std::string link_openers_and_emphasis(size_t bytes)
    {
        return repeat("[ a_", bytes);
    }
    /// Image openers stay open above an inactive link opener while links close.
    inline std::string images_below_links(size_t bytes)
    {
        // Each pair takes 8 bytes, so 800 bytes give 100 image openers followed by 100 links.
        return "[" + nest("![", "", "[a](b)", bytes);
    }
    inline std::string list_markers_on_one_line(size_t bytes)
    {
        return repeat("- ", bytes, {}, "a\n");
    }

} // namespace hostile

// A new generator takes part only once it is listed here.
inline constexpr HostileShape HOSTILE_SHAPES[] = {
    { "nested strong emphasis", hostile::nested_strong },
    { "emphasis closers without openers", hostile::emphasis_closers },
    { "emphasis openers without closers", hostile::emphasis_openers },
    { "link closers without openers", hostile::link_closers },
    { "link openers without closers", hostile::link_openers },
    { "mismatched openers and closers", hostile::mismatched },
    { "openers and closers in multiples of 3", hostile::multiples_of_three },
    { "nested brackets", hostile::nested_brackets },
    { "nested block quotes", hostile::nested_quotes },
    { "each line one list level deeper", hostile::deeper_list_lines },
    { "lazy lines under a deep list", hostile::lazy_lines_under_deep_list },
    { "list markers on one line", hostile::list_markers_on_one_line },
    { "backtick runs of distinct lengths", hostile::distinct_backtick_runs },
    { "unclosed links", hostile::unclosed_links },
    { "unclosed images", hostile::unclosed_images },
    { "unclosed <!--", hostile::unclosed_comments },
    { "unclosed <?", hostile::unclosed_processing },
    { "unclosed <![CDATA[", hostile::unclosed_cdata },
    { "unclosed <!X", hostile::unclosed_declarations },
    { "many link reference definitions", hostile::many_definitions },
    { "5,000-column table", hostile::wide_table },
    { "U+0000 bytes", hostile::nul_bytes },
    { "link openers and emphasis closers", hostile::link_openers_and_emphasis },
    { "image openers below links", hostile::images_below_links },
};

} // namespace commonmark_test
