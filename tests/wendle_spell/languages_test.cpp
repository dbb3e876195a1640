// Language names from the table, and the dictionaries found in folders.

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "wendle_spell/languages.hpp"

namespace languages_tests {

namespace fs = std::filesystem;
using wendle_test::TempDir;

// The cases pin how a tag is read: letter case and "-" or "_" make no difference, and a two-letter
// second part is shown in capitals, so "nb-no" ends in "(NO)". A longer or numeric second part
// such as "Hans" or "419" is left out, as is anything after the region. A language that isn't in
// the table gives the tag back unchanged.
TEST(Languages, NamesFromTheTable)
{
    struct Case {
        std::string_view tag;
        std::string_view name;
    };
    for (Case const& c : std::initializer_list<Case> {
             { "en_US", "English (US)" },
             { "en-us", "English (US)" },
             { "EN", "English" },
             { "en", "English" },
             { "en_GB_oxendict", "English (GB)" },
             { "zh_Hans", "Chinese" },
             { "es_419", "Spanish" },
             { "pt_BR", "Portuguese (BR)" },
             { "nb-no", "Norwegian Bokmål (NO)" },
             { "fr_", "French" },
             { "ast", "ast" },
             { "xx_YY", "xx_YY" },
             { "", "" },
         })
        EXPECT_EQ(wendle_spell::language_name(c.tag), c.name) << c.tag;
}

// The whole table is compared as one string, so a missing, extra, renamed or reordered row fails.
// A new language has to be added to EXPECTED at the same place.
TEST(Languages, TableHasItsFiftyLanguages)
{
    constexpr std::string_view EXPECTED = "af Afrikaans|ar Arabic|be Belarusian|bg Bulgarian|ca Catalan|cs Czech|"
                                          "cy Welsh|da Danish|de German|el Greek|en English|eo Esperanto|es Spanish|"
                                          "et Estonian|eu Basque|fa Persian|fi Finnish|fr French|ga Irish|gl Galician|"
                                          "he Hebrew|hi Hindi|hr Croatian|hu Hungarian|id Indonesian|is Icelandic|"
                                          "it Italian|ja Japanese|ko Korean|la Latin|lt Lithuanian|lv Latvian|"
                                          "ms Malay|nb Norwegian Bokmål|nl Dutch|nn Norwegian Nynorsk|no Norwegian|"
                                          "pl Polish|pt Portuguese|ro Romanian|ru Russian|sk Slovak|sl Slovenian|"
                                          "sr Serbian|sv Swedish|th Thai|tr Turkish|uk Ukrainian|vi Vietnamese|"
                                          "zh Chinese|";
    std::string table;
    for (auto const& [code, name] : wendle_spell::language_names()) {
        table += std::string(code) + " " + std::string(name) + "|";
        // Each row is reached through the lookup, not only listed.
        EXPECT_EQ(wendle_spell::language_name(std::string(code) + "_XX"), std::string(name) + " (XX)");
    }
    EXPECT_EQ(table, EXPECTED);
}

// Here "de_DE" is in both folders and must come once, at its place in the first. Within a folder
// the tags are sorted ("fr_FR" is written before "de_DE" but listed after it), while "en_US" stays
// last because its folder is.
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
    // The missing folder stands between two real ones, so it has to be skipped without ending the
    // search.
    std::vector<fs::path> const folders { own.path(), own / "missing", system.path() };
    EXPECT_EQ(wendle_spell::dictionaries_in(folders), (std::vector<std::string> { "de_DE", "fr_FR", "en_US" }));
    EXPECT_TRUE(wendle_spell::dictionaries_in({}).empty());
}

} // namespace languages_tests
