// Reads markdown on standard input and writes its HTML to standard output.
// Flags switch on extensions: --tables --footnotes --strikethrough
// --task-lists --wiki-links --math, or --all; --events lists the events with
// the source each one covers instead.

#include "commonmark/describe.hpp"
#include "commonmark/parser.hpp"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    commonmark::Options options;
    bool events = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view flag = argv[i];
        if (flag == "--tables") {
            options.tables = true;
        } else if (flag == "--footnotes") {
            options.footnotes = true;
        } else if (flag == "--strikethrough") {
            options.strikethrough = true;
        } else if (flag == "--task-lists") {
            options.task_lists = true;
        } else if (flag == "--wiki-links") {
            options.wiki_links = true;
        } else if (flag == "--math") {
            options.math = true;
        } else if (flag == "--events") {
            events = true;
        } else if (flag == "--all") {
            options = commonmark::Options::all();
        } else {
            std::cerr
                << "md_to_html: unknown flag " << flag
                << " (use --tables --footnotes --strikethrough --task-lists --wiki-links --math --all --events)\n";
            return 2;
        }
    }
    std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    commonmark::Parser parser(options);
    commonmark::Parsed parsed = parser.parse(input);
    if (events) {
        std::string text = commonmark_test::describe_all(parsed.events, input);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    std::string html;
    commonmark::render_html(parsed.events, html);
    std::fwrite(html.data(), 1, html.size(), stdout);
    return 0;
}
