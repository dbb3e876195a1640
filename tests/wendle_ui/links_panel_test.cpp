// The links panel: lines cut around the link or name they are listed for,
// what clicks on its cards, lines and rows answer, and its texts.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "wendle_shared/utf8.hpp"
#include "wendle_ui/links_panel.hpp"
#include "widgets/kit_screen.hpp"

namespace links_panel_tests {

using kit_test::Screen;
namespace lp = wendle_ui::links_panel;

// Returns the lit part of a mention. `from` and `to` are byte offsets into the cut line, its
// leading ellipsis included, so they can't be used on the source text; `at` is the offset for
// that.
std::string lit(lp::Mention const& m)
{
    return m.line.substr(m.from, m.to - m.from);
}

// Three bytes in UTF-8. The `+ 3u` offsets and the `substr(3, size - 6)` further down count on
// that length.
std::string const ELLIPSIS = "\u2026";

TEST(LinksPanel, MentionCutsTheLine)
{
    // Both texts are 400 bytes on one line, with the name at 200 in this one and at 20 in the
    // next, so that the window has to be cut on both sides or on the right only.
    std::string const mid = std::string(200, 'a') + "Plan" + std::string(196, 'b');
    std::string const early = std::string(20, 'a') + "Plan" + std::string(376, 'b');
    struct Case {
        char const* name;
        std::string text;
        std::size_t start;
        std::size_t end;
        std::string line;
        std::string lit;
    };
    // `start` and `end` are byte offsets of the name or link in the whole text, and the lit part
    // may be wider: in "see [[Plan]] now" the range 6 to 10 is the bare name, while the lit part
    // takes in the brackets from 4 to 12. The first case shows the window: 160 bytes starting 53
    // before the name, 200 - 53 = 147. With the name at 20 there are no 53 bytes to go back, so
    // the window starts at 0 and has no leading ellipsis.
    Case const cases[] = {
        { "mid-way in a long line", mid, 200, 204, ELLIPSIS + mid.substr(147, 160) + ELLIPSIS, "Plan" },
        { "early in a long line", early, 20, 24, early.substr(0, 160) + ELLIPSIS, "Plan" },
        { "wikilink target", "see [[Plan]] now", 6, 10, "see [[Plan]] now", "[[Plan]]" },
        { "embed", "see ![[Plan]] now", 7, 11, "see ![[Plan]] now", "![[Plan]]" },
        { "wikilink with a label", "x [[Plan|the plan]] y", 4, 8, "x [[Plan|the plan]] y", "[[Plan|the plan]]" },
        { "markdown link", "a [Plan](Plan.md) b", 2, 17, "a [Plan](Plan.md) b", "[Plan](Plan.md)" },
        { "task line", "- [ ] see [[Plan]]", 12, 16, "[ ] see [[Plan]]", "[[Plan]]" },
        { "quote and heading marks", "> ## Plan", 5, 9, "Plan", "Plan" },
        { "CRLF lines", "x\r\n  see Plan here\r\nlast", 9, 13, "see Plan here", "Plan" },
        { "Unicode white space", "\u3000\u3000see Plan\u00a0\u00a0\nz", 10, 14, "see Plan", "Plan" },
        { "first line", "Plan\nnext", 0, 4, "Plan", "Plan" },
    };
    for (Case const& c : cases) {
        lp::Mention const m = lp::mention(c.text, c.start, c.end);
        EXPECT_EQ(m.line, c.line) << c.name;
        EXPECT_EQ(lit(m), c.lit) << c.name;
        // `at` stays the start that was passed in, counted in the whole text. Neither trimming,
        // cutting nor widening to the brackets moves it, which lets a click open the note at that
        // place.
        EXPECT_EQ(m.at, c.start) << c.name;
    }
    lp::Mention const m = lp::mention(mid, 200, 204);
    // The window starts at byte 147 and the ellipsis puts three bytes in front of it, so the name
    // at 200 lands at 53 + 3 = 56 and ends at 60.
    EXPECT_EQ(m.from, 200u - 147u + 3u);
    EXPECT_EQ(m.to, 204u - 147u + 3u);
}

TEST(LinksPanel, MentionNeverSplitsACharacter)
{
    // One character of three bytes and one of four. 120 of them on each side make 360 or 480
    // bytes, far more than the window holds, so both ends are cut.
    for (std::string const wide : { "\u20ac", "\U0001F600" }) {
        std::string text;
        for (int i = 0; i < 120; ++i)
            text += wide;
        std::size_t const start = text.size();
        text += "Plan";
        for (int i = 0; i < 120; ++i)
            text += wide;
        // Each leading 'x' moves the character boundaries by one byte against the window's edges.
        // Shifts 0 to 3 cover every remainder of a three or four byte character, so a cut that
        // only happens to fall between characters can't pass.
        for (std::size_t shift = 0; shift < 4; ++shift) {
            std::string const shifted = std::string(shift, 'x') + text;
            lp::Mention const m = lp::mention(shifted, start + shift, start + shift + 4);
            EXPECT_TRUE(wendle_shared::utf8::is_valid(m.line)) << wide.size() << " bytes, shifted " << shift;
            EXPECT_EQ(lit(m), "Plan");
            ASSERT_TRUE(m.line.starts_with(ELLIPSIS) && m.line.ends_with(ELLIPSIS));
            // Takes off the three byte ellipsis at either end, leaving what was copied from the
            // source.
            std::string const inner = m.line.substr(3, m.line.size() - 6);
            EXPECT_NE(shifted.find(inner), std::string::npos) << "the window is the source's bytes";
            // An edge that falls inside a character moves outwards, never inwards: the window
            // keeps its 160 bytes and gains at most `wide.size() - 1` at each end. That allows 160
            // to 164 bytes for the three byte character and 160 to 166 for the four byte one.
            EXPECT_GE(inner.size(), 160u);
            EXPECT_LE(inner.size(), 160u + 2 * (wide.size() - 1));
        }
    }
}

// Links with one row for each outcome of a click. "apple" is both a linked and an unlinked card,
// so its title is painted twice. The outgoing rows pair the last flag with a path or none: with
// the flag set and no path a click answers nothing, without the flag and no path it offers to
// create the note.
lp::Links sample()
{
    lp::Links links;
    links.backlinks.push_back({ "/v/b/Linker.md", "Linker", "b", { lp::mention("x [[Plan]] y", 4, 8) }, std::nullopt });
    links.backlinks.push_back({ "/v/apple.md", "apple", "", { lp::mention("apple [[Plan]]", 8, 12) }, std::nullopt });
    links.unlinked.push_back({ "/v/apple.md", "apple", "", { lp::mention("my plan here", 3, 7) }, std::nullopt });
    links.outgoing.push_back({ "missing.png", "missing.png", std::nullopt, std::nullopt, true });
    links.outgoing.push_back({ "report.pdf", "report.pdf", "/v/report.pdf", std::nullopt, true });
    links.outgoing.push_back({ "Someday", "Someday", std::nullopt, std::nullopt, false });
    links.outgoing.push_back({ "Notes", "Notes", "/v/Notes.md", std::nullopt, false });
    return links;
}

struct Panel {
    // Tall enough that the whole sample is in sight: what is out of sight
    // isn't drawn.
    Screen s { true, wendle_ui::theme::Theme::dark(), { 600, 900 } };
    lp::Links links = sample();
    std::vector<lp::Action> actions;

    // Draws the panel once with the given events. `show` appends to `actions` and nothing here
    // empties it, so answers pile up over frames until a test clears them.
    gui::FullOutput const& frame(std::vector<gui::input::Event> events = {})
    {
        return s.run([&](gui::Ui& ui) { lp::show(ui, s.kit, links, actions); }, std::move(events));
    }
    // Moves, presses and releases in three separate frames, so the widget under the pointer is
    // already known when the press arrives. The actions are cleared after the move, and what is
    // returned comes from the press and the release alone.
    std::vector<lp::Action> click_at(gui::Pos2 at)
    {
        frame({ gui::input::PointerMovedEvent { at } });
        actions.clear();
        frame({ gui::input::PointerButtonEvent { at, gui::input::PointerButton::Primary, true, {} } });
        frame({ gui::input::PointerButtonEvent { at, gui::input::PointerButton::Primary, false, {} } });
        return actions;
    }
    // The last painted text that reads `text` exactly.
    std::optional<gui::Rect> text_at(std::string const& text, std::size_t nth = 0)
    {
        gui::FullOutput const& out = frame();
        for (auto const& t : kit_test::texts_of(out)) {
            // `nth` counts matches from zero in painting order. It goes down only when the text is
            // equal, because `&&` stops before the decrement otherwise: with `nth` 1 the first
            // "apple" is passed over and the second is returned.
            if (t.galley->job.text == text && nth-- == 0)
                return kit_test::text_rect(t);
        }
        return std::nullopt;
    }
};

gui::Id card_of(std::string_view kind, std::filesystem::path const& path)
{
    // Builds the same id the panel gives a card, from its kind and the hash of its path. The two
    // have to stay in step, or the tests that look up a card or its button by id find nothing.
    return gui::id::child(gui::id::make(kind), std::hash<std::string> {}(path.native()));
}

TEST(LinksPanel, ClicksAnswer)
{
    struct Case {
        char const* text;
        std::size_t nth;
        std::vector<lp::Action> answers;
    };
    // A title opens the note with no position, a line opens it at its mention's `at`: 4 for "x
    // [[Plan]] y", where the name starts, not 2, where the brackets do. "apple" with `nth` 1 is
    // the title of the unlinked card, painted after the linked one.
    Case const cases[] = {
        { "Linker", 0, { lp::action::Open { "/v/b/Linker.md", std::nullopt } } },
        { "x [[Plan]] y", 0, { lp::action::Open { "/v/b/Linker.md", 4 } } },
        { "my plan here", 0, { lp::action::Open { "/v/apple.md", 3 } } },
        { "apple", 1, { lp::action::Open { "/v/apple.md", std::nullopt } } },
        { "Notes", 0, { lp::action::Open { "/v/Notes.md", std::nullopt } } },
        { "Someday", 0, { lp::action::Create { "Someday" } } },
        { "report.pdf", 0, { lp::action::Open { "/v/report.pdf", std::nullopt } } },
        { "missing.png", 0, {} },
    };
    for (Case const& c : cases) {
        Panel p;
        // An outgoing row alone, so that it is on the screen.
        auto const out = std::ranges::find(p.links.outgoing, std::string(c.text), &lp::Outgoing::label);
        // The new Links copies `*out` before the assignment drops the list that `out` points into,
        // so the iterator must not be used after this. Titles and lines of cards are no outgoing
        // label, and for them the whole sample stays.
        if (out != p.links.outgoing.end())
            p.links = lp::Links { {}, {}, { *out }, false };
        std::optional<gui::Rect> const at = p.text_at(c.text, c.nth);
        ASSERT_TRUE(at) << c.text;
        ASSERT_LT(at->center().y, 400.0f) << c.text << " is on the screen";
        EXPECT_EQ(p.click_at(at->center()), c.answers) << c.text;
    }
}

TEST(LinksPanel, LinkItAnswersTheMentionsRange)
{
    Panel p;
    std::optional<gui::Rect> const line = p.text_at("my plan here");
    ASSERT_TRUE(line);
    // The button is only offered on the line under the pointer, so the pointer has to rest there
    // for a frame before the button's bounds are read from the next one.
    p.frame({ gui::input::PointerMovedEvent { line->center() } });
    gui::Id const button
        = gui::id::child(gui::id::child(card_of("unlinked", "/v/apple.md"), "act"), std::uint64_t { 0 });
    gui::FullOutput const& hovered = p.frame();
    gui::Rect const bounds = kit_test::node(hovered, button).bounds;
    ASSERT_GT(bounds.width(), 0.0f) << "offered on the line under the pointer";
    // The answer holds the range 3 to 7 of "plan" in the source and the note to change, which is
    // all that is needed to put a link around it.
    EXPECT_EQ(p.click_at(bounds.center()), (std::vector<lp::Action> { lp::action::Link { { 3, 7 }, "/v/apple.md" } }));
}

TEST(LinksPanel, SyntheticClicksAct)
{
    using gui::accessibility::ActionRequest;
    auto ask = [](gui::Id id) {
        return gui::input::Event { ActionRequest { ActionRequest::Kind::Click, { id.value }, std::nullopt } };
    };
    Panel p;
    // Lays the panel out once, so that the cards and lines exist before requests name them by id.
    // No pointer is involved in this test.
    p.frame();
    gui::Id const linker = card_of("backlink", "/v/b/Linker.md");
    gui::Id const line = gui::id::child(gui::id::child(linker, "line"), std::uint64_t { 0 });
    p.frame({ ask(linker) });
    p.frame({ ask(line) });
    EXPECT_EQ(p.actions,
        (std::vector<lp::Action> {
            lp::action::Open { "/v/b/Linker.md", std::nullopt }, lp::action::Open { "/v/b/Linker.md", 4 } }));
    // The outgoing rows: find "Someday"'s node by its label.
    gui::FullOutput const& out = p.frame();
    std::optional<gui::Id> someday;
    for (gui::accessibility::Node const& node : out.accessibility->nodes)
        if (node.label == "Someday")
            someday = gui::Id { node.id.value };
    ASSERT_TRUE(someday);
    p.actions.clear();
    p.frame({ ask(*someday) });
    EXPECT_EQ(p.actions, (std::vector<lp::Action> { lp::action::Create { "Someday" } }));
}

// A long list seen through a 400 pixel band of a column scrolled by
// `scroll`: what is out of sight only takes its room.
struct Scrolled {
    Screen s { true };
    lp::Links links;
    std::vector<lp::Action> actions;
    float end = 0.0f;

    Scrolled()
    {
        for (int i = 0; i < 40; ++i) {
            std::string const title = "Note " + std::to_string(i);
            // Cards of one and of two lines.
            std::vector<lp::Mention> lines { lp::mention("see [[Plan]] here", 6, 10) };
            // Cards 0, 3, 6 and so on up to 39 get a second line, 14 of the 40. With uneven
            // heights, room guessed from one fixed card height would put later cards in the wrong
            // place.
            if (i % 3 == 0)
                lines.push_back(lp::mention("and [[Plan]] again", 6, 10));
            links.backlinks.push_back({ "/v/" + title + ".md", title, "", lines, std::nullopt });
        }
        for (int i = 0; i < 20; ++i) {
            std::string const label = "Out " + std::to_string(i);
            links.outgoing.push_back({ label, label, "/v/" + label + ".md", std::nullopt, false });
        }
    }
    gui::FullOutput const& frame(float scroll, std::vector<gui::input::Event> events = {})
    {
        return s.run(
            [&](gui::Ui& ui) {
                gui::Ui column = ui.child(gui::Rect::from_min_size({ 0.0f, -scroll }, { 600.0f, 100'000.0f }));
                // The child is 100,000 pixels tall and starts above the screen when scrolled.
                // Giving it the outer clip rect is what tells the panel which part is in sight.
                column.set_clip_rect(ui.clip_rect());
                lp::show(column, s.kit, links, actions);
                // The cursor is in screen coordinates and the column starts at `-scroll`, so
                // adding the scroll gives the list's full height whatever the scroll is: a cursor
                // at 1800 under a scroll of 1200 means 3000.
                end = column.cursor().y + scroll;
            },
            std::move(events));
    }
};

// The titles and labels painted in sight, by where they are in the column.
std::map<std::string, float> placed(gui::FullOutput const& out, float scroll)
{
    std::map<std::string, float> at;
    for (auto const& t : kit_test::texts_of(out)) {
        gui::Rect const r = kit_test::text_rect(t);
        // Keeps a text when any part of it lies in the 400 pixel band. Texts that read the same,
        // such as the mention lines, share one key and the last painted one stays.
        if (r.max.y > 0.0f && r.min.y < 400.0f)
            at[t.galley->job.text] = r.min.y + scroll;
    }
    return at;
}

std::optional<std::uint64_t> node_labelled(gui::FullOutput const& out, std::string const& label)
{
    for (gui::accessibility::Node const& node : out.accessibility->nodes)
        if (node.label == label)
            return node.id.value;
    return std::nullopt;
}

TEST(LinksPanel, OutOfSightTakesTheRoomItWouldHaveTaken)
{
    // Each scroll seen first by a panel that never drew the list (so every
    // card is laid out), then by one that went through the scrolls before
    // (so the cards it drew are only given their room where out of sight).
    Scrolled seen;
    // The scrolls go down, back up and down again, so `seen` meets cards it has drawn before as
    // well as new ones, above and below the band.
    for (float const scroll : { 0.0f, 1200.0f, 2000.0f, 300.0f, 2600.0f, 2750.0f }) {
        Scrolled fresh;
        std::map<std::string, float> const expected = placed(fresh.frame(scroll), scroll);
        ASSERT_FALSE(expected.empty()) << scroll;
        (void)seen.frame(scroll);
        std::map<std::string, float> const got = placed(seen.frame(scroll), scroll);
        // The floats are compared exactly, so the room given to a card out of sight must equal the
        // height it was drawn with to the last bit. A small error would add up over the cards
        // above the band.
        EXPECT_EQ(got, expected) << "at " << scroll;
        EXPECT_EQ(seen.end, fresh.end) << "at " << scroll;
    }
    // Cards out of sight are not drawn.
    gui::FullOutput const& middle = seen.frame(1200.0f);
    EXPECT_FALSE(kit_test::text_starting(middle, "Note 0"));
    EXPECT_FALSE(kit_test::text_starting(middle, "Note 39"));
}

TEST(LinksPanel, RowsKeepTheirIdsWhateverIsInSight)
{
    Scrolled p;
    (void)p.frame(0.0f);
    // The scroll that puts the end of the list at the bottom edge of the band, where the last
    // outgoing rows are in sight.
    float const bottom = p.end - 400.0f;
    std::map<std::string, float> const near_end = placed(p.frame(bottom), bottom);
    ASSERT_TRUE(near_end.contains("Out 12"));
    float const row = near_end.at("Out 12");
    // Out 12 low in the band with the rows above it in sight, then at its
    // top with all of them out of sight.
    std::optional<std::uint64_t> const low = node_labelled(p.frame(row - 350.0f), "Out 12");
    // `row` is measured in the column, so a scroll of `row - 5` paints the label 5 pixels below
    // the top edge and `row - 350` paints it 350 below. An id counted from the rows drawn would
    // differ between the two.
    std::optional<std::uint64_t> const high = node_labelled(p.frame(row - 5.0f), "Out 12");
    ASSERT_TRUE(low && high);
    EXPECT_EQ(*low, *high);

    // With the label starting 5 pixels down, a height of 12 falls on the row of "Out 12".
    gui::Pos2 const at { 100.0f, 12.0f };
    p.actions.clear();
    (void)p.frame(row - 5.0f, { gui::input::PointerMovedEvent { at } });
    (void)p.frame(row - 5.0f, { gui::input::PointerButtonEvent { at, gui::input::PointerButton::Primary, true, {} } });
    (void)p.frame(row - 5.0f, { gui::input::PointerButtonEvent { at, gui::input::PointerButton::Primary, false, {} } });
    EXPECT_EQ(p.actions, (std::vector<lp::Action> { lp::action::Open { "/v/Out 12.md", std::nullopt } }));
}

TEST(LinksPanel, CaptionsAndEmptyTexts)
{
    Panel p;
    p.links.backlinks.push_back(p.links.backlinks[0]);
    // A card's id comes from its kind and path, so the copy needs a path of its own, or two cards
    // would share one id.
    p.links.backlinks.back().path = "/v/c.md";
    gui::FullOutput const& full = p.frame();
    for (char const* text : { "LINKED MENTIONS  \u00b7  3", "UNLINKED MENTIONS  \u00b7  1", "OUTGOING LINKS  \u00b7  4",
             "Not found", "Not created", "Create" })
        EXPECT_TRUE(kit_test::text_starting(full, text)) << text;

    p.links = {};
    // While notes are still being read, the empty unlinked section says so. Only once `reading` is
    // false may it claim that no other note names this one.
    p.links.reading = true;
    gui::FullOutput const& reading = p.frame();
    for (char const* text : { "LINKED MENTIONS  \u00b7  0", "UNLINKED MENTIONS  \u00b7  0", "OUTGOING LINKS  \u00b7  0",
             "No notes link here yet. Link to this note with [[its name]] and it shows up here.",
             "Reading your notes\u2026", "This note doesn't link anywhere yet." })
        EXPECT_TRUE(kit_test::text_starting(reading, text)) << text;
    p.links.reading = false;
    gui::FullOutput const& read = p.frame();
    EXPECT_TRUE(kit_test::text_starting(read, "No other note names this one without linking to it."));
    EXPECT_FALSE(kit_test::text_starting(read, "Reading your notes"));
}

} // namespace links_panel_tests
