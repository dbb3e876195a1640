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

    constexpr std::array LANGUAGES = std::to_array<Named>({
        { "af", "Afrikaans" },
        { "ar", "Arabic" },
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
        { "lt", "Lithuanian" },
        { "lv", "Latvian" },
        { "nb", "Norwegian Bokmål" },
        { "nl", "Dutch" },
        { "nn", "Norwegian Nynorsk" },
        { "pl", "Polish" },
        { "pt", "Portuguese" },
        { "ro", "Romanian" },
        { "ru", "Russian" },
        { "sk", "Slovak" },
        { "sl", "Slovenian" },
        { "sr", "Serbian" },
        { "sv", "Swedish" },
        { "tr", "Turkish" },
        { "uk", "Ukrainian" },
        { "vi", "Vietnamese" },
    });

    constexpr std::array REGIONS = std::to_array<Named>({
        { "AR", "Argentina" },
        { "AT", "Austria" },
        { "AU", "Australia" },
        { "BE", "Belgium" },
        { "BR", "Brazil" },
        { "CA", "Canada" },
        { "CH", "Switzerland" },
        { "CL", "Chile" },
        { "CO", "Colombia" },
        { "DE", "Germany" },
        { "DK", "Denmark" },
        { "ES", "Spain" },
        { "FR", "France" },
        { "GB", "United Kingdom" },
        { "IE", "Ireland" },
        { "IN", "India" },
        { "IT", "Italy" },
        { "LU", "Luxembourg" },
        { "MX", "Mexico" },
        { "NL", "Netherlands" },
        { "NZ", "New Zealand" },
        { "PT", "Portugal" },
        { "US", "United States" },
        { "ZA", "South Africa" },
    });

    std::string_view look_up(std::span<Named const> table, std::string_view key)
    {
        auto const found = std::ranges::lower_bound(table, key, {}, &Named::first);
        if (found == table.end() || found->first != key)
            return {};
        return found->second;
    }

} // namespace

std::string language_name(std::string_view tag)
{
    std::size_t const cut = tag.find_first_of("_-");
    std::string_view const code = tag.substr(0, cut);
    std::string_view const language = look_up(LANGUAGES, code);
    if (language.empty())
        return std::string(tag);
    std::string name(language);
    if (cut == std::string_view::npos)
        return name;
    std::string_view const region_code = tag.substr(cut + 1);
    std::string_view const region = look_up(REGIONS, region_code);
    name += " (";
    name += region.empty() ? region_code : region;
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
        std::ranges::sort(here);
        for (std::string& tag : here) {
            if (seen.insert(tag).second)
                tags.push_back(std::move(tag));
        }
    }
    return tags;
}

} // namespace wendle_spell
