// The file tree: which rows it shows and how, what clicks on them ask for,
// renaming in place, and the words about files that hover cards show.

#include <gtest/gtest.h>

#include <functional>

#include "gui/area.hpp"
#include "gui/scroll.hpp"
#include "gui/text_edit.hpp"
#include "sidebar_screen.hpp"
#include "wendle_core/time.hpp"
#include "wendle_ui/sidebar/facts.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace tree_tests {

using namespace sidebar_test;
using wendle_ui::icons::Icon;
using wendle_ui::widgets::testing::IconCall;

// Finds a row by its id among the accessibility nodes of the last frame. A null answer means that
// the row wasn't drawn, or that no frame with accessibility has run yet, so a test for a missing
// row has to run the screen first. The node belongs to that frame's output: copy what you need
// from it before the next run.
gui::accessibility::Node const* node_of(Screen const& s, fs::path const& path)
{
    if (!s.last || !s.last->accessibility)
        return nullptr;
    return s.last->accessibility->find({ row_id(path).value });
}

// Stands in for a note read from disk: the given lines are fenced by "---" as front matter,
// parsed, and put in the index under `path`. Pass the lines without fences and without a last
// newline, as both are added here.
void note_facts(Screen& s, fs::path const& path, std::string_view front_matter)
{
    s.index.put(
        path, wendle_core::vault::NoteMeta::from_text_with("---\n" + std::string(front_matter) + "\n---\n", {}));
}

// The icon painted in the row whose middle is at `y`, left of `x_limit`.
std::optional<IconCall> icon_in_row(std::vector<IconCall> const& calls, float y, float x_limit = 200.0f)
{
    // A folder's row paints a chevron beside its icon at the same height, so chevrons are passed
    // over by name. `x_limit` leaves out icons further right in the row. The first match in
    // painting order wins, which matters when `calls` holds the icons of more than one frame.
    for (IconCall const& c : calls) {
        if (std::abs(c.rect.center().y - y) < 0.5f && c.rect.center().x < x_limit && c.icon != Icon::ChevronDown
            && c.icon != Icon::ChevronRight)
            return c;
    }
    return std::nullopt;
}

// Builds one vault with folders open, folder notes, front matter and a pack colour, then checks
// the rows twice: first their nodes and places, then the icon and colour of the rows whose look
// has a special source.
TEST(SidebarTree, RowsShowTheVaultAsTheIndexDescribesIt)
{
    // Tests in this file that read accessibility nodes build their screen with `true`; those that
    // read only painted texts, actions or sidebar state leave it out.
    Screen s(true);
    s.sidebar.open_folders = { "/v/Garden", "/v/Journal" };
    // The active note is a folder note, which has no row of its own, so the selection is expected
    // on the folder's row instead.
    s.active = "/v/Garden/Garden.md";
    note_facts(s, "/v/Garden/Garden.md", "icon: bulb\ncolor: green");
    note_facts(s, "/v/Welcome.md", "title: Start here\ncolor: \"#ff0000\"");
    // Neither value can be used. The row must then look as if nothing had been set: the pack's
    // icon for the file name and the faint text colour, as the third row checks below.
    note_facts(s, "/v/Garden/Seeds.md", "icon: no-such-icon\ncolor: not a colour");
    // The pack gives PDF files a colour but no icon, so the two must be settled apart: the row
    // takes this colour and still gets the icon the pack has for the file's name.
    s.theme.icon_pack.files["pdf"] = wendle_ui::icons::FileLook { std::nullopt, gui::Color32 { 1, 2, 3, 255 } };
    std::vector<IconCall> calls;
    wendle_ui::widgets::testing::WatchIcons watch([&](IconCall const& c) { calls.push_back(c); });
    s.run();
    s.run();

    struct Row {
        fs::path path;
        std::string label;
        std::uint32_t depth;
        bool selected;
        std::optional<bool> expanded;
    };
    // The folder note is the folder's own row: it isn't listed inside it.
    std::vector<Row> const rows {
        { "/v/Garden", "Garden", 0, true, true },
        { "/v/Garden/Beds.md", "Beds", 1, false, std::nullopt },
        { "/v/Garden/Seeds.md", "Seeds", 1, false, std::nullopt },
        { "/v/Garden/sprout.png", "sprout.png", 1, false, std::nullopt },
        { "/v/Journal", "Journal", 0, false, true },
        { "/v/Journal/Ideas.md", "Ideas", 1, false, std::nullopt },
        { "/v/Welcome.md", "Start here", 0, false, std::nullopt },
        { "/v/notes.pdf", "notes.pdf", 0, false, std::nullopt },
    };
    // Checked apart from the table, since the table can only tell which rows are there and not
    // which one is missing.
    EXPECT_EQ(node_of(s, "/v/Garden/Garden.md"), nullptr);
    // The index in `rows` is also the place on screen: `row_at(i)` gives the middle of the row, so
    // an entry in the wrong order fails on its icon even though its node is found by path.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Row const& r = rows[i];
        gui::accessibility::Node const* n = node_of(s, r.path);
        ASSERT_NE(n, nullptr) << r.path;
        EXPECT_EQ(n->role, gui::accessibility::Role::TreeItem) << r.path;
        EXPECT_EQ(n->label, r.label) << r.path;
        EXPECT_EQ(n->selected, r.selected) << r.path;
        // Accessibility levels count from 1 and depths from 0: Garden at depth 0 is level 1, and
        // Beds inside it is level 2.
        EXPECT_EQ(n->level, r.depth + 1) << r.path;
        // Icons sit 23 right of the indent start, which moves 14 a level.
        auto icon = icon_in_row(calls, row_at(i).y);
        ASSERT_TRUE(icon) << r.path;
        // At depth 0 the icon's middle is at 16 + 23 = 39, and one level down at 16 + 14 + 23 =
        // 53.
        EXPECT_FLOAT_EQ(icon->rect.center().x, 16.0f + 14.0f * static_cast<float>(r.depth) + 23.0f) << r.path;
        EXPECT_LE(wendle_ui::widgets::icon_square(icon->rect, icon->icon).width(), 18.0f) << r.path;
    }

    // `row` is an index into the `rows` table above, so adding or moving a row there means
    // changing these numbers too.
    struct Look {
        std::size_t row;
        Icon icon;
        gui::Color32 colour;
    };
    wendle_ui::theme::Theme const& t = s.theme;
    // Row 0 is the folder Garden, but its bulb and its green come from the front matter of
    // Garden.md inside it. Row 6 shows a hex colour, and row 7 the colour the pack has for PDF
    // files.
    std::vector<Look> const looks {
        { 0, Icon::Bulb, *wendle_ui::theme::named_color("green") },
        { 2, t.icon_pack.file("Seeds.md"), t.text_faint },
        { 4, t.icon_pack.folder("Journal", true), t.text_muted },
        { 6, t.icon_pack.file("Welcome.md"), gui::Color32 { 255, 0, 0, 255 } },
        { 7, t.icon_pack.file("notes.pdf"), gui::Color32 { 1, 2, 3, 255 } },
    };
    for (Look const& l : looks) {
        auto icon = icon_in_row(calls, row_at(l.row).y);
        ASSERT_TRUE(icon) << l.row;
        EXPECT_EQ(icon->icon, l.icon) << l.row;
        EXPECT_EQ(icon->color, l.colour) << l.row;
    }
}

TEST(SidebarTree, RowsFoldersDeepKeepTheirNamesInTheSidebar)
{
    // Twelve folders inside each other, all open, and a note in the last:
    // the deeper rows are indented no further than leaves their names room.
    Screen s;
    // Each turn puts one more name on the path, so the folders run from /v/f1 to /v/f1/f2 and on
    // to twelve levels.
    fs::path folder = "/v";
    std::vector<fs::path> folders;
    for (int i = 1; i <= 12; ++i) {
        folder /= "f" + std::to_string(i);
        folders.push_back(folder);
    }
    // A node takes its children when it is made, so the tree is built from the inside out. The
    // deepest folder, at index 11, is made here with its note, and the loop then wraps it in the
    // folders at index 10 down to 0.
    Node deepest = sidebar_test::folder(folders.back(), { file(folders.back() / "Deep note.md") });
    for (std::size_t i = folders.size() - 1; i-- > 0;)
        deepest = sidebar_test::folder(folders[i], { std::move(deepest) });
    s.roots = { std::move(deepest) };
    // A closed folder would hide the rest of the chain, so the whole path has to be open for the
    // deepest rows to show.
    s.sidebar.open_folders.insert(folders.begin(), folders.end());
    s.run();
    s.run();
    std::size_t labels = 0;
    for (auto const& text : kit_test::texts_of(*s.last)) {
        std::string_view const shown = text.galley->job.text;
        // Other texts of the sidebar are passed over by their first letters. The names made above
        // start with "f" or "Deep", so a new fixed text with such a start would be counted as a
        // row.
        if (!(shown.starts_with("f") || shown.starts_with("Deep")) || text.galley->rows.empty())
            continue;
        gui::Rect const r = kit_test::text_rect(text);
        EXPECT_GE(r.min.x, 0.0f) << shown;
        EXPECT_LE(r.max.x, WIDTH) << shown << " is painted past the sidebar's edge";
        EXPECT_GT(text.galley->char_count(), 0u) << shown;
        ++labels;
    }
    // Twelve folders and the note make 13 names. Without this count the checks in the loop would
    // also hold if the deep rows weren't painted.
    EXPECT_EQ(labels, folders.size() + 1) << "every row's name is painted";
    // Indents grow 14 a level, then stop.
    EXPECT_FLOAT_EQ(indent_of(3, WIDTH - 16.0f), 42.0f);
    // 200 levels would be 2800 points. The indent stops where the row still has 15 points and
    // LABEL_ROOM left for its name.
    EXPECT_FLOAT_EQ(indent_of(200, WIDTH - 16.0f), WIDTH - 16.0f - 15.0f - LABEL_ROOM);
    // In a width of 20 that limit would fall below zero, so the indent is held at zero and the row
    // doesn't start left of its place.
    EXPECT_FLOAT_EQ(indent_of(200, 20.0f), 0.0f);
}

// Only the folder is put in the hidden set. Its note isn't, and must still go and come back with
// it, because what lies in a hidden folder counts as hidden too.
TEST(SidebarTree, HiddenEntriesAreSkippedOrShownDimmedWithTheirMark)
{
    // Both settings run on a fresh screen with the same vault, so what differs between them comes
    // from `show_hidden` alone.
    for (bool const show_hidden : { false, true }) {
        Screen s(true);
        s.sidebar.open_folders = { "/v/Journal" };
        s.hidden = { "/v/Journal" };
        s.show_hidden = show_hidden;
        std::vector<IconCall> calls;
        wendle_ui::widgets::testing::WatchIcons watch([&](IconCall const& c) { calls.push_back(c); });
        s.run();
        s.run();
        EXPECT_EQ(node_of(s, "/v/Journal") != nullptr, show_hidden);
        EXPECT_EQ(node_of(s, "/v/Journal/Ideas.md") != nullptr, show_hidden);
        // The mark must be missing when hidden entries are skipped: a mark without its row would
        // also be wrong.
        EXPECT_EQ(
            std::ranges::count_if(calls, [](IconCall const& c) { return c.icon == Icon::EyeOff; }) > 0, show_hidden);
        // The checks below read the rows of Journal and its note, which exist only when hidden
        // entries are shown.
        if (!show_hidden)
            continue;
        // Journal is row 1, its note row 2; both are dimmed, only the folder is marked.
        auto folder_icon = icon_in_row(calls, row_at(1).y);
        auto note_icon = icon_in_row(calls, row_at(2).y);
        ASSERT_TRUE(folder_icon && note_icon);
        // Dimming scales the colour the row would have had anyway, so the folder and the note keep
        // their different greys: muted for the one, faint for the other.
        EXPECT_EQ(folder_icon->color, wendle_ui::theme::scaled(s.theme.text_muted, DIM));
        EXPECT_EQ(note_icon->color, wendle_ui::theme::scaled(s.theme.text_faint, DIM));
        auto eye = std::ranges::find_if(calls, [](IconCall const& c) { return c.icon == Icon::EyeOff; });
        EXPECT_FLOAT_EQ(eye->rect.center().y, row_at(1).y);
        // The mark is tied to the right edge, with its middle 22 points in from it, and not to the
        // end of the name. A point of leeway is left for rounding.
        EXPECT_NEAR(eye->rect.center().x, WIDTH - 8.0f - 14.0f, 1.0f);
    }
}

// The stars a frame shows for rows that aren't favourites: the ones a
// pointer over the row brings.
std::size_t stars_shown(Screen const& s)
{
    // A star is known by its CheckBox role, so another check box in the sidebar would be counted
    // too. The screen must have been made with accessibility and have run a frame, as the nodes
    // are read straight from it.
    std::size_t stars = 0;
    for (gui::accessibility::Node const& n : s.last->accessibility->nodes)
        stars += n.role == gui::accessibility::Role::CheckBox ? 1 : 0;
    return stars;
}

// A row owns its upper edge but not its lower one. Without that rule a pointer exactly on a shared
// line would light two stars, or none.
TEST(SidebarTree, OneRowUnderThePointerShowsItsStarAndNoneUnderALayerAbove)
{
    struct Case {
        char const* where;
        gui::Pos2 at;
        bool covered;
        std::size_t stars;
    };
    // Rows lie edge to edge: the line between Journal and Welcome is both
    // rows' edge, the lower one's own.
    float const between = FIRST_ROW + 2.0f * ROW_HEIGHT;
    // With both folders closed there are four rows, 0 to 3. The line at two row heights belongs to
    // row 2, while the one at four row heights is the lower edge of row 3 and belongs to no row,
    // so no star shows there.
    Case const cases[] = {
        { "a row's middle", row_at(1), false, 1 },
        { "the line between two rows", { 120.0f, between }, false, 1 },
        { "the last row's lower edge", { 120.0f, FIRST_ROW + 4.0f * ROW_HEIGHT }, false, 0 },
        { "a row under a dialog", row_at(1), true, 0 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.where);
        Screen s(true);
        if (c.covered) {
            // The area paints nothing. It only lies over the window in a higher order, which is
            // enough for the row beneath to stop counting as under the pointer.
            s.before = [](gui::Context& ctx) {
                gui::Area(gui::id::make("dialog"))
                    .order(gui::Order::Foreground)
                    .fixed_pos({ 0, 0 })
                    .size({ 800, 600 })
                    .show(ctx, [](gui::Painter&, gui::Rect) {});
            };
        }
        s.run();
        // The same move is sent twice, so the stars are counted in a frame that began with the
        // pointer already resting there.
        s.move(c.at);
        s.move(c.at);
        EXPECT_EQ(stars_shown(s), c.stars);
    }
}

// Each case sets the open folders, the focused row and the picked rows, makes one click, and
// compares the actions asked for as well as all three states afterwards. A click that changes
// state without asking for anything is thus told apart from one that does nothing.
TEST(SidebarTree, ClicksFocusPickOpenAndAsk)
{
    using gui::input::PointerButton;
    // `open`, `focused` and `picked` are the state before the click, and the fields ending in
    // `_after` the state it must leave. Both are written out even where nothing changes, so that a
    // side effect shows up.
    struct Case {
        char const* name;
        std::set<fs::path> open;
        std::optional<fs::path> focused;
        std::set<fs::path> picked;
        gui::Pos2 at;
        gui::Modifiers modifiers;
        PointerButton button;
        Actions expected;
        std::optional<fs::path> focused_after;
        std::set<fs::path> picked_after;
        std::set<fs::path> open_after;
    };
    gui::Modifiers const plain;
    auto const primary = PointerButton::Primary;
    // Row numbers depend on `open`. With nothing open the rows are Garden, Journal, Welcome and
    // notes.pdf, so row 2 is Welcome. With Garden open its three files come in after it, and
    // Welcome is row 5. A plain click drops the picked rows. Shift keeps the focused row as the
    // fixed end of the range, while Ctrl moves the focus to the clicked row. The move menu lists
    // two of three picked entries, as Beds.md goes along with its folder Garden.
    std::vector<Case> const cases {
        { "a note opens in place", {}, "/v/notes.pdf", { "/v/notes.pdf", "/v/Garden" }, row_at(2), plain, primary,
            { action::Open { "/v/Welcome.md", false } }, "/v/Welcome.md", {}, {} },
        { "another file opens by its kind", {}, {}, {}, row_at(3), plain, primary,
            { action::OpenFile { "/v/notes.pdf" } }, "/v/notes.pdf", {}, {} },
        { "a folder with a folder note opens and shows it", {}, {}, {}, row_at(0), plain, primary,
            { action::Open { "/v/Garden/Garden.md", false } }, "/v/Garden", {}, { "/v/Garden" } },
        { "an open folder with a folder note never closes", { "/v/Garden" }, {}, {}, row_at(0), plain, primary,
            { action::Open { "/v/Garden/Garden.md", false } }, "/v/Garden", {}, { "/v/Garden" } },
        { "the chevron zone only toggles", { "/v/Garden" }, {}, {}, row_at(0, 20), plain, primary, {}, "/v/Garden", {},
            {} },
        { "a folder without a folder note toggles", {}, {}, {}, row_at(1), plain, primary, {}, "/v/Journal", {},
            { "/v/Journal" } },
        { "Shift picks the visible rows between", { "/v/Garden" }, "/v/Garden/Beds.md", {}, row_at(5), shift(), primary,
            {}, "/v/Garden/Beds.md",
            { "/v/Garden/Beds.md", "/v/Garden/Seeds.md", "/v/Garden/sprout.png", "/v/Journal", "/v/Welcome.md" },
            { "/v/Garden" } },
        { "Shift from a row out of sight picks the two", {}, "/v/Journal/Ideas.md", {}, row_at(2), shift(), primary, {},
            "/v/Journal/Ideas.md", { "/v/Journal/Ideas.md", "/v/Welcome.md" }, {} },
        { "Ctrl with nothing picked adds the focused row", {}, "/v/Welcome.md", {}, row_at(3), ctrl(), primary, {},
            "/v/notes.pdf", { "/v/Welcome.md", "/v/notes.pdf" }, {} },
        { "Ctrl takes a picked row out", {}, "/v/notes.pdf", { "/v/Welcome.md", "/v/notes.pdf" }, row_at(2), ctrl(),
            primary, {}, "/v/Welcome.md", { "/v/notes.pdf" }, {} },
        { "secondary on a picked row offers the top picked", { "/v/Garden" }, "/v/Welcome.md",
            { "/v/Welcome.md", "/v/Garden/Beds.md", "/v/Garden" }, row_at(5), plain, PointerButton::Secondary,
            { action::MoveMenu { { "/v/Garden", "/v/Welcome.md" }, row_at(5) } }, "/v/Welcome.md",
            { "/v/Welcome.md", "/v/Garden/Beds.md", "/v/Garden" }, { "/v/Garden" } },
        { "secondary elsewhere offers the entry's menu", {}, "/v/Welcome.md", { "/v/Welcome.md", "/v/notes.pdf" },
            row_at(1), plain, PointerButton::Secondary, { action::EntryMenu { "/v/Journal", row_at(1), true } },
            "/v/Journal", {}, {} },
    };
    for (Case const& c : cases) {
        Screen s;
        s.sidebar.open_folders = { c.open.begin(), c.open.end() };
        s.sidebar.focused = c.focused;
        s.sidebar.picked = c.picked;
        s.run();
        // `click` gives back the actions, so this line makes the click as well as checking it. The
        // state checks below rely on it having run.
        EXPECT_EQ(s.click(c.at, c.modifiers, c.button), c.expected) << c.name;
        EXPECT_EQ(s.sidebar.focused, c.focused_after) << c.name;
        EXPECT_EQ(s.sidebar.picked, c.picked_after) << c.name;
        // Copied into an ordered set, so the comparison depends only on which folders are open.
        EXPECT_EQ(std::set<fs::path>(s.sidebar.open_folders.begin(), s.sidebar.open_folders.end()), c.open_after)
            << c.name;
        // The keyboard focus is looked at one frame after the click, and must be with the tree
        // whatever the click did.
        s.run();
        EXPECT_TRUE(s.keys_focused()) << c.name;
    }
}

// Two clicks 0.1 s apart; gives what each asked for.
std::pair<Actions, Actions> double_click(Screen& s, gui::Pos2 at)
{
    // Times are given by hand so that the two clicks surely count as a double click, however
    // slowly the test runs. Press and release come in frames of their own, and the actions are
    // kept from the release frames.
    s.run({ gui_test::moved(at) }, 20.0);
    s.run({ gui_test::pressed(at) }, 20.02);
    Actions first = s.run({ gui_test::released(at) }, 20.04);
    s.run({ gui_test::pressed(at) }, 20.1);
    Actions second = s.run({ gui_test::released(at) }, 20.12);
    return { first, second };
}

// The first click of a pair can't know that a second follows, so it acts as a single click. What
// the second adds differs by row: a note is opened again with `true` and then renamed, a folder's
// chevron just toggles, and another file is only renamed.
TEST(SidebarTree, DoubleClicks)
{
    Screen s;
    s.run();
    auto [first, second] = double_click(s, row_at(2));
    EXPECT_EQ(first, (Actions { action::Open { "/v/Welcome.md", false } }));
    // The size is asserted first, as the next two lines index into the list. They also fix the
    // order: the note is opened before its renaming starts.
    ASSERT_GE(second.size(), 2u);
    EXPECT_EQ(second[0], Action(action::Open { "/v/Welcome.md", true }));
    EXPECT_EQ(second[1], Action(action::StartRename { "/v/Welcome.md" }));

    // On a folder's chevron it toggles twice and renames nothing.
    Screen f;
    f.run();
    // An x of 20 lies in the chevron zone. Journal starts closed, opens on the first click and
    // closes on the second, so it must end up closed.
    auto [one, two] = double_click(f, row_at(1, 20));
    EXPECT_TRUE(one.empty() && two.empty());
    EXPECT_FALSE(f.sidebar.open_folders.contains("/v/Journal"));

    // A file that is no note is opened by its kind once, not again by the second click.
    Screen p;
    p.run();
    auto [a, b] = double_click(p, row_at(3));
    EXPECT_EQ(a, (Actions { action::OpenFile { "/v/notes.pdf" } }));
    EXPECT_EQ(b, (Actions { action::StartRename { "/v/notes.pdf" } }));
}

TEST(SidebarTree, RenamingSelectsAllThenCommitsOnceOrCancels)
{
    // The id of the edit field is built here from the same two parts as in the sidebar: the word
    // "rename" and the path's native string. If either changes there, the focus and selection
    // checks below look at a field that doesn't exist.
    gui::Id const field = gui::id::child(gui::id::make("rename"), fs::path("/v/Welcome.md").native());

    Screen s;
    // The name has an accented letter on purpose: it is 7 characters but 8 bytes in UTF-8. The
    // selection must end at 7, so it counts characters.
    s.sidebar.rename = Rename { "/v/Welcome.md", "Wélcome", false };
    s.run();
    s.run();
    ASSERT_TRUE(s.sidebar.rename);
    // `focus_given` is kept in the rename state, so the field takes the focus and selects its text
    // when it first appears and not again in later frames, where that would undo the user's own
    // selection.
    EXPECT_TRUE(s.sidebar.rename->focus_given);
    EXPECT_TRUE(gui::has_focus(s.frames.ctx(), field));
    auto state = gui::text_edit::State::load(s.frames.ctx(), field);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->selection.begin(), 0u);
    EXPECT_EQ(state->selection.end(), 7u);

    // Typing replaces the selected name; a click on another row commits it, once.
    EXPECT_TRUE(s.run({ gui::input::TextEvent { "Hello" } }).empty());
    EXPECT_EQ(s.sidebar.rename->text, "Hello");
    // Clicking another row takes the focus from the field, and that commits the name. The same
    // click may ask for other things too, so the rename is counted among the actions instead of
    // being compared with the whole list.
    Actions committed = s.click(row_at(3));
    EXPECT_EQ(std::ranges::count(committed, Action(action::Rename { "/v/Welcome.md", "Hello" })), 1);
    EXPECT_FALSE(s.sidebar.rename);
    // One more frame must ask for nothing, or the file would be renamed a second time under a path
    // that is gone.
    EXPECT_TRUE(s.run().empty());

    Screen e;
    e.sidebar.rename = Rename { "/v/Welcome.md", "Welcome", false };
    e.run();
    e.run();
    // Escape ends the renaming without an action. The frame after it is checked as well, since the
    // field goes away then, and losing the focus must not be taken for a commit.
    EXPECT_TRUE(e.key(gui::Key::Escape).empty());
    EXPECT_FALSE(e.sidebar.rename);
    EXPECT_TRUE(e.run().empty());
}

// Rows out of view are normally not drawn at all. These two have to be: a rename field that isn't
// drawn can't take the focus, and a row to be revealed needs a place to scroll to.
TEST(SidebarTree, RenamedAndRevealedRowsDrawEvenOutOfSight)
{
    // The forty added files follow the four usual entries, so z100 is row 4, z130 row 34 and z139
    // row 43, well below the view.
    Screen s(true);
    for (int i = 0; i < 40; ++i)
        s.roots.push_back(file("/v/z" + std::to_string(100 + i) + ".md"));
    s.sidebar.rename = Rename { "/v/z139.md", "z139", false };
    s.sidebar.show_path("/v/z130.md", fs::path("/v"));
    s.run();
    // An ordinary row out of view shows that skipping really happens here. Without it the next two
    // checks would prove nothing.
    EXPECT_EQ(node_of(s, "/v/z120.md"), nullptr);
    EXPECT_NE(node_of(s, "/v/z130.md"), nullptr);
    EXPECT_NE(node_of(s, "/v/z139.md"), nullptr);
    // The request is used up by the frame that draws the row. If it stayed, the list would jump
    // back whenever the user scrolled away.
    EXPECT_FALSE(s.sidebar.reveal);
    EXPECT_TRUE(s.sidebar.rename->focus_given);

    // The list then scrolls the revealed row into the middle of the view.
    s.run();
    s.run();
    gui::accessibility::Node const* shown = node_of(s, "/v/z130.md");
    ASSERT_NE(shown, nullptr);
    // The list's view runs from 50 to 600, so its middle is at 325.
    EXPECT_NEAR(shown->bounds.center().y, (50.0f + 600.0f) / 2.0f, 1.0f);
}

// Opening a note follows it in the tree: a row in view, as one clicked is,
// stays where it was under the pointer (one out of view comes into the
// middle, as above).
TEST(SidebarTree, AFollowedRowInViewLeavesTheListWhereItWas)
{
    Screen s(true);
    for (int i = 0; i < 60; ++i)
        s.roots.push_back(file("/v/z" + std::to_string(100 + i) + ".md"));
    s.run();
    // Twenty rows are scrolled away. z121 is row 25, z125 row 29 and z129 row 33, so the followed
    // rows start at different heights inside the view.
    gui::ScrollArea::scroll_to(s.frames.ctx(), gui::id::make("tree"), { 0.0f, 20.0f * ROW_HEIGHT });
    s.run();
    s.run();
    for (char const* path : { "/v/z121.md", "/v/z125.md", "/v/z129.md" }) {
        SCOPED_TRACE(path);
        gui::accessibility::Node const* before = node_of(s, path);
        ASSERT_NE(before, nullptr);
        // The top is copied out before the screen runs again, as `before` points into the output
        // of the last frame.
        float const top = before->bounds.min.y;
        s.sidebar.follow_path(path, fs::path("/v"));
        // Three frames give a scroll that starts late, or is spread over frames, time to show
        // itself.
        for (int i = 0; i < 3; ++i)
            s.run();
        gui::accessibility::Node const* after = node_of(s, path);
        ASSERT_NE(after, nullptr);
        // Compared exactly: even a part of a point would be seen as the list moving under the
        // pointer.
        EXPECT_EQ(after->bounds.min.y, top);
    }
}

// Each tree row of the last frame: its label and top.
std::vector<std::pair<std::string, float>> tree_rows(Screen const& s)
{
    // The rows come in node order and hold only what was drawn, so comparing two such lists checks
    // the choice of rows, their order and their places at once.
    std::vector<std::pair<std::string, float>> rows;
    if (!s.last || !s.last->accessibility)
        return rows;
    for (gui::accessibility::Node const& n : s.last->accessibility->nodes) {
        if (n.role == gui::accessibility::Role::TreeItem)
            rows.emplace_back(n.label, n.bounds.min.y);
    }
    return rows;
}

// Runs two screens side by side through the same changes. `kept` has a generation number and may
// reuse row heights between frames; `walked` stays at generation 0 and serves as the measure for
// what the layout should be.
TEST(SidebarTree, KeptHeightsLayOutTheRowsAFullWalkDoes)
{
    // Thirty open folders of a folder note and four notes, scrolled so the
    // first folders lie above the view and the last below it.
    std::vector<Node> roots;
    // A folder and its four plain notes make five rows, as the folder note has none of its own.
    // Thirty folders are 150 rows, and a scroll of 60 rows leaves the twelve folders f10 to f21
    // above the view.
    for (int f = 10; f < 40; ++f) {
        fs::path const folder_path = "/v/f" + std::to_string(f);
        std::vector<Node> notes { file(folder_path / ("f" + std::to_string(f) + ".md")) };
        for (int n = 1; n < 5; ++n)
            notes.push_back(file(folder_path / ("n" + std::to_string(n) + ".md")));
        roots.push_back(folder(folder_path, std::move(notes)));
    }
    Screen kept(true);
    Screen walked(true);
    kept.generation = 1;
    for (Screen* s : { &kept, &walked }) {
        s->roots = roots;
        for (Node const& f : roots)
            s->sidebar.open_folders.insert(f.path);
        s->run();
        gui::ScrollArea::scroll_to(s->frames.ctx(), gui::id::make("tree"), { 0.0f, 60.0f * ROW_HEIGHT });
    }

    struct Change {
        std::string_view what;
        std::function<void(Screen&)> apply;
    };
    // A change to the tree itself comes with a new generation.
    auto walked_again = [](Screen& s) { s.generation += s.generation != 0 ? 1 : 0; };
    // The changes build on one another and are never undone, except where a later one does so
    // itself, so their order matters. Only adding a note and emptying a folder raise the
    // generation. Opening, hiding, showing, renaming and revealing don't, and kept heights must
    // follow those all the same.
    std::vector<Change> const changes {
        { "nothing", [](Screen&) {} },
        { "a folder above the view closed", [](Screen& s) { s.sidebar.open_folders.erase("/v/f11"); } },
        { "it opened again", [](Screen& s) { s.sidebar.open_folders.insert("/v/f11"); } },
        { "an entry above hidden", [](Screen& s) { s.hidden.insert("/v/f12/n2.md"); } },
        { "hidden entries shown", [](Screen& s) { s.show_hidden = true; } },
        { "a note added above",
            [&](Screen& s) {
                s.roots[1].children->push_back(file("/v/f11/n5.md"));
                walked_again(s);
            } },
        { "a folder above emptied",
            [&](Screen& s) {
                s.roots[2].children->clear();
                walked_again(s);
            } },
        { "a row above renamed",
            [](Screen& s) {
                s.sidebar.rename = Rename { "/v/f10/n1.md", "n1", false };
            } },
        { "a row below revealed", [](Screen& s) { s.sidebar.show_path("/v/f38/n3.md", fs::path("/v")); } },
    };
    for (Change const& change : changes) {
        for (Screen* s : { &kept, &walked }) {
            change.apply(*s);
            s->run();
            s->run();
        }
        auto const rows = tree_rows(walked);
        // Two empty lists would be equal too, so the walked screen must first be seen to draw a
        // fair number of rows.
        EXPECT_GT(rows.size(), 10u) << change.what;
        EXPECT_EQ(tree_rows(kept), rows) << change.what;
    }
    // By now the list has been scrolled to f38 near its end, while the row being renamed is in the
    // first folder, far above the view.
    EXPECT_NE(node_of(kept, "/v/f10/n1.md"), nullptr) << "the renamed row draws out of sight";
}

// Seeds.md is dropped because its folder Garden is picked as well: moving the folder takes it
// along, and moving it a second time would fail.
TEST(SidebarTree, TopsLeaveOutWhatLiesInsideAnotherPicked)
{
    Screen s;
    s.sidebar.open_folders = { "/v/Garden" };
    s.sidebar.picked = { "/v/notes.pdf", "/v/Garden/Seeds.md", "/v/Garden", "/v/Gone.md", "/v/Elsewhere.md" };
    // No frame is run: `tops` works from the sidebar's state and the context alone, so the context
    // is taken after the open folders and picked entries are set.
    SidebarContext const c = s.context();
    // Display order first; entries not shown last, in path order.
    EXPECT_EQ(
        tops(s.sidebar, c), (std::vector<fs::path> { "/v/Garden", "/v/notes.pdf", "/v/Elsewhere.md", "/v/Gone.md" }));
}

TEST(SidebarFacts, CategoryByTheLastPart)
{
    struct Case {
        char const* path;
        char const* label;
        char const* colour;
    };
    // The last extension decides, whatever its case, and is written in capitals where the label
    // names it: x.tar.gz is a "GZ archive". A leading dot alone makes no extension, so .gitignore
    // is a plain "File", as are a name without a dot and the path part "..". An extension of no
    // known kind, as in model.stl, is still named.
    Case const cases[] = {
        { "/v/.gitignore", "File", "teal" },
        { "/v/cat.JPG", "JPG image", "blue" },
        { "/v/x.tar.gz", "GZ archive", "yellow" },
        { "/v/song.flac", "FLAC audio", "purple" },
        { "/v/clip.webm", "WEBM video", "pink" },
        { "/v/conf.toml", "TOML text file", "gray" },
        { "/v/book.PDF", "PDF document", "red" },
        { "/v/letter.docx", "Document", "blue" },
        { "/v/sums.csv", "Spreadsheet", "green" },
        { "/v/talk.key", "Presentation", "orange" },
        { "/v/model.stl", "STL file", "teal" },
        { "/v/Makefile", "File", "teal" },
        { "/v/dots/..", "File", "teal" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(category(c.path), (Category { c.label, c.colour })) << c.path;
}

TEST(SidebarFacts, DatesPreferTheFrontMatterThenTheFile)
{
    // A fixed time is passed in, so the words don't depend on when the test runs. 120 seconds
    // earlier becomes "2 minutes ago", and 3 times 86400 seconds "3 days ago".
    std::uint64_t const now = 1'700'000'000;
    wendle_core::vault::FileInfo info;
    info.modified = now - 120;
    info.created = now - 3 * 86400;
    EXPECT_EQ(date_lines(info, now),
        (std::vector<DateLine> {
            { Icon::Clock, "Updated", "2 minutes ago" }, { Icon::Calendar, "Created", "3 days ago" } }));

    // This text is no date that can be read, so it is shown as written instead of falling back to
    // the file's own time. The creation text can be read as a date, and is told as an age.
    info.updated_text = "someday";
    info.created_text = "2023-11-13";
    auto lines = date_lines(info, now);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].value, "someday");
    // The expected words come from the same parsing and wording functions, so the check is about
    // which date was used: the front matter's day and not the file's time three days back.
    EXPECT_EQ(lines[1].value,
        wendle_core::time::ago(static_cast<std::uint64_t>(*wendle_core::time::parse("2023-11-13")), now));

    // Without a date from either source the line is left out, so a hover card doesn't show a label
    // with nothing beside it.
    EXPECT_TRUE(date_lines(wendle_core::vault::FileInfo {}, now).empty());
}

} // namespace tree_tests
