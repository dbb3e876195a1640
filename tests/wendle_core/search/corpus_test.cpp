/*
 * Tests the in-memory search data from the bottom up: first the sieves, bit sets that say whether
 * a text may contain a needle, then the names of notes, then the corpus that holds both beside
 * each text. Corpus tests share a fixture with a scripted vault; changes_in reads what differs
 * from the known stamps and apply takes the result over, and several tests put an edit between the
 * two. The last part writes sieves into an index container and reads them back, also from damaged
 * or cut-off bodies, where the complete records before the damage must survive.
 */
#include "wendle_core/search/corpus.hpp"

#include "support/temp_dir.hpp"
#include "wendle_core/vault/fixture.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_idx/bytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>

namespace corpus_tests {

namespace fs = std::filesystem;
using namespace wendle_core::search;
using wendle_fs::VPath;
using wendle_fs::atomic::Stamp;
using wendle_test::vault::mem_vault;
using wendle_test::vault::ROOT;
using wendle_test::vault::ScriptedFs;

VPath vpath(std::string_view text)
{
    return *VPath::parse(text);
}

/// A sieve of `words` words with every bit set: it admits anything, so a
/// test can tell it from one built from a text.
Sieve full_sieve(size_t words)
{
    return Sieve(std::vector<uint64_t>(words, ~uint64_t { 0 }));
}

std::map<fs::path, std::string> texts_of(Corpus const& corpus)
{
    std::map<fs::path, std::string> texts;
    for (auto const& [path, doc] : corpus.docs())
        texts.emplace(*path, doc.text);
    return texts;
}

TEST(SearchSieve, HashesWindowsIntoTheDocumentedBit)
{
    for (std::string_view text : { "abc", "ABC", "aBc" }) {
        // Each text is a single three-byte window, so one bit is set, and it's the same bit for
        // all three because capitals are lowered before hashing. Bit 209 lies in word 3, as 209 =
        // 3 * 64 + 17, which is why that word equals 1 << 17.
        auto const sieve = Sieve::of(text, "");
        ASSERT_EQ(sieve.bit_count(), 256U) << text;
        EXPECT_TRUE(sieve.test(209)) << text;
        EXPECT_EQ(sieve.words()[3], uint64_t { 1 } << 17) << text;
        auto const set = std::ranges::count_if(sieve.words(), [](uint64_t word) { return word != 0; });
        EXPECT_EQ(set, 1) << text;
    }
}

TEST(SearchSieve, SizeFollowsTheTextLength)
{
    struct Case {
        size_t length;
        size_t bits;
    };
    // Two bits for each byte of text, rounded up to a power of two and held between 256 and 65536:
    // 128 bytes need exactly 256, 129 need 258 and get 512, and 200000 stop at the upper limit.
    // The name doesn't count towards the size.
    Case const cases[] = { { 0, 256 }, { 1, 256 }, { 128, 256 }, { 129, 512 }, { 256, 512 }, { 257, 1024 },
        { 1000, 2048 }, { 32767, 65536 }, { 32768, 65536 }, { 200000, 65536 } };
    for (auto const& c : cases) {
        EXPECT_EQ(Sieve::bits_for(c.length), c.bits) << c.length;
        EXPECT_EQ(Sieve::of(std::string(c.length, 'x'), "name").bit_count(), c.bits) << c.length;
    }
}

TEST(SearchSieve, AdmitsEverySubstringOfTextAndName)
{
    // Random texts over a small alphabet of capitals, lower case, markup
    // and UTF-8 bytes, so windows repeat and cut through characters.
    std::mt19937 random(7);
    std::string const alphabet = "abcABC #-\n\xc3\xa4\xc3\x84";
    auto const lowered = [](std::string text) {
        for (char& c : text)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        return text;
    };
    for (int round = 0; round < 200; ++round) {
        std::string text(random() % 300, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        auto const name = lowered(text.substr(0, random() % 12));
        auto const sieve = Sieve::of(text, name);
        for (auto const& source : { lowered(text), name }) {
            for (size_t start = 0; start < source.size(); ++start) {
                // Lengths run from 0 to 11 bytes and so include needles below three bytes, which
                // have no window to look up. A single refusal would mean that a search can miss a
                // note that holds the needle.
                for (size_t length = 0; start + length <= source.size() && length < 12; ++length) {
                    ASSERT_TRUE(sieve.admits(source.substr(start, length)))
                        << "round " << round << " at " << start << " length " << length;
                }
            }
        }
    }
    // Short texts are admitted whatever the sieve holds; a long one that
    // was never added is not (these windows hash to bits left clear).
    Sieve const empty;
    EXPECT_TRUE(empty.admits(""));
    EXPECT_TRUE(empty.admits("zz"));
    EXPECT_FALSE(empty.admits("abc"));
}

TEST(SearchSieve, ShortTextsHoldOnlyTheirNamesWindows)
{
    for (std::string_view text : { "", "a", "ab" }) {
        auto const sieve = Sieve::of(text, "plan");
        // A text of fewer than three bytes has no window, so the sieve has to equal the one built
        // from the name alone.
        EXPECT_EQ(sieve, Sieve::of("", "plan")) << text;
        EXPECT_TRUE(sieve.admits("plan")) << text;
        EXPECT_TRUE(sieve.admits(text)) << text;
    }
}

TEST(SearchSieve, SievesOfAnyWordCountPickBitsByRemainder)
{
    // Read-back sieves need not be a power of two in size: 3 words are 192
    // bits, where a mask would pick other bits than the remainder.
    Sieve sieve(std::vector<uint64_t>(3, 0));
    // "plan" has two windows, "pla" and "lan", hence the two hashes below. For a hash of 200 the
    // remainder picks bit 200 % 192 = 8, whereas masking with 191 would pick 136; adding and
    // looking up have to agree on the remainder.
    sieve.add("plan");
    EXPECT_TRUE(sieve.admits("plan"));
    auto const hashes = Sieve::hashes("plan");
    ASSERT_EQ(hashes.size(), 2U);
    for (auto hash : hashes)
        EXPECT_TRUE(sieve.test(hash % 192));
}

TEST(SearchNames, StemLoweredInAsciiOnly)
{
    struct Case {
        char const* path;
        char const* name;
    };
    // Only the last extension goes, and a dot at the head starts none. A final ".." gives no name,
    // although the standard library's stem of it is ".." itself. A byte that isn't UTF-8 turns
    // into the replacement character, and a capital outside ASCII stays as it is.
    Case const cases[] = {
        { "/v/Plan.md", "plan" },
        { "/v/.plan", ".plan" },
        { "/v/\xc3\x84.md", "\xc3\x84" },
        { "/v/a.b.md", "a.b" },
        { "/v/README", "readme" },
        { "/v/x/..", "" },
        { "/", "" },
        { "/v/bad\xff.md", "bad\xef\xbf\xbd" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(note_name(c.path), c.name) << c.path;
}

class SearchCorpus : public testing::Test {
public:
    std::vector<fs::path> listed()
    {
        std::vector<fs::path> paths;
        auto const walk = wendle_core::vault::scan_in(*vault);
        for (auto const* node : wendle_core::vault::notes(walk.tree))
            paths.push_back(node->path);
        return paths;
    }
    // One full round: list the notes, let changes_in compare them with the known stamps and read
    // what differs, then apply the result. Returns how many notes apply took over. Tests that need
    // something to happen between these steps spell them out instead.
    size_t batch() { return corpus.apply(changes_in(*vault, listed(), corpus.known())); }
    void write(std::string_view path, std::string_view text) { ASSERT_TRUE(vault->write(vpath(path), text)); }
    std::optional<Stamp> stamp(std::string_view path)
    {
        return wendle_core::vault::stamp_in(*vault, ROOT, ROOT / path);
    }
    // The path must be in the corpus, as the result of find isn't checked. The reference points
    // into the corpus, so take it again after a change.
    Doc const& doc(std::string_view path) { return corpus.docs().find(ROOT / path)->second; }
    /// Makes `last` hold something, as a search without filters does.
    void remember()
    {
        (void)corpus.search_with(ROOT, "plan", 10);
        ASSERT_TRUE(corpus.last());
    }

    // Four files but three notes: the picture holds "plan" too, yet it must not be listed, so a
    // first batch counts 3.
    std::shared_ptr<ScriptedFs> vault = std::make_shared<ScriptedFs>(mem_vault(
        { { "a.md", "plan for a" }, { "b.md", "plan for b" }, { "sub/c.md", "nothing here" }, { "pic.png", "plan" } }));
    Corpus corpus;
};

// A byte-order mark at a file's head is no part of its text: snippets don't
// show it, and places count from after it, as the note's editor counts them.
TEST_F(SearchCorpus, LeavesOutAByteOrderMark)
{
    write("m.md",
        "\xEF\xBB\xBF"
        "ahead of the marked plan");
    (void)batch();
    EXPECT_EQ(doc("m.md").text, "ahead of the marked plan");
    // update() gets its text from the caller and not from a read, so the mark has to be left out
    // on this way too. The snippet then starts at 0 and not at 3, the length of the mark.
    corpus.update(ROOT / "m.md",
        "\xEF\xBB\xBF"
        "marked again",
        TakeStamp::No);
    EXPECT_EQ(doc("m.md").text, "marked again");
    std::vector<Hit> const hits = corpus.search_with(ROOT, "marked", 10);
    ASSERT_EQ(hits.size(), 1u);
    ASSERT_EQ(hits[0].snippets.size(), 1u);
    EXPECT_EQ(hits[0].snippets[0].text, "marked again");
    EXPECT_EQ(hits[0].snippets[0].at, 0u);
}

TEST_F(SearchCorpus, BatchesReadOnlyWhatChangedAndDropWhatIsGone)
{
    EXPECT_EQ(batch(), 3U);
    EXPECT_EQ(texts_of(corpus),
        (std::map<fs::path, std::string> {
            { ROOT / "a.md", "plan for a" }, { ROOT / "b.md", "plan for b" }, { ROOT / "sub/c.md", "nothing here" } }));
    EXPECT_EQ(doc("a.md").stamp, stamp("a.md"));
    EXPECT_EQ(doc("sub/c.md").name, "c");

    // Unchanged: nothing is read, but a note no longer listed goes.
    auto const reads = vault->reads.load();
    auto known = corpus.known();
    auto paths = listed();
    std::erase(paths, ROOT / "b.md");
    // With equal stamps there's nothing to read, so the result is 0, yet b.md goes because the
    // list doesn't name it. The list alone decides that, as the file is still in the vault.
    EXPECT_EQ(corpus.apply(changes_in(*vault, paths, std::move(known))), 0U);
    EXPECT_EQ(vault->reads.load(), reads);
    EXPECT_FALSE(corpus.docs().contains(ROOT / "b.md"));

    write("a.md", "changed text");
    EXPECT_EQ(batch(), 2U); // a.md changed, b.md is back
    EXPECT_EQ(doc("a.md").text, "changed text");
    EXPECT_TRUE(doc("a.md").sieve.admits("changed"));

    // A note that can't be read stays as it was while it is listed; one that
    // can't be stamped is read by every batch.
    write("sub/c.md", "\xff not text");
    EXPECT_EQ(batch(), 0U);
    EXPECT_EQ(doc("sub/c.md").text, "nothing here");
    vault->metadata_fails = [](VPath const& path) { return path.text() == "b.md"; };
    EXPECT_EQ(batch(), 1U);
    // With no stamp on either side there's no proof that b.md is unchanged, so two missing stamps
    // don't count as a match and the note is read again. sub/c.md is still unreadable and adds
    // nothing to the count.
    EXPECT_EQ(batch(), 1U);
    EXPECT_EQ(doc("b.md").stamp, std::nullopt);

    // Paths outside the vault are no notes of it.
    auto outside = changes_in(*vault, { "/elsewhere/x.md", ROOT / "a.md" }, corpus.known());
    EXPECT_TRUE(outside.docs.empty());
    EXPECT_TRUE(outside.present.contains(fs::path("/elsewhere/x.md")));
}

TEST(SearchCorpusOnDisk, TextsAreKeptWithoutTheReadBuffersSlack)
{
    // Reading grows its buffer by 16 KiB and more: kept as read, a vault of
    // small notes would take many times its size in memory.
    wendle_test::TempDir folder;
    folder.write("a.md", "a short note");
    wendle_fs::disk::DiskFs disk(folder.path());
    Corpus corpus;
    corpus.refresh_in(disk, wendle_core::vault::scan_in(disk).tree);
    ASSERT_EQ(corpus.docs().size(), 1U);
    auto const& doc = corpus.docs().begin()->second;
    EXPECT_EQ(doc.text, "a short note");
    // The text is 12 bytes long. A limit of 64 leaves room for the string's own rounding, while a
    // kept read buffer of 16 KiB would fail.
    EXPECT_LT(doc.text.capacity(), 64U);
    EXPECT_EQ(doc.stamp, wendle_fs::atomic::stamp(folder / "a.md"));
}

TEST_F(SearchCorpus, ApplyKeepsWhatChangedWhileTheBatchRan)
{
    batch();
    // Listed and read, but the application saved a.md and put in a new
    // note before the batch came back.
    write("a.md", "on disk");
    auto known = corpus.known();
    auto changes = changes_in(*vault, listed(), std::move(known));
    // Without a stamp a.md no longer matches what the batch knew when it began, so apply leaves
    // the editor's text alone. new.md isn't in the batch's list and is dropped like any other
    // unlisted note, although it came later.
    corpus.update(ROOT / "a.md", "saved in the editor", TakeStamp::No);
    corpus.update(ROOT / "new.md", "came later", TakeStamp::No);
    EXPECT_EQ(corpus.apply(std::move(changes)), 0U);
    EXPECT_EQ(doc("a.md").text, "saved in the editor");
    EXPECT_FALSE(corpus.docs().contains(ROOT / "new.md"));

    // Both without a stamp counts as the same: the batch's read wins.
    vault->metadata_fails = [](VPath const& path) { return path.text() == "a.md"; };
    // a.md carries no stamp since the update, and now the vault gives none either, so the corpus
    // entry looks untouched since the batch began and "on disk" replaces the editor's text.
    EXPECT_EQ(batch(), 1U);
    EXPECT_EQ(doc("a.md").text, "on disk");
}

TEST_F(SearchCorpus, KeptSievesAreReusedOnlyForEqualStamps)
{
    Kept kept;
    // The full sieve works as a marker. a.md is kept with the stamp of its file and gets the
    // marker back; b.md has another stamp and sub/c.md none, so both sieves are built anew from
    // the texts.
    kept.emplace(ROOT / "a.md", std::pair { stamp("a.md"), full_sieve(4) });
    kept.emplace(ROOT / "b.md", std::pair { std::optional { Stamp { 1, 2 } }, full_sieve(4) });
    kept.emplace(ROOT / "sub/c.md", std::pair { std::optional<Stamp> {}, full_sieve(4) });
    corpus.keep(std::move(kept));
    EXPECT_EQ(batch(), 3U);
    EXPECT_TRUE(corpus.kept().empty());
    EXPECT_EQ(doc("a.md").sieve, full_sieve(4));
    EXPECT_EQ(doc("b.md").sieve, Sieve::of("plan for b", "b"));
    EXPECT_EQ(doc("sub/c.md").sieve, Sieve::of("nothing here", "c"));
}

TEST_F(SearchCorpus, MovesCarryNotesBelowTheMovedPath)
{
    write("a/x.md", "one");
    write("a/deep/y.md", "two");
    write("ab.md", "beside");
    batch();
    // ab.md starts with the same letter but isn't below a, so paths have to be compared by whole
    // components. The target b is a folder beside the note b.md, which stays where it is.
    EXPECT_EQ(corpus.moved(ROOT / "a", ROOT / "b"), 2U);
    EXPECT_EQ(doc("b/x.md").text, "one");
    EXPECT_EQ(doc("b/deep/y.md").text, "two");
    EXPECT_EQ(doc("ab.md").text, "beside");
    EXPECT_FALSE(corpus.docs().contains(ROOT / "a/x.md"));

    // A renamed note gets the new name, in its sieve too.
    EXPECT_EQ(corpus.moved(ROOT / "a.md", ROOT / "Zebra.md"), 1U);
    EXPECT_EQ(doc("Zebra.md").name, "zebra");
    EXPECT_TRUE(doc("Zebra.md").sieve.admits("zebra"));
    EXPECT_EQ(doc("Zebra.md").text, "plan for a");

    // Into a folder below itself: every note moves once.
    EXPECT_EQ(corpus.moved(ROOT / "b", ROOT / "b/b"), 2U);
    EXPECT_EQ(doc("b/b/x.md").text, "one");
    EXPECT_EQ(doc("b/b/deep/y.md").text, "two");
    EXPECT_EQ(corpus.docs().size(), 6U);
}

TEST_F(SearchCorpus, LastAnswerIsClearedByEveryChange)
{
    batch();
    struct Case {
        char const* name;
        std::function<void(SearchCorpus&)> change;
        bool clears;
    };
    // The cases share one corpus and run in this order: "moved" needs a.md, which the cases before
    // it leave in place. "apply" clears the answer even though nothing in the vault changed, while
    // a move that carries no note does not.
    Case const cases[] = {
        { "apply", [](SearchCorpus& t) { t.batch(); }, true },
        { "update", [](SearchCorpus& t) { t.corpus.update(ROOT / "a.md", "x", TakeStamp::No); }, true },
        { "moved", [](SearchCorpus& t) { t.corpus.moved(ROOT / "a.md", ROOT / "z.md"); }, true },
        { "moved nothing", [](SearchCorpus& t) { t.corpus.moved(ROOT / "gone", ROOT / "z"); }, false },
        { "pointed_at_by",
            [](SearchCorpus& t) {
                t.corpus.pointed_at_by({ { "a", 1 } });
            },
            true },
        { "known", [](SearchCorpus& t) { (void)t.corpus.known(); }, false },
        { "keep", [](SearchCorpus& t) { t.corpus.keep({}); }, false },
    };
    for (auto const& c : cases) {
        remember();
        c.change(*this);
        EXPECT_EQ(corpus.last().has_value(), !c.clears) << c.name;
    }
}

TEST_F(SearchCorpus, HoldingYieldsASupersetOfTheNotesWithTheNeedle)
{
    batch();
    // Known to the corpus only, with no file in the vault; it makes the fourth note in the counts
    // below.
    corpus.update(ROOT / "u.md", "\xc3\x84rger", TakeStamp::No);
    auto const held = [&](std::string_view needle) {
        std::set<fs::path> paths;
        for (auto const& [path, text] : corpus.holding(needle))
            paths.insert(path);
        return paths;
    };
    EXPECT_EQ(held("PLAN FOR"), (std::set<fs::path> { ROOT / "a.md", ROOT / "b.md" }));
    EXPECT_EQ(held("nothing"), (std::set<fs::path> { ROOT / "sub/c.md" }));
    EXPECT_EQ(held("absent"), std::set<fs::path> {});
    // Too short to judge, or not ASCII: every note.
    EXPECT_EQ(held("pl").size(), 4U);
    EXPECT_EQ(held("\xc3\xa4rger").size(), 4U);
    for (auto const& [path, text] : corpus.holding("nothing"))
        EXPECT_EQ(text, "nothing here");
}

/// The sieves section written for `corpus`, in a container, read back.
Kept round_trip(Corpus const& corpus, fs::path const& root, fs::path const& read_root)
{
    wendle_idx::Container container;
    container.key = "k";
    container.sections.push_back(corpus.sieves(root));
    auto finished = std::move(container).finish();
    auto reading = wendle_idx::Reading::open(finished.file, "k");
    EXPECT_TRUE(reading);
    // Blobs that the section spilled into have to be supplied by id before the sieves are read,
    // since their bytes are not in the main file.
    for (auto const& spilled : finished.spilled)
        reading->supply(spilled.id, spilled.blob);
    return sieves_from(*reading, read_root);
}

TEST_F(SearchCorpus, SievesSectionRoundTrips)
{
    // Enough notes that the section spills into a blob of its own.
    for (int number = 0; number < 300; ++number)
        write("many/n" + std::to_string(number) + ".md", std::string(number * 7, 'x') + " plan");
    batch();
    corpus.update(ROOT / "unstamped.md", "no stamp", TakeStamp::No);
    wendle_test::TempDir elsewhere;
    corpus.update(elsewhere.write("out.md", "outside"), "outside", TakeStamp::Yes);
    ASSERT_TRUE(corpus.docs().find(elsewhere / "out.md")->second.stamp);
    auto const section = corpus.sieves(ROOT);
    EXPECT_EQ(section.id, 3U);
    EXPECT_EQ(section.version, 1U);
    EXPECT_TRUE(section.may_spill);
    EXPECT_EQ(section.pool.size(), 0U);

    auto const kept = round_trip(corpus, ROOT, ROOT);
    EXPECT_EQ(kept.size(), 303U);
    for (auto const& [path, doc] : corpus.docs()) {
        auto found = kept.find(*path);
        // unstamped.md lies inside the root but has no stamp, and without one a sieve could not be
        // matched with its file later. out.md has a stamp but lies outside the root. That leaves
        // the 300 numbered notes and the three of the fixture.
        if (!doc.stamp || !wendle_core::vault::starts_with(*path, ROOT)) {
            EXPECT_EQ(found, kept.end()) << *path;
            continue;
        }
        ASSERT_NE(found, kept.end()) << *path;
        EXPECT_EQ(found->second.first, doc.stamp) << *path;
        EXPECT_EQ(found->second.second, doc.sieve) << *path;
    }
    // Read for another root, the paths follow it.
    EXPECT_TRUE(round_trip(corpus, ROOT, "/moved").contains(fs::path("/moved/a.md")));
}

/// A container holding one sieves section with the given body (after the
/// empty pool) and version.
std::optional<Kept> read_body(wendle_idx::bytes::Bytes body, uint64_t version = SIEVES_VERSION)
{
    wendle_idx::Container container;
    container.key = "k";
    container.sections.push_back({ SIEVES_SECTION, version, {}, std::move(body), false });
    auto finished = std::move(container).finish();
    auto reading = wendle_idx::Reading::open(finished.file, "k");
    // An empty optional means the container itself didn't open, so callers can tell that from
    // damage within the body, which shows as fewer records.
    if (!reading)
        return std::nullopt;
    return sieves_from(*reading, ROOT);
}

void put_record(wendle_idx::bytes::Bytes& out, std::string_view path, uint64_t words, uint64_t word = 5)
{
    // One record is the path, the two numbers of the stamp, the word count and the words. As many
    // words follow as the count says, so a count of 1025 is refused for its value and not for
    // missing bytes.
    wendle_idx::bytes::put_str(out, path);
    wendle_idx::bytes::put_uint(out, 10);
    wendle_idx::bytes::put_uint(out, 20);
    wendle_idx::bytes::put_uint(out, words);
    for (uint64_t each = 0; each < words; ++each)
        wendle_idx::bytes::put_uint(out, word);
}

TEST(SearchSievesSection, DamagedSectionsKeepTheCompleteRecords)
{
    using Bytes = wendle_idx::bytes::Bytes;
    auto const body = [](uint64_t count, std::function<void(Bytes&)> const& records) {
        Bytes out;
        wendle_idx::bytes::put_uint(out, count);
        records(out);
        return out;
    };
    struct Case {
        char const* name;
        Bytes body;
        uint64_t version;
        std::set<fs::path> paths;
    };
    // 1024 words are 65536 bits, the largest sieve, so that count is still read and 1025 is not.
    // The count of 1 << 40 has no records behind it, so setting aside memory for it up front would
    // fail.
    Case const cases[] = {
        { "N above the records", body(5, [](Bytes& out) { put_record(out, "a.md", 4); }), 1, { ROOT / "a.md" } },
        { "odd word count", body(1, [](Bytes& out) { put_record(out, "a.md", 3); }), 1, { ROOT / "a.md" } },
        { "most words", body(1, [](Bytes& out) { put_record(out, "a.md", 1024); }), 1, { ROOT / "a.md" } },
        { "word count 0 ends reading",
            body(3,
                [](Bytes& out) {
                    // c.md is complete but comes after the bad record, so it is lost too: reading
                    // ends there and doesn't skip ahead.
                    put_record(out, "a.md", 4);
                    put_record(out, "b.md", 0);
                    put_record(out, "c.md", 4);
                }),
            1, { ROOT / "a.md" } },
        { "word count above 1024 ends reading",
            body(2,
                [](Bytes& out) {
                    put_record(out, "a.md", 4);
                    put_record(out, "b.md", 1025);
                }),
            1, { ROOT / "a.md" } },
        { "a path that is not UTF-8 ends reading",
            body(2,
                [](Bytes& out) {
                    put_record(out, "a.md", 4);
                    put_record(out, "\xff.md", 4);
                }),
            1, { ROOT / "a.md" } },
        { "a later record replaces an earlier one",
            body(2,
                [](Bytes& out) {
                    put_record(out, "a.md", 4, 1);
                    put_record(out, "a.md", 4, 2);
                }),
            1, { ROOT / "a.md" } },
        { "another version", body(1, [](Bytes& out) { put_record(out, "a.md", 4); }), 2, {} },
        { "no count", {}, 1, {} },
        { "a count of billions and nothing after it", body(uint64_t { 1 } << 40, [](Bytes&) {}), 1, {} },
    };
    for (auto const& c : cases) {
        auto kept = read_body(c.body, c.version);
        ASSERT_TRUE(kept) << c.name;
        std::set<fs::path> paths;
        for (auto const& [path, entry] : *kept)
            paths.insert(path);
        EXPECT_EQ(paths, c.paths) << c.name;
    }
    auto replaced = read_body(body(2, [](Bytes& out) {
        put_record(out, "a.md", 4, 1);
        put_record(out, "a.md", 4, 2);
    }));
    // The table compares only paths and can't tell which of the two records won, so the words are
    // checked here: 2 from the later record, not 1 from the earlier.
    EXPECT_EQ(replaced->at(ROOT / "a.md").second, Sieve(std::vector<uint64_t>(4, 2)));
    EXPECT_EQ(replaced->at(ROOT / "a.md").first, (Stamp { 10, 20 }));

    // No sieves section at all.
    wendle_idx::Container container;
    container.key = "k";
    container.sections.push_back({ 1, 3, {}, { 0 }, false });
    auto finished = std::move(container).finish();
    EXPECT_TRUE(sieves_from(*wendle_idx::Reading::open(finished.file, "k"), ROOT).empty());
}

TEST(SearchSievesSection, EveryTruncationReadsAPrefixOfTheRecords)
{
    wendle_idx::bytes::Bytes full;
    wendle_idx::bytes::put_uint(full, 3);
    put_record(full, "a.md", 4, 300);
    put_record(full, "sub/b.md", 8, uint64_t { 1 } << 60);
    put_record(full, "c.md", 4, 7);
    auto const complete = read_body(full);
    ASSERT_EQ(complete->size(), 3U);
    size_t previous = 0;
    // Runs from no bytes at all to the full body, while the count says 3 as soon as it can be
    // read. A longer body must not yield fewer records than a shorter one.
    for (size_t length = 0; length <= full.size(); ++length) {
        auto kept = read_body(wendle_idx::bytes::Bytes(full.begin(), full.begin() + static_cast<ptrdiff_t>(length)));
        ASSERT_TRUE(kept) << length;
        EXPECT_GE(kept->size(), previous) << length;
        previous = kept->size();
        // A record cut off in the middle must not turn up with fewer words; what is returned has
        // to equal the complete record.
        for (auto const& [path, entry] : *kept)
            EXPECT_EQ(entry, complete->at(path)) << length;
    }
    EXPECT_EQ(previous, 3U);
}

} // namespace corpus_tests
