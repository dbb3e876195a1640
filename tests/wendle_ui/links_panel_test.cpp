// The links panel: snippets cut around the words they are listed for, what
// clicks on its rows, lines and buttons answer, and long lists that lay out
// only the rows in sight.

#include <gtest/gtest.h>

#include <vector>

#include "wendle_shared/utf8.hpp"
#include "wendle_ui/links_panel.hpp"
#include "widgets/kit_screen.hpp"

namespace {

using kit_test::Screen;
namespace lp = wendle_ui::links_panel;

std::string marked(lp::Mention const& m)
{
    return m.snippet.substr(m.mark_start, m.mark_end - m.mark_start);
}

TEST(LinksPanel, MentionsCutAroundTheirWords)
{
    std::string const long_line = std::string(200, 'a') + " Plan " + std::string(200, 'b');
    std::string wide = std::string(100, ' ') + "x";
    for (int i = 0; i < 80; ++i)
        wide += "\u00e9";
    wide += " Plan";
    struct Case {
        char const* name;
        std::string text;
        std::string words;
        std::string snippet;
    };
    Case const cases[] = {
        { "whole short line", "first\n  see Plan here\r\nlast", "Plan", "see Plan here" },
        { "first line", "Plan\nnext", "Plan", "Plan" },
        { "cut at both ends", long_line, "Plan", "" },
        { "cut at the front only, on a character boundary", wide, "Plan", "" },
    };
    for (Case const& c : cases) {
        std::size_t const at = c.text.find(c.words);
        lp::Mention const m = lp::mention(c.text, at, at + c.words.size());
        EXPECT_EQ(marked(m), c.words) << c.name;
        EXPECT_EQ(m.place, at) << c.name;
        if (!c.snippet.empty()) {
            EXPECT_EQ(m.snippet, c.snippet) << c.name;
        }
        EXPECT_LE(m.snippet.size(), lp::SNIPPET_BYTES + 6) << c.name;
        EXPECT_TRUE(wendle_shared::utf8::is_valid(m.snippet)) << "cut between characters: " << c.name;
    }
    lp::Mention const both = lp::mention(long_line, 201, 205);
    EXPECT_TRUE(both.snippet.starts_with("\u2026a"));
    EXPECT_TRUE(both.snippet.ends_with("b\u2026"));
    lp::Mention const front = lp::mention(wide, wide.find("Plan"), wide.size());
    EXPECT_TRUE(front.snippet.starts_with("\u2026"));
    EXPECT_TRUE(front.snippet.ends_with("Plan"));
    EXPECT_EQ(lp::mention("abc", 10, 20).place, 3u) << "clamped to the text";
}

lp::Links sample()
{
    lp::Links links;
    links.backlinks.push_back({ "/v/Linker.md", "Linker", "b", { lp::mention("x [[Plan]] y", 4, 8) }, std::nullopt });
    links.unlinked.push_back({ "/v/apple.md", "apple", "", { lp::mention("my plan here", 0, 7) }, std::nullopt });
    links.outgoing.push_back({ "Notes", "Notes", "/v/Notes.md", std::nullopt, false });
    links.outgoing.push_back({ "Someday", "Someday", std::nullopt, std::nullopt, false });
    links.outgoing.push_back({ "missing.png", "missing.png", std::nullopt, std::nullopt, true });
    return links;
}

std::vector<lp::Action> click(Screen& s, lp::Links const& links, std::string const& text)
{
    std::vector<lp::Action> actions;
    auto draw = [&](gui::Ui& ui) { lp::show(ui, s.kit, links, actions); };
    gui::FullOutput const& out = s.run(draw);
    std::optional<gui::Pos2> at;
    for (auto const& t : kit_test::texts_of(out)) {
        if (t.galley->job.text == text)
            at = kit_test::text_rect(t).center();
    }
    EXPECT_TRUE(at) << text;
    if (!at)
        return {};
    actions.clear();
    s.run(draw, { gui::input::PointerMovedEvent { *at } });
    s.run(draw, { gui::input::PointerButtonEvent { *at, gui::input::PointerButton::Primary, true, {} } });
    s.run(draw, { gui::input::PointerButtonEvent { *at, gui::input::PointerButton::Primary, false, {} } });
    return actions;
}

TEST(LinksPanel, ClicksAnswer)
{
    lp::Links const links = sample();
    struct Case {
        char const* text;
        std::vector<lp::Action> answers;
    };
    Case const cases[] = {
        { "Linker", { lp::action::Open { "/v/Linker.md", std::nullopt } } },
        { "x [[Plan]] y", { lp::action::Open { "/v/Linker.md", 4 } } },
        { "my plan here", { lp::action::Open { "/v/apple.md", 0 } } },
        { "Link", { lp::action::LinkMention { 0, 7, "/v/apple.md" } } },
        { "Notes", { lp::action::Open { "/v/Notes.md", std::nullopt } } },
        { "Someday", { lp::action::Follow { "Someday" } } },
        { "missing.png", {} },
    };
    for (Case const& c : cases) {
        Screen s;
        EXPECT_EQ(click(s, links, c.text), c.answers) << c.text;
    }
}

TEST(LinksPanel, SaysWhileNotesAreRead)
{
    lp::Links links;
    links.reading = true;
    Screen s;
    std::vector<lp::Action> actions;
    gui::FullOutput const& out = s.run([&](gui::Ui& ui) { lp::show(ui, s.kit, links, actions); });
    EXPECT_TRUE(kit_test::text_starting(out, "Still reading your notes"));
    links.reading = false;
    gui::FullOutput const& done = s.run([&](gui::Ui& ui) { lp::show(ui, s.kit, links, actions); });
    EXPECT_FALSE(kit_test::text_starting(done, "Still reading your notes"));
    EXPECT_TRUE(kit_test::text_starting(done, "No other note names this one"));
}

// Rows scrolled out of sight paint nothing but keep their room, so the
// list is as long as when every row shows, and keep their links and buttons
// for the keyboard and screen readers; a line whose words changed while out
// of sight is measured again.
TEST(LinksPanel, RowsOutOfSightKeepTheirRoomAndPaintNothing)
{
    lp::Links links;
    for (int n = 0; n < 30; ++n) {
        std::string const text
            = "Said of the Plan, by note " + std::to_string(n) + std::string(n % 3 == 1 ? 60 : 0, 'w');
        links.unlinked.push_back({ "/v/n" + std::to_string(n) + ".md", "Note " + std::to_string(100 + n), "",
            { lp::mention(text, 12, 16), lp::mention(text, 12, 16) }, std::nullopt });
    }
    Screen s(true);
    std::vector<lp::Action> actions;
    float clip = 400.0f;
    float bottom = 0.0f;
    auto draw = [&](gui::Ui& ui) {
        ui.set_clip_rect(kit_test::box(0, 0, 600, clip));
        lp::show(ui, s.kit, links, actions);
        bottom = ui.cursor().y;
    };
    auto links_listed = [](gui::FullOutput const& out) {
        std::size_t count = 0;
        for (auto const& node : out.accessibility->nodes)
            count += node.role == gui::accessibility::Role::Button && node.label == "Link";
        return count;
    };
    auto painted = [](gui::FullOutput const& out, std::string const& text) {
        return kit_test::text_starting(out, text).has_value();
    };

    s.run(draw);
    s.run(draw);
    float const all_shown = bottom;
    clip = 120.0f;
    s.run(draw);
    gui::FullOutput const& cut = s.run(draw);
    EXPECT_FLOAT_EQ(bottom, all_shown) << "the rows out of sight keep their room";
    EXPECT_TRUE(painted(cut, "Note 100"));
    EXPECT_FALSE(painted(cut, "Note 129"));
    EXPECT_FALSE(painted(cut, "Said of the Plan, by note 29"));
    EXPECT_EQ(links_listed(cut), 60u);

    // Words that grew out of sight take the room they now need.
    std::string longer = "Said of the Plan,";
    while (longer.size() < 150)
        longer += " and then some";
    links.unlinked.back().mentions[1] = lp::mention(longer, 12, 16);
    s.run(draw);
    float const grown = bottom;
    clip = 400.0f;
    s.run(draw);
    s.run(draw);
    EXPECT_GT(grown, all_shown);
    EXPECT_FLOAT_EQ(bottom, grown);
}

} // namespace
