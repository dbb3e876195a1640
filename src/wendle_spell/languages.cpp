/*
 * Turns language tags into readable names and finds which dictionaries a list of folders holds.
 * Names come from a fixed table searched by the two-letter code at the front of the tag, and a tag
 * that finds no entry is given back unchanged. The folder search works on file names alone and
 * never opens a dictionary, so a tag it returns says that both files are there, not that they can
 * be loaded.
 */
#include "wendle_spell/languages.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <system_error>
#include <utility>

namespace wendle_spell {

namespace fs = std::filesystem;

namespace {

    using Named = std::pair<std::string_view, std::string_view>;

    // Must stay sorted by code, in lower case and without duplicates, because language_name()
    // finds entries by binary search.
    constexpr std::array LANGUAGES = std::to_array<Named>({
        { "af", "Afrikaans" },
        { "ar", "Arabic" },
        { "be", "Belarusian" },
        { "bg", "Bulgarian" },
        { "ca", "Catalan" },
        { "cs", "Czech" },
        { "cy", "Welsh" },
        { "da", "Danish" },
        { "de", "German" },
        { "el", "Greek" },
        { "en", "English" },
        { "eo", "Esperanto" },
        { "es", "Spanish" },
        { "et", "Estonian" },
        { "eu", "Basque" },
        { "fa", "Persian" },
        { "fi", "Finnish" },
        { "fr", "French" },
        { "ga", "Irish" },
        { "gl", "Galician" },
        { "he", "Hebrew" },
        { "hi", "Hindi" },
        { "hr", "Croatian" },
        { "hu", "Hungarian" },
        { "id", "Indonesian" },
        { "is", "Icelandic" },
        { "it", "Italian" },
        { "ja", "Japanese" },
        { "ko", "Korean" },
        { "la", "Latin" },
        { "lt", "Lithuanian" },
        { "lv", "Latvian" },
        { "ms", "Malay" },
        { "nb", "Norwegian Bokmål" },
        { "nl", "Dutch" },
        { "nn", "Norwegian Nynorsk" },
        { "no", "Norwegian" },
        { "pl", "Polish" },
        { "pt", "Portuguese" },
        { "ro", "Romanian" },
        { "ru", "Russian" },
        { "sk", "Slovak" },
        { "sl", "Slovenian" },
        { "sr", "Serbian" },
        { "sv", "Swedish" },
        { "th", "Thai" },
        { "tr", "Turkish" },
        { "uk", "Ukrainian" },
        { "vi", "Vietnamese" },
        { "zh", "Chinese" },
    });

    char ascii_lower(char c)
    {
        // ASCII only and independent of the locale; other bytes pass through unchanged.
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    char ascii_upper(char c)
    {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }

} // namespace

std::span<std::pair<std::string_view, std::string_view> const> language_names()
{
    return LANGUAGES;
}

std::string language_name(std::string_view tag)
{
    std::size_t const cut = tag.find_first_of("_-");
    std::string_view const primary = tag.substr(0, cut);
    // The table holds two-letter codes only, so a tag like "ast_ES" is returned as it is.
    if (primary.size() != 2)
        return std::string(tag);
    std::string const code { ascii_lower(primary[0]), ascii_lower(primary[1]) };
    auto const found = std::ranges::lower_bound(LANGUAGES, std::string_view(code), {}, &Named::first);
    // The search stops at the first code not less than the one sought, which may be a neighbour:
    // "ab" lands on "af". Hence the comparison.
    if (found == LANGUAGES.end() || found->first != code)
        return std::string(tag);
    std::string name(found->second);
    if (cut == std::string_view::npos)
        return name;
    // The separator lies inside the tag, so this start is at most the tag's length: "en_" leaves
    // an empty region and reads "English". Further parts are ignored, as in "pt_BR-x", which reads
    // "Portuguese (BR)".
    std::string_view rest = tag.substr(cut + 1);
    std::string_view const region = rest.substr(0, rest.find_first_of("_-"));
    // Scripts ("Hans") and numeric areas ("419") read as the language alone.
    if (region.size() != 2)
        return name;
    name += " (";
    name += ascii_upper(region[0]);
    name += ascii_upper(region[1]);
    name += ')';
    return name;
}

std::vector<std::string> dictionaries_in(std::span<fs::path const> folders)
{
    std::vector<std::string> tags;
    std::set<std::string, std::less<>> seen;
    for (fs::path const& folder : folders) {
        std::vector<std::string> here;
        std::error_code error;
        fs::directory_iterator it(folder, error);
        // Errors go to `error` instead of being thrown. A folder that can't be opened skips the
        // loop, and one that fails midway keeps the tags found so far.
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            fs::path const& file = it->path();
            if (file.extension() != ".dic")
                continue;
            std::string tag = file.stem().string();
            std::error_code missing;
            if (tag.empty() || !fs::is_regular_file(folder / (tag + ".aff"), missing))
                continue;
            here.push_back(std::move(tag));
        }
        // Directories list their files in no set order. Sorting each folder by itself, before the
        // merge, keeps earlier folders ahead of later ones.
        std::ranges::sort(here);
        for (std::string& tag : here) {
            if (seen.insert(tag).second)
                tags.push_back(std::move(tag));
        }
    }
    return tags;
}

} // namespace wendle_spell
