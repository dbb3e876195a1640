#pragma once

// A vault the size of a large manual: 38,430 short command pages (about a
// kilobyte each) in 40 language folders of 11 platform folders each. One
// page in 248 names "zstd" (155 of them), one in seven "file" (5,490).
// WENDLE_BENCH_VAULT names a folder of real notes to use instead.

#include "prose.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace wendle_bench::pages {

inline constexpr std::size_t PAGES = 38'430;
inline constexpr char const* RARE = "zstd";
inline constexpr char const* COMMON = "file";

struct Page {
    std::string path;
    std::string text;
};

inline std::string folder_of(std::size_t number)
{
    static constexpr char const* PLATFORMS[] = { "common", "linux", "osx", "windows", "android", "sunos", "freebsd",
        "netbsd", "openbsd", "cisco-ios", "dos" };
    std::size_t const language = number % 40;
    std::string folder = language == 0 ? "pages" : "pages." + std::to_string(language);
    return folder + "/" + PLATFORMS[(number / 40) % std::size(PLATFORMS)];
}

/// The pages, in number order.
inline std::vector<Page> pages(std::size_t count = PAGES)
{
    prose::Words words(20260301);
    std::vector<Page> out;
    out.reserve(count);
    for (std::size_t number = 0; number < count; ++number) {
        std::string const name = words.command() + "-" + std::to_string(number);
        std::string_view const planted = number % 248 == 5 ? RARE : number % 7 == 2 ? COMMON : "";
        out.push_back({ folder_of(number) + "/" + name + ".md", prose::command_page(words, name, planted) });
    }
    return out;
}

/// Writes the pages below `root`, making the folders.
inline void write_pages(std::filesystem::path const& root, std::size_t count = PAGES)
{
    for (Page const& page : pages(count)) {
        std::filesystem::path const path = root / page.path;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << page.text;
    }
}

/// The folder WENDLE_BENCH_VAULT names, or none.
inline std::optional<std::filesystem::path> given_vault()
{
    char const* const given = std::getenv("WENDLE_BENCH_VAULT");
    if (given == nullptr || *given == '\0')
        return std::nullopt;
    return std::filesystem::path(given);
}

} // namespace wendle_bench::pages
