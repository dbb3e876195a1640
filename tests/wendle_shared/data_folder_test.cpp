/*
 * Lays out empty files in a temporary folder and checks which data folder and which plugin docs
 * folder are found for a program at a given path. Each test builds its whole tree first, then goes
 * through a table of program, fallback and expected folder, with std::nullopt where nothing may be
 * found. The programs are only placed, never run, so the outcome rests on the layout: a share
 * folder beside bin, or a CMakeCache.txt in a folder above.
 */
#include "wendle_shared/data_folder.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace data_folder_tests {

namespace fs = std::filesystem;
using wendle_shared::data_folder::Fallback;

TEST(DataFolder, BesideTheProgramOrInItsBuildFolderUnlessRefused)
{
    wendle_test::TempDir dir;
    dir.write("prefix/bin/wendle", "");
    dir.write("prefix/share/wendle/renderers/math.js", "");
    dir.write("bare/bin/wendle", "");
    dir.write("build/CMakeCache.txt", "");
    dir.write("build/wendle", "");
    dir.write("build/tests/wendle_ui_tests", "");
    dir.write("build/tests/tools/tool", "");
    dir.write("build/share/wendle/renderers/math.js", "");
    // Folders a build folder's program must not take for a prefix of its own.
    dir.write("share/wendle/renderers/math.js", "");
    // CMakeCache.txt lies three folders above the program's own, one more than for
    // build/tests/tools/tool. The search must not reach it and takes deep/a/b as an ordinary
    // prefix instead.
    dir.write("deep/CMakeCache.txt", "");
    dir.write("deep/a/b/c/program", "");
    dir.write("deep/a/b/share/wendle/renderers/math.js", "");

    struct Case {
        char const* name;
        char const* program;
        Fallback fallback;
        std::optional<std::string> found;
    };
    // The fallback decides what build/wendle gets: build/share/wendle when allowed, the
    // share/wendle next to the build folder when refused. A refused test binary gets nothing, even
    // though build/share/wendle exists one folder above its own.
    Case const cases[] = {
        { "an installed copy", "prefix/bin/wendle", Fallback::Allowed, "prefix/share/wendle" },
        { "an installed copy, fallback refused", "prefix/bin/wendle", Fallback::Refused, "prefix/share/wendle" },
        { "a prefix without its data", "bare/bin/wendle", Fallback::Allowed, std::nullopt },
        { "the program of a build folder", "build/wendle", Fallback::Allowed, "build/share/wendle" },
        { "a test binary", "build/tests/wendle_ui_tests", Fallback::Allowed, "build/share/wendle" },
        { "a tool two folders down", "build/tests/tools/tool", Fallback::Allowed, "build/share/wendle" },
        { "a build folder's program, refused", "build/wendle", Fallback::Refused, "share/wendle" },
        { "a test binary, refused", "build/tests/wendle_ui_tests", Fallback::Refused, std::nullopt },
        { "too deep for a build folder", "deep/a/b/c/program", Fallback::Allowed, "deep/a/b/share/wendle" },
    };
    for (Case const& c : cases) {
        std::optional<fs::path> const found = wendle_shared::data_folder::of(dir / c.program, c.fallback);
        // Has to come first, since the checks below dereference c.found.
        if (!c.found) {
            EXPECT_EQ(found, std::nullopt) << c.name;
            continue;
        }
        ASSERT_TRUE(found) << c.name;
        // The program's path went in as it was, but the answer must come back with links resolved,
        // which matters where the temporary folder is itself reached through one.
        EXPECT_EQ(*found, fs::canonical(dir / *c.found)) << c.name;
    }
}

// The plugin docs are found as the data is, by the folder's name as laid out
// (the build's is a link to the source's, which a message must not name).
TEST(DataFolder, PluginDocsBesideTheDataOfAnInstalledCopyOrABuildFolder)
{
    wendle_test::TempDir dir;
    dir.write("prefix/bin/wendle", "");
    dir.write("prefix/share/doc/wendle/plugins/packer.md", "");
    dir.write("bare/bin/wendle", "");
    dir.write("bare/share/wendle/renderers/math.js", "");
    dir.write("source/docs/plugins/packer.md", "");
    dir.write("build/CMakeCache.txt", "");
    dir.write("build/wendle", "");
    dir.write("build/tests/wendle_app_tests", "");
    // The link's parent folders must exist before the link can be made.
    fs::create_directories(dir / "build/share/doc/wendle");
    fs::create_directory_symlink(dir / "source/docs/plugins", dir / "build/share/doc/wendle/plugins");

    struct Case {
        char const* name;
        char const* program;
        Fallback fallback;
        std::optional<std::string> found;
    };
    Case const cases[] = {
        { "an installed copy", "prefix/bin/wendle", Fallback::Refused, "prefix/share/doc/wendle/plugins" },
        { "a prefix with data but no docs", "bare/bin/wendle", Fallback::Allowed, std::nullopt },
        { "the program of a build folder", "build/wendle", Fallback::Allowed, "build/share/doc/wendle/plugins" },
        { "a test binary", "build/tests/wendle_app_tests", Fallback::Allowed, "build/share/doc/wendle/plugins" },
        { "a test binary, refused", "build/tests/wendle_app_tests", Fallback::Refused, std::nullopt },
    };
    // Resolved once, up front, so that the expected paths need no resolving later. Calling
    // canonical on them would turn build/share/doc/wendle/plugins into source/docs/plugins, the
    // very name that must not be returned.
    fs::path const root = fs::canonical(dir.path());
    for (Case const& c : cases) {
        std::optional<fs::path> const found = wendle_shared::data_folder::plugin_docs_of(root / c.program, c.fallback);
        if (!c.found) {
            EXPECT_EQ(found, std::nullopt) << c.name;
            continue;
        }
        ASSERT_TRUE(found) << c.name;
        EXPECT_EQ(*found, root / *c.found) << c.name;
        // In the build folder this goes through the link, so it also shows that the returned path
        // leads to the docs.
        EXPECT_TRUE(fs::is_regular_file(*found / "packer.md")) << c.name;
    }
}

} // namespace data_folder_tests
