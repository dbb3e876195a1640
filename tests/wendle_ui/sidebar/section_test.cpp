// The sidebar's sections: headers that fold with their buttons and menus, and
// the rows of favourites and plugin sections.

#include <gtest/gtest.h>

#include "sidebar_screen.hpp"
#include "wendle_ui/paint_probe.hpp"
#include "wendle_ui/sidebar/section.hpp"
#include "wendle_ui/widgets/icon.hpp"

namespace section_tests {

using namespace sidebar_test;
using gui::Pos2;
using wendle_ui::icons::Icon;
using wendle_ui::sections::Item;
using wendle_ui::sections::Open;
using wendle_ui::sections::Section;
using wendle_ui::widgets::testing::IconCall;

// 259, one point inside the sidebar's edge. Button and star positions are measured leftwards from
// here.
constexpr float RIGHT = WIDTH - 1.0f;
/// The notes header's middle line with nothing above it.
constexpr float NOTES_Y = 63.0f;

// Finds the first painted text that equals `text` in full, so a part of a longer label does not
// match. It returns a copy, which stays usable after later frames. At least one frame must have
// run, since `last` is read unchecked.
std::optional<gui::shape::TextShape> text_shape(Screen const& s, std::string_view text)
{
    for (gui::ClippedShape const& c : s.last->shapes) {
        if (auto const* t = std::get_if<gui::shape::TextShape>(&c.shape.value); t && t->galley->job.text == text)
            return *t;
    }
    return std::nullopt;
}

// Null when no frame has run, when the frame has no accessibility output, or when the id was not
// in it. Tests read null as "not drawn", so they must build the Screen with access on. The pointer
// belongs to the last frame's output; look it up again after each run.
gui::accessibility::Node const* node(Screen const& s, gui::Id id)
{
    return s.last && s.last->accessibility ? s.last->accessibility->find({ id.value }) : nullptr;
}

// The id of a heading's button, chained from the section's id and the button's own, such as
// "notes" and "new-note". It has to follow the same chain as the sidebar, or lookups give null.
gui::Id action_id(std::string_view section, std::string_view part)
{
    return gui::id::child(gui::id::child(gui::id::make("section-action"), section), part);
}

/// The icons painted on the line at `y`, right of `x`, in order from the right.
std::vector<std::pair<Icon, float>> icons_on(std::vector<IconCall> const& calls, float y, float x = 120.0f)
{
    std::vector<std::pair<Icon, float>> out;
    for (IconCall const& c : calls) {
        // Half a point of tolerance keeps to one line, and the default `x` of 120 leaves out the
        // folding chevron at the left.
        if (std::abs(c.rect.center().y - y) < 0.5f && c.rect.center().x > x)
            out.emplace_back(c.icon, c.rect.center().x);
    }
    std::ranges::sort(out, [](auto const& a, auto const& b) { return a.second > b.second; });
    return out;
}

// Checks a heading's paint against exact positions, then folds and unfolds it with clicks,
// following both the stored state and the rows drawn.
TEST(SidebarSectionHeader, ItsRowTitleCountAndFolding)
{
    Screen s(true);
    s.favourite_section = Section { "favourites", "Favourites", {}, {} };
    s.favourite_section->items.push_back(Item::leaf("a", "A", Icon::File, Open::nothing()));
    s.favourite_section->items.push_back(Item::leaf("b", "B", Icon::File, Open::nothing()));
    s.sections = { Section { "p/e", "Épingles", {}, {} } };
    std::vector<IconCall> calls;
    // The watcher writes into `calls` by reference, so `calls` is declared first and outlives it.
    // Both frames below add to the same list; the search takes the first match.
    wendle_ui::widgets::testing::WatchIcons watch([&](IconCall const& c) { calls.push_back(c); });
    s.run();
    s.run();

    // Favourites' header is the list's first row, 50 .. 76.
    auto chevron = std::ranges::find_if(calls,
        [](IconCall const& c) { return c.icon == Icon::ChevronDown && std::abs(c.rect.center().y - 63.0f) < 0.5f; });
    ASSERT_NE(chevron, calls.end());
    EXPECT_EQ(chevron->rect, gui::Rect::from_center_size({ 16.0f, 63.0f }, { 10.0f, 10.0f }));
    // The faint colour belongs to a heading without the pointer on it; no pointer event has been
    // sent yet.
    EXPECT_EQ(chevron->color, s.theme.text_faint);
    auto title = text_shape(s, "FAVOURITES");
    auto count = text_shape(s, "2");
    ASSERT_TRUE(title && count);
    // Titles are upper-cased whole, not only their ASCII letters.
    EXPECT_TRUE(text_shape(s, "ÉPINGLES"));
    gui::Rect const title_rect = paint_probe::text_rect(*title);
    // The chevron ends at 16 + 5 = 21, and the title starts 5 further on.
    EXPECT_FLOAT_EQ(title_rect.min.x, 26.0f);
    EXPECT_NEAR(title_rect.center().y, 63.0f, 1.0f);
    EXPECT_FLOAT_EQ(paint_probe::font_size(*title), 11.0f);
    EXPECT_EQ(title->galley->job.sections.at(0).format.font_id.family, s.fonts.family(false, 600.0f).family);
    // The count follows the title by 6: the title ends at 26 + its width, and 26 + 6 gives the 32.
    EXPECT_FLOAT_EQ(paint_probe::text_rect(*count).min.x, 32.0f + title_rect.width());
    EXPECT_FLOAT_EQ(paint_probe::font_size(*count), 10.5f);
    gui::accessibility::Node const* header = node(s, gui::id::child(gui::id::make("section"), "favourites"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->role, gui::accessibility::Role::Button);
    EXPECT_EQ(header->bounds.height(), SECTION_HEADER_HEIGHT);

    // A click folds: one SaveSession, the old folding drawn that frame and
    // the new one the next.
    gui::Id const item_a = gui::id::child(gui::id::child(gui::id::make("section-item"), "favourites"), "a");
    Actions const asked = s.click({ 120.0f, 63.0f });
    // `asked` gathers the move, press and release frames, so this also shows that the move and the
    // press ask for nothing.
    EXPECT_EQ(asked, Actions { action::SaveSession {} });
    EXPECT_TRUE(s.sidebar.closed_sections.contains("favourites"));
    EXPECT_NE(node(s, item_a), nullptr);
    s.run();
    EXPECT_EQ(node(s, item_a), nullptr);
    EXPECT_EQ(s.click({ 120.0f, 63.0f }), Actions { action::SaveSession {} });
    EXPECT_FALSE(s.sidebar.closed_sections.contains("favourites"));
}

// The buttons show only while the heading is hovered. The first half checks their icons and
// places, the second clicks them one at a time.
TEST(SidebarSectionHeader, TheNotesButtonsFromTheRight)
{
    Screen s;
    std::vector<IconCall> calls;
    wendle_ui::widgets::testing::WatchIcons watch([&](IconCall const& c) { calls.push_back(c); });
    // Well below the heading, so no button may be painted.
    s.move({ 120.0f, 300.0f });
    EXPECT_TRUE(icons_on(calls, NOTES_Y).empty());
    calls.clear();
    s.move({ 60.0f, NOTES_Y });
    std::vector<std::pair<Icon, float>> const shown = icons_on(calls, NOTES_Y);
    // Centres are 26 apart, from 241 down to 163. Order and positions are compared exactly, so a
    // new button needs its own entry here.
    std::vector<std::pair<Icon, float>> const expected {
        { Icon::Minus, RIGHT - 18.0f },
        { Icon::NewFolder, RIGHT - 44.0f },
        { Icon::Canvas, RIGHT - 70.0f },
        { Icon::NewNote, RIGHT - 96.0f },
    };
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(s.last->platform_output.cursor_icon, gui::CursorIcon::PointingHand);

    struct Case {
        char const* part;
        float x;
        gui::input::PointerButton button;
        Actions expected;
    };
    using gui::input::PointerButton;
    // The last case is the same button with the secondary button pressed: it opens a menu at the
    // pointer instead of making a note.
    std::vector<Case> const cases {
        { "collapse", RIGHT - 18.0f, PointerButton::Primary, { action::SaveSession {} } },
        { "new-folder", RIGHT - 44.0f, PointerButton::Primary, { action::NewFolder {} } },
        { "new-canvas", RIGHT - 70.0f, PointerButton::Primary, { action::NewBoard {} } },
        { "new-note", RIGHT - 96.0f, PointerButton::Primary, { action::NewNote {} } },
        { "new-note", RIGHT - 96.0f, PointerButton::Secondary, { action::NewMenu { { RIGHT - 96.0f, NOTES_Y } } } },
    };
    for (Case const& c : cases) {
        // A fresh screen for each case, so that folders closed or a menu opened by one click
        // cannot affect the next.
        Screen t(true);
        t.sidebar.open_folders = { "/v/Garden", "/v/Journal" };
        t.sidebar.closed_sections = { "tags" };
        t.sidebar.open_items = { "p/x/f" };
        // Hovering first brings the buttons out; without it the lookup below would find nothing.
        t.move({ c.x, NOTES_Y });
        ASSERT_NE(node(t, action_id("notes", c.part)), nullptr) << c.part;
        EXPECT_EQ(t.click({ c.x, NOTES_Y }, {}, c.button), c.expected) << c.part;
        // Only "collapse" closes the tree's folders, and nothing else.
        EXPECT_EQ(t.sidebar.open_folders.empty(), std::string_view(c.part) == "collapse") << c.part;
        // "collapse" asks for a SaveSession, just as folding the heading does. The unchanged set
        // shows that the click did not also reach the heading.
        EXPECT_EQ(t.sidebar.closed_sections, std::set<std::string> { "tags" }) << c.part;
        EXPECT_EQ(t.sidebar.open_items.size(), 1u) << c.part;
    }
}

// A secondary click marks the heading as held in the context. While held, it looks hovered
// wherever the pointer goes, until release_heading is called.
TEST(SidebarSectionHeader, AHeldHeadingKeepsItsButtonsWhileItsMenuIsUp)
{
    Screen s;
    std::vector<IconCall> calls;
    wendle_ui::widgets::testing::WatchIcons watch([&](IconCall const& c) { calls.push_back(c); });
    Actions const asked = s.click({ 60.0f, NOTES_Y }, {}, gui::input::PointerButton::Secondary);
    EXPECT_EQ(asked, Actions { (action::SectionMenu { "notes", { 60.0f, NOTES_Y } }) });
    EXPECT_EQ(held_heading(s.frames.ctx()), "notes");
    calls.clear();
    s.move({ 120.0f, 400.0f });
    EXPECT_EQ(icons_on(calls, NOTES_Y).size(), 4u);
    auto chevron = std::ranges::find_if(calls,
        [](IconCall const& c) { return c.icon == Icon::ChevronDown && std::abs(c.rect.center().y - NOTES_Y) < 0.5f; });
    ASSERT_NE(chevron, calls.end());
    // Muted, not the faint colour of a heading at rest.
    EXPECT_EQ(chevron->color, s.theme.text_muted);

    // The frame lets go of it once no menu is open.
    s.before = [](gui::Context& ctx) { release_heading(ctx); };
    calls.clear();
    // `before` runs ahead of the sidebar in the same frame, so this one frame already draws the
    // heading without its buttons.
    s.move({ 120.0f, 400.0f });
    EXPECT_TRUE(icons_on(calls, NOTES_Y).empty());
}

// A plugin's button is tied to a section by the first field of its HeaderAction, and shows only
// when that section's heading is hovered.
TEST(SidebarSectionHeader, PluginButtonsOnlyOnTheirOwnSection)
{
    // The tree's four rows end at 188; "p/one" is 198 .. 224, "p/two" 234 .. 260.
    Screen s(true);
    s.sections = { Section { "p/one", "One", {}, {} }, Section { "p/two", "Two", {}, {} } };
    s.header_actions = { HeaderAction { "p/one", "p", "header/own/one", "sort", "Sort", Icon::Bulb } };
    // The middle of "p/two", 234 + 13. Hovering it must bring out neither its neighbour's button
    // nor a copy of its own.
    s.move({ 60.0f, 247.0f });
    EXPECT_EQ(node(s, action_id("p/two", "sort")), nullptr);
    EXPECT_EQ(node(s, action_id("p/one", "sort")), nullptr);
    s.move({ 60.0f, 211.0f });
    ASSERT_NE(node(s, action_id("p/one", "sort")), nullptr);
    // A lone plugin button takes the rightmost place, the same 18 in from RIGHT as the notes'
    // collapse button.
    EXPECT_EQ(node(s, action_id("p/one", "sort"))->bounds.center(), (Pos2 { RIGHT - 18.0f, 211.0f }));

    // The key repeats the action's fields without the section, and both kinds of click hand it
    // back.
    HeaderKey const key { "p", "header/own/one", "sort" };
    EXPECT_EQ(s.click({ RIGHT - 18.0f, 211.0f }), Actions { action::HeaderButton { key } });
    // The button's own menu opens, not the heading's, yet the heading is held as it is for a
    // SectionMenu.
    EXPECT_EQ(s.click({ RIGHT - 18.0f, 211.0f }, {}, gui::input::PointerButton::Secondary),
        Actions { (action::HeaderMenu { key, { RIGHT - 18.0f, 211.0f } }) });
    EXPECT_EQ(held_heading(s.frames.ctx()), "p/one");
}

// --- Items.

gui::Id item_id(std::string_view section, std::string_view item)
{
    // The section is part of the id, so equal item ids in two sections stay apart.
    return gui::id::child(gui::id::child(gui::id::make("section-item"), section), item);
}

/// "p/s" after the tree, its items from 224: an empty folder, a command
/// and a note with menu entries.
Section plugin_section()
{
    Section section { "p/s", "Things", {}, {} };
    section.items.push_back(Item::folder("e", "Empty", {}));
    section.items.push_back(Item::leaf("c", "Run it", Icon::Bulb, Open::of_command("cmd.run")));
    section.items.push_back(
        Item::leaf("n", "Note", Icon::File, Open::of_note("/v/Welcome.md")).with_menu({ "Unpin", "Rename" }));
    return section;
}

Pos2 item_at(std::size_t index)
{
    // Holds only when plugin_section() is the first section under the tree and no row is added
    // above. The first item's middle is 224 + 14 = 238 with rows of 28.
    return { 120.0f, 224.0f + ROW_HEIGHT * (static_cast<float>(index) + 0.5f) };
}

TEST(SidebarSectionItems, ClicksAndMenus)
{
    Screen s(true);
    s.sections = { plugin_section() };
    // The same path as the note item opens, which is what makes that row selected.
    s.active = "/v/Welcome.md";
    s.run();
    s.run();
    gui::accessibility::Node const* n = node(s, item_id("p/s", "n"));
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->selected && *n->selected);
    EXPECT_EQ(n->label, "Note");

    // A folder item with an empty child list still folds.
    EXPECT_EQ(s.click(item_at(0)), Actions { (action::ItemClicked { Open::nothing(), "p/s", "e" }) });
    // The sidebar records the folding itself, under the section and item ids joined by a slash;
    // the action only reports the click.
    EXPECT_TRUE(s.sidebar.open_items.contains("p/s/e"));
    EXPECT_EQ(s.click(item_at(0)), Actions { (action::ItemClicked { Open::nothing(), "p/s", "e" }) });
    EXPECT_TRUE(s.sidebar.open_items.empty());

    EXPECT_EQ(s.click(item_at(1)), Actions { (action::ItemClicked { Open::of_command("cmd.run"), "p/s", "c" }) });
    EXPECT_EQ(s.click(item_at(2), {}, gui::input::PointerButton::Secondary),
        Actions { (action::ItemMenu { Open::of_note("/v/Welcome.md"), "p/s", "n",
            std::vector<std::string> { "Unpin", "Rename" }, item_at(2) }) });

    // Without a pointer position the menu opens at the row's middle.
    s.clock += 1.0;
    // Driven by hand because click() cannot put the release and the pointer's leaving into one
    // frame.
    s.run({ gui_test::moved(item_at(1)) }, s.clock);
    s.run({ gui_test::pressed(item_at(1), gui::input::PointerButton::Secondary) }, s.clock += 0.05);
    Actions const gone = s.run(
        { gui_test::released(item_at(1), gui::input::PointerButton::Secondary), gui::input::PointerGoneEvent {} },
        s.clock += 0.05);
    // The x is 129.5, not the 120 that was pressed, which tells the fallback from a remembered
    // position. The missing entries are nullopt because this item was made without a menu.
    EXPECT_EQ(gone,
        Actions { (action::ItemMenu {
            Open::of_command("cmd.run"), "p/s", "c", std::nullopt, { (RIGHT) / 2.0f, item_at(1).y } }) });
}

// An item's star depends on whether its path is in the favourites set, not on its being listed in
// the section.
TEST(SidebarSectionItems, FavouritesStars)
{
    // Favourites' header 50 .. 76, its items from 76.
    Screen s(true);
    Section favourites { "favourites", "Favourites", {}, {} };
    auto favourite = [](char const* id, fs::path path) {
        // `path` is still needed for the label and the target here, so it is moved into the item
        // only afterwards.
        Item item = Item::leaf(id, path.stem().string(), Icon::File, Open::of_note(path));
        item.path = std::move(path);
        return item;
    };
    favourites.items
        = { favourite("w", "/v/Welcome.md"), favourite("g", "/v/Gone.md"), favourite("p", "/v/notes.pdf") };
    s.favourite_section = favourites;
    // notes.pdf is listed above but left out here, so its star is off and shows only on hover.
    // Gone.md is in the set but not in the tree.
    s.favourites = { "/v/Welcome.md", "/v/Gone.md" };
    auto star = [&](char const* id) { return node(s, gui::id::child(gui::id::make("fav-item"), id)); };
    s.move({ 120.0f, 500.0f });
    // On stars always show, also for an entry no longer in the tree.
    ASSERT_TRUE(star("w") && star("g"));
    EXPECT_TRUE(*star("w")->selected && *star("g")->selected);
    EXPECT_EQ(star("p"), nullptr);
    s.move({ 120.0f, 76.0f + ROW_HEIGHT * 2.5f });
    ASSERT_NE(star("p"), nullptr);
    EXPECT_FALSE(*star("p")->selected);
    // 259 - 22 = 237.
    float const star_x = RIGHT - 8.0f - 14.0f;
    EXPECT_EQ(star("p")->bounds.center(), (Pos2 { star_x, 76.0f + ROW_HEIGHT * 2.5f }));

    // Resting on a favourite opens its entry's card; one gone from the tree has none.
    auto rest_on = [&](float y) {
        // One move, then eight frames of 0.1 seconds at the same spot, let the card open. The card
        // is known by a name with its extension, since the favourite rows show only the stem.
        s.move({ 120.0f, y }, 1.0);
        for (int i = 0; i < 8; ++i)
            s.move({ 120.0f, y }, 0.1);
        return text_shape(s, "Welcome.md").has_value() || text_shape(s, "Gone.md").has_value();
    };
    // Gone.md goes first, so that a card left from Welcome.md cannot be taken for its own.
    EXPECT_FALSE(rest_on(76.0f + ROW_HEIGHT * 1.5f));
    EXPECT_TRUE(rest_on(76.0f + ROW_HEIGHT * 0.5f));
    EXPECT_TRUE(star("g") && *star("g")->selected);

    // A click on a star asks for the opposite state and does not open the note as well. Nothing
    // here applies the action, so the favourites set stays as it was.
    EXPECT_EQ(
        s.click({ star_x, 76.0f + ROW_HEIGHT * 2.5f }), Actions { (action::SetFavourite { "/v/notes.pdf", true }) });
    EXPECT_EQ(
        s.click({ star_x, 76.0f + ROW_HEIGHT * 1.5f }), Actions { (action::SetFavourite { "/v/Gone.md", false }) });
    // The stars of other sections' items: none.
    s.sections = { plugin_section() };
    s.move({ 120.0f, 500.0f });
    // The item "n" opens Welcome.md, which is a favourite, so a star for it would be on and would
    // show without hovering.
    EXPECT_EQ(star("n"), nullptr);
}

// A long section must build only the rows near the view, while everything below it stays where
// full drawing would put it.
TEST(SidebarSectionItems, RowsOutOfSightOnlyTakeTheirRoom)
{
    Screen s(true);
    Section big { "p/big", "Big", {}, {} };
    for (int i = 0; i < 100; ++i)
        big.items.push_back(Item::leaf("i" + std::to_string(i), "Item", Icon::File, Open::nothing()));
    // An open folder item out of sight takes its children's room too.
    Item open = Item::folder("o", "Open", {});
    for (int i = 0; i < 5; ++i)
        open.children->push_back(Item::leaf("o" + std::to_string(i), "Child", Icon::File, Open::nothing()));
    big.items.push_back(std::move(open));
    // Opened through the stored state, since the folder lies far below the 600-point window and
    // cannot be clicked.
    s.sidebar.open_items = { "p/big/o" };
    s.sections = { big, Section { "p/after", "After", {}, {} } };
    s.run();
    s.run();
    std::size_t drawn = 0;
    for (gui::accessibility::Node const& n : s.last->accessibility->nodes)
        drawn += n.role == gui::accessibility::Role::TreeItem && n.label == "Item" ? 1 : 0;
    // Below the header at 224 there is room for about 13 rows of 28, so 20 leaves some margin.
    EXPECT_LT(drawn, 20u);
    EXPECT_EQ(node(s, item_id("p/big", "o3")), nullptr);
    // Big's header 198 .. 224, 106 rows, a gap of 10.
    gui::accessibility::Node const* after = node(s, gui::id::child(gui::id::make("section"), "p/after"));
    ASSERT_NE(after, nullptr);
    // The 106 rows are 100 leaves, the folder and its 5 children: 224 + 2968 + 10 = 3202 with rows
    // of 28.
    EXPECT_FLOAT_EQ(after->bounds.min.y, 224.0f + ROW_HEIGHT * 106.0f + 10.0f);
    // Stepped over in one go from the second frame on, the rows keep their
    // room, and a folder item below the view that closes gives its up.
    for (int i = 0; i < 2; ++i) {
        s.run();
        EXPECT_FLOAT_EQ(node(s, gui::id::child(gui::id::make("section"), "p/after"))->bounds.min.y,
            224.0f + ROW_HEIGHT * 106.0f + 10.0f);
    }
    // Closing the folder takes its 5 children away, leaving 101 rows, and the next heading must
    // move up by 140 in the very next frame.
    s.sidebar.open_items.clear();
    s.run();
    EXPECT_FLOAT_EQ(node(s, gui::id::child(gui::id::make("section"), "p/after"))->bounds.min.y,
        224.0f + ROW_HEIGHT * 101.0f + 10.0f);
}

} // namespace section_tests
