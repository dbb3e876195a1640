/*
 * Turns a spec file into a list of examples in one pass over its lines, using a small state
 * machine that goes from outside to markdown to HTML and back. spec_path gives the location,
 * read_examples does the reading, and replace_tabs is applied to both parts once an example is
 * complete. A file that cannot be opened gives an empty list, which callers can test for.
 */
#pragma once

// Reads the examples of a CommonMark-style spec text: each example's
// markdown and expected HTML, its section and its tag word.

#include "support/source_root.hpp"
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace commonmark_test {

// The number counts from 1 in file order, and the line is that of the opening fence, also counted
// from 1.
struct Example {
    int number = 0;
    int line = 0;
    std::string section;
    std::string tag; ///< word after "example", e.g. "table"
    std::string markdown;
    std::string html;
};

inline std::string spec_path(std::string const& name)
{
    return wendle_test::source_path("third_party/cache/commonmark/" + name).string();
}

inline std::string replace_tabs(std::string text)
{
    // The spec writes tabs as U+2192.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Near the end of the text compare sees fewer than three bytes, which cannot match, so no
        // length check is needed.
        if (text.compare(i, 3, "\xe2\x86\x92") == 0) {
            out.push_back('\t');
            // With the loop's own step this passes all three bytes of the arrow.
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

inline std::vector<Example> read_examples(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<Example> examples;
    if (!in)
        return examples;
    const std::string fence = "````````````````````````````````";
    std::string line;
    std::string section;
    int line_number = 0;
    int state = 0; // 0 outside, 1 markdown, 2 html
    Example current;
    while (std::getline(in, line)) {
        ++line_number;
        if (state == 0) {
            // Looked at outside examples only, so a heading in an example's markdown does not
            // change the section. "## Tabs" gives "Tabs".
            if (line.rfind("#", 0) == 0 && line.find(' ') != std::string::npos) {
                size_t space = line.find(' ');
                section = line.substr(space + 1);
            }
            if (line.rfind(fence + " example", 0) == 0) {
                current = Example {};
                current.number = static_cast<int>(examples.size()) + 1;
                current.line = line_number;
                current.section = section;
                // " example" and the space after it are 9 characters, so "example table" leaves
                // "table" and a bare "example" leaves an empty tag.
                current.tag = line.size() > fence.size() + 9 ? line.substr(fence.size() + 9) : "";
                state = 1;
            }
            continue;
        }
        if (state == 1) {
            if (line == ".") {
                state = 2;
            } else {
                // getline drops the line ending, so it is put back.
                current.markdown += line + "\n";
            }
            continue;
        }
        // An example whose closing fence is missing at the end of the file is not added.
        if (line == fence) {
            current.markdown = replace_tabs(current.markdown);
            current.html = replace_tabs(current.html);
            examples.push_back(current);
            state = 0;
        } else {
            current.html += line + "\n";
        }
    }
    return examples;
}

} // namespace commonmark_test
