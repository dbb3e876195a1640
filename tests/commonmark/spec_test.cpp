/*
 * Renders the examples of the spec files and requires the HTML to match byte for byte. Each test
 * reads its file, deals with an empty result first, and passes lists of examples to run_suite,
 * which renders them one at a time through to_html. The CommonMark examples run with default
 * options, the extension examples with three extensions switched on.
 */
#include "commonmark/parser.hpp"
#include "commonmark/spec_support.hpp"

#include <gtest/gtest.h>

#include "support/skips.hpp"
#include <iostream>

namespace spec_tests {

using commonmark_test::Example;

std::string to_html(std::string_view markdown, commonmark::Options options)
{
    // A new parser for each call keeps one example from affecting the next.
    commonmark::Parser parser(options);
    std::string html;
    commonmark::render_html(parser.parse(markdown).events, html);
    return html;
}

/// Runs examples and reports each failure with its number and source line.
void run_suite(char const* name, std::vector<Example> const& examples, commonmark::Options options)
{
    int passed = 0;
    int failed = 0;
    for (Example const& example : examples) {
        std::string html = to_html(example.markdown, options);
        if (html == example.html) {
            ++passed;
            continue;
        }
        ++failed;
        // ADD_FAILURE does not end the test, so one run reports all the examples that differ.
        ADD_FAILURE() << name << " example " << example.number << " (line " << example.line << ", " << example.section
                      << ")\n--- markdown\n"
                      << example.markdown << "--- expected\n"
                      << example.html << "--- got\n"
                      << html;
    }
    std::cout << name << ": " << passed << " passed, " << failed << " failed\n";
}

TEST(CommonMarkSpec, EveryExampleRendersExactly)
{
    auto examples = commonmark_test::read_examples(commonmark_test::spec_path("spec.txt"));
    if (examples.empty())
        WENDLE_MISSING(
            "third_party/cache/commonmark/spec.txt", "scripts/setup.d/test/commonmark-spec.sh (scripts/setup)");
    // Guards the reader as well: if it dropped examples, the rest could still pass unnoticed.
    EXPECT_EQ(examples.size(), 652u);
    run_suite("CommonMark 0.31.2", examples, commonmark::Options {});
}

TEST(CommonMarkSpec, ExtensionExamplesRenderExactly)
{
    auto all = commonmark_test::read_examples(commonmark_test::spec_path("gfm-spec.txt"));
    if (all.empty())
        WENDLE_MISSING(
            "third_party/cache/commonmark/gfm-spec.txt", "scripts/setup.d/test/commonmark-spec.sh (scripts/setup)");
    std::vector<Example> tables;
    std::vector<Example> strikethrough;
    std::vector<Example> tasks;
    // An example joins the first group that fits. Tables and strikethrough are known by their tag
    // word, task lists by the start of their section title; the others in the file are not run.
    for (Example const& example : all) {
        if (example.tag == "table")
            tables.push_back(example);
        else if (example.tag == "strikethrough")
            strikethrough.push_back(example);
        else if (example.section.rfind("Task list items", 0) == 0)
            tasks.push_back(example);
    }
    // An empty group would pass run_suite without checking anything.
    EXPECT_FALSE(tables.empty());
    EXPECT_FALSE(strikethrough.empty());
    EXPECT_FALSE(tasks.empty());
    // The three suites share these options, so each group is also rendered with the other two
    // extensions active.
    commonmark::Options options;
    options.tables = true;
    options.strikethrough = true;
    options.task_lists = true;
    run_suite("tables", tables, options);
    run_suite("strikethrough", strikethrough, options);
    run_suite("task lists", tasks, options);
}

} // namespace spec_tests
