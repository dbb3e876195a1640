/*
 * Builds the texts in memory by appending whole pieces until the requested size is reached, so a
 * result can run a little past that size but never ends in the middle of a piece. Nothing is
 * cached between calls, so a caller that times a parser builds its text ahead of the loop.
 */
#pragma once

// Benchmark inputs: about 1 MB of dense note-like markdown, and the
// CommonMark spec text repeated to the same size.

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace commonmark_bench {

inline constexpr size_t INPUT_SIZE = 1 << 20;

inline std::string note_like(size_t size = INPUT_SIZE)
{
    static char const* const BLOCKS[] = {
        "# Project notes\n\n",
        "## Meeting with the *design* team\n\n",
        "Some **important** text with a [link](https://example.com/page \"Title\") and a [[Wiki Note]] plus "
        "[[Other note|shown text]], `inline code`, $e^{i\\pi}+1=0$ and an &amp; entity.\n"
        "A second line with _emphasis_, ~~struck~~ words, #tag and a footnote[^1].\n\n",
        "- [ ] open task with [[Target]]\n- [x] done task *quickly*\n  - nested item with `code`\n- plain item\n\n",
        "1. first\n2. second with **bold**\n3. third\n\n",
        "> [!note] A callout\n> with a quoted line and a <span style=\"color:red\">colour</span>\n\n",
        "| Name | Value | Notes |\n|:-----|------:|:-----:|\n| a | 1 | *x* |\n| b | 2 | `y` |\n\n",
        "```python\ndef f(x):\n    return x * 2\n```\n\n",
        "$$\n\\int_0^1 x\\,dx = \\tfrac12\n$$\n\n",
        "![image](pictures/photo.png) ![[embedded.png|300]] <https://example.org>\n\n",
        "[^1]: The footnote text.\n\n",
        "Plain paragraph text that goes on for a while, as notes often do, without much markup in it at all, "
        "just words and sentences and the occasional comma.\n\n",
    };
    // The fixed seed gives the same mix of blocks on each run, so timings from separate runs of a
    // build compare the same bytes.
    std::mt19937 random(42);
    std::uniform_int_distribution<size_t> pick(0, std::size(BLOCKS) - 1);
    std::string out;
    // The loop stops at the first block that reaches the size, so the overshoot is less than one
    // block. All the blocks are far shorter than 1024 bytes, and the appends never reallocate.
    out.reserve(size + 1024);
    while (out.size() < size)
        out += BLOCKS[pick(random)];
    return out;
}

/// The spec text repeated; empty when the set-up has not fetched it.
inline std::string spec_repeated(std::string const& root, size_t size = INPUT_SIZE)
{
    std::ifstream in(root + "/third_party/cache/commonmark/spec.txt", std::ios::binary);
    if (!in)
        return {};
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string spec = buffer.str();
    std::string out;
    // Room for one extra copy covers the overshoot: with a 200,000 byte text and the default size,
    // six copies make 1,200,000 bytes, within the 1,248,576 reserved.
    out.reserve(size + spec.size());
    while (out.size() < size)
        out += spec;
    return out;
}

} // namespace commonmark_bench
