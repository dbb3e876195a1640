// The version compare: which rows a comparison shows and folds, the dialog's
// size, and what its keys, buttons, folds and modes answer.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "wendle_ui/history_compare.hpp"
#include "widgets/kit_screen.hpp"

namespace history_compare_tests {

namespace hc = wendle_ui::history_compare;
using wendle_core::history::Change;
using wendle_core::history::ChangeKind;

// `n` unchanged lines with the changes given at their places.
std::vector<Change> compared(std::size_t n, std::vector<std::pair<std::size_t, ChangeKind>> const& at)
{
    // `n` counts all entries, changed ones included, and each place in `at` must be below `n`, as
    // it is used as an index unchecked. A changed entry keeps its "line i" text.
    std::vector<Change> changes(n);
    for (std::size_t i = 0; i < n; ++i)
        changes[i] = { ChangeKind::Same, "line " + std::to_string(i) };
    for (auto const& [place, kind] : at)
        changes[place].kind = kind;
    return changes;
}

std::string summary(std::vector<hc::Row> const& rows)
{
    std::string out;
    for (hc::Row const& row : rows) {
        if (auto const* fold = std::get_if<hc::row::Fold>(&row)) {
            out += "[" + std::to_string(fold->count) + "]";
        } else {
            auto const& line = std::get<hc::row::Line>(row);
            out += " " + (line.old_line ? std::to_string(*line.old_line) : "-") + "/"
                + (line.new_line ? std::to_string(*line.new_line) : "-");
        }
    }
    return out;
}

TEST(VersionCompareRows, FoldsWhatIsFarFromAChange)
{
    // Two 100-line texts differing only at line 50.
    std::vector<Change> hundred = compared(101, { { 49, ChangeKind::Removed }, { 50, ChangeKind::Added } });
    // Three unchanged lines stay on either side of a change. With changes at 49 and 50, entries 46
    // to 48 and 51 to 53 show, leaving 0 to 45 (46 lines) and 54 to 100 (47 lines) to fold.
    std::vector<hc::Row> const rows = hc::rows(hundred, {});
    EXPECT_EQ(summary(rows), "[46] 47/47 48/48 49/49 50/- -/50 51/51 52/52 53/53[47]");
    // A fold holds the index of its first entry and its length.
    EXPECT_EQ(rows.front(), (hc::Row { hc::row::Fold { 0, 46 } }));
    EXPECT_EQ(rows.back(), (hc::Row { hc::row::Fold { 54, 47 } }));

    // An opened fold shows its run, numbered on.
    std::vector<hc::Row> const opened = hc::rows(hundred, { 0 });
    // A fold is opened by the index it starts at. Its 46 lines join the 8 that already showed, and
    // the fold at 54 stays shut as the one remaining row.
    ASSERT_EQ(opened.size(), 46u + 8u + 1u);
    EXPECT_EQ(opened[0], (hc::Row { hc::row::Line { 1, 1, 0 } }));
    EXPECT_EQ(opened[45], (hc::Row { hc::row::Line { 46, 46, 45 } }));

    struct Case {
        char const* name;
        std::vector<Change> changes;
        std::string rows;
    };
    // With changes at 0 and 11, entries 4 to 7 are more than three away from either, and four are
    // enough to fold. With changes at 0 and 10 only 4 to 6 are left, and three are shown instead.
    Case const cases[] = {
        { "four far places fold", compared(12, { { 0, ChangeKind::Added }, { 11, ChangeKind::Added } }),
            " -/1 1/2 2/3 3/4[4] 8/9 9/10 10/11 -/12" },
        { "three far places show", compared(11, { { 0, ChangeKind::Added }, { 10, ChangeKind::Added } }),
            " -/1 1/2 2/3 3/4 4/5 5/6 6/7 7/8 8/9 9/10 -/11" },
        { "no change folds all", compared(8, {}), "[8]" },
        { "a short unchanged text shows", compared(3, {}), " 1/1 2/2 3/3" },
        { "nothing", {}, "" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(summary(hc::rows(c.changes, {})), c.rows) << c.name;
}

TEST(VersionCompareRows, DialogSize)
{
    // 1120 is 80 % of 1400 and 792 is 88 % of 900. The smaller window below gives up a larger
    // share of itself: 520 of 600 and 396 of 420.
    EXPECT_EQ(hc::size_in(kit_test::box(0, 0, 1400, 900)), gui::Vec2(1120.0f, 792.0f));
    EXPECT_EQ(hc::size_in(kit_test::box(0, 0, 600, 420)), gui::Vec2(520.0f, 396.0f));
}

// A dialog with all that its caller keeps between frames. `view` is built from `changes` and
// `text`, so it has to be declared after them. `show` changes `mode` and `opened` itself, while
// `answer` holds only what the latest frame gave.
struct Dialog {
    kit_test::Screen s { true };
    std::vector<Change> changes = compared(101, { { 49, ChangeKind::Removed }, { 50, ChangeKind::Added } });
    std::string text = "one\r\ntwo\n";
    hc::Compared view { "Today, 09:30", "2 hours ago", changes, text, true, true, false };
    hc::Mode mode = hc::Mode::Changes;
    std::set<std::size_t> opened;
    std::optional<hc::Action> answer;
    bool seen_escape = false;

    gui::FullOutput const& frame(std::vector<gui::input::Event> events = {})
    {
        return s.frames.run(std::move(events), [&](gui::Context& ctx) {
            // The dialog must run first: the line after it finds Escape only if the dialog has
            // left it unused.
            answer = hc::show(ctx, s.kit, view, mode, opened);
            // What stands behind the dialog.
            seen_escape = gui::consume_key(ctx, {}, gui::Key::Escape);
        });
    }
    std::optional<gui::Rect> control(gui::FullOutput const& out, gui::Id id)
    {
        // A control that isn't there, or takes no clicks, comes out with no width and is given as
        // none.
        gui::Rect const r = kit_test::node(out, id).bounds;
        return r.width() > 0.0f ? std::optional(r) : std::nullopt;
    }
    // Move, press and release each get a frame of their own. Every frame overwrites `answer`, so
    // what is returned belongs to the release.
    std::optional<hc::Action> click(gui::Pos2 at)
    {
        frame({ gui::input::PointerMovedEvent { at } });
        frame({ gui::input::PointerButtonEvent { at, gui::input::PointerButton::Primary, true, {} } });
        frame({ gui::input::PointerButtonEvent { at, gui::input::PointerButton::Primary, false, {} } });
        return answer;
    }
};

// The step buttons share one parent id and differ by tip, so `tip` must match the dialog's wording
// to the letter.
gui::Id step(std::string_view tip)
{
    return gui::id::child(gui::id::make("hc-step"), tip);
}

TEST(VersionCompareDialog, ButtonsAnswer)
{
    struct Case {
        gui::Id id;
        std::optional<hc::Action> answer;
    };
    Case const cases[] = {
        { gui::id::make("hc-close"), hc::Action::Close },
        { gui::id::make("hc-copy"), hc::Action::Copy },
        { gui::id::make("hc-restore"), hc::Action::Restore },
        { step("The version before"), hc::Action::Before },
    };
    for (Case const& c : cases) {
        // A new dialog for each button, so that no click leaves anything behind for the next case.
        Dialog d;
        d.frame();
        std::optional<gui::Rect> const at = d.control(d.frame(), c.id);
        ASSERT_TRUE(at);
        EXPECT_EQ(d.click(at->center()), c.answer);
    }
    // The newest version: its step after is faint and takes no clicks.
    Dialog d;
    d.frame();
    EXPECT_FALSE(d.control(d.frame(), step("The version after")));
    gui::Rect const before = *d.control(d.frame(), step("The version before"));
    // The faint step has no bounds to aim at, so the click goes 32 to the right of its neighbour's
    // middle, where it stands.
    EXPECT_EQ(d.click(before.center() + gui::Vec2(32.0f, 0.0f)), std::nullopt);
}

TEST(VersionCompareDialog, EscapeClosesAndIsTakenFromWhatIsBehind)
{
    Dialog d;
    d.frame();
    d.frame({ gui::input::KeyEvent { gui::Key::Escape, true, false, {} } });
    EXPECT_EQ(d.answer, hc::Action::Close);
    EXPECT_FALSE(d.seen_escape);
}

TEST(VersionCompareDialog, FoldsModesAndTheVersionAsText)
{
    Dialog d;
    gui::FullOutput const& out = d.frame();
    ASSERT_TRUE(kit_test::text_starting(out, "46 unchanged lines"));
    EXPECT_TRUE(kit_test::text_starting(out, "Restore"));
    EXPECT_FALSE(kit_test::text_starting(out, "This is the note now"));
    std::optional<hc::Action> const none
        = d.click(kit_test::text_rect(*kit_test::text_starting(out, "46 unchanged")).center());
    // Opening a fold is settled inside the dialog through `opened`; the caller gets no action for
    // it.
    EXPECT_EQ(none, std::nullopt);
    EXPECT_EQ(d.opened, (std::set<std::size_t> { 0 }));
    // Entry 0 was inside the fold, so its text can only show once the fold is open.
    EXPECT_TRUE(kit_test::text_starting(d.frame(), "line 0"));

    // Another mode folds it again.
    gui::FullOutput const& again = d.frame();
    d.click(kit_test::text_rect(*kit_test::text_starting(again, "The version")).center());
    EXPECT_EQ(d.mode, hc::Mode::Text);
    EXPECT_TRUE(d.opened.empty());
    gui::FullOutput const& text = d.frame();
    EXPECT_TRUE(kit_test::text_starting(text, "one"));
    EXPECT_TRUE(kit_test::text_starting(text, "two"));
    // The text is "one\r\ntwo\n": the '\r' must go along with the '\n', and the line end after
    // "two" must not begin a third numbered row.
    for (auto const& t : kit_test::texts_of(text)) {
        EXPECT_EQ(t.galley->job.text.find_first_of("\r\n"), std::string::npos) << "no line ends";
        EXPECT_NE(t.galley->job.text, "3") << "no empty last row";
    }

    // A version equal to the note now, against the note now.
    d.view.can_restore = false;
    d.mode = hc::Mode::Since;
    d.changes = compared(3, {});
    // The view is given the new comparison as well; changing `d.changes` alone isn't relied on to
    // reach it.
    d.view.changes = d.changes;
    gui::FullOutput const& same = d.frame();
    EXPECT_TRUE(kit_test::text_starting(same, "This is the note now"));
    EXPECT_FALSE(kit_test::text_starting(same, "Restore"));
    ASSERT_TRUE(kit_test::text_starting(same, "Nothing's changed since then"));
    // Puts something in the set, so that finding it empty after the click proves that the change
    // of mode cleared it.
    d.opened = { 4 };
    d.click(kit_test::text_rect(*kit_test::text_starting(same, "See what it changed")).center());
    EXPECT_EQ(d.mode, hc::Mode::Changes);
    EXPECT_TRUE(d.opened.empty());
}

} // namespace history_compare_tests
