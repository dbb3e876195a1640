/*
 * Checks the rope against slow, plain code that works out the same answers from flat strings.
 * Model holds one char32_t per char and finds lines by scanning; expect_same compares a rope's
 * text and lines with it, and expect_shared_runs compares shared beginnings and ends byte by byte.
 * run_random_edits makes each edit on the rope and on the model at the same char position, so the
 * two must change together or the later checks fail. The line cursor is held against
 * reference_lines, which splits UTF-8 bytes. A failing ASSERT inside a helper leaves that helper,
 * not the test that called it.
 */
#include "rope/rope.hpp"

#include "wendle_shared/utf8.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace rope_tests {

std::string to_utf8(std::u32string const& text)
{
    std::string out;
    for (char32_t c : text)
        wendle_shared::utf8::append(out, c);
    return out;
}

/// Plain model of the line rules: a line ends after "\n", after "\r\n", or
/// after a "\r" not followed by "\n".
struct Model {
    std::u32string text;

    // True at the last char of a break: in "\r\n" the return gives false and the feed true, so the
    // pair counts once. i must be below text.size().
    bool ends_break(size_t i) const
    {
        return text[i] == U'\n' || (text[i] == U'\r' && (i + 1 == text.size() || text[i + 1] != U'\n'));
    }

    size_t line_of(size_t at) const
    {
        size_t line = 0;
        for (size_t i = 0; i < std::min(at, text.size()); ++i)
            line += ends_break(i) ? 1 : 0;
        return line;
    }

    // The list begins with 0 even for empty text, so there is at least one line. A break at the
    // very end adds a start equal to text.size(), the empty last line. Starts rise strictly, so
    // line_end can read the char before the next start.
    std::vector<size_t> starts() const
    {
        std::vector<size_t> result { 0 };
        for (size_t i = 0; i < text.size(); ++i)
            if (ends_break(i))
                result.push_back(i + 1);
        return result;
    }

    // Gives the end of a line without its break. all must be the result of starts() for the
    // current text. The last line has no break, so it and any number past it end at text.size().
    size_t line_end(std::vector<size_t> const& all, size_t line) const
    {
        if (line + 1 >= all.size())
            return text.size();
        size_t end = all[line + 1];
        if (text[end - 1] == U'\n')
            --end;
        // For a text that begins with "\n", end is 0 by now, and the comparison keeps text[end -
        // 1] from reading before the start.
        if (end > all[line] && text[end - 1] == U'\r')
            --end;
        return end;
    }
};

void expect_same(rope::Rope const& rope, Model const& model)
{
    // Length, text and number of lines are settled first, so the loop below indexes lines that
    // both sides have. The model slices by chars and the rope returns UTF-8, so each slice is
    // encoded before it is compared.
    ASSERT_EQ(rope.len_chars(), model.text.size());
    ASSERT_EQ(rope.to_string(), to_utf8(model.text));
    auto const starts = model.starts();
    ASSERT_EQ(rope.len_lines(), starts.size());
    for (size_t line = 0; line < starts.size(); ++line) {
        ASSERT_EQ(rope.line_start(line), starts[line]) << "line " << line;
        ASSERT_EQ(rope.line_end(line), model.line_end(starts, line)) << "line " << line;
        std::u32string const text = model.text.substr(starts[line], model.line_end(starts, line) - starts[line]);
        ASSERT_EQ(rope.line_text(line), to_utf8(text)) << "line " << line;
    }
    // The number just past the last line is accepted and gives the length of the text.
    ASSERT_EQ(rope.line_start(starts.size()), model.text.size());
    ASSERT_TRUE(rope.check_invariants());
}

TEST(Rope, LineBreaksAreOnlyLineFeedCarriageReturnAndThePair)
{
    struct Case {
        char const* name;
        std::u32string text;
        std::vector<size_t> starts;
    };
    std::vector<Case> const cases = {
        { "empty", U"", { 0 } },
        { "line feed", U"ab\ncd", { 0, 3 } },
        { "pair once", U"ab\r\ncd", { 0, 4 } },
        { "lone return", U"ab\rcd", { 0, 3 } },
        { "feed then return is two", U"a\n\rb", { 0, 2, 3 } },
        { "trailing break adds empty line", U"ab\n", { 0, 3 } },
        { "trailing lone return", U"ab\r", { 0, 3 } },
        { "next line, line and paragraph separators are not breaks", U"a\u0085b\u2028c\u2029d", { 0 } },
        { "vertical tab and form feed are not breaks", U"a\vb\fc", { 0 } },
    };
    for (auto const& c : cases) {
        rope::Rope const rope(to_utf8(c.text));
        Model const model { c.text };
        // The model is first held against starts written by hand, as it is the measure for the
        // rope here and in the random tests.
        EXPECT_EQ(model.starts(), c.starts) << c.name;
        expect_same(rope, model);
        // Runs to one position past the end, where the answer must be the last line, as at the end
        // itself.
        for (size_t at = 0; at <= c.text.size() + 1; ++at)
            EXPECT_EQ(rope.line_of(at), model.line_of(at)) << c.name << " at " << at;
    }
}

TEST(Rope, LineEndAndText)
{
    rope::Rope const rope("abc\r\n\r\n\rxyz");
    EXPECT_EQ(rope.line_end(0), 3u);
    EXPECT_EQ(rope.line_end(1), 5u);
    EXPECT_EQ(rope.line_end(2), 7u);
    EXPECT_EQ(rope.line_end(3), 11u);
    EXPECT_EQ(rope.line_text(0), "abc");
    EXPECT_EQ(rope.line_text(1), "");
    EXPECT_EQ(rope.line_text(3), "xyz");
}

TEST(Rope, PairSplitAcrossLeavesByLargeTextsStaysOneBreak)
{
    // Texts far larger than a leaf, with the pair at every possible cut.
    for (size_t pad = 1000; pad < 1040; ++pad) {
        // Each round moves the pair on by one byte, from offset 1000 up to 1039. If a leaf
        // boundary between the two chars made them count apart, len_lines would give 3.
        std::string text(pad, 'x');
        text += "\r\n";
        text += std::string(3000, 'y');
        rope::Rope const rope(text);
        ASSERT_EQ(rope.len_lines(), 2u) << pad;
        ASSERT_EQ(rope.line_start(1), pad + 2) << pad;
        ASSERT_TRUE(rope.check_invariants());
    }
}

TEST(Rope, ALongTextIsBuiltWholeAsTheModelHasIt)
{
    // Sizes of one leaf and a bit, of one full level and a bit, and of three
    // levels; each cut of the text falls on a pair, a many-byte char or a
    // lone byte somewhere.
    std::u32string const unit = U"\u00e9\u20ac\r\nab\n\U0001D11E\rz";
    for (std::size_t const size : { 1025u, 16u * 1024u + 3u, 16u * 16u * 1024u + 5u }) {
        Model model;
        // The text grows by whole units of 10 chars and 16 bytes, so the first size, 1025, is
        // reached with 65 units: 650 chars in 1040 bytes.
        while (to_utf8(model.text).size() < size)
            model.text += unit;
        rope::Rope rope(to_utf8(model.text));
        expect_same(rope, model);
        // It edits as any other rope does.
        std::size_t const middle = model.text.size() / 2;
        rope.insert(middle, "\nmid\r");
        model.text.insert(middle, U"\nmid\r");
        // For the smallest text, 655 chars after the insertion, to is 654 and only four chars
        // stay. Char 2 is a return and char 3 its feed, so removing from 3 splits a pair and
        // leaves a lone return, whichever size is tested.
        std::size_t const to = std::min<std::size_t>(2000, model.text.size() - 1);
        rope.remove(3, to);
        model.text.erase(3, to - 3);
        expect_same(rope, model);
    }
    // Malformed bytes in a long text become replacement chars as in a short one.
    std::string bad;
    // Gives 40 runs of 101 bytes. Each \xff becomes one char, so the rope has as many chars as the
    // input has bytes, although a replacement char takes three bytes in UTF-8.
    for (int i = 0; i < 40; ++i)
        bad += std::string(100, 'q') + "\xff";
    rope::Rope const replaced(bad);
    EXPECT_EQ(replaced.len_chars(), bad.size());
    EXPECT_EQ(replaced.char_at(100), U'\uFFFD');
    EXPECT_TRUE(replaced.check_invariants());
}

TEST(Rope, SeamsCreatedByEditsAreMended)
{
    std::string text(5000, 'a');
    rope::Rope rope(text);
    // Build "\r" ... "\n" far apart, then remove what lies between them.
    rope.insert(1000, "\r");
    rope.insert(3000, "\n");
    ASSERT_EQ(rope.len_lines(), 3u);
    // The range leaves out its end: the return stays at 1000 and the feed moves from 3000 to 1001.
    // Three lines become two although neither of the two chars was touched.
    rope.remove(1001, 3000);
    EXPECT_EQ(rope.len_lines(), 2u);
    EXPECT_TRUE(rope.check_invariants());
    // Splitting the pair apart again and joining it by insertion.
    rope.insert(1001, std::string(2000, 'b'));
    EXPECT_EQ(rope.len_lines(), 3u);
    rope.remove(1001, 3001);
    EXPECT_EQ(rope.len_lines(), 2u);
    EXPECT_TRUE(rope.check_invariants());
}

TEST(Rope, MalformedBytesBecomeReplacementChars)
{
    // The literal is in two parts because the hex escape would otherwise read the b as one more
    // digit.
    rope::Rope const rope(std::string_view("a\xff"
                                           "b",
        3));
    EXPECT_EQ(rope.len_chars(), 3u);
    EXPECT_EQ(rope.char_at(1), U'\uFFFD');
}

TEST(Rope, ByteAndCharPositionsConvert)
{
    rope::Rope const rope("aé€😀z");
    // The chars take 1, 2, 3, 4 and 1 bytes. The sixth entry is the end of the text, which must
    // convert both ways too.
    std::vector<size_t> const bytes = { 0, 1, 3, 6, 10, 11 };
    for (size_t at = 0; at < bytes.size(); ++at) {
        EXPECT_EQ(rope.char_to_byte(at), bytes[at]);
        EXPECT_EQ(rope.byte_to_char(bytes[at]), at);
    }
}

// The shared beginning and end in bytes, read the slow way; the rope skips
// the subtrees a copy still shares, and must find the same.
void expect_shared_runs(rope::Rope const& a, rope::Rope const& b)
{
    std::string const x = a.to_string();
    std::string const y = b.to_string();
    size_t const limit = std::min(x.size(), y.size());
    size_t prefix = 0;
    // Bytes are compared, not chars, so a run may stop inside a multi-byte char; é and è share
    // their first byte.
    while (prefix < limit && x[prefix] == y[prefix])
        ++prefix;
    ASSERT_EQ(a.common_prefix(b), prefix);
    ASSERT_EQ(b.common_prefix(a), prefix);
    size_t suffix = 0;
    // The suffix may use only what the prefix left, so no byte counts twice. For "aa" and "aaa"
    // the prefix is 2 and the suffix 0, not 2 again.
    while (suffix < limit - prefix && x[x.size() - 1 - suffix] == y[y.size() - 1 - suffix])
        ++suffix;
    ASSERT_EQ(a.common_suffix(b, limit - prefix), suffix);
    ASSERT_EQ(b.common_suffix(a, limit - prefix), suffix);
}

// Makes random insertions and removals on a rope and a model side by side; the seed makes a
// failing run repeatable with the same standard library. A length and a char are checked after
// each step. The full comparison reads the whole text many times, so it runs every 2500 steps and
// once at the end.
void run_random_edits(uint32_t seed, std::vector<char32_t> const& alphabet, int steps)
{
    std::mt19937 random(seed);
    // max limits the picks, not the chars: about one pick in eight adds a pair, so 12 picks can
    // give up to 24 chars.
    auto pick_text = [&](size_t max) {
        std::u32string text;
        size_t const n = std::uniform_int_distribution<size_t>(1, max)(random);
        for (size_t i = 0; i < n; ++i) {
            if (random() % 8 == 0)
                text += U"\r\n";
            else
                text += alphabet[random() % alphabet.size()];
        }
        return text;
    };

    rope::Rope rope;
    Model model;
    // Copies taken along the way share nodes with the rope and with each
    // other; whatever is edited later, each must keep the text it was taken with.
    std::vector<std::pair<rope::Rope, std::u32string>> snapshots;
    auto check_snapshots = [&] {
        for (auto const& [copy, text] : snapshots) {
            ASSERT_EQ(copy.to_string(), to_utf8(text));
            ASSERT_TRUE(copy.check_invariants());
            expect_shared_runs(copy, rope);
        }
        // A rope built afresh shares no node with the one it equals.
        expect_shared_runs(rope::Rope(rope.to_string()), rope);
    };
    for (int step = 0; step < steps; ++step) {
        // The copy is taken before this step's edit, so it must still share its root with the
        // rope. Past six copies the oldest is dropped.
        if (step % 331 == 0) {
            snapshots.emplace_back(rope, model.text);
            ASSERT_TRUE(snapshots.back().first.shares_root_with(rope));
            if (snapshots.size() > 6)
                snapshots.erase(snapshots.begin());
        }
        if (step % 1009 == 0 && !snapshots.empty()) {
            // Editing a copy leaves the rope and the other copies alone.
            auto& [copy, text] = snapshots[step % snapshots.size()];
            size_t const at = std::uniform_int_distribution<size_t>(0, text.size())(random);
            // Both names refer to the stored entry, so the copy and the text expected of it change
            // together for later checks.
            copy.insert(at, "\n#");
            text.insert(at, U"\n#");
        }
        // Below 6000 chars about four steps in five insert, above it about one in five, so the
        // size hovers around that mark instead of growing without end.
        bool const grow = model.text.size() < 6000 ? random() % 5 != 0 : random() % 5 == 0;
        if (grow || model.text.empty()) {
            size_t const at = std::uniform_int_distribution<size_t>(0, model.text.size())(random);
            std::u32string const text = pick_text(step % 997 == 0 ? 3000 : 12);
            rope.insert(at, to_utf8(text));
            model.text.insert(at, text);
        } else {
            // Empty text went to the branch above, so size() - 1 can't wrap around. The + 1 below
            // removes at least one char, and min keeps the range inside the text.
            size_t const from = std::uniform_int_distribution<size_t>(0, model.text.size() - 1)(random);
            size_t const to = std::min(model.text.size(), from + 1 + random() % (step % 991 == 0 ? 4000 : 10));
            rope.remove(from, to);
            model.text.erase(from, to - from);
        }
        ASSERT_EQ(rope.len_chars(), model.text.size());
        size_t const at = std::uniform_int_distribution<size_t>(0, model.text.size())(random);
        if (at < model.text.size()) {
            ASSERT_EQ(rope.char_at(at), model.text[at]) << "step " << step;
        }
        if (step % 50 == 0) {
            ASSERT_EQ(rope.line_of(at), model.line_of(at)) << "step " << step;
        }
        // The second condition comes 17 steps after a copy is taken, when the newest copy is only
        // a few edits away from the rope and long runs are still shared.
        if (step % 2500 == 0 || step % 331 == 17) {
            check_snapshots();
        }
        if (step % 2500 == 0) {
            expect_same(rope, model);
            auto const starts = model.starts();
            size_t line = 0;
            // line moves along with probe, which spares a scan from the start of the text for each
            // position.
            for (size_t probe = 0; probe <= model.text.size(); probe += 7) {
                while (line + 1 < starts.size() && starts[line + 1] <= probe)
                    ++line;
                ASSERT_EQ(rope.line_of(probe), line) << "step " << step << " at " << probe;
                if (probe < model.text.size()) {
                    ASSERT_EQ(rope.char_at(probe), model.text[probe]);
                }
            }
            // 2500 is a multiple of 50, so this answer was compared with the model's above and can
            // be used as an index. at may be the end of the text, which lies on the last line.
            line = rope.line_of(at);
            std::u32string const line_text
                = model.text.substr(starts[line], model.line_end(starts, line) - starts[line]);
            ASSERT_EQ(rope.line_text(line), to_utf8(line_text));
        }
    }
    expect_same(rope, model);
    check_snapshots();
}

TEST(Rope, AgreesWithPlainModelOverRandomEdits)
{
    run_random_edits(20261217, { U'a', U'b', U' ', U'\n', U'\r', U'é', U'€', U'😀', U'\u2028', U'\u0085' }, 100'000);
}

TEST(Rope, SharedRunsOfATallTreeAndItsEditedCopies)
{
    // Three levels of nodes, so whole inner subtrees are shared and skipped.
    std::mt19937 random(31);
    std::string text;
    for (int i = 0; i < 40'000; ++i)
        text += i % 9 == 0 ? "caf\u00e9 " : i % 5 == 0 ? "line\n" : "word ";
    rope::Rope const original(text);
    for (int round = 0; round < 60; ++round) {
        rope::Rope copy = original;
        // Makes one to three edits: even rounds insert, odd rounds remove up to 3000 chars each
        // time. The text has 200,000 chars and a round takes at most 9000, so len_chars() - 1
        // stays valid.
        for (int edit = 0; edit <= round % 3; ++edit) {
            size_t const at = std::uniform_int_distribution<size_t>(0, copy.len_chars() - 1)(random);
            if (round % 2 == 0)
                copy.insert(at, round % 4 == 0 ? "x" : "\n\u20ac");
            else
                copy.remove(at, std::min(copy.len_chars(), at + 1 + random() % 3000));
        }
        expect_shared_runs(copy, original);
        ASSERT_EQ(copy.common_prefix(copy), copy.len_bytes());
    }
    // Texts that differ at their very ends, and an empty one.
    rope::Rope changed_ends = original;
    // A # at both ends makes the shared prefix and suffix zero although everything between is
    // equal, so shared nodes alone must not count as a match.
    changed_ends.insert(0, "#");
    changed_ends.insert(changed_ends.len_chars(), "#");
    expect_shared_runs(changed_ends, original);
    expect_shared_runs(rope::Rope(), original);
}

TEST(Rope, AgreesWithPlainModelOverMostlyAsciiEdits)
{
    // Leaves turn plain ASCII and back, switching the rope's fast paths.
    std::vector<char32_t> alphabet(40, U'x');
    // Only one entry in 45 is not ASCII, so many short insertions bring plain ASCII and some bring
    // an é.
    alphabet.insert(alphabet.end(), { U' ', U'\n', U'\n', U'\r', U'é' });
    run_random_edits(7, alphabet, 30'000);
}

/// Lines split as the rope splits them, each with its break.
std::vector<std::string> reference_lines(std::string const& text)
{
    // Begins with one empty line, so empty text gives one line and a break at the end leaves an
    // empty line after it.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        lines.back() += text[i];
        // For a pair the feed is taken here and i moves onto it, so the check below closes the
        // line once: "a\r\nb" gives "a\r\n" and "b". Going by bytes works because neither break
        // occurs inside a multi-byte UTF-8 char.
        bool const pair = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (pair)
            lines.back() += text[++i];
        if (text[i] == '\n' || text[i] == '\r')
            lines.emplace_back();
    }
    return lines;
}

std::string without_break(std::string line)
{
    // The pair has to be tested first; the single-char test would take off the feed and leave the
    // return.
    if (line.ends_with("\r\n"))
        line.resize(line.size() - 2);
    else if (line.ends_with('\n') || line.ends_with('\r'))
        line.pop_back();
    return line;
}

/// The text put together by appending pieces of about `piece` bytes cut
/// at char boundaries, which lays the leaves out otherwise than one
/// insertion does and splits pairs across insertions.
rope::Rope appended(std::string const& text, size_t piece)
{
    rope::Rope rope;
    size_t at = 0;
    while (at < text.size()) {
        // piece must be above zero, or at would never move on. The loop below then steps over
        // UTF-8 continuation bytes: in a run of three-byte chars a piece of 37 is stretched to 39.
        size_t end = std::min(text.size(), at + piece);
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
        rope.insert(rope.len_chars(), std::string_view(text).substr(at, end - at));
        at = end;
    }
    return rope;
}

std::string repeated(std::string_view line, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += line;
    return out;
}

/// Lines whose lengths step through every remainder of a leaf, so that
/// breaks, pairs and multi-byte chars fall on each side of every cut.
std::string stepped(std::string_view fill, std::string_view brk, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        // 37 and 90 share no factor, so 90 lines in a row use each count from 0 to 89 once,
        // beginning 0, 37, 74, 21. The first line is thus empty.
        out += repeated(fill, (i * 37) % 90);
        out += brk;
    }
    return out;
}

TEST(Rope, LineCursorReadsEveryLineAsLineTextInAnyOrder)
{
    struct Case {
        char const* name;
        std::string text;
    };
    std::vector<Case> const cases = {
        { "empty", "" },
        { "one line", "just one line" },
        { "only a break", "\n" },
        { "crlf", "a\r\nb\r\n\r\nc" },
        { "lone cr", "a\rb\r\rc\r" },
        { "cr then lf apart", "a\r\r\n\n\r" },
        { "empty lines", std::string(5000, '\n') },
        { "one-word lines", repeated("word\n", 3000) + "end" },
        { "crlf lines across leaves", repeated("x\r\n", 2000) },
        { "lone cr lines across leaves", repeated("xy\r", 2000) },
        { "stepped lf", stepped("ab", "\n", 400) },
        { "stepped crlf", stepped("a", "\r\n", 400) },
        { "stepped two-byte chars", stepped("é", "\n", 400) },
        { "stepped four-byte chars, crlf", stepped("😀", "\r\n", 400) + "😀" },
        { "long lines over several leaves", repeated(std::string(2500, 'q') + "\n", 5) + std::string(3100, 'z') },
        { "long line of multi-byte chars", repeated("€", 2000) + "\r\n" + repeated("é", 1500) },
    };
    for (Case const& c : cases) {
        std::vector<std::string> const want = reference_lines(c.text);
        // A piece of 0 means the rope is built from the whole text at once and is not passed to
        // appended.
        for (size_t piece : { size_t(0), size_t(37), size_t(700) }) {
            rope::Rope const rope = piece == 0 ? rope::Rope(c.text) : appended(c.text, piece);
            ASSERT_EQ(rope.to_string(), c.text) << c.name;
            ASSERT_EQ(rope.len_lines(), want.size()) << c.name;
            size_t const n = want.size();
            std::vector<size_t> order;
            for (size_t i = 0; i < n; ++i)
                order.push_back(i); // forwards
            for (size_t i = n; i-- > 0;)
                order.push_back(i); // backwards
            // There is at least one line, so order is not empty and neither the modulo nor n - 1
            // can go wrong. Every third entry jumps anywhere; the others move zero to four lines
            // on from the entry before.
            std::mt19937 random(7);
            for (size_t i = 0; i < 200; ++i) // near hops and far jumps
                order.push_back(i % 3 == 0 ? random() % n : std::min(n - 1, order.back() + random() % 5));
            // One cursor serves the whole order, so a read starts from whatever state the previous
            // one left, and a wrong step shows up as a wrong line later.
            rope::LineCursor cursor(rope);
            for (size_t line : order) {
                ASSERT_EQ(cursor.with_break(line), want[line]) << c.name << " / " << piece << " line " << line;
                ASSERT_EQ(cursor.text(line), without_break(want[line])) << c.name << " / " << piece << " line " << line;
                ASSERT_EQ(cursor.text(line), rope.line_text(line)) << c.name << " / " << piece << " line " << line;
            }
            // A line past the end reads as the last, as line_text reads it.
            EXPECT_EQ(cursor.text(n + 3), rope.line_text(n + 3)) << c.name;
        }
    }
}

} // namespace rope_tests
