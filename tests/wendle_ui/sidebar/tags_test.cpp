// The tag list: how tags are grouped and counted, when that is worked out
// again, and what its chips ask for.

#include <gtest/gtest.h>

#include "gui/scroll.hpp"
#include "sidebar_screen.hpp"
#include "wendle_ui/sidebar/drop.hpp"
#include "wendle_ui/sidebar/tags.hpp"

namespace tags_tests {

using namespace sidebar_test;
using Tags = std::vector<std::pair<std::string, std::size_t>>;

// The text is empty, so the note's tags are just the ones passed in. Each call also changes the
// index's change count, which the test of holds() relies on.
void tag_note(wendle_core::vault::NoteIndex& index, fs::path const& path, std::vector<std::string> tags)
{
    index.put(path, wendle_core::vault::NoteMeta::from_text_with("", std::move(tags)));
}

// A plain copy of the compared parts of a TagGroup, with an equality so that whole lists can be
// checked at once.
struct Group {
    std::string name;
    std::string label;
    std::string count;
    // Positions in the tag list given to build(), not in the group. The bare tag comes first, then
    // the nested ones in input order, as in { 2, 0, 1 }.
    std::vector<std::size_t> members;
    bool operator==(Group const&) const = default;
};

std::vector<Group> groups_of(TagWords const& words)
{
    std::vector<Group> out;
    for (TagGroup const& g : words.groups)
        out.push_back({ g.name, g.label, g.count, g.members });
    return out;
}

TEST(SidebarTags, Grouping)
{
    // The index lets a group count notes rather than add up tags: "one.md" has both alpha and
    // beta, so counts of 2 and 1 still make 2 notes.
    wendle_core::vault::NoteIndex index;
    tag_note(index, "/v/one.md", { "project/alpha", "project/beta" });
    tag_note(index, "/v/two.md", { "project/alpha" });
    tag_note(index, "/v/three.md", { "a/b" });
    struct Case {
        char const* name;
        Tags tags;
        std::vector<Group> groups;
        std::vector<std::size_t> loose;
    };
    // The group takes its name from its first member as spelled there. Where the index knows no
    // note under the group, the given counts are added: 1 and 2 give "3" in the last case. Tags
    // without a slash that differ only in case, such as "b" and "B", stay loose and separate.
    std::vector<Case> const cases {
        { "nested tags under a bare one", { { "project/alpha", 2 }, { "Project/Beta", 1 }, { "Project", 1 } },
            { { "Project", "#Project", "2", { 2, 0, 1 } } }, {} },
        { "a nested tag alone", { { "a/b", 1 } }, { { "a", "#a", "1", { 0 } } }, {} },
        { "a note under two members counts once", { { "project/alpha", 2 }, { "project/beta", 1 } },
            { { "project", "#project", "2", { 0, 1 } } }, {} },
        { "a leading slash is no group", { { "/x", 4 }, { "b", 1 } }, {}, { 0, 1 } },
        { "flat tags", { { "b", 1 }, { "c", 2 }, { "B", 3 } }, {}, { 0, 1, 2 } },
        { "loose beside groups, in input order", { { "x", 1 }, { "z/q", 5 }, { "y", 2 }, { "X", 3 } },
            { { "z", "#z", "5", { 1 } } }, { 0, 2, 3 } },
        // Unicode lower case keys: İ/x and i̇/y gather under one key.
        { "full lower case", { { "\xc4\xb0/x", 1 }, { "i\xcc\x87/y", 2 } },
            { { "\xc4\xb0", "#\xc4\xb0", "3", { 0, 1 } } }, {} },
    };
    for (Case const& c : cases) {
        TagWords words;
        words.build(c.tags, &index);
        EXPECT_EQ(groups_of(words), c.groups) << c.name;
        EXPECT_EQ(words.loose, c.loose) << c.name;
        // The size is asserted first because the next lines read element 0. There is one pair of
        // label and count for each tag, grouped or loose.
        ASSERT_EQ(words.words.size(), c.tags.size()) << c.name;
        EXPECT_EQ(words.words[0].first, "#" + c.tags[0].first) << c.name;
        EXPECT_EQ(words.words[0].second, std::to_string(c.tags[0].second)) << c.name;
    }
}

// holds() says whether the built words still fit. A changed count, spelling or length of the list
// makes them stale, even a change of case alone.
TEST(SidebarTags, WorkedOutAgainOnlyWhenTheTagsOrTheIndexChange)
{
    wendle_core::vault::NoteIndex index;
    tag_note(index, "/v/one.md", { "a" });
    Tags tags { { "a", 1 }, { "b", 2 } };
    TagWords words;
    words.build(tags, &index);
    EXPECT_TRUE(words.holds(tags, index.changes()));
    Tags recounted { { "a", 1 }, { "b", 3 } };
    EXPECT_FALSE(words.holds(recounted, index.changes()));
    Tags respelled { { "A", 1 }, { "b", 2 } };
    EXPECT_FALSE(words.holds(respelled, index.changes()));
    EXPECT_FALSE(words.holds(Tags { { "a", 1 } }, index.changes()));
    // The tag list is the same here, but group counts are taken from the index, so a change there
    // must make the words stale as well.
    tag_note(index, "/v/two.md", { "c" });
    EXPECT_FALSE(words.holds(tags, index.changes()));
}

// The tree's four rows end at 188; the tags header is 198 .. 224 and the
// chips' lines of 28 follow.
constexpr float CHIPS = 224.0f;

// Finds a chip by its row and its position in that row, or gives null when the last frame did not
// show it. The node belongs to that frame, so look it up again after running another.
gui::accessibility::Node const* chip(Screen const& s, gui::Id row, std::size_t index)
{
    return s.last->accessibility->find({ gui::id::child(row, index).value });
}

// The id is made from the name exactly as spelled, so "Project" and "project" are different rows.
gui::Id group_row(std::string_view name)
{
    return gui::id::child(gui::id::make("tag-group"), name);
}

// Members hang under a different root id from the group's own chip, so chip 0 of each can be on
// screen together without a clash.
gui::Id members_row(std::string_view name)
{
    return gui::id::child(gui::id::make("tag-group-members"), name);
}

TEST(SidebarTags, ChipsAskForASearchOrAMenu)
{
    Screen s(true);
    tag_note(s.index, "/v/one.md", { "project/alpha" });
    s.tags = { { "idea", 3 }, { "Project", 1 }, { "project/alpha", 1 } };
    s.run();
    s.run();
    gui::Id const loose = gui::id::make("tag-chips");
    ASSERT_NE(chip(s, loose, 0), nullptr);
    EXPECT_EQ(chip(s, loose, 0)->label, "#idea");
    // The loose row holds "idea" alone: the bare "Project" has moved into the group because
    // "project/alpha" is nested under it.
    EXPECT_EQ(chip(s, loose, 1), nullptr);
    ASSERT_NE(chip(s, group_row("Project"), 0), nullptr);
    EXPECT_EQ(chip(s, group_row("Project"), 0)->label, "#Project");
    EXPECT_EQ(chip(s, members_row("Project"), 0), nullptr);

    gui::Pos2 const idea = chip(s, loose, 0)->bounds.center();
    gui::Pos2 const group = chip(s, group_row("Project"), 0)->bounds.center();
    // The chips' centres lie half a line down: 224 + 14 = 238 for the loose line and 224 + 28 + 14
    // = 266 for the group under it.
    EXPECT_NEAR(idea.y, CHIPS + 14.0f, 0.5f);
    EXPECT_NEAR(group.y, CHIPS + 28.0f + 14.0f, 0.5f);
    // Loose chips start where the rows' backgrounds do, groups 14 further in.
    EXPECT_FLOAT_EQ(chip(s, loose, 0)->bounds.min.x, 8.0f);
    EXPECT_FLOAT_EQ(chip(s, group_row("Project"), 0)->bounds.min.x, 8.0f + 14.0f);

    EXPECT_EQ(s.click(idea), Actions { action::SearchTag { "idea" } });
    // The menu action carries the place of the press, so the menu can open there.
    EXPECT_EQ(s.click(idea, {}, gui::input::PointerButton::Secondary), Actions { (action::TagMenu { "idea", idea }) });
    EXPECT_EQ(
        s.click(group, {}, gui::input::PointerButton::Secondary), Actions { (action::TagMenu { "Project", group }) });
    // Opening a group asks for nothing; its members show under it, 2 lower.
    EXPECT_TRUE(s.click(group).empty());
    EXPECT_TRUE(s.sidebar.open_groups.contains("Project"));
    s.run();
    // Member 0 is the bare tag itself and member 1 is "project/alpha", so the bare tag can still
    // be searched for from inside its group.
    ASSERT_NE(chip(s, members_row("Project"), 1), nullptr);
    EXPECT_EQ(chip(s, members_row("Project"), 0)->label, "#Project");
    gui::Pos2 const alpha = chip(s, members_row("Project"), 1)->bounds.center();
    // The loose line and the group line take 56, then comes the gap of 2 and half a line: 224 + 56
    // + 2 + 14 = 296.
    EXPECT_NEAR(chip(s, members_row("Project"), 0)->bounds.center().y, CHIPS + 56.0f + 2.0f + 14.0f, 0.5f);
    EXPECT_FLOAT_EQ(chip(s, members_row("Project"), 0)->bounds.min.x, 8.0f + 14.0f);
    EXPECT_EQ(s.click(alpha), Actions { action::SearchTag { "project/alpha" } });

    // The first member spelled otherwise renames the group, which shows closed.
    s.tags = { { "idea", 3 }, { "project", 1 }, { "project/alpha", 1 } };
    s.run();
    EXPECT_EQ(chip(s, group_row("project"), 0)->label, "#project");
    EXPECT_EQ(chip(s, members_row("project"), 0), nullptr);
    EXPECT_EQ(chip(s, members_row("Project"), 0), nullptr);
}

TEST(SidebarTags, FlatTagsShareOneRow)
{
    Screen s(true);
    s.tags = { { "a", 1 }, { "b", 2 }, { "c", 3 } };
    s.run();
    s.run();
    gui::Id const row = gui::id::make("tag-chips");
    // The position in the row follows the input order, and the equal heights show that the three
    // chips share one line.
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_NE(chip(s, row, i), nullptr);
        EXPECT_EQ(chip(s, row, i)->label, "#" + s.tags[i].first);
        EXPECT_NEAR(chip(s, row, i)->bounds.center().y, CHIPS + 14.0f, 0.5f);
    }
}

TEST(SidebarTags, OutOfSightTheyAreNotLaidOut)
{
    Screen s(true);
    // Forty more rows push the tags out of view. Starting at 100 gives the names equal length, so
    // they sort in the order of their numbers.
    for (int i = 0; i < 40; ++i)
        s.roots.push_back(file("/v/z" + std::to_string(100 + i) + ".md"));
    for (int i = 0; i < 30; ++i)
        s.tags.emplace_back("tag" + std::to_string(i), 1);
    // The section stands below the tags, so its top edge shows how much room they take without the
    // tags being drawn.
    s.sections = { wendle_ui::sections::Section { "p/after", "After", {}, {} } };
    s.run();
    // A measured size has to exist by now, since it is what holds the room while the chips are not
    // laid out.
    ASSERT_TRUE(s.sidebar.tags_size);
    // The lambda reads the last frame when it is called, so the same call can be compared before
    // and after a change.
    auto after = [&] {
        return s.last->accessibility->find({ gui::id::child(gui::id::make("section"), "p/after").value })->bounds.min.y;
    };
    float const laid_out = after();
    // Recounted tags out of sight keep the words they had, and their room.
    s.tags[0].second = 9;
    s.run();
    // The source is the tag list the words were built from. It still says 1 although the screen
    // now passes 9, which shows that nothing was rebuilt.
    EXPECT_EQ(s.sidebar.tag_words.source[0].second, 1u);
    EXPECT_FLOAT_EQ(after(), laid_out);
    // In sight they are worked out again.
    gui::ScrollArea::scroll_to(s.frames.ctx(), list_id(), { 0.0f, 10000.0f });
    s.run();
    s.run();
    EXPECT_EQ(s.sidebar.tag_words.source[0].second, 9u);
}

} // namespace tags_tests
