// md4c's HTML renderer behind the same command line as md_to_html, for the
// whole-process comparison: standard input read in one fread loop, the HTML
// built in memory and written at once, the extensions md4c shares with ours.

#include <cstdio>
#include <md4c-html.h>
#include <string>

namespace {

void append(MD_CHAR const* text, MD_SIZE size, void* user)
{
    static_cast<std::string*>(user)->append(text, size);
}

} // namespace

int main()
{
    std::string input;
    size_t used = 0;
    input.resize(1 << 16);
    for (;;) {
        size_t got = std::fread(input.data() + used, 1, input.size() - used, stdin);
        used += got;
        if (got == 0)
            break;
        if (used == input.size())
            input.resize(input.size() * 2);
    }
    input.resize(used);
    std::string html;
    html.reserve(input.size() + input.size() / 4);
    unsigned const flags
        = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS | MD_FLAG_WIKILINKS | MD_FLAG_LATEXMATHSPANS;
    if (md_html(input.data(), static_cast<MD_SIZE>(input.size()), append, &html, flags, 0) != 0)
        return 1;
    std::fwrite(html.data(), 1, html.size(), stdout);
    return 0;
}
