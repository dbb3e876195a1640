// The speller over recording dictionaries: what is known at once, what
// waits for `settle`, plugin sources and their loaders, and suggestions.

#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "wendle_spell/speller.hpp"

namespace speller_tests {

namespace fs = std::filesystem;
using wendle_spell::Dictionary;
using wendle_spell::Source;
using wendle_spell::Speller;
using wendle_test::TempDir;
using Strings = std::vector<std::string>;

// The speller owns its dictionary, so what the dictionary saw is kept outside it, where the test
// can still read it. A Recorded must outlive the speller that writes to it.
struct Recorded {
    // One entry for each call of `check`, so the size counts batches and not words.
    std::vector<Strings> checks;
    Strings learnt;
};

// Right are the words it was given; every check is written down.
struct Recording : Dictionary {
    Recording(std::set<std::string> right, Recorded& r, Strings guesses = {})
        : words(std::move(right))
        , record(r)
        , offered(std::move(guesses))
    {
    }
    std::set<std::string> words;
    Recorded& record;
    Strings offered;
    std::string language() const override { return "en_US"; }
    std::string source() const override { return "recorded"; }
    // Answers one flag per word in the order of the list, which is how the speller matches answers
    // to words.
    std::vector<bool> check(Strings const& list) override
    {
        record.checks.push_back(list);
        std::vector<bool> out;
        for (std::string const& w : list)
            out.push_back(words.contains(w));
        return out;
    }
    // The asked word is ignored: the fixed guesses come back as given, so any filtering or
    // ordering seen in a test is the speller's own.
    Strings suggest(std::string_view) override { return offered; }
    bool learn(std::string_view word) override
    {
        record.learnt.emplace_back(word);
        return true;
    }
};

// A speller whose dictionary is there from the start, with no spawn or loader of its own. `record`
// is kept by reference and has to be declared before the speller in the test.
std::unique_ptr<Speller> ready(Recorded& record, std::set<std::string> right = {}, Strings guesses = {})
{
    return Speller::with(Source { Source::Ready { std::make_unique<Recording>(std::move(right), record, guesses) } });
}

// Jobs kept until the test runs them, as a loader held at a latch.
struct Held {
    // Running a job plays a loader that finishes; erasing one unrun destroys what it captured,
    // which plays a loader that died.
    std::vector<std::function<void()>> jobs;
    wendle_spell::Spawn spawn()
    {
        // The returned function holds `this`, so a Held must stay where it is for as long as a
        // speller may spawn. Returning true tells the speller that the job was taken.
        return [this](std::function<void()> job) {
            jobs.push_back(std::move(job));
            return true;
        };
    }
};

TEST(Speller, KnownWordsComeFirstAndNewOnesWaitForSettle)
{
    Recorded record;
    auto speller = ready(record, { "right" });
    EXPECT_EQ(speller->revision(), 0u);
    // Asking again before `settle` must not queue a word twice: six questions leave two words in
    // the queue.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(speller->verdict("wrold"), std::nullopt);
        EXPECT_EQ(speller->verdict("right"), std::nullopt);
    }
    EXPECT_EQ(speller->queued(), 2u);
    // `verdict` alone must not reach the dictionary; that work is left to `settle`, which sends
    // both words in one check.
    EXPECT_TRUE(record.checks.empty());
    EXPECT_TRUE(speller->settle());
    EXPECT_EQ(speller->revision(), 1u);
    EXPECT_EQ(record.checks.size(), 1u);
    EXPECT_EQ(speller->verdict("wrold"), false);
    EXPECT_EQ(speller->verdict("right"), true);
    // With nothing queued, `settle` reports no change and the revision stays, so a caller can
    // compare revisions to see whether verdicts may have changed.
    EXPECT_FALSE(speller->settle());
    EXPECT_EQ(speller->revision(), 1u);

    // Learnt and ignored words beat what the cache says.
    EXPECT_TRUE(speller->learn("wrold"));
    EXPECT_EQ(record.learnt, Strings { "wrold" });
    EXPECT_EQ(speller->verdict("wrold"), true);
    (void)speller->verdict("teh");
    (void)speller->settle();
    EXPECT_EQ(speller->verdict("teh"), false);
    speller->ignore("teh");
    EXPECT_EQ(speller->verdict("teh"), true);
    speller->own_words({ "mine" });
    speller->add_source("acme", { "theirs" }, {});
    EXPECT_EQ(speller->verdict("mine"), true);
    EXPECT_EQ(speller->verdict("theirs"), true);
    // From 1 the count goes up once for each of five changes: learn, the settle for "teh", ignore,
    // own_words and add_source. The calls of `verdict` add nothing.
    EXPECT_EQ(speller->revision(), 6u);
    EXPECT_EQ(speller->queued(), 0u);

    // A word of the batch beyond 400 waits for the next one.
    for (int i = 0; i < 401; ++i)
        (void)speller->verdict("w" + std::to_string(i));
    // Of the 401 words the first settle checks 400 and leaves one, and the second takes that one.
    // Callers therefore have to keep settling until the queue is empty.
    EXPECT_TRUE(speller->settle());
    EXPECT_EQ(speller->queued(), 1u);
    EXPECT_TRUE(speller->settle());
    EXPECT_EQ(speller->queued(), 0u);
    for (int i = 0; i < 401; ++i)
        EXPECT_EQ(speller->verdict("w" + std::to_string(i)), false);
}

// Goes through the states of a system dictionary: still loading, delivered, failed from the start,
// lost with its loader, and refused by its loader.
TEST(Speller, LoadingAndFailedSystems)
{
    auto [sender, receiver] = wendle_shared::channel::make<wendle_spell::Delivery>();
    auto loading = Speller::with(Source { Source::Loading { std::move(receiver) } });
    // While the dictionary loads, a word has no verdict and isn't queued either, so it has to be
    // asked for again once the dictionary is there.
    EXPECT_EQ(loading->verdict("wrold"), std::nullopt);
    EXPECT_EQ(loading->queued(), 0u);
    EXPECT_FALSE(loading->settle());
    EXPECT_TRUE(std::holds_alternative<wendle_spell::Status::Loading>(loading->status().state));
    Recorded record;
    // Sending alone changes nothing in the speller; the next `settle` takes the delivery in and
    // reports the change.
    ASSERT_TRUE(sender.send(std::make_unique<Recording>(std::set<std::string> {}, record)));
    EXPECT_TRUE(loading->settle());
    // The status is kept in a local because the pointer from std::get_if points into it.
    wendle_spell::Status const loaded = loading->status();
    auto const* ready_status = std::get_if<wendle_spell::Status::Ready>(&loaded.state);
    ASSERT_NE(ready_status, nullptr);
    EXPECT_EQ(ready_status->language, "en_US");
    EXPECT_EQ(ready_status->source, "recorded");

    auto failed = Speller::with(Source { Source::Failed { "no dictionary" } });
    // Without a system dictionary an unknown word counts as right, so a failure to load doesn't
    // mark the whole text as wrong.
    EXPECT_EQ(failed->verdict("wrold"), true);
    failed->add_source("acme", {}, {});
    EXPECT_TRUE(failed->suggest("wrold").empty());
    std::uint64_t const before = failed->revision();
    // There is no dictionary to learn the word, hence false, yet the revision still moves by one.
    EXPECT_FALSE(failed->learn("wrold"));
    EXPECT_EQ(failed->revision(), before + 1);
    wendle_spell::Status const broken = failed->status();
    auto const* failed_status = std::get_if<wendle_spell::Status::Failed>(&broken.state);
    ASSERT_NE(failed_status, nullptr);
    EXPECT_EQ(failed_status->error, "no dictionary");

    // The system's loader gone without a word.
    Held held;
    auto vanished = Speller::system(
        std::nullopt, [](auto const&) { return wendle_spell::Delivery {}; }, held.spawn());
    ASSERT_EQ(held.jobs.size(), 1u);
    // Destroys the loader's job before it ran. `settle` has to notice that nothing can arrive any
    // more and turn Loading into Failed, or the speller would wait for ever.
    held.jobs.clear();
    EXPECT_TRUE(vanished->settle());
    wendle_spell::Status const lost = vanished->status();
    auto const* gone = std::get_if<wendle_spell::Status::Failed>(&lost.state);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->error, "The dictionary couldn't be read.");

    // A loader that delivers its failure.
    Held later;
    // The wanted language is handed through to the loader, which puts it in its error: "de" comes
    // back as "de?". A string in the Delivery means failure, and its text becomes the status error
    // as it stands.
    auto refused = Speller::system(
        "de", [](auto const& language) { return wendle_spell::Delivery { *language + "?" }; }, later.spawn());
    later.jobs.front()();
    EXPECT_TRUE(refused->settle());
    EXPECT_EQ(std::get<wendle_spell::Status::Failed>(refused->status().state).error, "de?");
}

// Checks the chain of dictionaries: the system is asked first, then the sources sorted by name,
// each with only the words still rejected. With four words, "one" gets three and "two" gets the
// last two.
TEST(Speller, SourcesSeeOnlyWhatEveryoneBeforeRejected)
{
    Recorded system;
    Recorded first;
    Recorded second;
    Held held;
    // Each source's loader hands over one recording dictionary.
    auto load = [&](Strings const& paths) {
        // The path tells which source is loading. The second dictionary knows "onefix" as well,
        // but must not be asked about it, since the first has already accepted it.
        wendle_spell::Added::Loaded loaded;
        bool const one = paths.front() == "one.aff";
        loaded.first.push_back(std::make_unique<Recording>(
            one ? std::set<std::string> { "onefix" } : std::set<std::string> { "twofix", "onefix" },
            one ? first : second));
        return loaded;
    };
    auto speller = Speller::with(
        Source { Source::Ready { std::make_unique<Recording>(std::set<std::string> { "plain" }, system) } },
        held.spawn(), load);
    // Names, not the order added, decide who is asked first.
    speller->add_source("two", { "twoword" }, { "two.aff" });
    // Added after "two" but asked before it, because "one" sorts first.
    speller->add_source("one", {}, { "one.aff" });
    ASSERT_EQ(held.jobs.size(), 2u);
    // The word list of a source counts at once, while its dictionary is still waiting in a held
    // job.
    EXPECT_EQ(speller->verdict("twoword"), true);
    for (auto& job : held.jobs)
        job();
    // One settle takes in what both loaders delivered.
    EXPECT_TRUE(speller->settle());
    for (std::string_view word : { "plain", "onefix", "twofix", "none" })
        (void)speller->verdict(word);
    EXPECT_TRUE(speller->settle());
    EXPECT_EQ(speller->verdict("plain"), true);
    EXPECT_EQ(speller->verdict("onefix"), true);
    EXPECT_EQ(speller->verdict("twofix"), true);
    EXPECT_EQ(speller->verdict("none"), false);
    ASSERT_EQ(first.checks.size(), 1u);
    // Compared as sets, because the order of words inside a batch isn't part of what is promised
    // here.
    std::set<std::string> const asked_first(first.checks[0].begin(), first.checks[0].end());
    EXPECT_EQ(asked_first, (std::set<std::string> { "onefix", "twofix", "none" }));
    ASSERT_EQ(second.checks.size(), 1u);
    std::set<std::string> const asked_second(second.checks[0].begin(), second.checks[0].end());
    EXPECT_EQ(asked_second, (std::set<std::string> { "twofix", "none" }));

    // Once the system takes every word, no source is asked at all.
    (void)speller->verdict("plain");
    // Removing a name that isn't there changes neither the list of sources nor, as the next lines
    // check, the revision.
    speller->remove_source("nobody");
    EXPECT_EQ(speller->sources(), (Strings { "one", "two" }));
    std::uint64_t const before = speller->revision();
    speller->remove_source("nobody");
    EXPECT_EQ(speller->revision(), before);
    speller->remove_source("one");
    EXPECT_EQ(speller->revision(), before + 1);
    (void)speller->verdict("plain");
    // "plain" had its verdict before, but removing a source makes it open again, so there is
    // something to settle. The system accepts it, and `second` still has its single check from
    // before.
    EXPECT_TRUE(speller->settle());
    EXPECT_EQ(second.checks.size(), 1u);
}

// Uses real files, as no loader is passed and the speller's own one reads them. Covers a source
// replaced while it loads, a file that is too big, a source without files and a loader that dies.
TEST(Speller, ReplacedSourcesAndLoadErrors)
{
    TempDir dir;
    (void)dir.write("first.aff", "SET UTF-8\n");
    (void)dir.write("first.dic", "1\nfirstword\n");
    (void)dir.write("second.aff", "SET UTF-8\n");
    (void)dir.write("second.dic", "1\nsecondword\n");
    fs::path const big = dir / "big.aff";
    std::ofstream(big).close();
    // 32 MB is 33,554,432 bytes, so this file is one byte over. Resizing gives it that length
    // without the test writing the content.
    fs::resize_file(big, 33'554'433);
    (void)dir.write("big.dic", "1\nx\n");

    Recorded system;
    Held held;
    auto speller = Speller::with(
        Source { Source::Ready { std::make_unique<Recording>(std::set<std::string> {}, system) } }, held.spawn());
    // The first load is still held when the source is replaced: its
    // dictionary and its errors never join.
    speller->add_source("acme", {}, { (dir / "first.aff").string(), (dir / "missing.aff").string() });
    speller->add_source("acme", {}, { (dir / "second.aff").string(), big.string() });
    // Replacing a source doesn't take back the job already spawned: both are there, and the
    // outdated one still runs to its end.
    ASSERT_EQ(held.jobs.size(), 2u);
    // The outdated load delivers first, so its result has to be told apart from that of the
    // current source of the same name and dropped.
    held.jobs[0]();
    held.jobs[1]();
    EXPECT_TRUE(speller->settle());
    (void)speller->verdict("firstword");
    (void)speller->verdict("secondword");
    EXPECT_TRUE(speller->settle());
    EXPECT_EQ(speller->verdict("firstword"), false);
    // The oversized file costs only its own dictionary: the good one listed beside it still joins.
    EXPECT_EQ(speller->verdict("secondword"), true);
    // Only the error of the replacing load is reported. The one for "missing.aff" belongs to the
    // replaced load and must not show up.
    auto const errors = speller->take_errors();
    EXPECT_EQ(errors,
        (std::vector<std::pair<std::string, std::string>> {
            { "acme", "its dictionary couldn't be read: " + big.string() + ": over 32 MB" } }));
    // Taking the errors also clears them, so each is handed out once.
    EXPECT_TRUE(speller->take_errors().empty());

    // A source without files starts no thread; its words count at once.
    std::uint64_t const before = speller->revision();
    speller->add_source("words", { "wendle" }, {});
    EXPECT_EQ(held.jobs.size(), 2u);
    EXPECT_EQ(speller->verdict("wendle"), true);
    EXPECT_EQ(speller->revision(), before + 1);

    // A loader that dies before it sends.
    speller->add_source("dies", {}, { "x.aff" });
    // The newest job is the one for "dies"; the two before it have run but are still in the list.
    held.jobs.pop_back();
    EXPECT_TRUE(speller->settle());
    EXPECT_EQ(speller->take_errors(),
        (std::vector<std::pair<std::string, std::string>> { { "dies", "its dictionaries couldn't be read" } }));
}

// Verdicts may go past the bound for a while: the cache is emptied by a later settle, not at the
// moment it overflows.
TEST(Speller, CacheStartsOverPastItsBound)
{
    Recorded record;
    auto speller = ready(record);
    // Runs to the bound inclusive, which makes one word more than MOST_CACHED.
    for (std::size_t i = 0; i <= Speller::MOST_CACHED; ++i)
        (void)speller->verdict("w" + std::to_string(i));
    // A settle takes at most 400 words, so it needs several rounds to empty the queue.
    while (speller->queued() > 0)
        (void)speller->settle();
    EXPECT_EQ(speller->verdict("w0"), false);
    (void)speller->verdict("new");
    EXPECT_TRUE(speller->settle());
    // The settle for "new" dropped the older verdicts but kept its own. Asking for "w0" here finds
    // nothing and puts it in the queue again.
    EXPECT_EQ(speller->verdict("w0"), std::nullopt);
    EXPECT_EQ(speller->verdict("new"), false);
}

// Each case gives the misspelt word, what the system dictionary offers, the words of a source, and
// the list expected from both.
TEST(Speller, Suggestions)
{
    struct Case {
        std::string_view name;
        std::string word;
        Strings system;
        Strings own;
        Strings expected;
    };
    // "e-mail" and "e mail" count as one suggestion, and the first spelling met is kept. Entries
    // that split the word move behind whole ones unless the word itself has a space, as "in fakt"
    // does. Among own words, "worlds" is two edits from "wrold" (a swap and an added letter) and
    // is left out, while "receiver" is also two from the longer "recieve" and stays.
    std::vector<Case> const cases {
        { "never the word", "wrold", { "wrold", "world" }, {}, { "world" } },
        { "hyphen and space alike", "emial", { "e-mail", "email", "e mail" }, {}, { "email", "e-mail" } },
        { "split entries last", "infact", { "in fact", "infarct", "in-fact", "intact" }, {},
            { "infarct", "intact", "in fact" } },
        { "order kept for a split word", "in fakt", { "in fact", "infarct" }, {}, { "in fact", "infarct" } },
        { "own words near", "wrold", {}, { "Wrold", "world", "worlds", "wold" }, { "world", "wold" } },
        { "longer words allow two edits", "recieve", {}, { "receive", "receiver", "recital" },
            { "receive", "receiver" } },
        { "at most seven", "x", { "a", "b", "c", "d", "e", "f", "g", "h", "i" }, {},
            { "a", "b", "c", "d", "e", "f", "g" } },
    };
    for (Case const& c : cases) {
        Recorded record;
        auto speller = ready(record, {}, c.system);
        speller->add_source("acme", c.own, {});
        Strings got = speller->suggest(c.word);
        // For own words the test fixes which ones are offered but not their order, so both lists
        // are sorted before they are compared.
        if (c.name == std::string_view("own words near") || c.name == std::string_view("longer words allow two edits"))
            std::ranges::sort(got);
        Strings expected = c.expected;
        if (c.name == std::string_view("own words near") || c.name == std::string_view("longer words allow two edits"))
            std::ranges::sort(expected);
        EXPECT_EQ(got, expected) << c.name;
    }
}

// Nearness counts swapped neighbours as one edit, so "world" is one from "wrold". It leaves case
// aside, beyond ASCII too: "ärgr" lacks one letter of "Ärger". A candidate that differs only in
// case isn't near, because it is the word itself.
TEST(Speller, NearOwnWords)
{
    struct Case {
        std::string_view candidate;
        std::string_view word;
        bool near;
    };
    for (Case const& c : std::initializer_list<Case> {
             { "world", "wrold", true },
             { "worlds", "wrold", false },
             { "WORLD", "world", false },
             { "Straße", "strasse", true },
             { "Straße", "strase", true },
             { "Ärger", "ärgr", true },
             { "receive", "recieve", true },
             { "recieved", "recieve", true },
             { "abcdefgh", "abcde", false },
         })
        EXPECT_EQ(wendle_spell::near(c.candidate, c.word), c.near) << c.candidate << " / " << c.word;
    EXPECT_EQ(wendle_spell::tag_of("/plugins/acme/dicts/en_GB.aff"), "en_GB");
    // A leading dot belongs to the file name and doesn't start an extension, so nothing is cut off
    // here. In "a.b.aff" only the last extension goes.
    EXPECT_EQ(wendle_spell::tag_of("dicts/.aff"), ".aff");
    EXPECT_EQ(wendle_spell::tag_of("a.b.aff"), "a.b");
    EXPECT_EQ(wendle_spell::tag_of("dicts/"), "");
}

} // namespace speller_tests
