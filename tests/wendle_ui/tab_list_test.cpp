// The tab list: matching words, where the popover goes, and the highlight,
// picks, closes and dismissals over headless frames.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wendle_ui/tab_list.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace tab_list_tests {

using gui::Pos2;
using gui::Rect;
using kit_test::box;
using kit_test::Screen;
using namespace wendle_ui::tab_list;
using namespace gui_test;

TEST(TabListMatch, HasWordLowerCasesTheTextCharacterByCharacter)
{
    struct Case {
        char const* text;
        char const* word;
        bool found;
    };
    // clang-format off
    std::vector<Case> const cases = {
        { "Weekly Review", "review", true },
        { "Weekly Review", "ekly r", true },
        { "anything", "", true },
        { "", "a", false },
        { "Weekly", "Week", false },           // the word is taken as given
        { "ÉCOLE", "école", true },            // beyond ASCII, the Unicode mapping
        { "İstanbul", "i̇st", true },           // which may give two characters
        { "ΟΔΟΣ", "οδοσ", true },              // each alone: no final form
        { "KELVIN \u212A", "kelvin k", true }, // the Kelvin sign lowers to k
    };
    // clang-format on
    for (Case const& c : cases)
        EXPECT_EQ(has_word(c.text, c.word), c.found) << c.text << " / " << c.word;
}

TabRow row(std::string_view title, std::uint64_t id, std::optional<std::string_view> detail = std::nullopt)
{
    TabRow r;
    r.title = title;
    r.id = id;
    r.detail = detail;
    return r;
}

TEST(TabListMatch, EveryWordInTheTitleOrElseTheFolder)
{
    std::vector<TabRow> const rows { row("Plan for March", 1, "work/plans"), row("Groceries", 2, "home"),
        row("March review", 3), row("Ideas", 4, "work/march") };
    struct Case {
        char const* find;
        std::vector<std::uint64_t> ids;
    };
    // clang-format off
    std::vector<Case> const cases = {
        { "", { 1, 2, 3, 4 } },
        { "   ", { 1, 2, 3, 4 } },
        { "MARCH", { 1, 3, 4 } },
        { "  march   plan ", { 1 } },
        { "work march", { 4 } },       // both words in the folder
        { "plans march", {} },         // one in the folder, one in the title
        { "nothing", {} },
    };
    // clang-format on
    for (Case const& c : cases) {
        std::vector<std::uint64_t> got;
        for (TabRow const* r : find(rows, c.find))
            got.push_back(r->id);
        EXPECT_EQ(got, c.ids) << '"' << c.find << '"';
    }
}

TEST(TabListPlace, ClampsAcrossAndSizesTheRowsArea)
{
    Rect const content = box(0, 0, 1000, 800);
    struct Case {
        char const* name;
        Pos2 anchor;
        std::size_t rows;
        Pos2 pos;
        float height;
    };
    // clang-format off
    std::vector<Case> const cases = {
        { "as anchored", { 100, 40 }, 5, { 100, 40 }, 160 },
        { "kept off the right edge", { 900, 40 }, 5, { 652, 40 }, 160 },
        { "kept off the left edge", { 2, 40 }, 5, { 8, 40 }, 160 },
        { "no rows keep one row's height", { 100, 40 }, 0, { 100, 40 }, 32 },
        { "at most 14 rows", { 100, 40 }, 40, { 100, 40 }, 448 },
        { "at least 3 rows near the bottom", { 100, 700 }, 40, { 100, 700 }, 96 },
        { "whole rows of the room", { 100, 500 }, 40, { 100, 500 }, 160 },
    };
    // clang-format on
    for (Case const& c : cases) {
        Placement p = place(content, c.anchor, c.rows);
        EXPECT_EQ(p.pos, c.pos) << c.name;
        EXPECT_FLOAT_EQ(p.rows_height, c.height) << c.name;
    }
}

// A list of five tabs under an anchor at (20, 40), the third one active.
struct ListScreen : Screen {
    std::vector<TabRow> rows { row("Alpha", 1, "notes"), row("Beta", 2), row("Gamma", 3, "notes/old"), row("Delta", 4),
        row("Epsilon", 5) };
    TabList list = TabList::open(9, { 20, 40 }, 0.0);
    double now = 1.0;

    ListScreen() { rows[2].active = true; }

    Shown frame(std::vector<gui::input::Event> events = {})
    {
        Shown got;
        run([&](gui::Ui& ui) { got = list.show(ui.ctx(), rows, kit, now); }, std::move(events), now);
        now += 1.0 / 60.0;
        return got;
    }
    // Rows start below the margin, field, space and caption.
    static Pos2 row_at(std::size_t i) { return { 120, 40 + 8 + 30 + 8 + 28 + 32 * static_cast<float>(i) + 16 }; }
    std::optional<std::string> caption()
    {
        for (auto const& t : kit_test::texts_of(frames.headless().output()))
            if (t.galley->job.text.find("TABS") != std::string::npos)
                return t.galley->job.text;
        return std::nullopt;
    }
};

gui::input::Event typed(std::string text)
{
    return gui::input::TextEvent { std::move(text) };
}

TEST(TabList, HighlightStartsOnTheActiveTabAndFollowsTheKeys)
{
    ListScreen s;
    EXPECT_EQ(s.frame(), Shown {});
    EXPECT_EQ(s.list.selection, 2u);
    EXPECT_FALSE(s.list.focus_find);
    EXPECT_FALSE(s.list.reveal);
    EXPECT_EQ(s.caption(), "5 TABS");
    EXPECT_EQ(s.frame({ key(gui::Key::ArrowDown) }), Shown {});
    EXPECT_EQ(s.list.selection, 3u);
    EXPECT_EQ(s.frame({ key(gui::Key::Enter) }), (Shown { Outcome::Pick, 4 }));
}

TEST(TabList, TypingNarrowsAndResetsTheHighlight)
{
    ListScreen s;
    s.frame();
    s.frame({ key(gui::Key::ArrowDown) });
    // "notes" matches Alpha and Gamma by folder; Gamma is active.
    s.frame({ typed("NOTES") });
    EXPECT_FALSE(s.list.selection.has_value());
    s.frame();
    EXPECT_EQ(s.list.selection, 1u);
    EXPECT_EQ(s.caption(), "2 OF 5 TABS");
    s.frame({ typed(" old") });
    s.frame();
    EXPECT_EQ(s.list.selection, 0u);
    EXPECT_EQ(s.frame({ key(gui::Key::Enter) }), (Shown { Outcome::Pick, 3 }));

    // No rows: the note, and Enter does nothing.
    ListScreen none;
    none.frame();
    none.frame({ typed("zzz") });
    none.frame();
    EXPECT_TRUE(kit_test::text_starting(none.frames.headless().output(), "No tab by that name.").has_value());
    EXPECT_EQ(none.frame({ key(gui::Key::Enter) }), Shown {});
    EXPECT_EQ(none.frame({ key(gui::Key::Escape) }), (Shown { Outcome::Dismiss, 0 }));
}

TEST(TabList, OutsideClicksDismissOnlyAfterTheGrace)
{
    struct Case {
        double opened_ago;
        Outcome outcome;
    };
    for (Case c : { Case { 0.1, Outcome::Nothing }, { 0.2, Outcome::Dismiss } }) {
        ListScreen s;
        s.frame();
        s.list.opened = s.now - c.opened_ago;
        EXPECT_EQ(s.frame({ moved({ 500, 380 }), pressed({ 500, 380 }) }).outcome, c.outcome) << c.opened_ago;
    }
}

TEST(TabList, RowsPickCloseAndTakeTheHighlightOnlyFromAMovingPointer)
{
    ListScreen s;
    s.frame();
    // Pointer moves onto Beta: it takes the highlight.
    s.frame({ moved(ListScreen::row_at(1)) });
    EXPECT_EQ(s.list.selection, 1u);
    // The keys move it on; the resting pointer leaves it there.
    s.frame({ key(gui::Key::ArrowDown) });
    s.frame();
    EXPECT_EQ(s.list.selection, 2u);
    // A click picks the row under the pointer.
    EXPECT_EQ(
        s.frame({ pressed(ListScreen::row_at(1)), released(ListScreen::row_at(1)) }), (Shown { Outcome::Pick, 2 }));

    // The close button of a row closes its tab and leaves the list open.
    ListScreen c;
    c.frame();
    Pos2 close { 20 + 8 + 324 - 15, ListScreen::row_at(3).y };
    c.frame({ moved(close) });
    c.frame({ moved(close) });
    EXPECT_EQ(c.frame({ pressed(close), released(close) }), (Shown { Outcome::Close, 4 }));
}

} // namespace tab_list_tests
