// A note's journal read back whole, and what survives a cut or a damaged
// frame; what the typing becomes against the text a file holds at the next
// start.

#include "wendle_core/typing/journal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace typing_journal_tests {

using namespace wendle_core::typing::journal;
using wendle_core::document::Change;

/// A seal that only wraps: enough to see frames go through it and come back.
Seal wrapping()
{
    return Seal {
        [](std::string_view plain) -> wendle_shared::Result<std::string> { return "<" + std::string(plain) + ">"; },
        [](std::string_view sealed) -> std::optional<std::string> {
            if (sealed.size() < 2 || sealed.front() != '<' || sealed.back() != '>')
                return std::nullopt;
            return std::string(sealed.substr(1, sealed.size() - 2));
        },
    };
}

/// "one two" typed into to "one, two three" in three edits, a save marked
/// after the second, then a move.
std::string journal_of(Seal const* seal, std::vector<std::size_t>* ends = nullptr)
{
    std::string out(magic());
    auto add = [&](wendle_shared::Result<std::string> frame) {
        EXPECT_TRUE(frame.has_value());
        out += *frame;
        if (ends)
            ends->push_back(out.size());
    };
    add(frame(Base { "Notes/a.md", 4, "one two" }, seal));
    add(frame(Edit { 5, { Change { ",", 3, 3 } } }, seal));
    add(frame(Edit { 6, { Change { " three", 8, 8 } } }, seal));
    add(frame(Saved { 6, mark_of(std::string_view("one, two three")) }, seal));
    add(frame(Edit { 7, { Change { "", 0, 0 }, Change { "!", 14, 14 } } }, seal));
    add(frame(Moved { "Notes/b.md" }, seal));
    return out;
}

TEST(TypingJournal, ReadsBackWhatWasWrittenPlainAndSealed)
{
    Seal const seal = wrapping();
    for (Seal const* used : { static_cast<Seal const*>(nullptr), &seal }) {
        std::string const bytes = journal_of(used);
        std::optional<Read> const read = wendle_core::typing::journal::read(bytes, used);
        ASSERT_TRUE(read) << (used ? "sealed" : "plain");
        EXPECT_EQ(read->base.text, "one two");
        EXPECT_EQ(read->base.edits, 4u);
        EXPECT_EQ(read->base_mark, mark_of(std::string_view("one two")));
        EXPECT_EQ(read->path, "Notes/b.md");
        ASSERT_EQ(read->edits.size(), 3u);
        EXPECT_EQ(read->edits[2].changes.size(), 2u);
        ASSERT_EQ(read->saved.size(), 1u);
        EXPECT_FALSE(read->cut);
        EXPECT_EQ(replay(read->base.text, read->edits, read->base.edits), "one, two three!");
        EXPECT_EQ(replay("one, two three", read->edits, 6), "one, two three!");
    }
    // The wrong key, or none, reads nothing; a sealed journal says nothing
    // of the text it keeps.
    std::string const sealed = journal_of(&seal);
    EXPECT_FALSE(wendle_core::typing::journal::read(sealed, nullptr));
    EXPECT_FALSE(wendle_core::typing::journal::read(journal_of(nullptr), &seal));
    EXPECT_FALSE(wendle_core::typing::journal::read("not a journal", nullptr));
}

TEST(TypingJournal, ACutOrDamagedFrameEndsTheJournalThere)
{
    std::vector<std::size_t> ends;
    std::string const whole = journal_of(nullptr, &ends);
    // Cut anywhere: every frame wholly before the cut is read, none after.
    for (std::size_t cut = magic().size(); cut < whole.size(); ++cut) {
        std::optional<Read> const read = wendle_core::typing::journal::read(whole.substr(0, cut), nullptr);
        if (cut < ends[0]) {
            EXPECT_FALSE(read) << "cut at " << cut;
            continue;
        }
        ASSERT_TRUE(read) << "cut at " << cut;
        std::size_t const whole_frames
            = static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin());
        std::size_t const edits = std::min<std::size_t>(whole_frames - 1, 2) + (whole_frames >= 5 ? 1 : 0);
        EXPECT_EQ(read->edits.size(), edits) << "cut at " << cut;
        EXPECT_EQ(read->cut, std::find(ends.begin(), ends.end(), cut) == ends.end()) << "cut at " << cut;
    }
    // A changed byte in the third frame: the first two stand.
    std::string damaged = whole;
    damaged[ends[1] + 6] ^= 0x20;
    std::optional<Read> const read = wendle_core::typing::journal::read(damaged, nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->edits.size(), 1u);
    EXPECT_TRUE(read->cut);
}

TEST(TypingJournal, RecoveredOntoTheTextItKnowsElseBeside)
{
    std::string const bytes = journal_of(nullptr);
    Read const read = *wendle_core::typing::journal::read(bytes, nullptr);
    using How = Recovered::How;
    struct Case {
        char const* name;
        std::optional<std::string> disk;
        How how;
        std::string text;
    };
    Case const cases[] = {
        { "the file as the journal began", "one two", How::Onto, "one, two three!" },
        { "the file as its last save left it", "one, two three", How::Onto, "one, two three!" },
        { "the file holds every edit", "one, two three!", How::Nothing, "" },
        { "another program changed it", "one two, and theirs", How::Beside, "one, two three!" },
        { "the file is gone", std::nullopt, How::Beside, "one, two three!" },
    };
    for (Case const& c : cases) {
        std::optional<std::string_view> const disk = c.disk ? std::optional<std::string_view>(*c.disk) : std::nullopt;
        Recovered const got = recover(read, disk);
        EXPECT_EQ(got.how, c.how) << c.name;
        EXPECT_EQ(got.text, c.text) << c.name;
    }
    // An edit past its text's end is damage, never a guess.
    Read broken = read;
    broken.edits.push_back(Edit { 8, { Change { "x", 400, 400 } } });
    EXPECT_EQ(recover(broken, std::string_view("one two")).how, How::Broken);
}

} // namespace typing_journal_tests
