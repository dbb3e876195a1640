/*
 * Checks two text-only rules on plugin paths: which relative paths count as inside a plugin's
 * folder, and what extension a path has. No file is created or opened, so each row is just a
 * string and the answer expected for it.
 */
#include "wendle_plugin/paths.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace paths_tests {

TEST(PluginPaths, InsideTheFolder)
{
    for (std::string_view path :
        { "main.rn", "a", "themes/dusk.toml", "dict/en.dic", ".hidden", "x..y", "a/.b/c", "..a" })
        EXPECT_TRUE(wendle_plugin::inside(path)) << path;
    // Parts are judged as written, not after resolving: "a/../b" is refused though it would end up
    // inside, while "..a" and "x..y" above pass because their dots belong to a longer name.
    for (std::string_view path :
        { "", "/etc/x", "a//b", "a/./b", "../x", "a/..", "a/../b", "..", "a/", "C:x", "c:a", "a\\b", ".", "./a" })
        EXPECT_FALSE(wendle_plugin::inside(path)) << path;
}

TEST(PluginPaths, LowerCasedExtensionOfTheLastPart)
{
    // "name." has a dot with nothing after it and gives no value instead of an empty string.
    std::pair<std::string_view, std::optional<std::string>> const cases[] = {
        { ".md", "md" },
        { "Read.Me.MD", "md" },
        { "dict/en.DIC", "dic" },
        { "a\\b.RS", "rs" },
        // Only "/" separates, so a backslash stays in the last part.
        { "a.b\\c", "b\\c" },
        { "README", std::nullopt },
        { "Makefile", std::nullopt },
        { "name.", std::nullopt },
        { "a.b/c", std::nullopt },
        { "", std::nullopt },
        // Only ASCII letters are lowered.
        { "x.\xC3\x89T", "\xC3\x89t" },
    };
    for (auto const& [path, extension] : cases)
        EXPECT_EQ(wendle_plugin::extension_of(path), extension) << path;
}

} // namespace paths_tests
