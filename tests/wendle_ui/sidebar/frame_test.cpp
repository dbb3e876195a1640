// The sidebar's frame: the tree's keys, the header, the list's empty space,
// a press elsewhere, the background and the width handle.

#include <gtest/gtest.h>

#include "sidebar_screen.hpp"
#include "wendle_ui/backdrop.hpp"
#include "wendle_ui/theme/color.hpp"

namespace frame_tests {

using namespace sidebar_test;
using gui::Key;

// Gives the tree's keyboard target the focus, as a click on a row does.
void focus_keys(Screen& s)
{
    // The hook is set for one frame and then cleared. The second frame shows that the keys hold
    // the focus on their own, without being asked for again.
    s.before = [](gui::Context& ctx) { gui::request_focus(ctx, keys_id()); };
    s.run();
    s.before = nullptr;
    s.run();
    // A failed ASSERT returns from this helper alone; the calling test goes on.
    ASSERT_TRUE(s.keys_focused());
}

TEST(SidebarKeys, ActOnTheFocusedAndPickedRows)
{
    // The first fields are the state before the key, the last three the state after it.
    struct Case {
        char const* name;
        std::optional<fs::path> focused;
        std::set<fs::path> picked;
        Key key;
        gui::Modifiers modifiers;
        Actions expected;
        std::set<fs::path> picked_after;
        bool focused_after;
        bool keys_after;
    };
    gui::Modifiers const none;
    // With two or more rows picked, Delete acts on the picked ones; with one or none it acts on
    // the focused row. Seeds.md is left out of the first result because it lies in Garden, which
    // is trashed as a whole. Deleting changes neither the picked rows nor the focus: the tree just
    // returns an action.
    std::vector<Case> const cases {
        { "two picked + Delete trashes the top-most, in display order", "/v/Welcome.md",
            { "/v/Welcome.md", "/v/Garden/Seeds.md", "/v/Garden" }, Key::Delete, none,
            { action::TrashMany { { "/v/Garden", "/v/Welcome.md" } } },
            { "/v/Welcome.md", "/v/Garden/Seeds.md", "/v/Garden" }, true, true },
        { "one picked + Delete trashes the focused row, not the picked one", "/v/Welcome.md", { "/v/Garden/Seeds.md" },
            Key::Delete, none, { action::Trash { "/v/Welcome.md" } }, { "/v/Garden/Seeds.md" }, true, true },
        { "Backspace", "/v/notes.pdf", {}, Key::Backspace, none, { action::Trash { "/v/notes.pdf" } }, {}, true, true },
        { "Ctrl+Backspace", "/v/Garden", {}, Key::Backspace, ctrl(), { action::Trash { "/v/Garden" } }, {}, true,
            true },
        { "Enter on a note opens it in a new tab", "/v/Welcome.md", {}, Key::Enter, none,
            { action::Open { "/v/Welcome.md", true } }, {}, true, true },
        { "Enter on a folder", "/v/Garden", {}, Key::Enter, none, {}, {}, true, true },
        { "Enter with several picked", "/v/Welcome.md", { "/v/Welcome.md", "/v/notes.pdf" }, Key::Enter, none, {},
            { "/v/Welcome.md", "/v/notes.pdf" }, true, true },
        { "Escape with several picked empties them only", "/v/Welcome.md", { "/v/Welcome.md", "/v/notes.pdf" },
            Key::Escape, none, {}, {}, true, true },
        { "Escape with one picked lets go of the row and the focus", "/v/Welcome.md", { "/v/Welcome.md" }, Key::Escape,
            none, {}, { "/v/Welcome.md" }, false, false },
    };
    for (Case const& c : cases) {
        Screen s;
        // Garden has to be open for Seeds.md to be a row on display.
        s.sidebar.open_folders.insert("/v/Garden");
        focus_keys(s);
        // Set after the focus has settled, so that the key under test is the first thing to act on
        // this state.
        s.sidebar.focused = c.focused;
        s.sidebar.picked = c.picked;
        EXPECT_EQ(s.key(c.key, c.modifiers), c.expected) << c.name;
        EXPECT_EQ(s.sidebar.picked, c.picked_after) << c.name;
        EXPECT_EQ(s.sidebar.focused.has_value(), c.focused_after) << c.name;
        EXPECT_EQ(s.keys_focused(), c.keys_after) << c.name;
    }
}

TEST(SidebarKeys, TwoEscapesLetGoOfPickedThenFocused)
{
    Screen s;
    focus_keys(s);
    s.sidebar.focused = "/v/Welcome.md";
    s.sidebar.picked = { "/v/Welcome.md", "/v/notes.pdf" };
    // With two rows picked the first Escape empties the picked set and stops there, so the focused
    // row and the keyboard focus survive until the second one.
    s.key(Key::Escape);
    EXPECT_TRUE(s.sidebar.picked.empty());
    EXPECT_TRUE(s.sidebar.focused && s.keys_focused());
    s.key(Key::Escape);
    EXPECT_FALSE(s.sidebar.focused);
    EXPECT_FALSE(s.keys_focused());
}

TEST(SidebarKeys, RenamingKeysReachTheField)
{
    Screen s;
    focus_keys(s);
    s.sidebar.focused = "/v/Welcome.md";
    // The renamed row and the focused row differ on purpose: if the tree still took Delete, an
    // action to trash Welcome.md would come back.
    s.sidebar.rename = Rename { "/v/notes.pdf", "notes.pdf", false };
    // Two frames let the rename field appear and take the keyboard before a key is sent.
    s.run();
    s.run();
    for (Key k : { Key::Delete, Key::Backspace })
        EXPECT_TRUE(s.key(k).empty());
    EXPECT_TRUE(s.sidebar.focused);
    ASSERT_TRUE(s.sidebar.rename);
    // The field took them: it has lost the selected name and a further char.
    EXPECT_EQ(s.sidebar.rename->text, "");
}

TEST(SidebarFrame, APressElsewhereLetsGoOfTheRows)
{
    Screen s;
    focus_keys(s);
    s.sidebar.focused = "/v/Welcome.md";
    s.sidebar.picked = { "/v/Welcome.md", "/v/notes.pdf" };
    // This point lies to the right of the sidebar.
    s.click({ 500, 300 });
    EXPECT_FALSE(s.sidebar.focused);
    EXPECT_TRUE(s.sidebar.picked.empty());
    EXPECT_FALSE(s.keys_focused());

    // A press inside keeps them.
    s.sidebar.focused = "/v/Welcome.md";
    // This point is inside the sidebar but below its rows, so what matters is the sidebar's area
    // and not whether a row was hit.
    s.click({ 100, 560 });
    EXPECT_TRUE(s.sidebar.focused);
}

TEST(SidebarFrame, HeaderButtonsAndEmptyListSpace)
{
    using gui::input::PointerButton;
    struct Case {
        char const* name;
        gui::Pos2 at;
        PointerButton button;
        Actions expected;
    };
    // The button positions count from the right edge, 30 points apart, and WIDTH - 37 falls in the
    // gap between two of them. The menu case presses slightly off the button's middle, at (WIDTH -
    // 50, 22), so that the reported position is seen to be the pointer's own.
    std::vector<Case> const cases {
        { "hide", { WIDTH - 22, 20 }, PointerButton::Primary, { action::HideSidebar {} } },
        { "new note", { WIDTH - 52, 20 }, PointerButton::Primary, { action::NewNote {} } },
        { "new menu at the pointer", { WIDTH - 50, 22 }, PointerButton::Secondary,
            { action::NewMenu { { WIDTH - 50, 22 } } } },
        { "settings", { WIDTH - 82, 20 }, PointerButton::Primary, { action::OpenSettings {} } },
        { "between the buttons", { WIDTH - 37, 20 }, PointerButton::Primary, {} },
        { "the notes menu below the rows", { 100, 500 }, PointerButton::Secondary,
            { action::SectionMenu { "notes", { 100, 500 } } } },
        { "a plain click below the rows", { 100, 500 }, PointerButton::Primary, {} },
    };
    for (Case const& c : cases) {
        Screen s;
        // A frame without input lays the header out before the click arrives.
        s.run();
        EXPECT_EQ(s.click(c.at, {}, c.button), c.expected) << c.name;
    }
}

TEST(SidebarFrame, TheVaultButtonTogglesItsPopoverAndAsksNothing)
{
    Screen s;
    s.run();
    // The popover is the sidebar's own state, flipped in place, so the caller gets no action
    // either time.
    EXPECT_TRUE(s.click({ 60, 20 }).empty());
    EXPECT_TRUE(s.sidebar.vault_open);
    EXPECT_TRUE(s.click({ 60, 20 }).empty());
    EXPECT_FALSE(s.sidebar.vault_open);
}

TEST(SidebarFrame, AnEmptyVaultHasNoListToOpenAMenuOn)
{
    Screen s;
    // Without roots there is no list to take the secondary click, while the header has to go on
    // working, as the last check shows.
    s.roots.clear();
    s.run();
    EXPECT_TRUE(s.click({ 100, 300 }, {}, gui::input::PointerButton::Secondary).empty());
    EXPECT_EQ(s.click({ WIDTH - 22, 20 }), (Actions { action::HideSidebar {} }));
}

TEST(SidebarFrame, BackgroundFollowsTheBackdropAndEndsInABorder)
{
    // The factors stand for an unchanged colour, a dimmed one, and a negative one that has to be
    // treated as 0.
    for (float const factor : { 1.0f, 0.6f, -2.0f }) {
        Screen s;
        // Set before the frame's content, so the sidebar already finds the backdrop when it
        // paints.
        s.before = [&](gui::Context& ctx) {
            wendle_ui::backdrop::Solid solid;
            solid.sidebar = factor;
            wendle_ui::backdrop::set(ctx, solid);
        };
        s.run();
        gui::Color32 const want
            = factor < 1.0f ? wendle_ui::theme::scaled(s.theme.sidebar, std::max(factor, 0.0f)) : s.theme.sidebar;
        bool filled = false;
        bool border = false;
        // Other shapes are painted too, so both flags collect over the whole list. The fill must
        // cover the sidebar's exact rectangle, and the border runs at WIDTH - 0.5, the middle of
        // the last column of points, which keeps a line one point wide inside the sidebar.
        for (auto const& shape : s.last->shapes) {
            if (auto const* r = std::get_if<gui::shape::RectShape>(&shape.shape.value))
                filled |= r->rect == s.rect() && r->fill == want;
            if (auto const* l = std::get_if<gui::shape::LineSegmentShape>(&shape.shape.value))
                border |= l->points[0] == gui::Pos2 { WIDTH - 0.5f, 0 }
                    && l->points[1] == gui::Pos2 { WIDTH - 0.5f, 600 } && l->stroke.color == s.theme.border;
        }
        EXPECT_TRUE(filled) << factor;
        EXPECT_TRUE(border) << factor;
    }
}

TEST(SidebarFrame, TheWidthHandleKeepsItsRangeAndReportsTheEndOnce)
{
    // The first two pull far beyond the limits on either side; the third asks for 260 + 30 = 290.
    for (float const delta : { 1000.0f, -1000.0f, 30.0f }) {
        gui_test::Frames frames { { 900, 600 } };
        Sidebar sidebar;
        wendle_ui::theme::Theme const theme = wendle_ui::theme::Theme::dark();
        std::vector<bool> ended;
        auto frame = [&](std::vector<gui::input::Event> events) {
            frames.run(std::move(events), [&](gui::Context& ctx) {
                gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("screen"), ctx.screen_rect());
                // The handle is placed from the current width in every frame, so it follows the
                // drag. One result per frame is kept, to see when the end was reported.
                ended.push_back(
                    resize_handle(ui, gui::Rect::from_min_size({ 0, 0 }, { sidebar.width, 600 }), sidebar, theme));
            });
        };
        // On the edge of a sidebar of the starting width, and well below the header.
        gui::Pos2 const grip { 260, 300 };
        frame({ gui_test::moved(grip) });
        frame({ gui_test::pressed(grip) });
        // The drag comes in four equal steps, so the width must follow from where the drag began;
        // adding up clamped steps wrongly would miss the end value.
        for (int step = 1; step <= 4; ++step)
            frame({ gui_test::moved({ grip.x + delta * static_cast<float>(step) / 4.0f, 300 }) });
        frame({ gui_test::released({ grip.x + delta, 300 }) });
        // One more frame after the release shows that the end isn't reported again. It also makes
        // the release the last frame but one, which the final check looks at.
        frame({});
        EXPECT_EQ(sidebar.width, std::clamp(260.0f + delta, MIN_WIDTH, MAX_WIDTH)) << delta;
        EXPECT_EQ(std::ranges::count(ended, true), 1) << delta;
        EXPECT_TRUE(ended[ended.size() - 2]) << delta;
    }
}

TEST(SidebarFrame, TheHeaderAboveTheListIsNoHandle)
{
    gui_test::Frames frames { { 900, 600 } };
    Sidebar sidebar;
    wendle_ui::theme::Theme const theme = wendle_ui::theme::Theme::dark();
    auto frame = [&](std::vector<gui::input::Event> events) {
        frames.run(std::move(events), [&](gui::Context& ctx) {
            gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("screen"), ctx.screen_rect());
            (void)resize_handle(ui, gui::Rect::from_min_size({ 0, 0 }, { sidebar.width, 600 }), sidebar, theme);
        });
    };
    // The same kind of drag, 100 points to the right, but at the height of the header buttons,
    // where the edge must not react.
    frame({ gui_test::moved({ 260, 20 }) });
    frame({ gui_test::pressed({ 260, 20 }) });
    frame({ gui_test::moved({ 360, 20 }) });
    frame({ gui_test::released({ 360, 20 }) });
    EXPECT_EQ(sidebar.width, DEFAULT_WIDTH);
}

TEST(SidebarFrame, VaultNameIsTheFoldersLastPart)
{
    // A path that ends in a separator has an empty filename in the standard library, so the second
    // line guards against a vault without a name.
    EXPECT_EQ(vault_name(fs::path("/home/a/Notes")), "Notes");
    EXPECT_EQ(vault_name(fs::path("/home/a/Notes/")), "Notes");
    EXPECT_EQ(vault_name(std::nullopt), "No vault");
}

} // namespace frame_tests
