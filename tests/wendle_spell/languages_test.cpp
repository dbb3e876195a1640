// Language names from the table, and the dictionaries found in folders.

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "wendle_spell/languages.hpp"

namespace {

namespace fs = std::filesystem;
using wendle_test::TempDir;

TEST(Languages, NamesFromTheTable)
{
    struct Case {
        std::string_view tag;
        std::string_view name;
    };
    for (Case const& c : std::initializer_list<Case> {
             { "en_US", "English (United States)" },
             { "en-GB", "English (United Kingdom)" },
             { "de", "German" },
             { "nb_NO", "Norwegian Bokmål (NO)" },
             { "pt_BR", "Portuguese (Brazil)" },
             { "xx_YY", "xx_YY" },
             { "", "" },
             { "fr_", "French ()" },
         })
        EXPECT_EQ(wendle_spell::language_name(c.tag), c.name) << c.tag;
}

TEST(Languages, DictionariesNeedBothFilesAndComeOnceInFolderOrder)
{
    TempDir own;
    TempDir system;
    for (std::string_view tag : { "fr_FR", "de_DE" }) {
        (void)own.write(std::string(tag) + ".dic", "1\nx\n");
        (void)own.write(std::string(tag) + ".aff", "");
    }
    (void)own.write("hyph_en.dic", "no affix file beside it");
    (void)system.write("de_DE.dic", "");
    (void)system.write("de_DE.aff", "");
    (void)system.write("en_US.dic", "");
    (void)system.write("en_US.aff", "");
    (void)system.write("README", "");
    std::vector<fs::path> const folders { own.path(), own / "missing", system.path() };
    EXPECT_EQ(wendle_spell::dictionaries_in(folders), (std::vector<std::string> { "de_DE", "fr_FR", "en_US" }));
    EXPECT_TRUE(wendle_spell::dictionaries_in({}).empty());
}

} // namespace
