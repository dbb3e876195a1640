// Reads markdown on standard input and writes its HTML to standard output.
// Flags switch on extensions: --tables --footnotes --strikethrough
// --task-lists --wiki-links --math, or --all; --events lists the events with
// the source each one covers instead.

#include "commonmark/describe.hpp"
#include "commonmark/html.hpp"
#include "commonmark/parser.hpp"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// All of standard input, in one read loop into a buffer sized from the file
/// when standard input is one, and never zeroed before it is read into.
/// False on a read error.
bool read_input(std::unique_ptr<char[]>& input, size_t& size)
{
    struct stat info { };
    size_t capacity = 1 << 16;
    if (fstat(0, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        capacity = static_cast<size_t>(info.st_size) + 1;
    input = std::make_unique_for_overwrite<char[]>(capacity);
    size = 0;
    for (;;) {
        if (size == capacity) {
            auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
            std::memcpy(larger.get(), input.get(), size);
            input = std::move(larger);
            capacity *= 2;
        }
        ssize_t got = read(0, input.get() + size, capacity - size);
        if (got == 0)
            return true;
        if (got < 0)
            return false;
        size += static_cast<size_t>(got);
    }
}

bool write_all(std::string_view text)
{
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

} // namespace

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
            std::fprintf(stderr,
                "md_to_html: unknown flag %.*s (use --tables --footnotes --strikethrough --task-lists "
                "--wiki-links --math --all --events)\n",
                static_cast<int>(flag.size()), flag.data());
            return 2;
        }
    }
    std::unique_ptr<char[]> buffer;
    size_t size = 0;
    if (!read_input(buffer, size)) {
        std::perror("md_to_html: reading standard input");
        return 1;
    }
    std::string_view input(buffer.get(), size);
    commonmark::Parser parser(options);
    if (events) {
        std::string text = commonmark_test::describe_all(parser.parse(input).events, input);
        return write_all(text) ? 0 : 1;
    }
    // The HTML goes out as the events come, a batch at a time, so neither
    // the events nor the whole page are ever held at once.
    constexpr size_t FLUSH_AT = 1 << 18;
    std::string html;
    html.reserve(FLUSH_AT + (FLUSH_AT >> 1));
    commonmark::HtmlRenderer renderer;
    bool written = true;
    parser.parse_into(input, [&](std::span<const commonmark::Event> batch) {
        renderer.render(batch, html);
        if (html.size() >= FLUSH_AT) {
            written = write_all(html) && written;
            html.clear();
        }
    });
    written = write_all(html) && written;
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}
