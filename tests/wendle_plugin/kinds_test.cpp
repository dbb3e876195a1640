#include "wendle_plugin/kinds.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using wendle_plugin::kinds::Kind;
namespace kinds = wendle_plugin::kinds;

TEST(FileKinds, ExtensionsAndTheirKinds)
{
    struct Case {
        std::string_view path;
        std::optional<std::string_view> extension;
        std::optional<Kind> kind;
    };
    std::vector<Case> const cases {
        { "src/Main.RS", "RS", Kind::Code },
        { "run.sh", "sh", Kind::Shell },
        { "a\\b\\data.JSON", "JSON", Kind::Data },
        { "x.tar.gz", "gz", Kind::Archive },
        { "song.mp3", "mp3", Kind::Sound },
        { "clip.webm", "webm", Kind::Film },
        { "notes.txt", "txt", Kind::Text },
        { "Makefile", "Makefile", Kind::Code },
        { "dir.d/DOCKERFILE", "DOCKERFILE", Kind::Code },
        { ".bashrc", "bashrc", std::nullopt },
        { "README", std::nullopt, std::nullopt },
        { "trailing.", std::nullopt, std::nullopt },
        { "a.md", "md", std::nullopt },
    };
    for (Case const& c : cases) {
        EXPECT_EQ(kinds::extension(c.path), c.extension) << c.path;
        if (c.extension) {
            EXPECT_EQ(kinds::of_extension(*c.extension), c.kind) << c.path;
        }
    }
    EXPECT_EQ(kinds::of_extension("tar.gz"), std::nullopt);

    // The language is the extension lowered, or the whole name without one.
    std::pair<std::string_view, std::string_view> const languages[]
        = { { "src/Main.RS", "rs" }, { "Makefile", "makefile" }, { "README", "readme" },
              { "docs/READ.ME/NOTES", "notes" }, { "trailing.", "trailing." } };
    for (auto const& [path, language] : languages)
        EXPECT_EQ(kinds::language(path), language) << path;

    // An opener chosen once covers the whole kind; other files are
    // remembered by their language.
    std::pair<std::string_view, std::string_view> const choices[]
        = { { "app.py", "code" }, { "Makefile", "code" }, { "config.toml", "data" }, { "notes.XYZ", "xyz" },
              { "README", "readme" }, { "clip.MOV", "film" }, { "report.pdf", "pdf" } };
    for (auto const& [path, key] : choices)
        EXPECT_EQ(kinds::choice_key(path), key) << path;

    // 143 extensions, none in two lists, all lower case.
    std::set<std::string_view> seen;
    std::size_t total = 0;
    for (Kind kind : Kind::ALL) {
        for (std::string_view extension : kind.extensions()) {
            EXPECT_TRUE(seen.insert(extension).second) << extension;
            EXPECT_EQ(kinds::of_extension(extension), kind) << extension;
            ++total;
        }
    }
    EXPECT_EQ(total, 143u);
    EXPECT_EQ(Kind(Kind::Film).name(), "film");
    EXPECT_TRUE(Kind(Kind::Text).is_text());
    EXPECT_FALSE(Kind(Kind::Archive).is_text());
}

} // namespace
