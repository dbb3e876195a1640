// md4c's HTML renderer behind the same command line as md_to_html, for the
// whole-process comparison: standard input read in one fread loop into a
// buffer sized from the file, and the
// extensions md4c shares with ours. By default the HTML is built in memory
// and written at once; with --stream each piece md4c hands out goes straight
// into stdio's buffer, so nothing of the page is held: md4c's own time and
// memory, and the smallest peak a driver of it can have.

#include <cstdio>
#include <cstring>
#include <md4c-html.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace {

void append(MD_CHAR const* text, MD_SIZE size, void* user)
{
    static_cast<std::string*>(user)->append(text, size);
}

void write_through(MD_CHAR const* text, MD_SIZE size, void*)
{
    fwrite_unlocked(text, 1, size, stdout);
}

} // namespace

int main(int argc, char** argv)
{
    bool stream = argc > 1 && std::strcmp(argv[1], "--stream") == 0;
    // Sized from the file and never zeroed, as md_to_html reads it, so that
    // neither peak holds the spare half of a doubled buffer.
    struct stat info { };
    size_t capacity = 1 << 16;
    if (fstat(0, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        capacity = static_cast<size_t>(info.st_size) + 1;
    auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
    size_t used = 0;
    for (;;) {
        if (used == capacity) {
            auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
            std::memcpy(larger.get(), buffer.get(), used);
            buffer = std::move(larger);
            capacity *= 2;
        }
        size_t got = std::fread(buffer.get() + used, 1, capacity - used, stdin);
        used += got;
        if (got == 0)
            break;
    }
    std::string_view input(buffer.get(), used);
    unsigned const flags
        = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS | MD_FLAG_WIKILINKS | MD_FLAG_LATEXMATHSPANS;
    if (stream) {
        if (md_html(input.data(), static_cast<MD_SIZE>(input.size()), write_through, nullptr, flags, 0) != 0)
            return 1;
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    std::string html;
    html.reserve(input.size() + input.size() / 4);
    if (md_html(input.data(), static_cast<MD_SIZE>(input.size()), append, &html, flags, 0) != 0)
        return 1;
    std::fwrite(html.data(), 1, html.size(), stdout);
    return 0;
}
