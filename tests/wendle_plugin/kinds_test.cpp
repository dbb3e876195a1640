/*
 * Checks how a path leads to an extension, an extension to a kind of file, and both to the key
 * under which a chosen opener is remembered. The extension keeps the letters of the path, while
 * the lookup of its kind ignores case; a file without a kind is remembered by its language
 * instead. A sweep over all kinds keeps their lists apart from each other, and the last test picks
 * a plugin from a stored choice and those on offer.
 */
#include "wendle_plugin/kinds.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kinds_tests {

using wendle_plugin::kinds::Kind;
namespace kinds = wendle_plugin::kinds;

TEST(FileKinds, ExtensionsAndTheirKinds)
{
    struct Case {
        std::string_view path;
        std::optional<std::string_view> extension;
        // Compared only where the path has an extension.
        std::optional<Kind> kind;
    };
    // Makefile and Dockerfile have no dot and count as their own extension, in any case and in any
    // folder. Otherwise the text after the last dot of the last path part counts: "x.tar.gz" gives
    // gz, ".bashrc" gives bashrc, and the dot in "a.b/c" belongs to the folder. A dot at the very
    // end gives nothing. An extension such as md or pdf may still have no kind.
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
        { "dir.d/Makefile", "Makefile", Kind::Code },
        { "gemfile.x", "x", std::nullopt },
        { ".bashrc", "bashrc", std::nullopt },
        { "a/b.txt", "txt", Kind::Text },
        { "a\\b.RS", "RS", Kind::Code },
        { "README", std::nullopt, std::nullopt },
        { "trailing.", std::nullopt, std::nullopt },
        { "name.", std::nullopt, std::nullopt },
        { "a.b/c", std::nullopt, std::nullopt },
        { "a.md", "md", std::nullopt },
        { "board.canvas", "canvas", std::nullopt },
        { "p.PNG", "PNG", std::nullopt },
        { "d.pdf", "pdf", std::nullopt },
    };
    for (Case const& c : cases) {
        EXPECT_EQ(kinds::extension(c.path), c.extension) << c.path;
        if (c.extension) {
            EXPECT_EQ(kinds::of_extension(*c.extension), c.kind) << c.path;
        }
    }
    // The lookup takes a bare extension and doesn't split it again, so "tar.gz" finds nothing
    // although gz is an archive.
    std::pair<std::string_view, std::optional<Kind>> const extensions[]
        = { { "PY", Kind::Code }, { "Dockerfile", Kind::Code }, { "JSONC", Kind::Data }, { "WAV", Kind::Sound },
              { "MOV", Kind::Film }, { "tar.gz", std::nullopt }, { "", std::nullopt }, { "md", std::nullopt } };
    for (auto const& [extension, kind] : extensions)
        EXPECT_EQ(kinds::of_extension(extension), kind) << extension;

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
            // Inserting tells whether the extension is new, so one listed twice fails here by
            // name.
            EXPECT_TRUE(seen.insert(extension).second) << extension;
            EXPECT_EQ(kinds::of_extension(extension), kind) << extension;
            EXPECT_FALSE(std::ranges::any_of(extension, [](char c) { return c >= 'A' && c <= 'Z'; })) << extension;
            ++total;
        }
    }
    // Adding or removing an extension means changing this number as well.
    EXPECT_EQ(total, 143u);
    std::vector<std::string_view> names;
    std::vector<bool> text;
    for (Kind kind : Kind::ALL) {
        names.push_back(kind.name());
        text.push_back(kind.is_text());
    }
    // Both lists follow the order of Kind::ALL, so a kind moved or added there has to be changed
    // here too.
    EXPECT_EQ(names, (std::vector<std::string_view> { "code", "shell", "data", "text", "archive", "sound", "film" }));
    EXPECT_EQ(text, (std::vector<bool> { true, true, true, true, false, false, false }));
}

TEST(FileKinds, NamesLabelsAndTheStoredChoice)
{
    // Case is ignored, but the name has to be whole and without spaces: "cod", "films" and " code"
    // find nothing.
    std::pair<std::string_view, std::optional<Kind>> const names[]
        = { { "CODE", Kind::Code }, { "Shell", Kind::Shell }, { "film", Kind::Film }, { "*", std::nullopt },
              { "films", std::nullopt }, { "cod", std::nullopt }, { " code", std::nullopt } };
    for (auto const& [name, kind] : names)
        EXPECT_EQ(Kind::from_name(name), kind) << name;
    EXPECT_EQ(Kind(Kind::Data).label(), "Data files");
    EXPECT_EQ(Kind(Kind::Film).label(), "Films");

    std::vector<std::string> const offered = { "a.one", "b.two" };
    struct Case {
        std::optional<std::string_view> stored;
        std::vector<std::string> plugins;
        // An index into the plugins offered; empty means that no plugin opens the file.
        std::optional<std::size_t> picked;
    };
    // With nothing stored the first plugin is taken, and so it is when the stored one is no longer
    // offered. "app" is different: it picks no plugin even though two are on offer.
    Case const cases[] = {
        { std::nullopt, offered, 0 },
        { "b.two", offered, 1 },
        { "app", offered, std::nullopt },
        // A plugin that no longer offers to open the file gives way.
        { "c.gone", offered, 0 },
        { std::nullopt, {}, std::nullopt },
        { "b.two", {}, std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(kinds::chosen(c.stored, c.plugins), c.picked) << c.stored.value_or("none");
}

} // namespace kinds_tests
