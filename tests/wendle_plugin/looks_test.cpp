#include "wendle_plugin/looks.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace looks = wendle_plugin::looks;
using Problems = std::vector<std::string>;

std::string curly(std::string_view text)
{
    return "\u201c" + std::string(text) + "\u201d";
}

std::string repeated(std::string_view unit, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += unit;
    return text;
}

TEST(PluginMath, MacroNamesAndBodies)
{
    auto bad_name
        = [](std::string_view name) { return "math macro " + curly(name) + ": a name is letters only, like \\R"; };
    auto bad_body
        = [](std::string_view name) { return "math macro " + curly(name) + " must stand for 1 to 512 characters"; };
    struct Case {
        std::string name;
        std::string body;
        std::optional<std::string> problem;
    };
    std::vector<Case> const cases {
        { "R", "\\mathbb{R}", std::nullopt },
        { "\\R", "\\mathbb{R}", std::nullopt },
        { "norm", repeated("a", 512), std::nullopt },
        { "pad", "  x  ", std::nullopt },
        { "", "x", bad_name("") },
        { "\\", "x", bad_name("\\") },
        { "\\\\R", "x", bad_name("\\\\R") },
        { "R2", "x", bad_name("R2") },
        { "R\u00e9", "x", bad_name("R\u00e9") },
        // A bad name hides the body's fault.
        { "R2", "", bad_name("R2") },
        { "R", "", bad_body("R") },
        { "R", " \t\u3000 ", bad_body("R") },
        { "R", repeated("a", 513), bad_body("R") },
        // Bytes are counted: 300 two-byte characters are too many.
        { "R", repeated("\u00e9", 300), bad_body("R") },
        { "R", repeated(" ", 511) + "x" + " ", bad_body("R") },
    };
    for (Case const& c : cases)
        EXPECT_EQ(looks::check_macro(c.name, c.body), c.problem) << c.name;

    EXPECT_EQ(looks::check_math({}), Problems {});
    std::map<std::string, std::string> many;
    for (int i = 0; i < 65; ++i)
        many[repeated("m", static_cast<std::size_t>(i + 1))] = "x";
    many["Z1"] = "x";
    many["a1"] = "";
    Problems const problems = looks::check_math(many);
    // The count first, then the macros in name order, capitals first.
    EXPECT_EQ(problems, (Problems { "it adds 67 math macros; 64 at most", bad_name("Z1"), bad_name("a1") }));
}

TEST(PluginSpelling, WordsAndDictionaries)
{
    auto bad_word = [](std::string_view word) {
        return "[spelling] word " + curly(word) + ": one word, with no spaces, of at most 64 letters";
    };
    auto outside = [](std::string_view path) {
        return "[spelling] dictionary " + curly(path) + " isn't a path inside the plugin's folder";
    };
    auto not_aff = [](std::string_view path) {
        return "[spelling] dictionary " + curly(path) + ": a Hunspell dictionary's .aff, its .dic beside it";
    };
    std::string const sixty_four = repeated("\u00e9", 64);
    std::string const sixty_five = repeated("a", 65);
    looks::SpellingSpec const spelling {
        { "wendle", sixty_four, sixty_five, "", "no\u00a0break", "two words", "tab\t" },
        { "dict/en.AFF", "en.dic", "README", "en.", "/abs/en.aff", "../x.aff", "a\\b.aff" },
    };
    EXPECT_EQ(looks::check_spelling(spelling),
        (Problems { bad_word(sixty_five), bad_word(""), bad_word("no\u00a0break"), bad_word("two words"),
            bad_word("tab\t"), "[spelling] adds 7 dictionaries; 4 at most", not_aff("en.dic"), not_aff("README"),
            not_aff("en."), outside("/abs/en.aff"), outside("../x.aff"), outside("a\\b.aff") }));

    EXPECT_EQ(looks::check_spelling({}), Problems {});
    looks::SpellingSpec crowded { std::vector<std::string>(5001, "ok"), {} };
    crowded.words.back() = "not ok";
    EXPECT_EQ(
        looks::check_spelling(crowded), (Problems { "[spelling] has 5001 words; 5000 at most", bad_word("not ok") }));
    looks::SpellingSpec const full { std::vector<std::string>(5000, "ok"), { "a.aff", "b.aff", "c.aff", "d.aff" } };
    EXPECT_EQ(looks::check_spelling(full), Problems {});
}

} // namespace
