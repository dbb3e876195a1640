/*
 * Checks the hand-made ordering of files and folders in a vault: its binary form, the ranks given
 * to placed entries, and how ranks follow moves, deletions and pruning. An order maps a folder's
 * key, its path relative to the root, to the ranks of the names inside it, and lower ranks come
 * first. Bytes for the parser are built by a separate helper here, so the encoder is not tested
 * against itself. Most tests start from a known set of folders, run one operation, and compare
 * both its return value and the complete set afterwards.
 */
#include "wendle_core/order.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

namespace order_tests {

namespace fs = std::filesystem;
using wendle_core::order::between;
using wendle_core::order::FolderOrder;
using wendle_core::order::Folders;
using wendle_core::order::Order;
using wendle_core::order::rel;
using wendle_core::vault::Node;
using wendle_idx::bytes::Bytes;

// No test creates this folder; paths are only built from it and handed to the code under test.
fs::path const ROOT = "/vault";

// Blanks and line feeds are dropped first, so a fixture can be grouped by field. Digits are then
// read in pairs, "01 63" giving the bytes 0x01 and 0x63, and an odd digit at the end is left out.
Bytes from_hex(std::string_view hex)
{
    Bytes out;
    std::string digits;
    for (char c : hex) {
        if (c != ' ' && c != '\n')
            digits.push_back(c);
    }
    for (size_t at = 0; at + 1 < digits.size(); at += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(at, 2), nullptr, 16)));
    return out;
}

/// An order file put together record by record, independently of the
/// encoder: every length and count here is below 128, one byte.
class FileBytes {
public:
    // The folder count is written as given and not worked out from later calls, so a test can
    // claim 127 folders and supply one.
    FileBytes(uint8_t version = 2, uint8_t folders = 0)
        : m_bytes { 'w', 'd', 'o', version, folders }
    {
    }
    // `entries` is likewise just a claim. For a well-formed file the caller follows with exactly
    // that many `entry` calls before the next `folder`.
    FileBytes& folder(std::string_view key, uint8_t entries)
    {
        text(key);
        m_bytes.push_back(entries);
        return *this;
    }
    FileBytes& entry(std::string_view name, double rank)
    {
        text(name);
        auto bits = std::bit_cast<uint64_t>(rank);
        // Writes the rank's bits lowest byte first, whatever the machine's own byte order. 1024.0
        // has the bits 0x4090000000000000 and so ends in 90 40.
        for (int i = 0; i < 8; ++i)
            m_bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        return *this;
    }
    FileBytes& raw(std::string_view bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Returns a copy, so one builder can supply the whole file as well as several cuts of it.
    Bytes bytes() const { return m_bytes; }
    /// The bytes without their last `count`.
    Bytes cut(size_t count) const { return Bytes(m_bytes.begin(), m_bytes.end() - static_cast<ptrdiff_t>(count)); }

private:
    // One length byte and then the characters, with no terminator: "long/key" becomes 08 and eight
    // bytes. An empty value is a single zero byte, which is how the root's key is written.
    void text(std::string_view value)
    {
        m_bytes.push_back(static_cast<uint8_t>(value.size()));
        m_bytes.insert(m_bytes.end(), value.begin(), value.end());
    }
    Bytes m_bytes;
};

// Children left as nullopt mark a file. An empty list would make the node an empty folder.
Node file(fs::path const& path)
{
    return Node { path.filename().string(), path, std::nullopt };
}

Node folder(fs::path const& path, std::vector<Node> children)
{
    return Node { path.filename().string(), path, std::move(children) };
}

// Writes a tree as one line so that orders can be compared as strings. An empty folder shows as
// "3()" and a file as "5.md", which keeps the two apart.
std::string names(std::vector<Node> const& nodes)
{
    std::string out;
    for (auto const& node : nodes) {
        if (!out.empty())
            out += ' ';
        out += node.path.filename().string();
        if (node.children)
            out += "(" + names(*node.children) + ")";
    }
    return out;
}

// Default stream formatting drops the zero fraction, so 2048.0 reads "2048". A missing rank gets a
// word of its own, since 0 is a valid rank.
std::string shown(std::optional<double> rank)
{
    if (!rank)
        return "none";
    std::ostringstream out;
    out << *rank;
    return out.str();
}

TEST(Order, FileFormIsExactAndRoundTrips)
{
    // The root's entries by rank, the tie by name bytes; folders by key
    // bytes; an empty folder order is written and read back as one.
    Order order(Folders {
        { "", { { "b.md", 1024.0 }, { "a", 1024.0 }, { "c", -512.0 } } },
        { "x", {} },
        { "a/sub", { { "n", 0.5 } } },
    });
    // After the three magic bytes and the version come three folders. The root has key length 0
    // and three entries: "c" at -512 (80 c0) comes first, then "a" and "b.md" at 1024 (90 40).
    // "a/sub" precedes "x", whose entry count is 00.
    auto const fixture = from_hex("77646f 02 03"
                                  "00 03"
                                  "  01 63 000000000000 80c0"
                                  "  01 61 000000000000 9040"
                                  "  04 622e6d64 000000000000 9040"
                                  "05 612f737562 01"
                                  "  01 6e 000000000000 e03f"
                                  "01 78 00");
    // Comparing exact bytes pins the stored form. A round trip alone would still pass if writer
    // and reader changed together.
    EXPECT_EQ(order.to_bytes(), fixture);
    auto read = Order::parse(fixture);
    EXPECT_EQ(read, order);
    EXPECT_EQ(read.to_bytes(), fixture);
    ASSERT_TRUE(read.folders().contains("x"));
    EXPECT_TRUE(read.folders().at("x").empty());

    EXPECT_EQ(Order().to_bytes(), from_hex("77646f 02 00"));
}

TEST(Order, ParsingKeepsWhatCameBeforeDamage)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    // Each one-letter entry takes 10 bytes: length, name and eight for the rank. Cutting 9 leaves
    // only the length of "d", cutting 20 ends right after the third folder's count, and cutting 21
    // takes that count as well.
    auto three = FileBytes(2, 3)
                     .folder("", 1)
                     .entry("a", 1024)
                     .folder("f", 1)
                     .entry("b", 2048)
                     .folder("long/key", 2)
                     .entry("c", 1)
                     .entry("d", 2);
    // What remains when the third folder cannot be read as far as its entry count. Once the count
    // is there, the folder is kept even with no entries.
    Folders const two { { "", { { "a", 1024 } } }, { "f", { { "b", 2048 } } } };
    struct Case {
        char const* name;
        Bytes bytes;
        Folders expected;
    };
    // An entry with an empty name or a rank that is not finite is skipped alone, because its bytes
    // can still be read past. A key that is not UTF-8 ends the reading, and the folders before it
    // stay. The lone 80 as folder count says that another byte follows, so nothing can be read
    // from that file.
    Case const cases[] = {
        { "empty file", {}, {} },
        { "magic and version alone", FileBytes(2, 0).cut(1), {} },
        { "no folders", FileBytes(2, 0).bytes(), {} },
        { "version 1", FileBytes(1, 1).folder("", 1).entry("a", 1).bytes(), {} },
        { "other magic", from_hex("77646201 01 00 01 01 61 000000000000f03f"), {} },
        { "folder count cut", from_hex("77646f02 80"), {} },
        { "whole file", three.bytes(),
            { { "", { { "a", 1024 } } }, { "f", { { "b", 2048 } } }, { "long/key", { { "c", 1 }, { "d", 2 } } } } },
        { "cut inside the third folder's second entry", three.cut(3),
            { { "", { { "a", 1024 } } }, { "f", { { "b", 2048 } } }, { "long/key", { { "c", 1 } } } } },
        { "cut in the second entry's name", three.cut(9),
            { { "", { { "a", 1024 } } }, { "f", { { "b", 2048 } } }, { "long/key", { { "c", 1 } } } } },
        { "cut right after the third folder's count", three.cut(20),
            { { "", { { "a", 1024 } } }, { "f", { { "b", 2048 } } }, { "long/key", {} } } },
        { "third key ends the data", three.cut(21), two },
        { "cut inside the third key", three.cut(24), two },
        { "empty name and NaN skipped, reading goes on",
            FileBytes(2, 2)
                .folder("", 3)
                .entry("", 1)
                .entry("x", nan)
                .entry("y", 3)
                .folder("z", 1)
                .entry("w", 4)
                .bytes(),
            { { "", { { "y", 3 } } }, { "z", { { "w", 4 } } } } },
        { "infinities skipped", FileBytes(2, 1).folder("", 3).entry("x", inf).entry("y", -inf).entry("z", -0.5).bytes(),
            { { "", { { "z", -0.5 } } } } },
        { "repeated key merges, a later name replaces",
            FileBytes(2, 2)
                .folder("k", 2)
                .entry("a", 1)
                .entry("b", 2)
                .folder("k", 2)
                .entry("b", 5)
                .entry("c", 6)
                .bytes(),
            { { "k", { { "a", 1 }, { "b", 5 }, { "c", 6 } } } } },
        { "bytes after the last folder ignored", FileBytes(2, 1).folder("", 1).entry("a", 1).raw("junk").bytes(),
            { { "", { { "a", 1 } } } } },
        { "key that is not UTF-8 stops", FileBytes(2, 2).folder("", 1).entry("a", 1).folder("\xff", 0).bytes(),
            { { "", { { "a", 1 } } } } },
        { "count far beyond the data", FileBytes(2, 0x7f).folder("", 1).entry("a", 1).bytes(),
            { { "", { { "a", 1 } } } } },
    };
    for (auto const& test : cases)
        EXPECT_EQ(Order::parse(test.bytes).folders(), test.expected) << test.name;
}

TEST(Order, PlacingTakesMidpointsAndStepsOfTheGap)
{
    Order order;
    // With no neighbour on either side the rank is 1024. The call returns whether anything
    // changed, so placing the same name the same way again gives false.
    EXPECT_TRUE(order.place(ROOT, ROOT, "first", std::nullopt, std::nullopt));
    EXPECT_EQ(order.folders(), (Folders { { "", { { "first", 1024 } } } }));
    EXPECT_FALSE(order.place(ROOT, ROOT, "first", std::nullopt, std::nullopt)) << "the same rank again";

    struct Step {
        char const* name;
        std::optional<double> before;
        std::optional<double> after;
        double expected;
    };
    // One neighbour gives a step of 1024 away from it, and two give their midpoint: 3072 leads to
    // 4096, and 1024 with 2048 to 1536. The neighbours are passed as bare ranks, and no entry in
    // "sub" has to hold them.
    Step const steps[] = {
        { "before 1024", std::nullopt, 1024, 0 },
        { "before 0", std::nullopt, 0, -1024 },
        { "between 1024 and 2048", 1024, 2048, 1536 },
        { "after 3072", 3072, std::nullopt, 4096 },
        { "between negatives", -2048, -1024, -1536 },
    };
    for (auto const& step : steps) {
        EXPECT_TRUE(order.place(ROOT, ROOT / "sub", step.name, step.before, step.after)) << step.name;
        EXPECT_EQ(order.rank(ROOT, ROOT / "sub", step.name), step.expected) << step.name;
    }
}

TEST(Order, RepeatedDropsIntoOneGapRenumberTheFolder)
{
    Order order;
    std::vector<std::string> const names { "a", "b", "c" };
    // Gives "a" 1024, "b" 2048 and "c" 3072, so the gap being filled is 1024 wide.
    order.arrange(ROOT, ROOT, names);
    // Each new entry drops right after "a", in front of the one dropped last,
    // until no number lies between 1024 and the last drop.
    double previous = 2048;
    int drops = 0;
    // Drop k lands at 1024 plus 1024 halved k + 1 times: 1536, 1280, 1152 and so on. Doubles just
    // above 1024 are 2^-42 apart, which drop 51 reaches, so drop 52 finds no number in between.
    for (;; ++drops) {
        // Ends the loop with a failure if the folder is never renumbered.
        ASSERT_LT(drops, 100);
        auto name = "n" + std::to_string(drops);
        ASSERT_TRUE(order.place(ROOT, ROOT, name, 1024.0, previous));
        // Renumbering shows in the ranks alone. "a" is still first and keeps 1024, but the new
        // name gets 2048, which no midpoint below the first drop can be.
        if (order.rank(ROOT, ROOT, "a") != 1024.0 || order.rank(ROOT, ROOT, name) == 2048.0)
            break;
        auto rank = *order.rank(ROOT, ROOT, name);
        // The rank must lie strictly inside the gap; one equal to a neighbour would leave the
        // order to the tie rule.
        ASSERT_GT(rank, 1024.0);
        ASSERT_LT(rank, previous);
        previous = rank;
    }
    EXPECT_EQ(drops, 52) << "1024 halved to the spacing of numbers near 1024";

    auto const& folder = order.folders().at("");
    std::vector<std::pair<double, std::string>> ranked;
    for (auto const& [name, rank] : folder)
        ranked.emplace_back(rank, name);
    // Sorts by rank, which turns the map's order by name into the order a user would see.
    std::ranges::sort(ranked);
    // Three arranged names and the drops n0 to n52 make 56 entries, so no entry was lost in
    // renumbering.
    ASSERT_EQ(ranked.size(), 3u + static_cast<size_t>(drops) + 1);
    // The ranks are now 1024, 2048 and so on up to 57344, with a full gap between all neighbours.
    for (size_t at = 0; at < ranked.size(); ++at)
        EXPECT_EQ(ranked[at].first, 1024.0 * static_cast<double>(at + 1));
    EXPECT_EQ(ranked[0].second, "a");
    EXPECT_EQ(ranked[1].second, "n" + std::to_string(drops)) << "the placed name right after the rank before";
    // The earlier drops keep their places, newest first, and "b" still comes after all of them
    // with only "c" behind it.
    EXPECT_EQ(ranked[2].second, "n" + std::to_string(drops - 1));
    EXPECT_EQ(ranked[ranked.size() - 2].second, "b");
}

TEST(Order, PlacingWithoutRoomRespaces)
{
    double const max = std::numeric_limits<double>::max();
    struct Case {
        char const* name;
        FolderOrder start;
        std::optional<double> before;
        std::optional<double> after;
        FolderOrder expected;
    };
    // When no usable rank lies between the neighbours, the folder is numbered afresh in steps of
    // 1024 with "x" right after the entry holding the rank before. Equal ranks are taken by name:
    // "c" at 1, then "a" and "b" at 5, becomes c, a, x, b. At the largest double, adding 1024
    // gives the same number, so that step needs new numbers as well.
    Case const cases[] = {
        { "midpoint overflows to infinity", { { "a", 1.7e308 }, { "b", max } }, 1.7e308, max,
            { { "a", 1024 }, { "x", 2048 }, { "b", 3072 } } },
        { "step past the largest rank", { { "a", 1 }, { "b", max } }, max, std::nullopt,
            { { "a", 1024 }, { "b", 2048 }, { "x", 3072 } } },
        { "neighbours of equal rank", { { "a", 5 }, { "b", 5 }, { "c", 1 } }, 5, 5,
            { { "c", 1024 }, { "a", 2048 }, { "x", 3072 }, { "b", 4096 } } },
        { "the placed name already ranked", { { "x", 1 }, { "a", 2 }, { "b", 2 } }, 2, 2,
            { { "a", 1024 }, { "x", 2048 }, { "b", 3072 } } },
        { "rank before held by nobody goes first", { { "a", 1 }, { "b", 2 } }, 7, 7,
            { { "x", 1024 }, { "a", 2048 }, { "b", 3072 } } },
    };
    for (auto const& test : cases) {
        // The operation takes full paths but the map is keyed by relative ones, so ROOT / "f" is
        // found under "f".
        Order order(Folders { { "f", test.start } });
        EXPECT_TRUE(order.place(ROOT, ROOT / "f", "x", test.before, test.after)) << test.name;
        EXPECT_EQ(order.folders().at("f"), test.expected) << test.name;
    }

    // Equal ranks leave no room, and here no entries exist to renumber. The call reports no change
    // and must not leave an empty folder behind.
    Order none;
    EXPECT_FALSE(none.place(ROOT, ROOT / "f", "x", 5.0, 5.0)) << "no order to respace";
    EXPECT_TRUE(none.folders().empty());
}

TEST(Order, OperationsKeepRanksRight)
{
    // "ab" shares its first letter with "a" without lying inside it, so an operation that matched
    // keys by bare prefix would wrongly touch it. "a/sub" does lie inside "a" and has to follow
    // it. "b" has an order without ranks.
    Folders const start {
        { "", { { "a", 1024 }, { "ab", 2048 }, { "z.md", 3072 } } },
        { "a", { { "x.md", 1024 }, { "sub", 2048 } } },
        { "a/sub", { { "deep.md", 1024 } } },
        { "ab", { { "y.md", 1024 } } },
        { "b", {} },
    };
    // Applies a change to a copy of `start`, so a case states only what differs and every other
    // folder is still compared in full.
    auto with = [&](std::function<void(Folders&)> change) {
        auto folders = start;
        change(folders);
        return folders;
    };
    // The tree as a walk gives it: folders first, then by name.
    std::vector<Node> const tree {
        folder(ROOT / "a", { folder(ROOT / "a/sub", { file(ROOT / "a/sub/deep.md") }), file(ROOT / "a/x.md") }),
        folder(ROOT / "ab", { file(ROOT / "ab/y.md") }),
        folder(ROOT / "b", {}),
        file(ROOT / "z.md"),
    };
    // Listed by name with a folder in the middle, so a sort that moved folders apart from files
    // would show.
    std::vector<Node> const five { file(ROOT / "f/1.md"), file(ROOT / "f/2.md"), folder(ROOT / "f/3", {}),
        file(ROOT / "f/4.md"), file(ROOT / "f/5.md") };

    // `act` returns text so that flags and whole listings fit one table; a true flag becomes "1".
    struct Case {
        char const* name;
        std::function<std::string(Order&)> act;
        std::string gives;
        Folders after;
    };
    // The flags report changes to ranks. Pruning a matching tree or forgetting "b" removes an
    // order without ranks, which changes the map but still gives "0". Forgetting "a" drops that
    // folder's own order and leaves "a/sub" alone.
    std::vector<Case> const cases {
        { "arrange replaces earlier ranks",
            [](Order& o) {
                std::vector<std::string> const names { "b.md", "a", "c.md" };
                o.arrange(ROOT, ROOT / "a", names);
                return std::string();
            },
            "", with([](Folders& f) {
                // The new list replaces the old one completely, so "x.md" and "sub" lose their
                // ranks. The order inside "a/sub" is a separate entry and stays.
                f["a"] = { { "b.md", 1024 }, { "a", 2048 }, { "c.md", 3072 } };
            }) },
        { "arrange, a name twice keeps its last place",
            [](Order& o) {
                std::vector<std::string> const names { "p", "q", "p" };
                o.arrange(ROOT, ROOT / "new", names);
                return std::string();
            },
            "", with([](Folders& f) {
                // The first "p" would be 1024, but its second place, number three, overwrites that
                // with 3072. Nothing closes the gap, so 1024 stays unused.
                f["new"] = { { "q", 2048 }, { "p", 3072 } };
            }) },
        { "rename in place carries the rank",
            [](Order& o) { return std::to_string(o.moved(ROOT, ROOT / "a/x.md", ROOT / "a/y.md")); }, "1",
            with([](Folders& f) {
                f["a"] = { { "y.md", 1024 }, { "sub", 2048 } };
            }) },
        { "move to another folder drops the rank",
            [](Order& o) { return std::to_string(o.moved(ROOT, ROOT / "a/x.md", ROOT / "b/x.md")); }, "1",
            with([](Folders& f) { f["a"].erase("x.md"); }) },
        { "renaming folder a re-keys a and a/sub, leaves ab",
            [](Order& o) { return std::to_string(o.moved(ROOT, ROOT / "a", ROOT / "c")); }, "1", with([](Folders& f) {
                // Both keys under "a" move, and the root's entry passes its rank 1024 on to "c",
                // so the renamed folder stays where it was shown.
                f["c"] = f["a"];
                f["c/sub"] = f["a/sub"];
                f.erase("a");
                f.erase("a/sub");
                f[""] = { { "c", 1024 }, { "ab", 2048 }, { "z.md", 3072 } };
            }) },
        { "a folder moved over a kept order replaces it",
            [](Order& o) { return std::to_string(o.moved(ROOT, ROOT / "ab", ROOT / "a/sub")); }, "1",
            with([](Folders& f) {
                // The order of "ab" takes the place of the one kept for "a/sub", with nothing
                // merged from "deep.md". "sub" keeps the rank 2048 it already had in "a", and the
                // root drops "ab".
                f["a/sub"] = f["ab"];
                f.erase("ab");
                f[""].erase("ab");
            }) },
        { "moving an unranked file changes nothing",
            [](Order& o) { return std::to_string(o.moved(ROOT, ROOT / "b/q.md", ROOT / "b/r.md")); }, "0", start },
        { "deleting folder a", [](Order& o) { return std::to_string(o.removed(ROOT, ROOT / "a")); }, "1",
            with([](Folders& f) {
                // Three things go: the folder's own order, the order of the folder below it, and
                // its rank in the parent.
                f.erase("a");
                f.erase("a/sub");
                f[""].erase("a");
            }) },
        { "deleting an unranked file", [](Order& o) { return std::to_string(o.removed(ROOT, ROOT / "b/q.md")); }, "0",
            start },
        { "pruning a matching tree", [&](Order& o) { return std::to_string(o.prune(ROOT, tree)); }, "0",
            with([](Folders& f) { f.erase("b"); }) },
        { "pruning after a file was deleted outside",
            [&](Order& o) {
                auto smaller = tree;
                // Removes "x.md", the last child of "a". The walk lists folders first, so "sub"
                // comes before it.
                smaller[0].children->pop_back();
                return std::to_string(o.prune(ROOT, smaller));
            },
            "1", with([](Folders& f) {
                f["a"].erase("x.md");
                f.erase("b");
            }) },
        { "pruning after a folder went",
            [&](Order& o) {
                auto smaller = tree;
                // Takes out "ab" itself, so both its own order and its rank in the root have to
                // go.
                smaller.erase(smaller.begin() + 1);
                return std::to_string(o.prune(ROOT, smaller));
            },
            "1", with([](Folders& f) {
                f.erase("ab");
                f[""].erase("ab");
                f.erase("b");
            }) },
        { "pruning empties and removes an order",
            [&](Order& o) {
                auto smaller = tree;
                // Here the folder "ab" stays, so the root keeps its rank. Its own order loses
                // "y.md", its one entry, and is removed once empty.
                smaller[1].children->clear();
                return std::to_string(o.prune(ROOT, smaller));
            },
            "1", with([](Folders& f) {
                f.erase("ab");
                f.erase("b");
            }) },
        { "sorting puts two ranked of five first",
            [&](Order& o) {
                // Replaces the order under test. Ranked nodes come first by rank, and the three
                // unranked ones follow in the order they already had.
                o = Order(Folders { { "f", { { "4.md", 1 }, { "2.md", 2 } } } });
                auto nodes = five;
                o.apply_to(ROOT, ROOT / "f", nodes);
                return names(nodes);
            },
            "4.md 2.md 1.md 3() 5.md", Folders { { "f", { { "4.md", 1 }, { "2.md", 2 } } } } },
        { "sorting every depth from the root, folders among files",
            [&](Order& o) {
                auto nodes = tree;
                // Starting at the root also sorts inside each subfolder: "x.md" at 1024 comes
                // before "sub" at 2048. The unranked folder "b" lands after the ranked file
                // "z.md", so folders are not kept ahead of files.
                o.apply_to(ROOT, ROOT, nodes);
                return names(nodes);
            },
            "a(x.md sub(deep.md)) ab(y.md) z.md b()", start },
        { "sorting with equal ranks keeps the tree's order",
            [&](Order& o) {
                // With equal ranks the nodes stay in the order they came in, "1.md" before "5.md".
                o = Order(Folders { { "f", { { "5.md", 1 }, { "1.md", 1 } } } });
                auto nodes = five;
                o.apply_to(ROOT, ROOT / "f", nodes);
                return names(nodes);
            },
            "1.md 5.md 2.md 3() 4.md", Folders { { "f", { { "5.md", 1 }, { "1.md", 1 } } } } },
        { "between at the start, inside, at and past the end",
            [&](Order& o) {
                // The siblings have the ranks 2048, none and 1024, in display order and not by
                // rank.
                std::vector<Node> siblings { file(ROOT / "a/sub"), file(ROOT / "a/new.md"), file(ROOT / "a/x.md") };
                std::string out;
                // The index is the gap before that sibling. Index 1 gives 2048 and none, because
                // "new.md" has no rank; 3 and 9 both lie after the last node and give 1024 and
                // none.
                for (size_t index : { 0, 1, 2, 3, 9 }) {
                    auto [before, after] = between(o, ROOT, ROOT / "a", siblings, index);
                    out += shown(before) + "," + shown(after) + " ";
                }
                return out;
            },
            "none,2048 2048,none none,1024 1024,none 1024,none ", start },
        { "forget a folder with ranks", [](Order& o) { return std::to_string(o.forget(ROOT, ROOT / "a")); }, "1",
            with([](Folders& f) { f.erase("a"); }) },
        { "forget an empty order", [](Order& o) { return std::to_string(o.forget(ROOT, ROOT / "b/")); }, "0",
            with([](Folders& f) { f.erase("b"); }) },
        { "arranged",
            [](Order& o) {
                // Only a folder with at least one rank counts as arranged. The root and "a/sub"
                // do, the latter despite its trailing slash; "b" with an empty order and the
                // unknown folder do not.
                return std::to_string(o.arranged(ROOT, ROOT)) + std::to_string(o.arranged(ROOT, ROOT / "a/sub/"))
                    + std::to_string(o.arranged(ROOT, ROOT / "b")) + std::to_string(o.arranged(ROOT, ROOT / "none"));
            },
            "1100", start },
    };
    for (auto const& test : cases) {
        Order order(start);
        EXPECT_EQ(test.act(order), test.gives) << test.name;
        // Compared for sorting and queries too, which shows that they leave the order as it was.
        EXPECT_EQ(order.folders(), test.after) << test.name;
    }
}

TEST(Order, PathsOutsideTheVaultChangeNothing)
{
    Folders const start { { "", { { "a", 1024 } } }, { "a", { { "x.md", 1024 } } } };
    fs::path const outside = "/elsewhere/a";
    std::vector<std::string> const names { "x" };
    std::vector<Node> nodes { file(outside / "x.md") };
    // Each action returns false for "nothing done" or "nothing found". A move needs both ends to
    // be inside the vault, and the root itself can be neither moved, replaced nor removed.
    // "a/../a" is refused although it would lead back inside, and "/vaultx" only shares its first
    // letters with the root.
    std::vector<std::function<bool(Order&)>> const actions {
        [&](Order& o) { return o.place(ROOT, outside, "x", std::nullopt, std::nullopt); },
        [&](Order& o) { return o.respace(ROOT, outside, "x", std::nullopt); },
        [&](Order& o) { return o.forget(ROOT, outside); },
        [&](Order& o) { return o.arranged(ROOT, outside); },
        [&](Order& o) { return o.moved(ROOT, outside, ROOT / "b"); },
        [&](Order& o) { return o.moved(ROOT, ROOT / "a", outside); },
        [&](Order& o) { return o.moved(ROOT, ROOT / "a", ROOT); },
        [&](Order& o) { return o.moved(ROOT, ROOT, ROOT / "b"); },
        [&](Order& o) { return o.removed(ROOT, outside); },
        [&](Order& o) { return o.removed(ROOT, ROOT); },
        [&](Order& o) { return o.removed(ROOT, ROOT / "a/../a"); },
        [&](Order& o) { return o.rank(ROOT, outside, "x").has_value(); },
        [&](Order& o) { return o.rank(ROOT, "/vaultx", "a").has_value(); },
        [&](Order& o) {
            // These two calls return nothing, so their lack of effect on the order shows in the
            // comparison with `start` below.
            o.arrange(ROOT, outside, names);
            o.apply_to(ROOT, outside, nodes);
            return between(o, ROOT, outside, nodes, 0).first.has_value();
        },
    };
    for (size_t at = 0; at < actions.size(); ++at) {
        // A fresh order for each action, so one that did change something could not affect the
        // next.
        Order order(start);
        EXPECT_FALSE(actions[at](order)) << "action " << at;
        EXPECT_EQ(order.folders(), start) << "action " << at;
    }
}

TEST(Order, FolderKeys)
{
    struct Case {
        fs::path path;
        std::optional<std::string> key;
    };
    // An empty key is the root, while nullopt means the path has no key at all; callers have to
    // tell the two apart. Trailing slashes do not matter, but a ".." or a colon in the path gives
    // no key.
    Case const cases[] = {
        { "/vault", "" },
        { "/vault/", "" },
        { "/vault//", "" },
        { "/vault/a", "a" },
        { "/vault/a/b/", "a/b" },
        { "/vaultx/a", std::nullopt },
        { "/elsewhere", std::nullopt },
        { "/vault/../x", std::nullopt },
        { "/vault/a:b", std::nullopt },
    };
    for (auto const& test : cases)
        EXPECT_EQ(rel(ROOT, test.path), test.key) << test.path;
    // A trailing slash on the root is ignored in the same way.
    EXPECT_EQ(rel("/vault/", "/vault"), "");
}

TEST(Order, EveryCutOfAFileReadsWithoutHarm)
{
    // The accented key and name take several bytes per character, so some cuts fall in the middle
    // of one. The last folder has no entries and ends the file with its count.
    auto whole = FileBytes(2, 3)
                     .folder("", 2)
                     .entry("a", 1024)
                     .entry("b", 2048)
                     .folder("caf\xc3\xa9", 1)
                     .entry("n\xc3\xa9", -1)
                     .folder("x/y", 0)
                     .bytes();
    auto complete = Order::parse(whole);
    // The file is 51 bytes long, so this tries 52 lengths, from nothing at all to the whole file.
    for (size_t length = 0; length <= whole.size(); ++length) {
        auto read = Order::parse(wendle_idx::bytes::View(whole).first(length));
        // A prefix never invents anything: each of its entries is in the whole.
        for (auto const& [key, order] : read.folders()) {
            // Stops here if a cut produced a key that the whole file lacks, before the lookup
            // below would need it.
            ASSERT_TRUE(complete.folders().contains(key)) << length;
            for (auto const& [name, rank] : order)
                EXPECT_EQ(complete.folders().at(key).at(name), rank) << length;
        }
    }
}

} // namespace order_tests
