// Favourites and hidden items as the application keeps them: row ids, drops
// on the section, the picker, and hiding with its saving and announcing.

#include <gtest/gtest.h>

#include <chrono>

#include "opened.hpp"
#include "wendle_core/favourites.hpp"
#include "wendle_core/store.hpp"
#include "wendle_ui/palette.hpp"
#include "wendle_ui/sidebar/action.hpp"

namespace favourites_tests {

namespace fs = std::filesystem;
using wendle_test::Files;
using wendle_test::Opened;
using wendle_ui::sections::Dragged;
using wendle_ui::sidebar::Place;
using wendle_ui::sidebar::action::ItemDropped;

// Every test here opens a vault of its own from this list, so stars and hidden marks never carry
// over. In the drop cases d.md is the one top-level note not starred beforehand, which makes it
// the newcomer. "Empty" holds a text file but no note of its own name, so it is a folder without a
// folder note.
Files const VAULT = {
    { "a.md", "# a\n" },
    { "b.md", "# b\n" },
    { "c.md", "# c\n" },
    { "d.md", "# d\n" },
    { "Projects/2024/p.md", "# p\n" },
    { "Empty/keep.txt", "x" },
};

// Gives an empty string both when no toast is up and when its text is empty, so a check for ""
// can't tell the two apart.
std::string toast(Opened& o)
{
    return o.app->toast() ? o.app->toast()->first : std::string();
}

// The order of the names becomes the order of the rows, which ids such as "0:a.md" depend on. A
// failed ASSERT leaves this helper only; the calling test goes on.
void star(Opened& o, std::vector<char const*> const& names)
{
    for (char const* name : names)
        ASSERT_TRUE(o.app->set_favourite(o.notes / name, true)) << name;
}

TEST(Favourites, DropsReorderAddAndRefuse)
{
    // One drop onto the starred list a, b, c. An empty `onto` means the section itself rather than
    // a row, and `after` is the whole list expected, unchanged where the drop is refused.
    struct Case {
        char const* name;
        Dragged dragged;
        std::optional<std::string> onto;
        Place place;
        std::vector<std::string> after;
    };
    fs::path const outside = fs::temp_directory_path() / "elsewhere.md";
    // In the first case a.md leaves row 0, b and c move up, and a.md lands behind c.md: b, c, a.
    // The stale row "0:b.md" names row 0 where a.md stands, yet b.md still moves behind c.md, so
    // the path decides and not the number. An empty path stands for d.md until the loop fills it
    // in.
    Case const cases[] = {
        { "row 0 after row 2", Dragged::item("favourites", "0:a.md"), "2:c.md", Place::After,
            { "b.md", "c.md", "a.md" } },
        { "row 2 before row 0", Dragged::item("favourites", "2:c.md"), "0:a.md", Place::Before,
            { "c.md", "a.md", "b.md" } },
        { "into counts as before", Dragged::item("favourites", "0:a.md"), "1:b.md", Place::Into,
            { "a.md", "b.md", "c.md" } },
        { "a row onto the section", Dragged::item("favourites", "0:a.md"), std::nullopt, Place::Into,
            { "a.md", "b.md", "c.md" } },
        { "a stale row", Dragged::item("favourites", "0:b.md"), "2:c.md", Place::After, { "a.md", "c.md", "b.md" } },
        { "a vault file on the section", Dragged::path("", false), std::nullopt, Place::Into,
            { "a.md", "b.md", "c.md", "d.md" } },
        { "a vault file before row 0", Dragged::path("", false), "0:a.md", Place::Before,
            { "d.md", "a.md", "b.md", "c.md" } },
        { "a favourite on the section", Dragged::path("b.md", false), std::nullopt, Place::Into,
            { "a.md", "c.md", "b.md" } },
        { "an outside file", Dragged::path(outside, false), std::nullopt, Place::Into, { "a.md", "b.md", "c.md" } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Opened o(VAULT);
        star(o, { "a.md", "b.md", "c.md" });
        // The vault's folder is known only once it is open, so a copy of the constant case gets
        // its full path here.
        Dragged dragged = c.dragged;
        // "b.md" becomes the note inside this vault. The outside file is absolute already and
        // stays as it is, and a dragged row holds no Path, so it skips this step.
        if (auto* path = std::get_if<Dragged::Path>(&dragged.what); path && path->path.is_relative())
            path->path = o.notes / (path->path.empty() ? fs::path("d.md") : path->path);
        o.app->favourites_drop(ItemDropped { "favourites", dragged, c.onto, c.place });
        // The list in memory must be right at once, before the wait for the save.
        EXPECT_EQ(o.app->vault().favourites.entries(), c.after);
        (void)wendle_core::later::wait();
        // Loaded afresh from storage, and only after the wait, so this compares what was really
        // saved and not the list in memory.
        wendle_core::store::Store const store = wendle_core::store::Store::load_in(*o.app->storage());
        auto const blob = store.blobs().get(wendle_core::favourites::BLOB);
        ASSERT_TRUE(blob);
        EXPECT_EQ(wendle_core::favourites::Favourites::parse(*blob).entries(), c.after);
        std::vector<std::string> ids;
        for (auto const& item : o.app->starred().section.items)
            ids.push_back(item.id);
        // The sizes must agree before back() is read. A row's id is its index, a colon and its
        // path, so the first case ends in "2:a.md".
        ASSERT_EQ(ids.size(), c.after.size());
        EXPECT_EQ(ids.back(), std::to_string(c.after.size() - 1) + ":" + c.after.back()) << "the section follows";
    }
}

TEST(Favourites, RowIdsNameARowOnlyWhileTheListHoldsIt)
{
    Opened o(VAULT);
    star(o, { "a.md", "b.md", "c.md" });
    // An id counts only if its number is written plainly and that row holds that very path:
    // "1:c.md" fails because c.md is row 2. The long number is 2^64 + 1, which would wrap round to
    // 1, the row of b.md, if overflow went unnoticed.
    std::pair<char const*, std::optional<std::size_t>> const rows[] = {
        { "1:b.md", 1 },
        { "0:a.md", 0 },
        { "7:a.md", std::nullopt },
        { "+1:b.md", std::nullopt },
        { "01:b.md", std::nullopt },
        { "-1:b.md", std::nullopt },
        { "1:c.md", std::nullopt },
        { "1 :b.md", std::nullopt },
        { "18446744073709551617:b.md", std::nullopt },
        { "b.md", std::nullopt },
    };
    for (auto const& [id, row] : rows)
        EXPECT_EQ(o.app->favourite_row(o.notes, id), row) << id;

    // Unlike favourite_row, this goes by the id's text alone: there is no row 9 and no notes/x.md,
    // yet the path comes back. An id without a colon or with a path climbing out by ".." gives
    // nothing.
    std::pair<char const*, std::optional<fs::path>> const paths[] = {
        { "9:notes/x.md", o.notes / "notes/x.md" },
        { "0:a.md/child.md", o.notes / "a.md/child.md" },
        { "notes/x.md", std::nullopt },
        { "1:../x.md", std::nullopt },
    };
    for (auto const& [id, path] : paths)
        EXPECT_EQ(o.app->favourite_at(id), path) << id;
}

TEST(Favourites, ThePickerAndOpeningOne)
{
    Opened o(VAULT);
    o.app->open_favourites_picker(1.0);
    EXPECT_EQ(toast(o), "Nothing in your favourites yet");
    EXPECT_FALSE(o.app->chrome().palette);

    star(o, { "a.md", "Projects/2024/p.md", "Empty" });
    o.app->open_favourites_picker(2.0);
    ASSERT_TRUE(o.app->chrome().palette && o.app->chrome().palette->picker);
    // This refers into the application's own palette, so everything is read from it before
    // open_favourite is called below.
    wendle_ui::palette::Picker const& picker = *o.app->chrome().palette->picker;
    EXPECT_EQ(picker.kind, "favourite");
    EXPECT_EQ(picker.title, "Favourites");
    EXPECT_EQ(picker.placeholder, "Go to a favourite\u2026");
    EXPECT_EQ(picker.icon, wendle_ui::icons::Icon::StarOn);
    ASSERT_EQ(picker.choices.size(), 3u);
    EXPECT_EQ(picker.choices[0].value, "a.md");
    EXPECT_EQ(picker.choices[0].detail, "");
    EXPECT_EQ(picker.choices[1].value, "Projects/2024/p.md");
    EXPECT_EQ(picker.choices[1].label, "p");
    EXPECT_EQ(picker.choices[1].detail, "Projects/2024");

    // A folder without a folder note opens nothing, but its item is built again.
    o.heard.clear();
    o.app->open_favourite("2:Empty");
    EXPECT_EQ(o.take("refresh_favourites").size(), 1u);
    EXPECT_FALSE(o.app->front_tab());
    o.app->open_favourite("1:Projects/2024/p.md");
    ASSERT_TRUE(o.app->front_tab());
    EXPECT_EQ(o.app->front_tab()->path, o.notes / "Projects/2024/p.md");
}

TEST(HiddenItems, HidingTwiceChangesNothingTheSecondTime)
{
    Opened o(VAULT);
    fs::path const& v = o.notes;
    // Events gather in this list and taken() empties it, which lets the second call be checked for
    // silence. The wait comes first each time, so that a late event isn't missed.
    auto& heard = o.hear({ "hidden.changed" });
    EXPECT_TRUE(o.app->set_hidden(v / "Projects", true));
    (void)wendle_core::later::wait();
    EXPECT_EQ(Opened::taken(heard),
        (std::vector<wendle_plugin::events::Event> { wendle_plugin::events::HiddenChanged { v / "Projects", true } }));
    EXPECT_TRUE(o.app->vault().hidden_paths.contains(v / "Projects"));
    // Two writes close together could carry the same time. Set back 48 hours, the file would show
    // any new write plainly.
    auto const long_ago = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(v / ".wendle/hidden", long_ago);

    EXPECT_FALSE(o.app->set_hidden(v / "Projects", true));
    (void)wendle_core::later::wait();
    EXPECT_TRUE(Opened::taken(heard).empty());
    EXPECT_EQ(fs::last_write_time(v / ".wendle/hidden"), long_ago) << "nothing written";

    // An item that's gone stays listed but out of the set.
    EXPECT_TRUE(o.app->set_hidden(v / "gone.md", true));
    EXPECT_FALSE(o.app->vault().hidden_paths.contains(v / "gone.md"));

    // The test works from either default: the wording expected depends on the setting at the
    // start, and two toggles must bring it back.
    bool const shown = o.app->settings().show_hidden;
    o.app->toggle_hidden(3.0);
    EXPECT_EQ(toast(o), shown ? "Hidden items are out of sight again" : "Hidden items are shown, faded");
    o.app->toggle_hidden(4.0);
    EXPECT_EQ(toast(o), shown ? "Hidden items are shown, faded" : "Hidden items are out of sight again");
    EXPECT_EQ(o.app->settings().show_hidden, shown);
}

} // namespace favourites_tests
