// Writes the 38,430-page sample vault into the folder given, for runs of
// the whole application on a large vault (scripts/startup).

#include "pages_sample.hpp"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pages_vault FOLDER\n");
        return 2;
    }
    std::filesystem::path const root = argv[1];
    std::error_code error;
    if (std::filesystem::exists(root, error) && !std::filesystem::is_empty(root, error)) {
        std::fprintf(stderr, "pages_vault: %s isn't empty\n", argv[1]);
        return 1;
    }
    wendle_bench::pages::write_pages(root);
    return 0;
}
