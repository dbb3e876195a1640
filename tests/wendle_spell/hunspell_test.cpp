// Hunspell dictionaries read from their files: character sets, the size
// limit and the exact failure texts.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "small_english.hpp"
#include "support/temp_dir.hpp"
#include "wendle_spell/hunspell.hpp"

namespace hunspell_tests {

namespace fs = std::filesystem;
namespace hunspell = wendle_spell::hunspell;
using wendle_test::TempDir;
using namespace std::string_view_literals;

// Writes text as UTF-16 with its byte order mark, FF FE, and the low byte of each unit first: é,
// U+00E9, becomes E9 00.
std::string utf16le(std::u16string_view text)
{
    std::string out = "\xFF\xFE";
    for (char16_t const unit : text) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}

TEST(Hunspell, FilesInOtherCharacterSetsCheckRight)
{
    struct Case {
        std::string_view name;
        std::string aff;
        std::string dic;
        std::string right;
        std::string wrong;
    };
    // The file contents are raw bytes in their own character set, while the words to check are
    // UTF-8. A row therefore passes only if the word list was converted on loading; E9 in the
    // first row has to become é.
    std::vector<Case> const cases {
        { "latin1", "SET ISO8859-1\nTRY abc\n", "1\ncaf\xE9\n", "café", "cafe" },
        { "koi8", "SET KOI8-R\n", "1\n\xD3\xCC\xCF\xD7\xCF\n", "слово", "слава" },
        // The word list's own mark wins over the SET line.
        { "utf16", "SET ISO8859-1\n", utf16le(u"1\ncafé\n"), "café", "cafe" },
        { "bom", "\xEF\xBB\xBFSET ISO8859-1\n",
            "\xEF\xBB\xBF"
            "1\nnaïve\n",
            "naïve", "naive" },
    };
    TempDir dir;
    for (Case const& c : cases) {
        // Both files share a stem because load is given only the .aff path and finds the .dic
        // beside it.
        fs::path const aff = dir.write(std::string(c.name) + ".aff", c.aff);
        (void)dir.write(std::string(c.name) + ".dic", c.dic);
        auto loaded = hunspell::load("xx", aff);
        ASSERT_TRUE(loaded) << c.name << ": " << loaded.error().message();
        // check answers with one verdict per word, in the order asked, so the expected pair is
        // true for right and false for wrong.
        EXPECT_EQ((*loaded)->check({ c.right, c.wrong }), (std::vector<bool> { true, false })) << c.name;
        // The source is the folder holding the files, not the path of the .aff that was passed in.
        EXPECT_EQ((*loaded)->source(), dir.path().string());
        EXPECT_EQ((*loaded)->language(), "xx");
    }
}

TEST(Hunspell, EnglishLoadsChecksSuggestsAndLearns)
{
    TempDir dir;
    fs::path const folder = small_english::write(dir);
    auto loaded = hunspell::load("en_US", folder / "en_US.aff");
    ASSERT_TRUE(loaded) << loaded.error().message();
    // The reference points into the object owned by loaded, which therefore has to outlive it.
    hunspell::Hunspell& en = **loaded;
    EXPECT_EQ(en.source(), folder.string());
    // The apostrophe counts the same in its straight and its curly form, U+2019.
    EXPECT_EQ(en.check({ "hello", "wrold", "don't", "don\u2019t", "worlds", "worldz" }),
        (std::vector<bool> { true, false, true, true, true, false }));
    std::vector<std::string> const guesses = en.suggest("wrold");
    // The test asks only that the right word be among the guesses, leaving their order and number
    // open.
    EXPECT_NE(std::ranges::find(guesses, "world"), guesses.end());
    // One byte past the limit gives no suggestions at all, rather than suggestions for a shortened
    // word.
    EXPECT_TRUE(en.suggest(std::string(hunspell::MOST_SUGGESTED_BYTES + 1, 'q')).empty());
    // A learnt word keeps its flags: "S" makes the plural right too.
    EXPECT_FALSE(en.learn("wendlefoo/S"));
    EXPECT_EQ(en.check({ "wendlefoo", "wendlefoos", "wendlefooz" }), (std::vector<bool> { true, true, false }));
    // Blank text gives false, but false alone doesn't mean that a word was refused: the call above
    // returned it for a word that was learnt.
    EXPECT_FALSE(en.learn("  "));
}

TEST(Hunspell, FailuresNameTheFileAndTheReason)
{
    TempDir dir;
    fs::path const missing = dir / "missing.aff";
    (void)dir.write("missing.dic", "1\nx\n");
    // The .dic exists, so the absent .aff is the one possible cause, and the message has to begin
    // with its full path.
    auto no_aff = hunspell::load("missing", missing);
    ASSERT_FALSE(no_aff);
    EXPECT_EQ(no_aff.error().message(), missing.string() + ": No such file or directory");

    fs::path const lonely = dir.write("lonely.aff", "SET UTF-8\n");
    auto no_dic = hunspell::load("lonely", lonely);
    ASSERT_FALSE(no_dic);
    // Here the .aff is present and the message names the .dic, a path the caller never passed.
    EXPECT_EQ(no_dic.error().message(), (dir / "lonely.dic").string() + ": No such file or directory");

    fs::path const countless = dir.write("countless.aff", "SET UTF-8\n");
    (void)dir.write("countless.dic", "hello\nworld\n");
    auto no_count = hunspell::load("countless", countless);
    ASSERT_FALSE(no_count);
    // The fault lies in the word list, whose first line is "hello" instead of a count, yet the
    // path in front is that of the .aff.
    EXPECT_EQ(
        no_count.error().message(), countless.string() + ": the word list doesn't begin with its number of words");

    fs::path const flags = dir.write("flags.aff", "SET UTF-8\nFLAG wide\n");
    (void)dir.write("flags.dic", "1\nhello\n");
    auto bad_flags = hunspell::load("flags", flags);
    ASSERT_FALSE(bad_flags);
    EXPECT_EQ(bad_flags.error().message(),
        flags.string()
            + ": the affix rules ask for flags of a kind the checker doesn't know, “wide”: long, num, UTF-8");

    // A directory with the expected name exists but can't be read as a file, so the reason differs
    // from that of a missing one. No folder.dic is written, so the .aff's failure must be the one
    // reported.
    fs::create_directory(dir / "folder.aff");
    auto folder = hunspell::load("folder", dir / "folder.aff");
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().message(), (dir / "folder.aff").string() + ": Is a directory");
}

TEST(Hunspell, FilesOverThirtyTwoMegabytesAreRefused)
{
    TempDir dir;
    fs::path const limit = dir / "limit.dic";
    fs::path const over = dir / "over.dic";
    // The files are created empty and then stretched by resize_file, which fills them with zeros,
    // so no 32 MB buffer has to be written. One is exactly at the limit and the other a single
    // byte over.
    for (auto const& [path, size] : { std::pair { limit, hunspell::MOST_BYTES }, { over, hunspell::MOST_BYTES + 1 } }) {
        std::ofstream(path).close();
        fs::resize_file(path, size);
    }
    auto const read = hunspell::read_limited(limit);
    ASSERT_TRUE(read) << read.error().message();
    // The limit is inclusive and counts 1024 * 1024 bytes to the megabyte: 32 of them make
    // 33,554,432.
    EXPECT_EQ(read->size(), 33'554'432u);
    auto const refused = hunspell::read_limited(over);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), over.string() + ": over 32 MB");

    // The small .aff sits beside the oversized over.dic, which shows that load applies the limit
    // to the word list and passes the same message on.
    fs::path const aff = dir.write("over.aff", "SET UTF-8\n");
    auto const loaded = hunspell::load("over", aff);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message(), over.string() + ": over 32 MB");
}

} // namespace hunspell_tests
