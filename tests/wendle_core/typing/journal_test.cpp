// A note's journal read back whole, and what survives a cut or a damaged
// frame; what the typing becomes against the text a file holds at the next
// start.

#include "wendle_core/typing/journal.hpp"

#include <gtest/gtest.h>

#include <xxhash.h>

#include <set>
#include <string>
#include <vector>

#include "wendle_idx/bytes.hpp"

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
    Chain chain { 77, 0 };
    auto add = [&](wendle_shared::Result<std::string> frame) {
        EXPECT_TRUE(frame.has_value());
        out += *frame;
        if (ends)
            ends->push_back(out.size());
    };
    add(frame(Base { "Notes/a.md", 4, "one two" }, chain, seal));
    add(frame(Edit { 5, { Change { ",", 3, 3 } } }, chain, seal));
    add(frame(Edit { 6, { Change { " three", 8, 8 } } }, chain, seal));
    add(frame(Saved { 6, mark_of(std::string_view("one, two three")) }, chain, seal));
    add(frame(Edit { 7, { Change { "", 0, 0 }, Change { "!", 14, 14 } } }, chain, seal));
    add(frame(Moved { "Notes/b.md" }, chain, seal));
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

/// A seal that also draws a fresh number into every frame, as a real one's
/// nonce does: the same frame sealed twice gives other bytes.
Seal noncing()
{
    auto drawn = std::make_shared<int>(0);
    return Seal {
        [drawn](std::string_view plain) -> wendle_shared::Result<std::string> {
            return std::to_string((*drawn)++ % 10) + "<" + std::string(plain) + ">";
        },
        [](std::string_view sealed) -> std::optional<std::string> {
            if (sealed.size() < 3 || sealed[1] != '<' || sealed.back() != '>')
                return std::nullopt;
            return std::string(sealed.substr(2, sealed.size() - 3));
        },
    };
}

/// The note "ab" typed into "xayb": edit 5 puts "x" at 0, edit 6 "y" at 2,
/// and the save of "xayb" is marked. Each frame on its own, to be put
/// together damaged; `journal` is the journal's number.
std::vector<std::string> frames_of(Seal const* seal, std::uint64_t journal = 31)
{
    Chain chain { journal, 0 };
    std::vector<std::string> out;
    out.push_back(*frame(Base { "a.md", 4, "ab" }, chain, seal));
    out.push_back(*frame(Edit { 5, { Change { "x", 0, 0 } } }, chain, seal));
    out.push_back(*frame(Edit { 6, { Change { "y", 2, 2 } } }, chain, seal));
    out.push_back(*frame(Saved { 6, mark_of(std::string_view("xayb")) }, chain, seal));
    return out;
}

TEST(TypingJournal, ADamagedJournalNeverPutsBackATextTheNoteNeverHad)
{
    using How = Recovered::How;
    // Every text the note ever had; whatever recovery gives is one of them.
    std::set<std::string> const had = { "ab", "xab", "xayb" };
    Seal const seal = noncing();
    struct Case {
        char const* name;
        /// The frames in the file, by their place in `frames_of` (-1: the
        /// second edit of another journal of the same vault).
        std::vector<int> order;
        std::string disk;
        How how;
        std::string text;
        bool damaged;
    };
    Case const cases[] = {
        { "whole, the file as it began", { 0, 1, 2, 3 }, "ab", How::Onto, "xayb", false },
        { "whole, the file as saved", { 0, 1, 2, 3 }, "xayb", How::Nothing, "", false },
        { "the first edit doubled", { 0, 1, 1, 2, 3 }, "ab", How::Onto, "xayb", false },
        { "the base doubled", { 0, 0, 1, 2 }, "ab", How::Onto, "xayb", false },
        { "the first edit dropped", { 0, 2, 3 }, "ab", How::Nothing, "", true },
        { "the first edit dropped, the file saved", { 0, 2, 3 }, "xayb", How::Beside, "ab", true },
        { "the two edits swapped", { 0, 2, 1, 3 }, "ab", How::Nothing, "", true },
        { "the second edit swapped with the mark", { 0, 1, 3, 2 }, "ab", How::Beside, "xab", true },
        { "an edit of another journal", { 0, 1, -1, 3 }, "ab", How::Beside, "xab", true },
        { "an edit of another journal, the file saved", { 0, 1, -1, 3 }, "xayb", How::Beside, "xab", true },
        { "cut after the save mark", { 0, 1, 2, 3 }, "xayb", How::Nothing, "", false },
        { "cut before the save mark", { 0, 1, 2 }, "xayb", How::Nothing, "", false },
        { "cut before the save mark, the file as it began", { 0, 1, 2 }, "ab", How::Onto, "xayb", false },
        { "cut after the first edit", { 0, 1 }, "ab", How::Onto, "xab", false },
        // The note's file is written only once the mark naming its text is
        // on the disk, so no cut leaves a journal this short beside it: the
        // file's text is another's, and the typing is kept beside it.
        { "cut after the first edit, the file saved", { 0, 1 }, "xayb", How::Beside, "xab", false },
        { "the file gone", { 0, 1, 2, 3 }, "", How::Beside, "xayb", false },
    };
    for (Seal const* used : { static_cast<Seal const*>(nullptr), &seal }) {
        std::vector<std::string> const frames = frames_of(used);
        std::vector<std::string> const other = frames_of(used, 32);
        for (Case const& c : cases) {
            std::string const label = std::string(c.name) + (used ? ", sealed" : ", plain");
            std::string bytes(magic());
            for (int at : c.order)
                bytes += at < 0 ? other[2] : frames[static_cast<std::size_t>(at)];
            std::optional<Read> const read = wendle_core::typing::journal::read(bytes, used);
            ASSERT_TRUE(read) << label;
            bool const gone = std::string_view(c.name) == "the file gone";
            std::optional<std::string_view> const disk = gone ? std::nullopt : std::optional<std::string_view>(c.disk);
            Recovered const got = recover(*read, disk);
            EXPECT_EQ(got.how, c.how) << label;
            EXPECT_EQ(got.text, c.text) << label;
            EXPECT_EQ(got.damaged, c.damaged) << label;
            if (got.how == How::Onto || got.how == How::Beside) {
                EXPECT_TRUE(had.contains(got.text)) << label << ": " << got.text;
            }
            EXPECT_FALSE(got.damaged && got.how == How::Onto) << label;
        }
    }
    // A changed byte fails the frame's check: the journal ends before it,
    // as a cut does.
    std::vector<std::string> const frames = frames_of(nullptr);
    std::string flipped = frames[2];
    flipped[6] ^= 0x01;
    std::optional<Read> const read
        = wendle_core::typing::journal::read(std::string(magic()) + frames[0] + frames[1] + flipped, nullptr);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->cut);
    Recovered const got = recover(*read, std::string_view("ab"));
    EXPECT_EQ(got.how, How::Onto);
    EXPECT_EQ(got.text, "xab");
    // A mark that names another text than its edits reach puts them in
    // doubt: what came before them is kept beside.
    Chain chain { 9, 0 };
    std::string wrong(magic());
    wrong += *frame(Base { "a.md", 4, "ab" }, chain, nullptr);
    wrong += *frame(Edit { 5, { Change { "x", 0, 0 } } }, chain, nullptr);
    wrong += *frame(Saved { 5, mark_of(std::string_view("zab")) }, chain, nullptr);
    Recovered const doubted = recover(*wendle_core::typing::journal::read(wrong, nullptr), std::string_view("zab"));
    EXPECT_EQ(doubted.how, How::Beside);
    EXPECT_EQ(doubted.text, "ab");
    EXPECT_TRUE(doubted.damaged);
}

/// A journal as written before frames named their journal and place.
std::string first_format(std::vector<std::pair<char, wendle_idx::bytes::Bytes>> const& frames)
{
    std::string out = "wendle typing 1\n";
    for (auto const& [kind, body] : frames) {
        std::string payload(1, kind);
        payload.append(reinterpret_cast<char const*>(body.data()), body.size());
        std::uint32_t const length = static_cast<std::uint32_t>(payload.size());
        for (int byte = 0; byte < 4; ++byte)
            out.push_back(static_cast<char>((length >> (8 * byte)) & 0xffu));
        out += payload;
        std::uint64_t const check = XXH3_64bits(payload.data(), payload.size());
        for (int byte = 0; byte < 8; ++byte)
            out.push_back(static_cast<char>((check >> (8 * byte)) & 0xffu));
    }
    return out;
}

TEST(TypingJournal, AJournalOfTheFirstFormatIsTakenAsFarAsItsCountsRiseOneByOne)
{
    namespace bytes = wendle_idx::bytes;
    bytes::Bytes base;
    bytes::put_str(base, "a.md");
    bytes::put_uint(base, 4);
    Mark const mark = mark_of(std::string_view("ab"));
    bytes::put_uint(base, mark.length);
    base.insert(base.end(), mark.hash.begin(), mark.hash.end());
    bytes::put_str(base, "ab");
    auto edit = [](std::uint64_t edits, std::uint64_t at, std::string_view text) {
        bytes::Bytes body;
        bytes::put_uint(body, edits);
        bytes::put_uint(body, 1);
        bytes::put_uint(body, at);
        bytes::put_uint(body, at);
        bytes::put_str(body, text);
        return std::pair<char, bytes::Bytes>('E', body);
    };
    std::pair<char, bytes::Bytes> const b { 'B', base };
    auto const e1 = edit(5, 0, "x");
    auto const e2 = edit(6, 2, "y");
    using How = Recovered::How;
    struct Case {
        char const* name;
        std::vector<std::pair<char, bytes::Bytes>> frames;
        How how;
        std::string text;
    };
    Case const cases[] = {
        { "whole", { b, e1, e2 }, How::Onto, "xayb" },
        { "an edit doubled", { b, e1, e1, e2 }, How::Onto, "xayb" },
        { "an edit dropped", { b, e2 }, How::Nothing, "" },
        { "the edits swapped", { b, e2, e1 }, How::Nothing, "" },
        // Counts that leap (edits joined when the journal began again) are
        // never taken for typing that goes on.
        { "a count that leaps", { b, e1, edit(9, 2, "y") }, How::Beside, "xab" },
    };
    for (Case const& c : cases) {
        std::optional<Read> const read = wendle_core::typing::journal::read(first_format(c.frames), nullptr);
        ASSERT_TRUE(read) << c.name;
        Recovered const got = recover(*read, std::string_view("ab"));
        EXPECT_EQ(got.how, c.how) << c.name;
        EXPECT_EQ(got.text, c.text) << c.name;
    }
}

} // namespace typing_journal_tests
