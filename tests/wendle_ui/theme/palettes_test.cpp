/*
 * Checks the palette theme files built into the program, and the theme list made from them,
 * against one table of expected rows. Each palette is read three ways: as raw lines for its
 * header, as TOML for its values, and through load for the finished theme, whose colours must
 * print back to the same text. The list tests turn the same rows into ThemeEntry values and
 * compare them with what available returns, first alone and then with user files and a plugin's
 * theme added. Positions matter throughout, since rows, palettes and list entries are matched by
 * index.
 */
#include "wendle_ui/theme/palettes.hpp"

#include <gtest/gtest.h>

#include <toml++/toml.h>

#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "wendle_ui/print.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/file.hpp"
#include "wendle_ui/theme/plugin_fixture.hpp"

namespace palettes_tests {

using wendle_test::TempDir;
using wendle_ui::theme::available;
using wendle_ui::theme::for_mode;
using wendle_ui::theme::hex_text;
using wendle_ui::theme::PALETTES;
using wendle_ui::theme::ThemeEntry;

// One expected theme. The colours stay as text in the form hex_text prints, so they compare
// directly with the strings in a palette file; entry parses the four that make up a swatch, and
// raised is not among them.
struct Builtin {
    std::string_view id;
    std::string_view name;
    bool dark;
    std::string_view bg;
    std::string_view chrome;
    std::string_view raised;
    std::string_view text;
    std::string_view accent;
};

// In the order the theme list shows them. The first two rows have no counterpart in PALETTES, so
// PALETTES[i] belongs to BUILTINS[i + 2]: PALETTES[0] is "nord". A new palette needs its row at
// the matching place.
constexpr Builtin BUILTINS[] = {
    { "dark", "Midnight", true, "#19191d", "#121215", "#202025", "#dcdce2", "#a78bfa" },
    { "light", "Paper", false, "#fbfbfa", "#f1f1ef", "#ffffff", "#2c2c30", "#7457f0" },
    { "nord", "Nord", true, "#2e3440", "#272c36", "#3b4252", "#d8dee9", "#88c0d0" },
    { "dracula", "Dracula", true, "#282a36", "#21222c", "#343746", "#e6e6ee", "#bd93f9" },
    { "catppuccin-mocha", "Catppuccin Mocha", true, "#1e1e2e", "#181825", "#313244", "#bac2de", "#cba6f7" },
    { "gruvbox-dark", "Gruvbox Dark", true, "#282828", "#1d2021", "#3c3836", "#ebdbb2", "#fe8019" },
    { "tokyo-night", "Tokyo Night", true, "#1a1b26", "#16161e", "#1f2335", "#a9b1d6", "#7aa2f7" },
    { "catppuccin-latte", "Catppuccin Latte", false, "#eff1f5", "#e6e9ef", "#f7f8fa", "#5c5f77", "#8839ef" },
    { "solarized-light", "Solarized Light", false, "#fdf6e3", "#eee8d5", "#fffbee", "#657b83", "#268bd2" },
    { "rose-pine-dawn", "Ros\u00e9 Pine Dawn", false, "#faf4ed", "#f2e9e1", "#fffaf3", "#575279", "#907aa9" },
    { "gruvbox-light", "Gruvbox Light", false, "#fbf1c7", "#f2e5bc", "#f9f5d7", "#3c3836", "#af3a03" },
    { "everforest-light", "Everforest Light", false, "#fdf6e3", "#f4f0d9", "#fffbef", "#5c6a72", "#8da101" },
};

// Drops the newlines and keeps blank lines as empty strings, so an index here is the line's place
// in the file: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines_of(std::string_view text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        lines.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

TEST(Palettes, AreThemeFilesOfTheirShape)
{
    // Stops the test before the loop if the count is off, because row i + 2 has to stay inside the
    // twelve rows of BUILTINS.
    ASSERT_EQ(PALETTES.size(), 10u);
    for (std::size_t i = 0; i < PALETTES.size(); ++i) {
        Builtin const& row = BUILTINS[i + 2];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(PALETTES[i].id, row.id);
        std::vector<std::string> lines = lines_of(PALETTES[i].text);
        ASSERT_GT(lines.size(), 6u);
        EXPECT_TRUE(lines[0].starts_with("# " + std::string(row.name) + ": follows the "));
        EXPECT_TRUE(lines[1].starts_with("# ") && lines[1].find("MIT") != std::string::npos);
        EXPECT_EQ(lines[2], "name = \"" + std::string(row.name) + "\"");
        EXPECT_EQ(lines[3], row.dark ? "base = \"dark\"" : "base = \"light\"");
        // If there is no "[source]" line, find gives the end and the index equals lines.size(),
        // which the assertion below catches. The line just before the heading must be a comment.
        std::size_t source = std::find(lines.begin(), lines.end(), "[source]") - lines.begin();
        ASSERT_LT(source, lines.size());
        EXPECT_TRUE(lines[source - 1].starts_with("# "));

        toml::table file = toml::parse(PALETTES[i].text);
        toml::table const& colors = *file["colors"].as_table();
        // A theme has 56 colour keys and a palette writes 42 of them; the 14 listed below are left
        // out. Several of those follow a colour that is written, as sidebar follows chrome, so
        // writing them would only repeat it.
        EXPECT_EQ(colors.size(), 42u);
        for (std::string_view left : { "sidebar", "tab_bar", "status_bar", "on_accent", "math", "success", "warning",
                 "added", "removed", "shadow", "scrim", "lightbox_bg", "lightbox_text", "lightbox_button" })
            EXPECT_FALSE(colors.contains(left)) << left;
        EXPECT_EQ(colors["bg"].value_or(std::string()), row.bg);
        EXPECT_EQ(colors["chrome"].value_or(std::string()), row.chrome);
        EXPECT_EQ(colors["raised"].value_or(std::string()), row.raised);
        EXPECT_EQ(colors["text"].value_or(std::string()), row.text);
        EXPECT_EQ(colors["accent"].value_or(std::string()), row.accent);
        EXPECT_EQ(file["source"]["license"].value_or(std::string()), "MIT");
        for (std::string_view key : { "name", "author", "url", "license_file" })
            EXPECT_FALSE(file["source"][key].value_or(std::string()).empty()) << key;
        EXPECT_TRUE(file["source"]["license_file"].value_or(std::string()).starts_with("licenses/"));

        // Loaded without a configuration folder, so the theme can come only from the built-in
        // text. An empty message means it was read without complaint.
        wendle_ui::theme::Loaded loaded = wendle_ui::theme::load(row.id, std::nullopt);
        EXPECT_EQ(loaded.message, std::nullopt);
        EXPECT_EQ(loaded.theme.is_dark, row.dark);
        // Each colour written as a reload writes it, so the text is its own saved form.
        for (auto const& [key, value] : colors)
            EXPECT_EQ(hex_text(*loaded.theme.color_at(key.str())), value.value_or(std::string())) << key.str();
    }
}

// The swatch runs bg, chrome, accent, text, which is not the order of the row's fields. Each
// colour is dereferenced straight after parsing, so the table must hold readable hex text.
ThemeEntry entry(Builtin const& row)
{
    auto color = [](std::string_view text) { return *wendle_ui::theme::parse_color(text); };
    return { std::string(row.id), std::string(row.name),
        { color(row.bg), color(row.chrome), color(row.accent), color(row.text) }, row.dark };
}

// Reduces entries to their ids in list order, so one comparison covers both which themes are
// offered and where they stand.
std::vector<std::string> ids(std::vector<ThemeEntry> const& entries)
{
    std::vector<std::string> found;
    for (ThemeEntry const& e : entries)
        found.push_back(e.id);
    return found;
}

TEST(ThemeList, HoldsTheTwelveBuiltInsWithoutAFolder)
{
    std::vector<ThemeEntry> expected;
    for (Builtin const& row : BUILTINS)
        expected.push_back(entry(row));
    EXPECT_EQ(available(std::nullopt), expected);
    TempDir empty;
    // A configuration folder without a "themes" folder gives the same list as no configuration
    // folder.
    EXPECT_EQ(available(empty.path()), expected);

    for (Builtin const& row : BUILTINS)
        EXPECT_TRUE(wendle_ui::theme::is_builtin(row.id)) << row.id;
    // Ids match whole and by case: a display name, a longer name that starts with an id, and
    // "Dark" are all refused.
    for (std::string_view other : { "Tokyo Night", "nord-custom", "acme.tools/dusk", "Dark", "" })
        EXPECT_FALSE(wendle_ui::theme::is_builtin(other)) << other;
}

TEST(ThemeList, AddsUserFilesAndPluginThemes)
{
    TempDir config;
    // The file's stem is its id, so this one takes the place of the built-in "nord" at index 2 and
    // adds no entry. dark.toml gets no such effect.
    config.write("themes/nord.toml", "name = \"My Nord\"\n[colors]\nbg = \"#101010\"");
    config.write("themes/dark.toml", "name = \"Not Midnight\"");
    config.write("themes/my-theme.toml",
        "name = \"Mine\"\nbase = \"dark\"\n[colors]\nbg = \"#f0f0f0\"\ntext = "
        "\"#101010\"");
    config.write("themes/broken.toml", "name = ");
    // None of these four is listed: another extension, a name that is nothing but ".toml", an
    // extension in capitals, and a folder whose name ends in ".toml".
    config.write("themes/notes.txt", "name = \"Notes\"");
    config.write("themes/.toml", "name = \"Dot\"");
    config.write("themes/Theme.TOML", "name = \"Shouting\"");
    config.write("themes/folder.toml/inner.toml", "name = \"Inner\"");
    wendle_ui_test::add_plugin(config, "acme.tools", "Acme Tools", "[contributes]\nthemes = [\"themes/dusk.toml\"]\n");
    config.write("plugins/acme.tools/themes/dusk.toml", "name = \"Dusk\"");
    // A manifest that misspells a key doesn't read, so nothing of it is offered.
    wendle_ui_test::add_plugin(config, "acme.misspelt", "Misspelt", "[contributes]\nThemes = [\"dawn.toml\"]\n");
    config.write("plugins/acme.misspelt/dawn.toml", "name = \"Dawn\"");

    std::vector<ThemeEntry> entries = available(config.path());
    std::vector<std::string> expected_ids;
    for (Builtin const& row : BUILTINS)
        expected_ids.emplace_back(row.id);
    // User themes come after the twelve built-ins and plugin themes after those. "broken" stands
    // before "my-theme" although it was written later, and a plugin's theme is called by plugin
    // id, slash and file stem.
    for (std::string_view more : { "broken", "my-theme", "acme.tools/dusk" })
        expected_ids.emplace_back(more);
    EXPECT_EQ(ids(entries), expected_ids);

    EXPECT_EQ(entries[0], entry(BUILTINS[0])) << "\"dark\" always means Midnight";
    EXPECT_EQ(entries[2].name, "My Nord");
    EXPECT_EQ(hex_text(entries[2].swatch[0]), "#101010");
    EXPECT_EQ(entries[12].name, "Midnight") << "a file that doesn't read lists as the dark theme";
    EXPECT_EQ(entries[13].name, "Mine");
    EXPECT_FALSE(entries[13].dark) << "a light page is a light theme, whatever its base";
    EXPECT_EQ(entries[14].name, "Dusk");

    // for_mode filters without reordering. "Midnight" appears twice because the unreadable file is
    // listed under that name too, and "Dusk", which gives neither base nor colours, counts as
    // dark. With the seven light names below, all 15 entries are accounted for.
    std::vector<std::string> dark_names;
    for (ThemeEntry const& e : for_mode(entries, true))
        dark_names.push_back(e.name);
    EXPECT_EQ(dark_names,
        (std::vector<std::string> {
            "Midnight", "My Nord", "Dracula", "Catppuccin Mocha", "Gruvbox Dark", "Tokyo Night", "Midnight", "Dusk" }));
    std::vector<std::string> light_names;
    for (ThemeEntry const& e : for_mode(entries, false))
        light_names.push_back(e.name);
    EXPECT_EQ(light_names,
        (std::vector<std::string> { "Paper", "Catppuccin Latte", "Solarized Light", "Ros\u00e9 Pine Dawn",
            "Gruvbox Light", "Everforest Light", "Mine" }));
}

} // namespace palettes_tests
