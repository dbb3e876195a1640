// The status bar: its item registry, the texts it writes for a tab's facts,
// and what a headless frame draws and gives back.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "wendle_ui/statusbar/bar.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace statusbar_tests {

using gui::Pos2;
using gui::Rect;
using gui::Ui;
using gui::accessibility::Role;
using kit_test::box;
using kit_test::Screen;
using namespace wendle_ui::statusbar;
using namespace gui_test;
using Events = std::vector<gui::input::Event>;

// The text is made from the id, so items made here can be told apart by either. The side defaults
// to the right, as in `StatusItem::make`.
StatusItem item(std::string id, std::int32_t order, Side side = Side::Right)
{
    StatusItem i = StatusItem::make(id, "Text " + id);
    i.order = order;
    i.side = side;
    return i;
}

// Keeps the order of the list, so one comparison checks both which items are there and how they
// are sorted.
std::vector<std::string> ids(std::vector<StatusItem> const& items)
{
    std::vector<std::string> out;
    for (auto const& i : items)
        out.push_back(i.id);
    return out;
}

// An item is known by its owner and its id together. Two owners may both have an "x", and setting
// or clearing one leaves the other alone.
TEST(StatusRegistry, StoresByOwnerAndSortsStably)
{
    StatusItem fresh = StatusItem::make("sync", "Synced");
    EXPECT_EQ(fresh.hint, "");
    EXPECT_EQ(fresh.order, 0);
    EXPECT_EQ(fresh.side, Side::Right);
    EXPECT_FALSE(fresh.command || fresh.color || fresh.icon_color || fresh.plugin || fresh.icon || fresh.card);

    // "early" is set last but has order -1, so it must come out first. The two items with order 5
    // must keep the order in which they were first set.
    StatusRegistry reg;
    reg.set("a", item("x", 5));
    reg.set("b", item("x", 5));
    reg.set("a", item("early", -1));
    StatusItem changed = item("x", 5);
    changed.text = "Changed";
    // Setting the same owner and id again replaces the item where it stands. The changed one is
    // still before b's, at index 1, and isn't moved behind it as a newly added one would be.
    reg.set("a", changed);
    // A maker is asked anew for each context and may give nothing, in which case no item appears.
    // This one needs words to count.
    reg.register_maker("b", [](StatusContext const& c) -> std::optional<StatusItem> {
        if (c.words == 0)
            return std::nullopt;
        return item("made", 5);
    });
    // A second maker of the same owner is added beside the first and doesn't replace it, as the
    // list with both "first" and "made" shows.
    reg.register_maker("b", [](StatusContext const&) { return std::optional<StatusItem>(item("first", -9)); });

    EXPECT_EQ(ids(reg.kept()), (std::vector<std::string> { "early", "x", "x" }));
    EXPECT_EQ(reg.kept()[1].text, "Changed");
    StatusContext words { "a.md", nullptr, 1, 1, 12 };
    // Kept and made items are sorted together by order. "made" ties with the two kept items at 5
    // and comes after them.
    EXPECT_EQ(ids(reg.items(words)), (std::vector<std::string> { "first", "early", "x", "x", "made" }));
    // An empty context has no words, so the first maker gives nothing and "made" is missing.
    EXPECT_EQ(ids(reg.items({})), (std::vector<std::string> { "first", "early", "x", "x" }));

    reg.clear("b", "x");
    EXPECT_EQ(ids(reg.kept()), (std::vector<std::string> { "early", "x" }));
    // Unregistering an owner takes its makers along with its items. "first" would otherwise still
    // be in the next list.
    reg.unregister("b");
    EXPECT_EQ(ids(reg.items(words)), (std::vector<std::string> { "early", "x" }));
    reg.unregister("a");
    EXPECT_TRUE(reg.kept().empty());
}

TEST(StatusWords, TextsOfTheFacts)
{
    struct Case {
        std::string got;
        std::string want;
    };
    // The fields are the cards, the arrows and the zoom, in that order. The two boards cover the
    // singular and plural of both words between them.
    BoardInfo one { 1, 0, 1.0f };
    BoardInfo many { 12, 1, 1.5f };
    // Reading time is reckoned at 220 words a minute and rounded up, so 220 words are about a
    // minute and 221 already two. The badge stops counting at 99 and shows "99+" from 100 on,
    // while its hint still gives the full number.
    std::vector<Case> const cases = {
        { words::count(1), "1 word" },
        { words::count(0), "0 words" },
        { words::reading(0), "Nothing to read yet" },
        { words::reading(1), "About a minute to read" },
        { words::reading(220), "About a minute to read" },
        { words::reading(221), "About 2 minutes to read" },
        { words::lines(1), "1 line" },
        { words::lines(40), "40 lines" },
        { words::caret(3, 7, 0), "Ln 3, Col 7" },
        { words::caret(3, 7, 12), "Ln 3, Col 7  (12 selected)" },
        { words::cursors(3), "3 cursors" },
        { words::badge(1), "1" },
        { words::badge(99), "99" },
        { words::badge(100), "99+" },
        { words::badge_hint(1), "One notice waiting" },
        { words::badge_hint(100), "100 notices waiting" },
        { words::board(one), "1 card, 0 arrows" },
        { words::board(many), "12 cards, 1 arrow" },
        { words::zoom(1.0f), "100%" },
        { words::zoom(1.5f), "150%" },
        { words::zoom(0.333f), "33%" },
        { words::offline(0), "Offline" },
        { words::offline(1), "Offline  \u00b7  1 change waiting" },
        { words::offline(3), "Offline  \u00b7  3 changes waiting" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.got, c.want);

    struct Crumbs {
        char const* path;
        std::vector<std::string_view> parts;
    };
    // Both kinds of slash divide a path, and empty parts between or before them are dropped. Only
    // one extension is taken off the last part: "notes.md.md" becomes "notes.md".
    for (Crumbs const& c : { Crumbs { "Projects/Plans/Trip.md", { "Projects", "Plans", "Trip" } },
             Crumbs { "a//b", { "a", "b" } }, Crumbs { "Boards\\Roadmap.canvas", { "Boards", "Roadmap" } },
             Crumbs { "/notes.md.md", { "notes.md" } }, Crumbs { "", {} } })
        EXPECT_EQ(words::crumbs(c.path), c.parts) << c.path;

    struct State {
        bool read_only, saving, edited;
        char const* text;
    };
    // The flags are switched off one after another from the front, which shows the order of
    // precedence: read-only hides saving, saving hides edited, and "Saved" is left when none of
    // them is set.
    for (State s : { State { true, true, true, "Only to read" }, State { false, true, true, "Saving" },
             State { false, false, true, "Edited" }, State { false, false, false, "Saved" } }) {
        TabInfo tab;
        tab.read_only = s.read_only;
        tab.saving = s.saving;
        tab.edited = s.edited;
        EXPECT_EQ(words::save_state(tab).text, s.text);
    }
}

// Draws the bar alone near the bottom of a window 400 points high. A test sets `tab`, runs
// `frame`, then looks at the last frame through `find`, `text` or `filled_under`. Changes to `tab`
// or `rect` show only after another frame.
struct StatusScreen : Screen {
    // The bar's place is separate from the window's size. A test that wants another width has to
    // set this too, as the constructor with a width changes only the window.
    Rect rect = box(0, 370, 600, 26);
    // Left empty, the bar is drawn with a null tab, as when no tab is open.
    std::optional<TabInfo> tab;

    StatusScreen()
        : Screen(true)
    {
    }
    explicit StatusScreen(float width)
        : Screen(true, wendle_ui::theme::Theme::dark(), { width, 400 })
    {
    }
    // Runs one frame and gives back the command the bar asks for, if there is one. Tooltips depend
    // on how long the pointer rests, so tests of them pass `time` themselves.
    std::optional<std::string> frame(Events events = {}, std::optional<double> time = std::nullopt)
    {
        std::optional<std::string> got;
        run([&](Ui& ui) { got = show(ui, rect, tab ? &*tab : nullptr, kit); }, std::move(events), time);
        return got;
    }
    gui::FullOutput const& out() { return frames.headless().output(); }
    std::optional<std::string> click(Pos2 at)
    {
        // The pointer arrives in a frame of its own, so the piece is already under it when the
        // press comes. Press and release then share one frame, whose command is the answer.
        frame({ moved(at) });
        return frame({ pressed(at), released(at) });
    }
    std::optional<gui::accessibility::Node> find(std::string_view label)
    {
        // The label must match in full, unlike in `text`, which takes a prefix. The node is copied
        // out, so it stays usable after later frames.
        for (auto const& n : out().accessibility->nodes)
            if (n.label == label)
                return n;
        return std::nullopt;
    }
    std::vector<gui::shape::TextShape> texts() { return kit_test::texts_of(out()); }
    std::optional<gui::shape::TextShape> text(std::string const& prefix)
    {
        return kit_test::text_starting(out(), prefix);
    }
    /// Whether a rounded fill of `color` lies under the text starting with `prefix`.
    bool filled_under(std::string const& prefix, gui::Color32 color)
    {
        // Looks for a shape filled with exactly this colour that holds the middle of the text. The
        // pill may thus be larger than the text, and its padding can change without breaking a
        // test. Missing text counts as not filled.
        auto t = text(prefix);
        if (!t)
            return false;
        Rect const r = kit_test::text_rect(*t);
        for (auto const& shape : kit_test::shapes_of<gui::shape::RectShape>(out()))
            if (shape.fill == color && shape.rect.contains(r.center()))
                return true;
        return false;
    }
};

TEST(StatusBar, NoteFactsRightToLeft)
{
    StatusScreen s;
    TabInfo tab;
    tab.path = "Projects/Plans/Trip.md";
    tab.words = 221;
    tab.line = 3;
    tab.column = 7;
    tab.selected = 12;
    tab.cursors = 2;
    tab.edited = true;
    // Holds the command a click gives, the number of notices and the badge's colour.
    tab.notices = NoticeBadge { "toggle_notices", 3, s.theme.warning };
    s.tab = tab;
    s.frame();
    s.frame();
    // Save state at the right, then the badge, the words, the caret, the cursors.
    std::vector<std::string> order;
    for (char const* prefix : { "2 cursors", "Ln 3, Col 7  (12 selected)", "221 words", "3", "Edited" })
        if (auto t = s.text(prefix))
            order.push_back(prefix);
    // Establishes that the five pieces are all drawn, since the loop below reads the text of each
    // prefix without checking that it is there.
    ASSERT_EQ(order.size(), 5u);
    float last = 0;
    // The badge isn't in this list, because its prefix "3" is too short to be sure which text it
    // finds.
    for (char const* prefix : { "2 cursors", "Ln 3", "221 words", "Edited" }) {
        float x = kit_test::text_rect(*s.text(prefix)).min.x;
        EXPECT_GT(x, last) << prefix;
        last = x;
    }
    EXPECT_EQ(s.find("221 words")->description, "About 2 minutes to read");
    // The badge is told by what it counts, the count in its description.
    EXPECT_EQ(s.find("Notifications")->role, Role::Button);
    EXPECT_EQ(s.find("Notifications")->description, "3 notices waiting");
    EXPECT_EQ(s.find("Edited")->role, Role::Label);
    EXPECT_TRUE(s.filled_under("Edited", s.theme.accent_soft));
    EXPECT_EQ(s.text("Edited")->fallback_color, s.theme.accent);
    // The bar doesn't carry out the command. It only names it, and the caller has to act on it.
    EXPECT_EQ(s.click(s.find("Notifications")->bounds.center()), "toggle_notices");

    // Breadcrumb: three parts, only the last in the strong colour.
    // Breadcrumb, once the caret's pieces leave it room: three parts, only
    // the last in the strong colour.
    s.tab->notices.reset();
    // With no selection and one cursor, both extra caret pieces go away. A single cursor is the
    // normal state and isn't mentioned, as the last line of the test checks.
    s.tab->selected = 0;
    s.tab->cursors = 1;
    s.frame();
    for (char const* part : { "Projects", "Plans" })
        EXPECT_EQ(s.text(part)->fallback_color, s.theme.text_faint) << part;
    EXPECT_EQ(s.text("Trip")->fallback_color, s.theme.text);
    EXPECT_FALSE(s.text("1 cursor"));
}

// Each key moves the caret's text, and with it the room the path has: a
// part that fits keeps its layout, one without the room is still cut.
TEST(StatusBar, ThePathKeepsItsLayoutWhileTheCaretMoves)
{
    // Comparing how the text looks wouldn't show whether it was laid out again, so this test
    // compares the layout objects themselves.
    StatusScreen s;
    TabInfo tab;
    tab.path = "Projects/Trip.md";
    tab.line = 3;
    tab.column = 7;
    s.tab = tab;
    s.frame();
    // The copy holds on to its galley. While it does, a new layout can't get the same address by
    // chance, so equal pointers further down really mean the same layout.
    auto const before = s.text("Trip");
    ASSERT_TRUE(before);
    s.tab->line = 77494;
    s.tab->column = 5561;
    s.frame();
    // Makes sure the caret's text did grow, and so took room from the path. Otherwise the kept
    // layout would prove nothing.
    ASSERT_TRUE(s.text("Ln 77494, Col 5561"));
    auto const after = s.text("Trip");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->galley.get(), before->galley.get());

    // 120 letters can't fit beside the caret. Keeping layouts must not go so far that such a name
    // is drawn uncut over its neighbour.
    s.tab->path = "Projects/" + std::string(120, 'x') + ".md";
    s.frame();
    auto const cut = s.text("xxx");
    ASSERT_TRUE(cut);
    EXPECT_LT(kit_test::text_rect(*cut).max.x, kit_test::text_rect(*s.text("Ln 77494")).min.x);
}

TEST(StatusBar, SaveStatesAndBoards)
{
    StatusScreen s;
    TabInfo tab;
    // Both flags are set: the words follow `read_only`, but the pill and the accent colour follow
    // `edited`.
    tab.read_only = true;
    tab.edited = true;
    s.tab = tab;
    s.frame();
    // A read-only note that changed under it: the faint dot, the accent text on the pill.
    EXPECT_EQ(s.text("Only to read")->fallback_color, s.theme.accent);
    EXPECT_TRUE(s.filled_under("Only to read", s.theme.accent_soft));
    auto dots = kit_test::shapes_of<gui::shape::CircleShape>(s.out());
    // Just one circle may be drawn, so a second dot for the edited state would fail here.
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0].fill, s.theme.text_faint);

    s.tab->read_only = false;
    s.tab->edited = false;
    s.frame();
    // The soft accent fill is for states that need notice. A saved note has the plain bar behind
    // its text.
    EXPECT_FALSE(s.filled_under("Saved", s.theme.accent_soft));
    EXPECT_EQ(s.find("Saved")->description, "Everything is saved");
    EXPECT_FALSE(s.text("Offline"));

    // A synced note whose server can't be reached: "Saved" is only this
    // computer's side, so what waits is said beside it, in the warning's
    // colour, to the left of the save state.
    s.tab->offline = 2;
    s.frame();
    ASSERT_TRUE(s.text("Offline"));
    EXPECT_EQ(s.text("Offline")->fallback_color, s.theme.warning);
    EXPECT_LT(kit_test::text_rect(*s.text("Offline")).min.x, kit_test::text_rect(*s.text("Saved")).min.x);
    // The accessibility label has the whole phrase with the number waiting.
    ASSERT_TRUE(s.find("Offline  \u00b7  2 changes waiting"));
    EXPECT_EQ(s.find("Offline  \u00b7  2 changes waiting")->description,
        "The server can't be reached. What you change is kept on this computer and sent when it's back.");
    // Cleared so that the board checks below start from an ordinary saved tab.
    s.tab->offline.reset();

    // A board has no words and no caret, so its own counts and its zoom take the place of those
    // pieces. The path stays, without the .canvas ending.
    s.tab->board = BoardInfo { 1, 0, 1.5f };
    s.tab->path = "Boards/Roadmap.canvas";
    s.frame();
    EXPECT_TRUE(s.text("1 card, 0 arrows"));
    EXPECT_TRUE(s.text("150%"));
    EXPECT_FALSE(s.text("0 words"));
    EXPECT_FALSE(s.text("Ln "));
    EXPECT_TRUE(s.text("Roadmap"));
}

TEST(StatusBar, ItemsOnBothSides)
{
    StatusScreen s;
    TabInfo tab;
    tab.path = "Inbox.md";
    // Twelve items are more than the right side has room for, so some have to be left out. Their
    // orders 0 to 11 put them before the two items added next.
    for (int i = 0; i < 12; ++i) {
        StatusItem it = item("r" + std::to_string(i), i);
        it.text = "Right item " + std::to_string(i);
        tab.items.push_back(it);
    }
    StatusItem unknown = item("odd", 20);
    unknown.text = "Odd";
    // A key the theme doesn't know must not lose the item: it is drawn in the muted text colour,
    // as one without a colour would be.
    unknown.color = "no_such_key";
    StatusItem hexed = item("hex", 21);
    hexed.text = "Hex";
    hexed.color = "#ff0000";
    hexed.command = "plugin.x.run";
    StatusItem left = item("l", 0, Side::Left);
    left.text = "Left side item";
    left.command = "plugin.x.left";
    tab.items.push_back(unknown);
    tab.items.push_back(hexed);
    tab.items.push_back(left);
    s.tab = tab;
    s.frame();

    // Right items end next to the built-in pieces in list order, and stop
    // once they pass 40 % of the bar: the earliest ones are left out.
    auto hex = s.text("Hex");
    auto odd = s.text("Odd");
    ASSERT_TRUE(hex && odd);
    // Odd has order 20 and Hex 21, so Odd stands further left. The later an item is in the list,
    // the nearer it is to the built-in pieces and the longer it keeps its room.
    EXPECT_LT(kit_test::text_rect(*odd).min.x, kit_test::text_rect(*hex).min.x);
    EXPECT_EQ(hex->fallback_color, gui::Color32::from_rgb(255, 0, 0));
    EXPECT_EQ(odd->fallback_color, s.theme.text_muted);
    EXPECT_FALSE(s.text("Right item 0"));
    // What was left out is said to be there, by how many.
    std::size_t left_out = 12;
    // Counts down from twelve by one for each item drawn. If five were drawn, seven would be left,
    // and the bar would have to show "+7".
    for (auto const& t : s.texts())
        left_out -= t.galley->job.text.starts_with("Right item") ? 1 : 0;
    // The test means nothing unless something was left out, so this stops it if the bar one day
    // has room for all twelve.
    ASSERT_GT(left_out, 0u);
    auto const more = s.find("+" + std::to_string(left_out));
    ASSERT_TRUE(more) << "the bar says that items are out of sight";
    EXPECT_EQ(more->description, std::to_string(left_out) + " more items don't fit in the status bar");
    EXPECT_LT(more->bounds.max.x, kit_test::text_rect(*odd).min.x) << "left of the items drawn";
    // Each drawn item ends (9 points after its text) right of the 40 % mark.
    for (auto const& t : s.texts()) {
        if (!t.galley->job.text.starts_with("Right item"))
            continue;
        // For the bar of 600 points the mark is at 240, so the text of a drawn item must end at
        // 231 or further right.
        EXPECT_GE(kit_test::text_rect(t).max.x + 9.0f, 0.4f * 600) << t.galley->job.text;
    }

    EXPECT_EQ(s.find("Odd")->role, Role::Label);
    EXPECT_EQ(s.click(s.find("Hex")->bounds.center()), "plugin.x.run");
    // An item without a command is only a label, and a click on it asks for nothing.
    EXPECT_EQ(s.click(s.find("Odd")->bounds.center()), std::nullopt);

    // Without the right items the left one surely has room, and answers clicks.
    std::erase_if(s.tab->items, [](StatusItem const& i) { return i.id != "l"; });
    s.frame();
    EXPECT_FALSE(s.text("+")) << "nothing left out, nothing said";
    ASSERT_TRUE(s.text("Left side item"));
    // On the left side the path comes first and the item follows it.
    EXPECT_LT(kit_test::text_rect(*s.text("Inbox")).max.x, kit_test::text_rect(*s.text("Left side item")).min.x);
    EXPECT_EQ(s.click(s.find("Left side item")->bounds.center()), "plugin.x.left");
}

TEST(StatusBar, MessageTakesRoomFromTheLeft)
{
    StatusScreen s;
    TabInfo tab;
    tab.path = "Inbox.md";
    StatusItem left = item("l", 0, Side::Left);
    left.text = "Left item";
    tab.items.push_back(left);
    s.tab = tab;
    // Drawn once without a message, to show that the item has room on its own. Only then can its
    // absence later be put down to the message.
    s.frame();
    EXPECT_TRUE(s.text("Left item"));
    // A message pulls the left side's limit 200 points in, or to 120 from the
    // bar's left edge.
    s.tab->message = "Copied the link";
    s.frame();

    // The item is left out whole, not cut short to fit what the message leaves.
    EXPECT_FALSE(s.text("Left item"));
    auto message = s.text("Copied the link");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->fallback_color, s.theme.accent);
}

// However narrow the bar (a side panel open takes the window's right), the
// message is one line inside the bar: the path gives way to it, and a long
// one is cut with its whole text in the tooltip.
TEST(StatusBar, TheMessageIsOneLineInsideTheBarAtAnyWidth)
{
    std::string const long_text = "Couldn't read Projects/Plans/Trip to the north.md: the file is damaged and "
                                  "nothing in it could be shown";
    std::string const three_lines = "Couldn't read 3 files:\nTrip.md is damaged\nPlan.canvas is damaged";
    // `path_shown` and `cut` are separate because the bar gives way in two steps: first the path
    // goes, and only if that isn't enough is the message cut.
    struct Case {
        std::string_view name;
        float width;
        std::string text;
        bool path_shown;
        bool cut;
    };
    // The same texts come back at different widths. "Copied the link" fits in 520 points once the
    // path is gone, while the long text is cut even in 900.
    Case const cases[] = {
        { "wide, short", 900.0f, "Copied the link", true, false },
        { "wide, long", 900.0f, long_text, true, true },
        { "a panel open, short", 520.0f, "Copied the link", false, false },
        { "a panel open, long", 520.0f, long_text, false, true },
        { "very narrow", 330.0f, "Restored the version", false, true },
        // A message of several lines is one line in the bar too, all of it
        // there or told whole by the tooltip.
        { "three lines", 900.0f, three_lines, true, false },
        { "three lines, a panel open", 520.0f, three_lines, false, true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        StatusScreen s;
        s.rect = box(0, 370, c.width, 26);
        TabInfo tab;
        tab.path = "Projects/Plans/Trip.md";
        // The facts for the right side are the same in all cases, so the room left for the message
        // changes only with the width.
        tab.words = 1200;
        tab.line = 12;
        tab.column = 30;
        tab.message = c.text;
        s.tab = tab;
        s.frame();
        std::vector<gui::shape::TextShape> const drawn = s.texts();
        // A cut message may keep little more than its start, so it is looked for by its first four
        // characters. They come before a line break in each text used here.
        auto const shown = std::ranges::find_if(
            drawn, [&](gui::shape::TextShape const& t) { return t.galley->job.text.starts_with(c.text.substr(0, 4)); });
        ASSERT_NE(shown, drawn.end());
        Rect const at = kit_test::text_rect(*shown);
        // One row even for the text with line breaks, which would otherwise run out of the bar's
        // height.
        EXPECT_EQ(shown->galley->rows.size(), 1u) << "one line";
        EXPECT_GE(at.min.y, s.rect.min.y);
        EXPECT_LE(at.max.y, s.rect.max.y);
        EXPECT_GE(at.min.x, s.rect.min.x);
        // Nothing is edited, so "Saved" is the rightmost piece.
        EXPECT_LT(at.max.x, kit_test::text_rect(*s.text("Saved")).min.x) << "left of the right side";
        EXPECT_EQ(s.text("Trip").has_value(), c.path_shown);
        EXPECT_EQ(shown->galley->elided, c.cut);
        std::string whole = c.text;
        // In the bar and in the tooltip, line breaks become spaces. The accessibility label keeps
        // the text as given, which is why `find` is called with `c.text` and not with this copy.
        std::ranges::replace(whole, '\n', ' ');
        if (!c.cut) {
            EXPECT_EQ(shown->galley->job.text, whole) << "all of it in the bar";
        }
        std::optional<gui::accessibility::Node> const node = s.find(c.text);
        ASSERT_TRUE(node) << "read whole by a screen reader";
        if (c.cut) {
            Pos2 const on = node->bounds.center();
            // The pointer comes to rest at time 0, and twelve frames of 0.1 s carry the clock to
            // 1.2 s without another move, long enough for the tooltip to open.
            s.frame({ moved(on) }, 0.0);
            for (int i = 1; i <= 12; ++i)
                s.frame({}, 0.1 * i);
            std::vector<gui::shape::TextShape> const all = s.texts();
            // The text cut in the bar is among the drawn texts as well, so being whole isn't
            // enough: the one looked for must also not be elided.
            EXPECT_TRUE(std::ranges::any_of(all, [&](gui::shape::TextShape const& t) {
                return t.galley->job.text == whole && !t.galley->elided;
            })) << "the tooltip tells it whole";
        }
    }
}

// However narrow the bar (a pane squeezed by the sidebar and a panel, or a
// large zoom), what it shows lies inside it and nothing over anything else:
// the pieces without room are left out, the least wanted first, the path's
// icon with the path.
TEST(StatusBar, PiecesWithoutRoomAreLeftOutRatherThanDrawnOverOthers)
{
    using wendle_ui::widgets::testing::IconCall;
    using wendle_ui::widgets::testing::WatchIcons;
    // Most wanted first: the save state, the badge, the words, the caret, the path.
    std::vector<std::string> const wanted { "Edited", "3", "101 words", "Ln 3, Col 7", "Trip" };
    // Starts at the full count, so the widest bar has something to be compared with. From then on
    // it holds what the previous, wider bar showed.
    std::size_t shown_before = wanted.size();
    // Goes down in steps of 20 through 29 widths. These values are exact as floats, so the
    // comparison with 600 below holds.
    for (float width = 600.0f; width >= 40.0f; width -= 20.0f) {
        SCOPED_TRACE(width);
        StatusScreen s;
        s.rect = box(0, 370, width, 26);
        TabInfo tab;
        tab.path = "Projects/Trip.md";
        tab.words = 101;
        tab.line = 3;
        tab.column = 7;
        tab.edited = true;
        tab.notices = NoticeBadge { "toggle_notices", 3, s.theme.warning };
        s.tab = tab;
        std::vector<IconCall> icons;
        s.frame();
        {
            // Watching starts after the first frame and ends with this block, so `icons` has the
            // icons of one frame only. With two frames in it, each icon would seem to lie over
            // itself.
            WatchIcons watch([&](IconCall const& call) { icons.push_back(call); });
            s.frame();
        }
        std::vector<Rect> drawn;
        std::vector<std::string> texts;
        for (gui::shape::TextShape const& t : s.texts()) {
            drawn.push_back(kit_test::text_rect(t));
            texts.push_back(t.galley->job.text);
        }
        for (IconCall const& icon : icons)
            drawn.push_back(icon.rect);
        // Compares each pair of texts and icons once. Both rectangles are shrunk by half a point,
        // so neighbours that merely touch don't count as overlapping.
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_GE(drawn[i].min.x, s.rect.min.x) << i;
            EXPECT_LE(drawn[i].max.x, s.rect.max.x) << i;
            for (std::size_t j = i + 1; j < drawn.size(); ++j)
                EXPECT_FALSE(drawn[i].shrink(0.5f).intersects(drawn[j].shrink(0.5f))) << i << " over " << j;
        }
        std::size_t shown = 0;
        // Counts how many pieces are shown from the front of `wanted`, stopping at the first one
        // missing. Texts must match in full here, so "3" isn't mistaken for the start of another
        // piece.
        while (shown < wanted.size() && std::ranges::find(texts, wanted[shown]) != texts.end())
            ++shown;
        // After the first missing piece none of the others may be shown. A small piece must not
        // slip into a gap that a more wanted one was too wide for.
        for (std::size_t left_out = shown; left_out < wanted.size(); ++left_out)
            EXPECT_EQ(std::ranges::find(texts, wanted[left_out]), texts.end()) << wanted[left_out] << " shown";
        // A piece that went away must not come back as the bar narrows further, or pieces would
        // flicker in and out while a panel is dragged.
        EXPECT_LE(shown, shown_before) << "a narrower bar shows no more";
        shown_before = shown;
        if (width == 600.0f) {
            EXPECT_EQ(shown, wanted.size()) << "all of it where there is room";
        }
    }
    EXPECT_EQ(shown_before, 0u) << "40 points hold none of it";
}

// A plugin's item is one line of the bar whatever its text: cut with "…"
// to the room it has and told whole by its tooltip, or left out for the
// "+1"; never drawn outside the bar, and never laid out at its full length.
TEST(StatusBar, AnItemOfAnyLengthIsOneLineInsideTheBar)
{
    std::string room_wide;
    {
        StatusScreen probe;
        // Text can only be measured with a `Ui`, so the text is made inside a frame. Words are
        // added until it is at least 420 points wide, whatever the font's letter widths.
        probe.run([&](Ui& ui) {
            while (probe.kit.text_width(ui, room_wide, 12.0f, 500.0f) < 420.0f)
                room_wide += "word ";
        });
    }
    std::string lines;
    // Lines of 18 characters are added until there are at least 544, which takes 31 lines and 558
    // characters.
    while (lines.size() < 544)
        lines += "sprint 12: 4 open\n";
    // One word without a space or line break, so cutting at word ends wouldn't help.
    std::string const huge(100'000, 'w');
    struct Length {
        char const* name;
        std::string text;
        bool cut;
    };
    Length const lengths[] = {
        { "one character", "1", false },
        { "420 points", room_wide, true },
        { "544 characters over lines", lines, true },
        { "100 KB", huge, true },
    };
    // Two sides, three widths and four lengths make 24 screens.
    for (Side side : { Side::Right, Side::Left }) {
        for (float width : { 1280.0f, 700.0f, 360.0f }) {
            for (Length const& length : lengths) {
                SCOPED_TRACE(std::string(length.name) + (side == Side::Right ? ", right, " : ", left, ")
                    + std::to_string(width));
                // Here the window is made as wide as the bar, unlike in the tests that set only
                // `rect`, so the bar's right end is the window's edge.
                StatusScreen s(width);
                s.rect = box(0, 370, width, 26);
                TabInfo tab;
                tab.path = "Inbox.md";
                tab.words = 12;
                StatusItem it = item("p", 0, side);
                it.text = length.text;
                it.hint = "From the sprint plugin";
                tab.items.push_back(it);
                s.tab = tab;
                s.frame();
                s.frame();
                bool shown = false;
                // The place, height and length checks hold for all texts in the bar, not just the
                // item's. A long item must not push another piece out either.
                for (gui::shape::TextShape const& t : s.texts()) {
                    Rect const at = kit_test::text_rect(t);
                    EXPECT_GE(at.min.y, s.rect.min.y) << t.galley->job.text.substr(0, 20);
                    EXPECT_LE(at.max.y, s.rect.max.y) << t.galley->job.text.substr(0, 20);
                    EXPECT_GE(at.min.x, s.rect.min.x);
                    EXPECT_LE(at.max.x, s.rect.max.x);
                    EXPECT_EQ(t.galley->rows.size(), 1u);
                    // An item of 100,000 letters has to be shortened before it is laid out.
                    // Leaving the cutting to the layout would still look right but cost a full
                    // layout of the text.
                    EXPECT_LE(t.galley->job.text.size(), 1000u) << "laid out at its full length";
                    // The item's own text is known by its first three characters, which survive a
                    // cut. If the item was left out for the "+1", `shown` stays false.
                    if (length.text.starts_with(t.galley->job.text.substr(0, 3))) {
                        shown = true;
                        // There are two ways to be cut: by the layout, which marks the galley as
                        // elided, or beforehand, which leaves a text ending in "…". Either will
                        // do, and a text that fits may show neither.
                        EXPECT_EQ(t.galley->elided || t.galley->job.text.ends_with("\u2026"), length.cut);
                        // An item gets at most 420 points, even in a bar of 1280. The half point
                        // is for rounding.
                        EXPECT_LE(at.width(), 420.5f);
                    }
                }
                // The tooltip is checked only for an item that was drawn and cut. The 100 KB text
                // is passed over, as it isn't expected whole there.
                if (!shown || !length.cut || length.text.size() > 1000)
                    continue;
                // Resting on it shows it whole, its lines apart by spaces.
                std::optional<gui::accessibility::Node> node;
                // Looked for by the start of the label, so the check doesn't depend on how much of
                // the text the label holds.
                for (auto const& n : s.out().accessibility->nodes)
                    if (n.label.starts_with(length.text.substr(0, 12)))
                        node = n;
                ASSERT_TRUE(node);
                s.frame({ moved(node->bounds.center()) }, 0.0);
                for (int i = 1; i <= 12; ++i)
                    s.frame({}, 0.1 * i);
                std::string whole = length.text;
                std::ranges::replace(whole, '\n', ' ');
                // Only the start has to match, so the tooltip may go on after the item's text, for
                // instance with its hint.
                EXPECT_TRUE(std::ranges::any_of(s.texts(), [&](gui::shape::TextShape const& t) {
                    return t.galley->job.text.starts_with(whole) && !t.galley->elided;
                })) << "the tooltip tells it whole";
            }
        }
    }
}

TEST(StatusBar, ItemCardShowsInsteadOfTheHint)
{
    namespace view = wendle_plugin::view;
    StatusScreen s;
    TabInfo tab;
    tab.path = "Inbox.md";
    StatusItem synced = StatusItem::make("sync", "Synced");
    synced.plugin = "sync";
    synced.hint = "Everything is on the server";
    // The card is a small view tree of a caption and a note. The caption is drawn in capitals, so
    // the test looks for "SYNC".
    synced.card = view::Node::column({ view::Node::caption("Sync"), view::Node::note("Last synced a minute ago") });
    tab.items = { synced };
    s.tab = tab;
    s.frame({}, 0.0);
    // The place is taken from a first frame, as the item has none until it has been drawn.
    Pos2 const at = s.find("Synced")->bounds.center();
    // The hint isn't lost when there is a card: it remains the item's description for screen
    // readers, and only the hover shows the card in its place.
    EXPECT_EQ(s.find("Synced")->description, "Everything is on the server");
    s.frame({ moved(at) }, 0.0);
    for (int i = 1; i <= 10; ++i)
        s.frame({}, 0.1 * i);
    auto note = s.text("Last synced");
    ASSERT_TRUE(note);
    EXPECT_TRUE(s.text("SYNC"));
    // The card replaces the hint and isn't added to it, so the hint's text must not be painted
    // anywhere.
    EXPECT_FALSE(s.text("Everything is on the server"));
    // Above the bar, which sits at the window's bottom.
    EXPECT_LT(kit_test::text_rect(*note).max.y, s.rect.min.y);
}

TEST(StatusBar, NoTabPaintsOnlyTheBackground)
{
    StatusScreen s;
    s.frame();
    // The point is halfway along the bar and 13 points below its top, its middle. With no tab
    // there is nothing there to answer a click.
    EXPECT_EQ(s.click({ 300, 383 }), std::nullopt);
    EXPECT_TRUE(s.texts().empty());
    auto fills = kit_test::shapes_of<gui::shape::RectShape>(s.out());
    // A single fill over the whole bar means that no empty pill or badge is painted either.
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].fill, s.theme.status_bar);
    EXPECT_EQ(fills[0].rect, s.rect);
}

} // namespace statusbar_tests
