// Drops onto the sidebar: tree entries moved and placed by dragging, the
// highlight and marks that show where they would land, folders opening
// under a resting drag, the list scrolling at its edges, files from outside,
// and drops on the sections' items.

#include <gtest/gtest.h>

#include "gui/scroll.hpp"
#include "sidebar_screen.hpp"
#include "wendle_ui/sidebar/drag.hpp"
#include "wendle_ui/sidebar/drop.hpp"
#include "wendle_ui/sidebar/section.hpp"
#include "wendle_ui/theme/color.hpp"

namespace drop_tests {

using namespace sidebar_test;
using gui::Pos2;
using wendle_ui::sections::Accept;
using wendle_ui::sections::Dragged;
using wendle_ui::sections::Item;
using wendle_ui::sections::Open;
using wendle_ui::sections::Section;

/// The list's right edge: the sidebar less its 1-point border.
constexpr float RIGHT = WIDTH - 1.0f;

// The upper edge of a row counted from 0 in an unscrolled list. With the first row at 76 and rows
// 28 high, row 2 starts at 76 + 2 * 28 = 132.
float top_of(std::size_t row)
{
    return FIRST_ROW + ROW_HEIGHT * static_cast<float>(row);
}

/// The garden with a folder inside Garden, opened: Garden, Old, Beds, Seeds,
/// sprout.png, Journal, Welcome.md, notes.pdf.
void open_garden(Screen& s)
{
    // Relies on the first root being Garden. Old goes in front of its notes, which moves Beds and
    // everything below it down one row; x.md takes no row because Old stays closed.
    auto& children = *s.roots[0].children;
    children.insert(children.begin(), folder("/v/Garden/Old", { file("/v/Garden/Old/x.md") }));
    s.sidebar.open_folders = { "/v/Garden" };
}

// Row numbers that hold only after `open_garden`. In the untouched tree Garden is closed and
// Welcome.md is row 2, which is why other tests use plain numbers. The enum is unscoped so that a
// row converts to an index and `PDF + 1` can name the row after the last.
enum Row : std::size_t { GARDEN, OLD, BEDS, SEEDS, SPROUT, JOURNAL, WELCOME, PDF };

// Finds marks by their exact fill colour in the last frame drawn. Other rectangles with the same
// fill are returned too, so a caller may have to narrow the result.
std::vector<gui::shape::RectShape> rects_filled(Screen const& s, gui::Color32 fill)
{
    std::vector<gui::shape::RectShape> out;
    for (gui::ClippedShape const& c : s.last->shapes) {
        if (auto const* r = std::get_if<gui::shape::RectShape>(&c.shape.value); r && r->fill == fill)
            out.push_back(*r);
    }
    return out;
}

// Drags one entry from row to row and compares the actions asked for at release. The tree itself
// is not changed here; an empty list means the drop was turned down.
TEST(SidebarDrop, DraggingTreeEntries)
{
    struct Case {
        char const* name;
        Row from;
        Pos2 to;
        std::set<fs::path> picked;
        Actions expected;
    };
    auto middle = [](Row r) { return row_at(r); };
    // Three points inside the edge is close enough to mean "between rows"; the row's middle means
    // the row itself or its folder.
    auto near_top = [](Row r) { return Pos2 { 120.0f, top_of(r) + 3.0f }; };
    auto near_bottom = [](Row r) { return Pos2 { 120.0f, top_of(r) + ROW_HEIGHT - 3.0f }; };
    // The middle of the notes header, which runs from 50 to 76 and stands for the vault's root.
    Pos2 const header { 120.0f, 63.0f };
    // `MoveInto` only names a folder, while `DropInto` names a neighbour and whether to land after
    // it (true) or before it (false). A file's middle stands for the folder it is in. With several
    // picked, the dragged entry decides: Welcome.md onto Journal takes notes.pdf along and leaves
    // out Ideas.md, which is already there, but Beds.md onto its own Garden moves none of the
    // three. An entry outside the picked set ignores that set, and a group is never placed at an
    // edge but goes into the row's folder.
    std::vector<Case> const cases {
        { "a note onto a folder", WELCOME, middle(JOURNAL), {},
            { action::MoveInto { "/v/Welcome.md", "/v/Journal" } } },
        { "a folder onto a folder", JOURNAL, middle(OLD), {}, { action::MoveInto { "/v/Journal", "/v/Garden/Old" } } },
        { "near a row's top edge", WELCOME, near_top(BEDS), {},
            { action::DropInto { "/v/Welcome.md", "/v/Garden/Beds.md", false } } },
        { "near a row's bottom edge", WELCOME, near_bottom(SEEDS), {},
            { action::DropInto { "/v/Welcome.md", "/v/Garden/Seeds.md", true } } },
        { "over the notes header", BEDS, header, {}, { action::MoveInto { "/v/Garden/Beds.md", "/v" } } },
        { "a top-level file's middle", BEDS, middle(PDF), {}, { action::MoveInto { "/v/Garden/Beds.md", "/v" } } },
        { "already at the root", WELCOME, middle(PDF), {}, {} },
        { "a folder over its own file", GARDEN, middle(SEEDS), {}, {} },
        { "a folder over its own subfolder", GARDEN, middle(OLD), {}, {} },
        { "a folder next to its own file", GARDEN, near_top(BEDS), {}, {} },
        { "three picked, one already there", WELCOME, middle(JOURNAL),
            { "/v/notes.pdf", "/v/Welcome.md", "/v/Journal/Ideas.md" },
            { action::MoveManyInto { { "/v/Welcome.md", "/v/notes.pdf" }, "/v/Journal" } } },
        { "three picked, the dragged one already there", BEDS, middle(GARDEN),
            { "/v/Garden/Beds.md", "/v/Welcome.md", "/v/notes.pdf" }, {} },
        { "an entry not picked moves alone", BEDS, middle(JOURNAL), { "/v/Welcome.md", "/v/notes.pdf" },
            { action::MoveInto { "/v/Garden/Beds.md", "/v/Journal" } } },
        { "several picked near an edge go into the folder", WELCOME, near_top(SEEDS),
            { "/v/Welcome.md", "/v/notes.pdf" },
            { action::MoveManyInto { { "/v/Welcome.md", "/v/notes.pdf" }, "/v/Garden" } } },
        { "let go outside the list", WELCOME, { 500.0f, 300.0f }, {}, {} },
    };
    for (Case const& c : cases) {
        // A new screen for each case, so no picked set, open folder or half-finished drag reaches
        // the next one.
        Screen s;
        open_garden(s);
        s.sidebar.picked = c.picked;
        EXPECT_EQ(s.drag(row_at(c.from), c.to), c.expected) << c.name;
        // Whatever happened, the drag is over.
        s.run();
        EXPECT_FALSE(dragged(s.frames.ctx())) << c.name;
        // Both the sidebar's own notes of the drag and the payload in the context must be gone,
        // including after a refused drop or a release outside the list.
        EXPECT_FALSE(s.sidebar.moving || s.sidebar.dragged) << c.name;
    }
}

// Holds the drag without letting go and checks the three signs a user sees: the lit area, the
// insertion line and the cursor. No case has both a lit area and a line.
TEST(SidebarDrop, WhatAHeldDragShows)
{
    // Shapes are found by comparing colours, so this has to be the theme the screen draws with.
    wendle_ui::theme::Theme const t = wendle_ui::theme::Theme::dark();
    struct Case {
        char const* name;
        Row from;
        Pos2 at;
        std::set<fs::path> picked;
        /// The highlight's top and bottom, or none.
        std::optional<std::pair<float, float>> lit;
        /// The insertion line's middle, or none.
        std::optional<float> line;
        gui::CursorIcon cursor;
    };
    // The lower end of the last of eight rows, 76 + 8 * 28 = 300. The root's highlight runs from
    // the header's top at 50 down to here.
    float const tree_end = top_of(PDF + 1);
    // An open folder is lit with all its visible rows, Garden from 76 to 216, while closed Journal
    // is lit for its one row, 216 to 244. A drop that would change nothing shows no mark but keeps
    // the grabbing cursor; that includes Garden over Seeds.md, whose folder is Garden itself.
    // Putting a folder inside its own subfolder, or beside a file it holds, is impossible and
    // shows the refusing cursor.
    std::vector<Case> const cases {
        { "a closed folder", WELCOME, row_at(JOURNAL), {}, std::pair { top_of(JOURNAL), top_of(WELCOME) }, std::nullopt,
            gui::CursorIcon::Grabbing },
        { "an open folder lights its rows", WELCOME, row_at(SPROUT), {}, std::pair { top_of(GARDEN), top_of(JOURNAL) },
            std::nullopt, gui::CursorIcon::Grabbing },
        { "the root lights the notes section", BEDS, { 120.0f, 63.0f }, {}, std::pair { 50.0f, tree_end }, std::nullopt,
            gui::CursorIcon::Grabbing },
        { "near an edge", WELCOME, { 120.0f, top_of(BEDS) + 2.0f }, {}, std::nullopt, top_of(BEDS),
            gui::CursorIcon::Grabbing },
        { "several picked near an edge light the folder", WELCOME, { 120.0f, top_of(BEDS) + 2.0f },
            { "/v/Welcome.md", "/v/notes.pdf" }, std::pair { top_of(GARDEN), top_of(JOURNAL) }, std::nullopt,
            gui::CursorIcon::Grabbing },
        { "the folder it is in", BEDS, row_at(SEEDS), {}, std::nullopt, std::nullopt, gui::CursorIcon::Grabbing },
        { "a folder over itself", GARDEN, row_at(SEEDS), {}, std::nullopt, std::nullopt, gui::CursorIcon::Grabbing },
        { "a folder over its subfolder", GARDEN, row_at(OLD), {}, std::nullopt, std::nullopt,
            gui::CursorIcon::NotAllowed },
        { "a folder beside its own file", GARDEN, { 120.0f, top_of(SEEDS) + 2.0f }, {}, std::nullopt, std::nullopt,
            gui::CursorIcon::NotAllowed },
    };
    for (Case const& c : cases) {
        Screen s;
        open_garden(s);
        s.sidebar.picked = c.picked;
        s.press(row_at(c.from));
        // The 10 points of travel turn the press into a drag before the pointer goes to the place
        // under test.
        s.move(row_at(c.from) + gui::Vec2 { 0.0f, 10.0f });
        s.move(c.at);
        // The checks read only the last frame, so the drag gets a second frame at rest at the same
        // point.
        s.move(c.at);
        // Holding over a target must not ask for anything; actions come with the release.
        EXPECT_TRUE(s.actions.empty()) << c.name;
        std::vector<gui::shape::RectShape> const lit = rects_filled(s, t.accent_soft);
        // Stops the test on a wrong count, because `lit[0]` below would otherwise read past the
        // end of an empty list.
        ASSERT_EQ(lit.size(), c.lit ? 1u : 0u) << c.name;
        if (c.lit) {
            // The highlight keeps 4 points clear of the list's sides but covers its rows from top
            // to bottom in full.
            EXPECT_EQ(lit[0].rect, gui::Rect::from_min_max({ 4.0f, c.lit->first }, { RIGHT - 4.0f, c.lit->second }))
                << c.name;
            EXPECT_EQ(lit[0].corner_radius, gui::CornerRadius::same(6)) << c.name;
            EXPECT_EQ(lit[0].stroke.width, 1.0f) << c.name;
            EXPECT_EQ(lit[0].stroke.color, wendle_ui::theme::scaled(t.accent, 0.55f)) << c.name;
        }
        std::vector<gui::shape::RectShape> lines = rects_filled(s, t.accent);
        // The accent colour may fill other shapes too; the 2-point height picks out the insertion
        // line.
        std::erase_if(lines, [](auto const& r) { return r.rect.height() != 2.0f; });
        ASSERT_EQ(lines.size(), c.line ? 1u : 0u) << c.name;
        if (c.line) {
            // The line straddles the edge between two rows: before Beds, whose top is 132, it
            // covers 131 to 133.
            EXPECT_EQ(
                lines[0].rect, gui::Rect::from_min_max({ 6.0f, *c.line - 1.0f }, { RIGHT - 6.0f, *c.line + 1.0f }))
                << c.name;
            EXPECT_EQ(lines[0].corner_radius, gui::CornerRadius::same(1)) << c.name;
        }
        EXPECT_EQ(s.last->platform_output.cursor_icon, c.cursor) << c.name;
    }
}

// Steps the clock by hand through the 0.6 s wait. The second argument of `move` is the time that
// passes before that frame.
TEST(SidebarDrop, ARestingDragOpensAClosedFolderOnly)
{
    struct Case {
        char const* name;
        Pos2 at;
        bool opens;
    };
    std::vector<Case> const cases {
        { "a closed folder", row_at(JOURNAL), true },
        { "an open folder", row_at(GARDEN), false },
        { "the root", { 120.0f, 63.0f }, false },
    };
    for (Case const& c : cases) {
        Screen s;
        open_garden(s);
        s.press(row_at(WELCOME));
        s.move(row_at(WELCOME) + gui::Vec2 { 0.0f, 10.0f });
        s.move(c.at);
        // A started wait has to ask for a repaint when it ends, or a pointer lying still would
        // bring no frame in which to open the folder. The small margin allows for time already
        // used by this frame.
        bool const waits = s.last->repaint_delay > 0.55 && s.last->repaint_delay <= 0.6;
        EXPECT_EQ(waits, c.opens) << c.name;
        // 0.35 s into a wait of 0.6 s leaves 0.25 s, and the requested repaint has to shrink to
        // match.
        s.move(c.at, 0.35);
        if (c.opens) {
            EXPECT_NEAR(s.last->repaint_delay, 0.25, 1e-3) << c.name;
        }
        EXPECT_FALSE(s.sidebar.open_folders.contains(fs::path("/v/Journal"))) << c.name;
        // 0.35 + 0.3 = 0.65 s at rest, just past the wait, so this is the frame in which Journal
        // opens.
        s.move(c.at, 0.3);
        EXPECT_EQ(s.sidebar.open_folders.contains(fs::path("/v/Journal")), c.opens) << c.name;
        // Resting on an open folder must not close it; the wait only ever opens.
        EXPECT_TRUE(s.sidebar.open_folders.contains(fs::path("/v/Garden"))) << c.name;
        // No wait is left behind, neither after a folder has opened nor where none could start.
        EXPECT_FALSE(s.sidebar.spring) << c.name;
    }

    // Moving on to another folder starts the wait again.
    Screen s;
    // Becomes row 4, below Garden, Journal, Welcome.md and notes.pdf, as Garden stays closed on
    // this screen.
    s.roots.push_back(folder("/v/Later", { file("/v/Later/a.md") }));
    s.press(row_at(2));
    s.move(row_at(2) + gui::Vec2 { 0.0f, 10.0f });
    s.move(row_at(1));
    s.move(row_at(1), 0.4);
    // The first frame over Later starts a new wait. The 0.4 s spent on Journal does not count
    // towards it, nor does the step that brought the pointer here.
    s.move(row_at(4), 0.4);
    s.move(row_at(4), 0.3);
    // More than a second has passed since the drag reached Journal, but only 0.3 s of it at rest
    // on Later, so nothing may be open yet.
    EXPECT_TRUE(s.sidebar.open_folders.empty());
    // 0.3 + 0.35 = 0.65 s on Later completes its own wait.
    s.move(row_at(4), 0.35);
    EXPECT_TRUE(s.sidebar.open_folders.contains(fs::path("/v/Later")));
    EXPECT_FALSE(s.sidebar.open_folders.contains(fs::path("/v/Journal")));
}

TEST(SidebarDrop, TheListScrollsAtItsEdges)
{
    struct Case {
        char const* name;
        float y;
        double step;
        float moved;
    };
    // The list runs from 50 to 600 on screen; the edge zones are 32 deep.
    std::vector<Case> const cases {
        { "8 inside the top edge", 58.0f, 0.01, -5.25f },
        { "on the top edge", 50.0f, 0.01, -7.0f },
        { "on the top edge at 20 frames a second", 50.0f, 0.05, -35.0f },
        { "on the top edge, slower", 50.0f, 0.2, -35.0f },
        { "8 inside the bottom edge", 592.0f, 0.01, 5.25f },
        { "away from the edges", 300.0f, 0.01, 0.0f },
    };
    for (Case const& c : cases) {
        Screen s;
        // Makes the list much longer than its 550 visible points, so it can scroll at all.
        for (int i = 0; i < 40; ++i)
            s.roots.push_back(file("/v/z" + std::to_string(100 + i) + ".md"));
        // Starts away from both ends, so that the largest step of 35 is not cut short by the top
        // or the bottom of the content.
        gui::ScrollArea::scroll_to(s.frames.ctx(), list_id(), { 0.0f, 300.0f });
        s.run();
        // Press and first movement happen well away from both edge zones, so the drag begins
        // without scrolling.
        s.press({ 120.0f, 300.0f });
        s.move({ 120.0f, 310.0f });
        s.move({ 120.0f, c.y });
        // Taken after the pointer has reached the spot, so that the difference covers just the one
        // frame of known length.
        float const before = gui::ScrollArea::offset_of(s.frames.ctx(), list_id()).y;
        s.move({ 120.0f, c.y }, c.step);
        float const after = gui::ScrollArea::offset_of(s.frames.ctx(), list_id()).y;
        EXPECT_NEAR(after - before, c.moved, 1e-3) << c.name;
        // While scrolling, the next frame is wanted at once, since a still pointer sends no events
        // to keep the list moving. Away from the edges no such request may be made.
        EXPECT_EQ(s.last->repaint_delay == 0.0, c.moved != 0.0f) << c.name;
    }
}

// Files from other programs carry no payload of the sidebar's own. The sidebar only publishes the
// folder under the pointer in `drop_folder` and lights it; it asks for no action itself.
TEST(SidebarDrop, FilesFromOutsideLandInTheFolderUnderThePointer)
{
    auto hovering = [](gui::input::RawInput& raw) { raw.hovered_files.push_back({ "/tmp/a.png", "image/png" }); };
    auto dropping = [](gui::input::RawInput& raw) { raw.dropped_files.push_back({ "/tmp/a.png", "" }); };
    wendle_ui::theme::Theme const t = wendle_ui::theme::Theme::dark();
    struct Case {
        char const* name;
        std::function<void(gui::input::RawInput&)> feed;
        Pos2 at;
        std::optional<fs::path> folder;
        bool lit;
    };
    // A folder row gives that folder, a file row the folder holding it, and the header or a
    // top-level file the vault's root.
    std::vector<Case> const cases {
        { "hovering a folder", hovering, row_at(JOURNAL), "/v/Journal", true },
        { "hovering a file in a folder", hovering, row_at(SEEDS), "/v/Garden", true },
        { "hovering the header", hovering, { 120.0f, 63.0f }, "/v", true },
        { "hovering out of the list", hovering, { 500.0f, 300.0f }, std::nullopt, false },
        // Some windows tell of outside files only as they are dropped.
        { "dropped on a folder", dropping, row_at(OLD), "/v/Garden/Old", true },
        { "dropped on a top-level file", dropping, row_at(PDF), "/v", true },
    };
    for (Case const& c : cases) {
        Screen s;
        open_garden(s);
        // Brings the pointer there before any file appears, so a drop that comes without hovering
        // first still finds its place.
        s.move(c.at);
        s.feed = c.feed;
        s.move(c.at);
        // The folder has to be readable in the very frame that brings the dropped files, because
        // they are fed for that frame alone.
        EXPECT_EQ(s.sidebar.drop_folder, c.folder) << c.name;
        EXPECT_EQ(rects_filled(s, t.accent_soft).size(), c.lit ? 1u : 0u) << c.name;
        EXPECT_TRUE(s.actions.empty()) << c.name;
        s.feed = nullptr;
        s.move(c.at);
        // One frame without files is enough to forget the folder, so a later drop elsewhere cannot
        // land in it.
        EXPECT_EQ(s.sidebar.drop_folder, std::nullopt) << c.name;
    }

    // Moving out of the list lets go of the folder while the files still hover.
    Screen s;
    s.feed = hovering;
    s.move(row_at(1));
    EXPECT_EQ(s.sidebar.drop_folder, fs::path("/v/Journal"));
    s.move({ 500.0f, 300.0f });
    EXPECT_EQ(s.sidebar.drop_folder, std::nullopt);

    // Without a vault nothing takes them.
    Screen none;
    none.vault.reset();
    none.feed = hovering;
    none.move(row_at(1));
    // A second frame shows that the folder is not merely found late.
    none.move(row_at(1));
    EXPECT_EQ(none.sidebar.drop_folder, std::nullopt);
}

// An item of a section may name a file of the tree and carry its link, yet dragging it must not
// offer to move that file.
TEST(SidebarDrop, AFavouriteOverTheTreeLightsNothing)
{
    wendle_ui::theme::Theme const t = wendle_ui::theme::Theme::dark();
    Screen s;
    Item fav = Item::leaf("w", "Welcome", wendle_ui::icons::Icon::File, Open::of_note("/v/Welcome.md"));
    fav.path = "/v/Welcome.md";
    fav.drag = true;
    // The last, empty field gives the section no rules, so it accepts nothing itself.
    s.favourite_section = Section { "favourites", "Favourites", {}, {} };
    s.favourite_section->items.push_back(std::move(fav));
    // Favourites: header 50..76, the item 76..104, a gap, then the notes
    // header 114..140 and the tree from 140.
    Pos2 const item { 120.0f, 90.0f };
    // One and a half rows into the tree, 140 + 42 = 182, is the middle of Journal. The same spot
    // would light up for a dragged tree entry.
    Pos2 const journal { 120.0f, 140.0f + ROW_HEIGHT * 1.5f };
    s.press(item);
    s.move(item + gui::Vec2 { 0.0f, 10.0f });
    s.move(journal);
    s.move(journal);
    // The drag is known by its section and item, not by the file's path, which is what keeps the
    // tree from treating it as a move.
    EXPECT_EQ(s.sidebar.dragged, Dragged::item("favourites", "w"));
    // The link still travels along, so places that take links can use the item.
    EXPECT_EQ(carried_link(s.frames.ctx()), LinkDrag::for_path("/v/Welcome.md", "/v"));
    EXPECT_TRUE(rects_filled(s, t.accent_soft).empty());
    EXPECT_TRUE(s.release(journal).empty());
}

// --- Drops on a section's items.

/// A section "p/pins" after the tree (whose four rows end at 188): its header
/// 198..224, then its items from 224. `own` are its rules.
Section pins(std::vector<Accept> own)
{
    using wendle_ui::icons::Icon;
    Section section { "p/pins", "Pinned", {}, std::move(own) };
    // The rows are chosen for their differences: a plain leaf, a closed folder, a leaf with a rule
    // of its own for notes, and a second folder which tests open by its key. Only "n" has its own
    // rule; for the others the section's rules decide.
    section.items.push_back(Item::leaf("a", "Plain", Icon::File, Open::nothing()));
    section.items.push_back(Item::folder("f", "Shut", { Item::leaf("f1", "Inside", Icon::File, Open::nothing()) }));
    section.items.push_back(
        Item::leaf("n", "Notes here", Icon::File, Open::nothing()).with_accept({ Accept::of(Accept::Kind::Notes) }));
    section.items.push_back(Item::folder("o", "Open", { Item::leaf("o1", "Inside too", Icon::File, Open::nothing()) }));
    return section;
}

constexpr float PINS_TOP = 198.0f;

// A point inside a section row, with `f` as the fraction of the way down: item 2 at 0.5 is 198 +
// 26 + 28 * 2.5 = 294. The index counts visible rows, so an open folder shifts the rows after it.
Pos2 on_item(std::size_t index, float f)
{
    return { 120.0f, PINS_TOP + 26.0f + ROW_HEIGHT * (static_cast<float>(index) + f) };
}

TEST(SidebarSectionDrop, WhereADraggedNoteLands)
{
    using wendle_ui::sidebar::Place;
    std::vector<Accept> const notes { Accept::of(Accept::Kind::Notes) };
    std::vector<Accept> const items_only { Accept::of(Accept::Kind::Items) };
    Dragged const welcome = Dragged::path("/v/Welcome.md", false);
    struct Case {
        char const* name;
        std::vector<Accept> rules;
        Pos2 at;
        std::optional<std::string> item;
        std::optional<Place> place;
    };
    // An item that can take the note is split in quarters: the top one means before, the bottom
    // one after, the half between into. A leaf that cannot is split in the middle. An open folder
    // has no "after" at its bottom, since the row right below is its first child. When the section
    // itself takes no notes there is no placing between items, so all of "n" means into, and a
    // plain leaf or the header gives nothing.
    std::vector<Case> const cases {
        { "an item that takes it, top quarter", notes, on_item(2, 0.1f), "n", Place::Before },
        { "an item that takes it, middle", notes, on_item(2, 0.3f), "n", Place::Into },
        { "an item that takes it, three quarters", notes, on_item(2, 0.8f), "n", Place::After },
        { "a leaf without rules, upper half", notes, on_item(0, 0.4f), "a", Place::Before },
        { "a leaf without rules, lower half", notes, on_item(0, 0.6f), "a", Place::After },
        { "a closed folder takes what its section takes", notes, on_item(1, 0.5f), "f", Place::Into },
        { "a closed folder, bottom quarter", notes, on_item(1, 0.9f), "f", Place::After },
        { "an open folder, bottom quarter", notes, on_item(3, 0.9f), "o", Place::Into },
        { "an open folder, top quarter", notes, on_item(3, 0.1f), "o", Place::Before },
        { "the section's header", notes, { 120.0f, PINS_TOP + 13.0f }, std::nullopt, Place::Into },
        { "a section that takes none: its item's edge", items_only, on_item(2, 0.1f), "n", Place::Into },
        { "a section that takes none: a leaf", items_only, on_item(0, 0.5f), std::nullopt, std::nullopt },
        { "a section that takes none: its header", items_only, { 120.0f, PINS_TOP + 13.0f }, std::nullopt,
            std::nullopt },
    };
    for (Case const& c : cases) {
        Screen s;
        s.sections.push_back(pins(c.rules));
        // Open items are keyed by the section's id, a slash and the item's id.
        s.sidebar.open_items = { "p/pins/o" };
        Actions expected;
        // A case without a place expects no action at all. On the header there is a place but no
        // item.
        if (c.place)
            expected.push_back(action::ItemDropped { "p/pins", welcome, c.item, *c.place });
        EXPECT_EQ(s.drag(row_at(2), c.at), expected) << c.name;
        s.run();
        EXPECT_FALSE(s.sidebar.dragged) << c.name;
    }
}

// Covers items sorted within their own section, where a folder must not end up in itself or below
// itself.
TEST(SidebarSectionDrop, AnItemIsNeverDroppedOnItselfOrInside)
{
    using wendle_ui::sidebar::Place;
    struct Case {
        char const* name;
        std::size_t from;
        Pos2 at;
        Actions expected;
    };
    // Items: a, f (open) with f1, n, o (open) with o1.
    std::vector<Case> const cases {
        { "onto itself", 1, on_item(1, 0.5f), {} },
        { "onto its child", 1, on_item(2, 0.5f), {} },
        { "beside another item", 1, on_item(0, 0.2f),
            { action::ItemDropped { "p/pins", Dragged::item("p/pins", "f"), "a", Place::Before } } },
        { "the child beside its parent", 2, on_item(1, 0.1f),
            { action::ItemDropped { "p/pins", Dragged::item("p/pins", "f1"), "f", Place::Before } } },
    };
    for (Case const& c : cases) {
        Screen s;
        s.sections.push_back(pins({ Accept::of(Accept::Kind::Items) }));
        s.sidebar.open_items = { "p/pins/o", "p/pins/f" };
        EXPECT_EQ(s.drag(on_item(c.from, 0.5f), c.at), c.expected) << c.name;
    }

    // Over another section that takes only its own items, nothing lights.
    Screen s;
    // Both sections have the same rule, so the refusal comes from the item belonging to the other
    // section.
    s.sections.push_back(pins({ Accept::of(Accept::Kind::Items) }));
    s.sections.push_back(Section { "p/other", "Other", {}, { Accept::of(Accept::Kind::Items) } });
    // Pinned's four items end at 336; Other's header is 346..372.
    EXPECT_TRUE(s.drag(on_item(0, 0.5f), { 120.0f, 359.0f }).empty());
}

// Keeps one drag going through three targets without releasing, so each mark has to replace the
// one before it.
TEST(SidebarSectionDrop, MarksAndRests)
{
    wendle_ui::theme::Theme const t = wendle_ui::theme::Theme::dark();
    Screen s;
    s.sections.push_back(pins({ Accept::of(Accept::Kind::Notes) }));
    s.press(row_at(2));
    s.move(row_at(2) + gui::Vec2 { 0.0f, 10.0f });

    // Before an item: a ring at the indent and a line on to the right.
    s.move(on_item(2, 0.1f));
    // The mark sits half a point above the item's top edge: 198 + 26 + 56 - 0.5 = 279.5.
    float const y = PINS_TOP + 26.0f + ROW_HEIGHT * 2.0f - 0.5f;
    bool ring = false;
    bool line = false;
    // Icons and other lines are among the shapes too, so the loop looks for one exact match of
    // each kind. The line starts at 19, where the ring of radius 3 around 16 ends.
    for (gui::ClippedShape const& c : s.last->shapes) {
        if (auto const* circle = std::get_if<gui::shape::CircleShape>(&c.shape.value)) {
            ring = ring
                || (circle->center == Pos2 { 16.0f, y } && circle->radius == 3.0f && circle->stroke.width == 1.5f
                    && circle->stroke.color == t.accent);
        }
        if (auto const* seg = std::get_if<gui::shape::LineSegmentShape>(&c.shape.value)) {
            line = line
                || (seg->points[0] == Pos2 { 19.0f, y } && seg->points[1] == Pos2 { RIGHT - 12.0f, y }
                    && seg->stroke.width == 2.0f && seg->stroke.color == t.accent);
        }
    }
    EXPECT_TRUE(ring && line);

    // Into an item: the row lit.
    s.move(on_item(2, 0.5f));
    std::vector<gui::shape::RectShape> const lit = rects_filled(s, t.accent_soft);
    ASSERT_EQ(lit.size(), 1u);
    // The item's whole row, 280 to 308, is lit.
    EXPECT_EQ(lit[0].rect.min.y, PINS_TOP + 26.0f + ROW_HEIGHT * 2.0f);
    EXPECT_EQ(lit[0].rect.max.y, PINS_TOP + 26.0f + ROW_HEIGHT * 3.0f);

    // Resting on the closed folder item opens it after 0.6 s.
    s.move(on_item(1, 0.5f));
    // 0.4 s is short of the wait, yet a repaint must already be planned; the 0.25 s below brings
    // it to 0.65 s.
    s.move(on_item(1, 0.5f), 0.4);
    EXPECT_FALSE(s.sidebar.open_items.contains("p/pins/f"));
    EXPECT_GT(s.last->repaint_delay, 0.0);
    s.move(on_item(1, 0.5f), 0.25);
    EXPECT_TRUE(s.sidebar.open_items.contains("p/pins/f"));
    EXPECT_FALSE(s.sidebar.item_spring);
}

} // namespace drop_tests
