/*
 * Fills a temporary folder with files, folders and a link, then lists it through each filter and
 * compares the names in order.
 */
#include "wendle_shared/files.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace files_tests {

using namespace wendle_shared;
namespace fs = std::filesystem;

std::vector<std::string> names(std::vector<fs::path> const& paths)
{
    std::vector<std::string> out;
    for (auto const& path : paths)
        out.push_back(path.filename());
    return out;
}

TEST(SortedFiles, KeepsWhatTheTestAcceptsInByteOrder)
{
    wendle_test::TempDir dir;
    for (auto name : { "a.png", "B.png", "c.SVG", ".png", "d.pngx", "e.toml", ".toml", "f.TOML", "g.jpg" })
        dir.write(name, "x");
    for (auto name : { "plugin", ".hidden-plugin", "Z-plugin" })
        fs::create_directory(dir / name);
    // A link to a folder must count as a folder in the lists below.
    fs::create_directory_symlink(dir / "plugin", dir / "linked");

    auto all = [](fs::path const&) { return true; };
    auto listed = files::sorted(dir.path(), all);
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    // Nine files, three folders and the link.
    EXPECT_EQ(listed.size(), 13u);
    EXPECT_EQ(listed.front().parent_path(), dir.path());

    // “B” (0x42) sorts before “a” (0x61). “.png” is a hidden file without an extension, and case
    // doesn't matter for icons, though it does for “f.TOML” below.
    EXPECT_EQ(names(files::sorted(dir.path(), files::is_icon_file)),
        (std::vector<std::string> { "B.png", "a.png", "c.SVG" }));
    EXPECT_EQ(names(files::sorted(dir.path(), files::is_toml_file)), std::vector<std::string> { "e.toml" });
    EXPECT_EQ(names(files::sorted(dir.path(), files::is_folder)),
        (std::vector<std::string> { ".hidden-plugin", "Z-plugin", "linked", "plugin" }));
    EXPECT_EQ(names(files::sorted(dir.path(), files::is_visible_folder)),
        (std::vector<std::string> { "Z-plugin", "linked", "plugin" }));
    // A missing folder, or a file in its place, gives an empty list rather than an exception.
    EXPECT_TRUE(files::sorted(dir / "missing", all).empty());
    EXPECT_TRUE(files::sorted(dir / "a.png", all).empty());
}

} // namespace files_tests
