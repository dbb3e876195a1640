// The Open source page drawn headless over a table of its own: the caption,
// the legend and its selection, the filter, and an opened work's notes,
// links and licence texts.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "settings_page_screen.hpp"
#include "wendle_ui/settings_page/open_source.hpp"

namespace open_source_page_tests {

namespace sp = wendle_ui::settings_page;
namespace sa = sp::action;
namespace os = wendle_ui::open_source;

// The licence texts, which a LicenseFile names by position: the palettes' file uses 0 and the
// font's uses 1. Changing the order here changes what an opened work shows.
constexpr std::array<std::string_view, 3> TEXTS { "MIT License\n\nCopyright (c) Palette makers\n\nPermission is…",
    "The font file is under the GUST Font License.", "apache text" };
constexpr std::array<os::LicenseFile, 1> PALETTE_FILE { { { "LICENSE", 0 } } };
constexpr std::array<os::LicenseFile, 1> FONT_FILE { { { "LICENSE", 1 } } };

// Eight palettes at 0 to 7, then the font at 8. Tests open rows by these positions: 4 is "Nord"
// and 2 is "Everforest". "GUST" stands in the font's description but not in its name or licence,
// which the filter test depends on.
std::vector<os::Work> fixed_rows()
{
    std::vector<os::Work> rows;
    for (char const* name :
        { "Catppuccin", "Dracula", "Everforest", "Gruvbox", "Nord", "Rosé Pine", "Solarized", "Tokyo Night" })
        rows.push_back({ .name = name,
            .license = "MIT",
            .repository = "https://github.com/example/palette",
            .description = "The colors of a theme.",
            .holder = "Palette makers",
            .files = PALETTE_FILE,
            .kind = os::Kind::ThemePalette });
    rows.push_back({ .name = "A Math Font",
        .license = "LPPL-1.3c",
        .description = "The math font, under the GUST Font License.",
        .files = FONT_FILE,
        .kind = os::Kind::Font });
    return rows;
}

// Owns the table, the page over it and the screen that draws it. The table is declared before the
// page because members are built in that order and the page is made from the table. The screen's
// body captures this, so an object of this type must stay where it was built.
struct OpenSourceScreen {
    std::vector<os::Work> table;
    sp::OpenSource page;
    page_test::PageScreen screen;

    explicit OpenSourceScreen(std::vector<os::Work> rows = fixed_rows())
        : table(std::move(rows))
        , page(table, TEXTS)
    {
        screen.body = [this](gui::Ui& ui, sp::PageContext& context) { page.show(ui, context); };
    }
    // Runs a frame to find where the row is now. The index is the work's place in the table, not
    // its place among the rows left by a filter.
    gui::Rect row(std::size_t index)
    {
        return kit_test::node(screen.run(), gui::id::child(gui::id::make("open-source-row"), index)).bounds;
    }
    void click(gui::Rect const& r) { screen.run(gui_test::click_at(r.center())); }
    // Returns nothing because a failing ASSERT leaves the function with a plain return. It leaves
    // only this helper, so the calling test runs on after a missing chip.
    void click_chip(std::string const& family)
    {
        gui::Rect const r = screen.bounds(gui::id::child(gui::id::make("license-legend"), family));
        ASSERT_GT(r.width(), 0.0f) << family;
        click(r);
    }
    bool listed(std::string const& name) { return row_of(name).has_value(); }
    // Draws one frame and looks for the name among the rows in it. A row that wasn't drawn has
    // bounds of zero width, so a work hidden by the filter or the legend gives nullopt.
    std::optional<std::size_t> row_of(std::string const& name)
    {
        gui::FullOutput const& out = screen.run();
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table[i].name == name
                && kit_test::node(out, gui::id::child(gui::id::make("open-source-row"), i)).bounds.width() > 0.0f)
                return i;
        return std::nullopt;
    }
    // Replaces the whole filter text instead of adding to it, so each call in a test starts a new
    // search.
    void type(std::string const& text) { screen.commit(gui::id::make("open-source-filter"), text); }
    // The addresses the page asked to open, in order, with actions of other types passed over.
    std::vector<std::string> urls()
    {
        std::vector<std::string> out;
        for (auto const& action : screen.actions)
            if (auto const* url = std::get_if<sa::OpenUrl>(&action))
                out.push_back(url->address);
        return out;
    }
};

TEST(OpenSourcePage, TheFixedRowsAlone)
{
    OpenSourceScreen s;
    gui::FullOutput const& out = s.screen.run();
    // Nine works but only two licences: the eight palettes share MIT, and the font has its own.
    EXPECT_TRUE(kit_test::text_starting(out, "BUILT WITH 8 THEME PALETTES AND 1 FONT UNDER 2 LICENSES"));
    gui::Rect const mit = kit_test::node(out, gui::id::child(gui::id::make("license-legend"), "MIT")).bounds;
    gui::Rect const lppl = kit_test::node(out, gui::id::child(gui::id::make("license-legend"), "LPPL-1.3c")).bounds;
    ASSERT_GT(mit.width(), 0.0f);
    ASSERT_GT(lppl.width(), 0.0f);
    EXPECT_LT(mit.min.x, lppl.min.x) << "MIT (8) before LPPL-1.3c (1)";
    // Both families have a chip of their own, so nothing is left to gather under "Other".
    EXPECT_EQ(kit_test::node(out, gui::id::child(gui::id::make("license-legend"), "Other")).bounds.width(), 0.0f);

    // The steps by which the legend is made: each work is reduced to a family, the families are
    // counted, and the named ones get an entry with a colour.
    auto const counts = os::counts_of(os::families_of(s.table));
    auto const entries = sp::license_breakdown(s.screen.theme, counts, { "MIT", "LPPL-1.3c" });
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].color, s.screen.theme.accent);
    EXPECT_EQ(entries[1].color, s.screen.theme.link);
}

TEST(OpenSourcePage, FilterAndLegend)
{
    OpenSourceScreen s;
    // Typed in lower case while the table has "LPPL-1.3c", so the search must ignore case.
    s.type("lppl");
    EXPECT_TRUE(s.listed("A Math Font")) << "through its licence";
    EXPECT_FALSE(s.listed("Nord"));
    s.type("font");
    EXPECT_TRUE(s.listed("A Math Font")) << "through its kind";
    s.type("gust");
    EXPECT_FALSE(s.listed("A Math Font")) << "descriptions aren't searched";
    // With no row left the page shows a message in place of the list.
    EXPECT_TRUE(s.screen.shown("Nothing matches that"));
    EXPECT_TRUE(s.screen.shown("Try another name or license, or clear the filter."));
    s.type("");
    EXPECT_TRUE(s.listed("A Math Font"));

    s.click_chip("MIT");
    EXPECT_EQ(s.page.selected(), std::optional<std::string>("MIT"));
    EXPECT_FALSE(s.listed("A Math Font"));
    EXPECT_TRUE(s.listed("Tokyo Night"));
    // A second click on the chosen chip takes the selection off and brings back the works of the
    // other families.
    s.click_chip("MIT");
    EXPECT_EQ(s.page.selected(), std::nullopt);
    EXPECT_TRUE(s.listed("A Math Font"));
}

TEST(OpenSourcePage, AnOpenedPalette)
{
    OpenSourceScreen s;
    // Row 4 is "Nord". It has a licence file of its own, so the text is shown on the page itself.
    s.click(s.row(4));
    EXPECT_EQ(s.page.open(), std::optional<std::size_t>(4));
    gui::FullOutput const& out = s.screen.run();
    EXPECT_TRUE(kit_test::text_starting(out, "The colors of a theme."));
    EXPECT_TRUE(kit_test::text_starting(out, "LICENSE"));
    EXPECT_TRUE(kit_test::text_starting(out, "MIT License"));
    // This sentence is for works whose licence expression offers a choice; a plain "MIT" has
    // nothing to explain.
    EXPECT_FALSE(kit_test::text_starting(out, "Offered under")) << "the family is the expression";
    auto link = kit_test::text_starting(out, "github.com/example/palette");
    ASSERT_TRUE(link) << "shown without https://";
    s.click(kit_test::text_rect(*link));
    // The label leaves out the scheme, but the action must carry the full address.
    EXPECT_EQ(s.urls(), std::vector<std::string> { "https://github.com/example/palette" });
    // Its row clicked again closes it; a chip click closes it too.
    s.click(s.row(4));
    EXPECT_EQ(s.page.open(), std::nullopt);
    s.click(s.row(2));
    // "Everforest" is itself under MIT and stays in the list, so it is the chip click that closes
    // it and not its row going away.
    s.click_chip("MIT");
    EXPECT_EQ(s.page.open(), std::nullopt);
}

TEST(OpenSourcePage, ChoicesAndWorksWithoutFiles)
{
    // None of these works has licence files, so each must fall back to the sentence that says so.
    std::vector<os::Work> rows;
    rows.push_back({ .name = "dual", .version = "1.2.0", .license = "MIT OR Apache-2.0", .kind = os::Kind::Package });
    rows.push_back({ .name = "bare", .version = "0.1.0", .license = "", .kind = os::Kind::Package });
    rows.push_back({ .name = "holder", .license = "ISC", .holder = "Ann Example", .kind = os::Kind::Package });
    OpenSourceScreen s(rows);
    // "dual" counts once, under the licence wendle uses, and not under both names in its
    // expression, so three packages give three licences and not four.
    EXPECT_TRUE(s.screen.shown("BUILT WITH 3 PACKAGES UNDER 3 LICENSES"));

    s.click(s.row(0));
    EXPECT_TRUE(s.screen.shown("Offered under MIT OR Apache-2.0; wendle uses it under MIT."));
    EXPECT_TRUE(s.screen.shown("Its package ships no license file. It's released under MIT."));
    auto link = kit_test::text_starting(s.screen.run(), "MIT license text");
    ASSERT_TRUE(link);
    EXPECT_FALSE(s.screen.shown("Apache-2.0 license text")) << "only the licence wendle uses";
    s.click(kit_test::text_rect(*link));
    EXPECT_EQ(s.urls(), std::vector<std::string> { "https://spdx.org/licenses/MIT.html" });

    s.click(s.row(1));
    EXPECT_TRUE(
        s.screen.shown("Its package ships no license file. It's released under the license its repository names."));
    EXPECT_FALSE(s.screen.shown("Unknown license text"));
    s.click(s.row(2));
    EXPECT_TRUE(s.screen.shown(
        "Its package ships no license file. It's released under ISC. Copyright its authors: Ann Example."));
}

TEST(OpenSourcePage, CaptionsAndLinks)
{
    std::vector<os::Work> one { { .name = "x", .kind = os::Kind::Font } };
    EXPECT_EQ(sp::built_with(one, 1), "BUILT WITH 1 FONT UNDER 1 LICENSE");
    // Three kinds together show how the parts are joined: a comma between the first two and "AND"
    // before the last, each with its own singular or plural.
    std::vector<os::Work> mixed { { .kind = os::Kind::Package }, { .kind = os::Kind::ThemePalette },
        { .kind = os::Kind::Font }, { .kind = os::Kind::Font } };
    EXPECT_EQ(sp::built_with(mixed, 3), "BUILT WITH 1 PACKAGE, 1 THEME PALETTE AND 2 FONTS UNDER 3 LICENSES");
    EXPECT_EQ(sp::built_with({}, 0), "BUILT WITH  UNDER 0 LICENSES");
    EXPECT_EQ(sp::spdx_page("GPL-2.0+"), "https://spdx.org/licenses/GPL-2.0+.html");
    // Spaces, slashes and question marks are percent-encoded, so an odd expression stays one
    // segment of the path and can't start a query. Dots and the plus sign are left as they are.
    EXPECT_EQ(sp::spdx_page("a b/../c?d"), "https://spdx.org/licenses/a%20b%2F..%2Fc%3Fd.html");
}

TEST(OpenSourcePage, AFamilyWithConditionsIsAlwaysNamed)
{
    // Ten families with two works each, then "Unicode-3.0" and "MPL-2.0" with one. By count alone
    // "MPL-2.0" would be among the last to get a name.
    std::vector<os::Work> rows;
    for (char const* license : { "MIT", "MIT", "ISC", "ISC", "Zlib", "Zlib", "0BSD", "0BSD", "BSL-1.0", "BSL-1.0",
             "Unlicense", "Unlicense", "CC0-1.0", "CC0-1.0", "Apache-2.0", "Apache-2.0", "BSD-2-Clause", "BSD-2-Clause",
             "BSD-3-Clause", "BSD-3-Clause", "Unicode-3.0", "MPL-2.0" })
        rows.push_back({ .name = license, .license = license, .kind = os::Kind::Package });
    OpenSourceScreen s(rows);
    gui::FullOutput const& out = s.screen.run();
    EXPECT_GT(kit_test::node(out, gui::id::child(gui::id::make("license-legend"), "MPL-2.0")).bounds.width(), 0.0f);
    // There are more families than named chips, so the rest are gathered here while "MPL-2.0"
    // still has its own chip.
    EXPECT_GT(kit_test::node(out, gui::id::child(gui::id::make("license-legend"), "Other")).bounds.width(), 0.0f);
    auto const counts = os::counts_of(os::families_of(s.table));
    auto const entries = sp::license_breakdown(s.screen.theme, counts, os::named_families(counts, 5));
    auto mpl = std::find_if(entries.begin(), entries.end(), [](auto const& e) { return e.family == "MPL-2.0"; });
    // Stops the test if the family is missing, because the next line reads through the iterator
    // and end() must not be read.
    ASSERT_NE(mpl, entries.end());
    EXPECT_EQ(mpl->color, s.screen.theme.warning);
    // The gathered entry comes last, after all the named families.
    EXPECT_EQ(entries.back().family, "Other");
}

} // namespace open_source_page_tests
