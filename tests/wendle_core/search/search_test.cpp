/*
 * Exercises a Corpus held in memory: scores, ranking, match counts, snippets and the split of work
 * over threads. Notes given as path and text become a Changes that is applied to the corpus;
 * search_with then answers queries, and candidates shows which notes a query would look at. The
 * corpus remembers the last answer to a query of plain words and narrows later searches to it, so
 * the order of searches within a test matters. Calling pointed_at_by sets the link counts and also
 * drops that answer, which tests use to start afresh. The final test replays random notes and
 * edits against results worked out note by note.
 */
#include "wendle_core/search/search.hpp"

#include "wendle_core/vault/index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace search_tests {

namespace fs = std::filesystem;
using namespace wendle_core::search;
using wendle_core::vault::Workers;
using Paths = std::vector<fs::path>;
using Words = std::vector<std::string>;

fs::path const ROOT = "/vault";

/// A corpus of the notes (vault path, text); `sieve`, when given, stands in
/// for every note's own.
Corpus corpus_of(std::vector<std::pair<std::string, std::string>> const& notes, std::optional<Sieve> sieve = {})
{
    Changes changes;
    for (auto const& [path, text] : notes) {
        // Paths in the table are relative; joining an absolute one would replace the root instead
        // of extending it.
        auto const whole = ROOT / path;
        changes.docs.emplace_back(whole, Doc::sieved(whole, text, std::nullopt, sieve));
        changes.present.insert(whole);
    }
    Corpus corpus;
    corpus.apply(std::move(changes));
    return corpus;
}

// Keeps the order of the hits, so comparing the result checks the ranking and not just which notes
// were found.
Paths paths_of(std::vector<Hit> const& hits)
{
    Paths paths;
    for (auto const& hit : hits)
        paths.push_back(hit.path);
    return paths;
}

// Builds a single note without a corpus, for the scoring and snippet functions that work on one
// document.
Doc doc(std::string_view path, std::string_view text)
{
    return Doc::sieved(ROOT / path, std::string(text), std::nullopt);
}

std::string repeated(std::string_view piece, size_t times)
{
    std::string out;
    for (size_t each = 0; each < times; ++each)
        out += piece;
    return out;
}

TEST(SearchScoring, ScoresNamesHeadingsAndOccurrences)
{
    struct Case {
        char const* name;
        char const* path;
        std::string text;
        Words words;
        Pointed pointed;
        // None means the note is no hit. A score with 0 matches is still a hit, found by its name
        // or, with no words asked, carried by its links.
        std::optional<Scored> scored;
    };
    // A name equal to the word is worth 4000, a name merely holding it 800, a heading 200, and
    // each occurrence 4 up to the eighth. The first case is 4000 + 200 + 3 * 4 = 4212. A heading
    // counts when it is among the first four occurrences: the fourth gives 200 + 16 = 216, the
    // fifth leaves 5 * 4 = 20. With sixty occurrences the score stops at 8 * 4 = 32 and the count
    // at 50. Scores of several words are summed, and one word found nowhere drops the note.
    Case const cases[] = {
        { "name, heading and three occurrences", "plan.md", "# plan\nplan plan", { "plan" }, {}, Scored { 4212, 3 } },
        { "only in the name", "plan.md", "nothing", { "plan" }, {}, Scored { 4000, 0 } },
        { "the name holds it", "Planning.md", "x", { "plan" }, {}, Scored { 800, 0 } },
        { "in neither", "plan.md", "plan", { "plan", "zebra" }, {}, std::nullopt },
        { "longer than the text", "a.md", "pl", { "plan" }, {}, std::nullopt },
        { "heading among the first four", "n.md", "plan\nplan\nplan\n## plan", { "plan" }, {}, Scored { 216, 4 } },
        { "heading too late", "n.md", "plan\nplan\nplan\nplan\n# plan", { "plan" }, {}, Scored { 20, 5 } },
        { "not a heading when words come first", "n.md", "#tag plan", { "plan" }, {}, Scored { 4, 1 } },
        { "not a heading when indented", "n.md", " # plan", { "plan" }, {}, Scored { 4, 1 } },
        { "capped at 50, scored up to 8", "n.md", repeated("Plan ", 60), { "plan" }, {}, Scored { 32, 50 } },
        { "occurrences do not overlap", "n.md", "aaaaa", { "aa" }, {}, Scored { 8, 2 } },
        { "two words add up", "week.md", "# plan\nthe week", { "plan", "week" }, {}, Scored { 204 + 4004, 2 } },
        { "links bonus", "plan.md", "plan", { "plan" }, { { "plan", 4 } }, Scored { 48 + 4004, 1 } },
        { "links bonus alone", "plan.md", "x", {}, { { "plan", 64 } }, Scored { 192, 0 } },
        { "links bonus for a name with other capitals", "\xc3\x84rger.md", "x", {}, { { "\xc3\xa4rger", 9 } },
            Scored { 72, 0 } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(score_of(doc(c.path, c.text), c.words, c.pointed), c.scored) << c.name;
}

TEST(SearchScoring, LinksBonusGrowsWithTheSquareRoot)
{
    // The bonus is 24 times the whole part of the square root, with the root capped at 8: 15 links
    // give 3 * 24 = 72, 16 give 96, and from 64 on it stays at 192. The largest count checks that
    // the cap holds near the top of 32 bits.
    std::pair<uint32_t, uint64_t> const cases[] = { { 0, 0 }, { 1, 24 }, { 3, 24 }, { 4, 48 }, { 8, 48 }, { 9, 72 },
        { 15, 72 }, { 16, 96 }, { 63, 168 }, { 64, 192 }, { 4'000'000'000U, 192 } };
    for (auto const& [count, bonus] : cases)
        EXPECT_EQ(links_bonus("plan", { { "plan", count } }), bonus) << count;
    EXPECT_EQ(links_bonus("plan", { { "other", 9 } }), 0U);
}

TEST(SearchRun, RanksByScoreThenPathComponentByComponent)
{
    // "b.md" holds x twice and scores 8, the other three hits 4 each. Among those the first path
    // component decides: "a" comes before "a b.md", which comes before "a.md". Compared as plain
    // strings, "a/z.md" would come last, since a slash sorts after a space and a dot.
    auto const corpus = corpus_of({ { "a.md", "x" }, { "b.md", "x x" }, { "a/z.md", "x" }, { "a b.md", "x" },
        { "plan.md", "plan" }, { "c.md", "other" } });
    EXPECT_EQ(paths_of(corpus.search_with(ROOT, "x", 10)),
        (Paths { ROOT / "b.md", ROOT / "a/z.md", ROOT / "a b.md", ROOT / "a.md" }));
    EXPECT_EQ(paths_of(corpus.search_with(ROOT, "x", 2)), (Paths { ROOT / "b.md", ROOT / "a/z.md" }));
    // Every hit is remembered, not only those handed back.
    ASSERT_TRUE(corpus.last());
    EXPECT_EQ(corpus.last()->words, Words { "x" });
    EXPECT_EQ(corpus.last()->paths.size(), 4U);
    EXPECT_EQ(*corpus.last()->paths[1], ROOT / "a/z.md");
    // The limit was 2, so "a b.md" was not handed back but must be remembered. It is looked for
    // anywhere in the list, which leaves the order past the limit open.
    auto const remembered = corpus.last()->paths;
    EXPECT_TRUE(std::ranges::any_of(remembered, [](auto const& path) { return *path == ROOT / "a b.md"; }));

    // A word only in a name hits; one in neither drops the note.
    EXPECT_EQ(paths_of(corpus.search_with(ROOT, "plan", 10)), Paths { ROOT / "plan.md" });
    // Both notes have "b" in the name and "x" in the text. "b.md" wins because its whole name is
    // the word: 4000 + 2 * 4 = 4008.
    EXPECT_EQ(paths_of(corpus.search_with(ROOT, "b x", 10)), (Paths { ROOT / "b.md", ROOT / "a b.md" }));
    EXPECT_EQ(corpus.search_with(ROOT, "x zebra", 10), std::vector<Hit> {});
    EXPECT_EQ(Corpus().search_with(ROOT, "x", 10), std::vector<Hit> {});
}

TEST(SearchRun, PathOrderMatchesComponentOrder)
{
    // Picked for the places where comparing bytes and comparing components part ways: bytes that
    // sort below the slash, a doubled slash, a trailing slash, which adds an empty last component,
    // and paths that are the start of others.
    Paths const paths = { "/v/a.md", "/v/a/z.md", "/v/a b/c.md", "/v/a", "/v/a-b.md", "/v/\xc3\xa4.md", "/v/B.md",
        "/v//a/y.md", "/v/a/", "/w", "/v" };
    // Takes both orders of each pair and each path with itself, so path_less must also be false
    // for equal paths.
    for (auto const& first : paths) {
        for (auto const& second : paths)
            EXPECT_EQ(path_less(first, second), first.compare(second) < 0) << first << " < " << second;
    }
}

TEST(SearchRun, FilterOnlyQueriesRankByLinksThenPath)
{
    auto corpus = corpus_of({ { "b.md", "#work" }, { "a.md", "#work/meetings and #work again" }, { "top.md", "#Work" },
        { "c.md", "work without a tag" } });
    // Two links give "top" a bonus of 24. The other tagged notes have none and fall back to path
    // order.
    corpus.pointed_at_by({ { "top", 2 } });
    auto const hits = corpus.search_with(ROOT, "#work", 10);
    EXPECT_EQ(paths_of(hits), (Paths { ROOT / "top.md", ROOT / "a.md", ROOT / "b.md" }));
    for (auto const& hit : hits)
        EXPECT_TRUE(hit.snippets.empty());
    // What matched is counted: the tag's places, nested ones included.
    std::vector<size_t> counted;
    for (auto const& hit : hits)
        counted.push_back(hit.matches);
    // In the order of the hits: top, a, b. The note "a.md" has "#work/meetings" and "#work", hence
    // 2.
    EXPECT_EQ(counted, (std::vector<size_t> { 1, 2, 1 }));
    // A query with a filter leaves no answer behind, since its hits are fewer than those of its
    // words alone and could not serve a later search.
    EXPECT_FALSE(corpus.last());

    // Filters and words together; a filter leaves nothing to remember.
    EXPECT_EQ(paths_of(corpus.search_with(ROOT, "work -meetings path:b", 10)), Paths { ROOT / "b.md" });
    EXPECT_EQ(paths_of(corpus.search_with(ROOT, "/without/ work", 10)), Paths { ROOT / "c.md" });
    EXPECT_FALSE(corpus.last());

    // A pattern counts its matches, an empty one moving on past each place.
    auto patterns = corpus_of({ { "p.md", "pay10, pay20, pay30" }, { "q.md", "nothing to pay" } });
    auto const paid = patterns.search_with(ROOT, "/pay[0-9]+/", 10);
    ASSERT_EQ(paths_of(paid), Paths { ROOT / "p.md" });
    EXPECT_EQ(paid[0].matches, 3U);
    for (auto const& hit : patterns.search_with(ROOT, "/x*/", 10)) {
        // No text has an x, so each match is empty and one is counted at every byte and at the
        // end: 19 bytes give 20 places, 14 give 15. A count that failed to step past an empty
        // match would never finish.
        size_t const places = hit.path == ROOT / "p.md" ? 20 : 15;
        EXPECT_EQ(hit.matches, places) << "an empty match counts once a place, and the count ends";
    }
}

TEST(SearchRun, TheIndexMentionsRankLinkedNotesFirst)
{
    // The links vary in capitals, folder, heading, shown text and file ending, yet must be
    // credited to the same two notes. Both links in "b.md" go to Ärger and count as one linking
    // note.
    std::vector<std::pair<std::string, std::string>> const notes = {
        { "a.md", "x" },
        { "\xc3\x84rger.md", "x" },
        { "b.md", "x [[\xc3\x84RGER]] [[folder/\xc3\xa4rger#part|shown]]" },
        { "c.md", "x [[\xc3\x84rger.md]] [[Top]]" },
        { "top.md", "x" },
        { "d.md", "x [[top]]" },
        { "e.md", "x [[TOP]]" },
        { "f.md", "x [[top.md]]" },
    };
    wendle_core::vault::NoteIndex index;
    for (auto const& [path, text] : notes)
        index.put(ROOT / path, wendle_core::vault::NoteMeta::from_text_with(text, std::nullopt));
    auto corpus = corpus_of(notes);
    // The corpus does not see the index by itself: the counts have to be handed over before the
    // search that should rank by them. All texts hold x once, so the bonus alone separates the
    // notes, and "a.md" takes third place by path.
    corpus.pointed_at_by(index.mentions());
    // top: four linking notes, 48; Ärger: two, 24 (named with a capital the
    // note name keeps); the rest none.
    EXPECT_EQ(paths_of(corpus.search_with(ROOT, "x", 3)),
        (Paths { ROOT / "top.md", ROOT / "\xc3\x84rger.md", ROOT / "a.md" }));
}

TEST(SearchRun, EmptyQueriesFindNothingAndLeaveTheLastAnswer)
{
    // The corpus is const, yet searching it still changes the remembered answer: last() is state
    // that search_with updates behind a const interface.
    auto const corpus = corpus_of({ { "a.md", "plan" } });
    (void)corpus.search_with(ROOT, "plan", 10);
    for (std::string_view query : { "", "   ", "\"\"", "\" \" \"\"" }) {
        EXPECT_EQ(corpus.search_with(ROOT, query, 10), std::vector<Hit> {}) << query;
        ASSERT_TRUE(corpus.last()) << query;
        EXPECT_EQ(corpus.last()->words, Words { "plan" }) << query;
    }
}

TEST(SearchRun, NarrowerQueriesLookOnlyAtTheLastHits)
{
    // Sieves that admit everything, so only the reuse of the last answer
    // can make the candidates fewer than all notes.
    auto const corpus
        = corpus_of({ { "plans.md", "plans" }, { "a.md", "nothing" }, { "b.md", "nothing" }, { "big.md", "big plan" } },
            Sieve(std::vector<uint64_t>(4, ~uint64_t { 0 })));
    // Asks for candidates without running a search, so the remembered answer stays as the last
    // search_with left it.
    auto const candidates = [&](std::string_view query) { return corpus.candidates(parse(query)).size(); };
    EXPECT_EQ(candidates("plan"), 4U);
    (void)corpus.search_with(ROOT, "plan", 1);
    // A note holding "plans" also holds "plan", so the two remembered hits are enough. That search
    // was limited to one hit, which shows that narrowing relies on the full answer and not on what
    // was returned.
    EXPECT_EQ(candidates("plans"), 2U);
    // An added word can only remove hits, so the old answer still covers the query.
    EXPECT_EQ(candidates("plan big"), 2U);
    EXPECT_EQ(candidates("plan #tag"), 4U); // a filter
    EXPECT_EQ(candidates("pla"), 4U); // wider
    EXPECT_EQ(paths_of(corpus.search_with(ROOT, "plans", 10)), Paths { ROOT / "plans.md" });
    // The search for "plans" has replaced the earlier answer. Its one hit would miss "big.md", so
    // all four notes are candidates again.
    EXPECT_EQ(candidates("plan"), 4U); // plan is no narrowing of plans
    EXPECT_EQ(candidates("plansx"), 1U);

    // A search that found nothing leaves nothing to look at.
    (void)corpus.search_with(ROOT, "zebra", 10);
    // An empty answer is an answer too: what contains "zebra" nowhere cannot contain "zebras".
    EXPECT_EQ(candidates("zebras"), 0U);
}

TEST(SearchRun, ChunksOfCandidates)
{
    using Sizes = std::vector<size_t>;
    struct Case {
        size_t count;
        std::optional<unsigned> processors;
        Sizes sizes;
    };
    // A chunk has at least 256 notes, and there are at most eight chunks however many processors
    // there are. For 2000 notes on 8, an even share of 250 is raised to 256, which leaves 208 for
    // the last; for 5000 on 64 the cap gives 5000 / 8 = 625. An unknown number of processors is
    // treated as one.
    Case const cases[] = {
        { 0, 8, {} },
        { 1, 8, { 1 } },
        { 256, 8, { 256 } },
        { 300, 8, { 256, 44 } },
        { 300, 1, { 300 } },
        { 300, std::nullopt, { 300 } },
        { 2000, 8, { 256, 256, 256, 256, 256, 256, 256, 208 } },
        { 5000, 64, { 625, 625, 625, 625, 625, 625, 625, 625 } },
        { 5000, 2, { 2500, 2500 } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(search_chunks(c.count, c.processors), c.sizes) << c.count;
}

TEST(SearchRun, ThreadsGiveTheSameAnswerAsOne)
{
    // 300 small notes aren't worth a second thread; with 5.3 MB of text
    // between them the search takes one.
    for (size_t const filler : { size_t { 0 }, size_t { 1600 } }) {
        std::vector<std::pair<std::string, std::string>> notes;
        for (int number = 0; number < 300; ++number) {
            // Notes hold the word 1 to 9 times, which mixes different scores with many ties; 8 and
            // 9 occurrences even score the same. Merged chunks must therefore restore the path
            // order too. The filler adds 1600 * 11 bytes to each note and does not contain the
            // word.
            notes.emplace_back("n" + std::to_string(number) + ".md",
                repeated("word ", number % 9 + 1) + repeated("other text ", filler));
        }
        auto corpus = corpus_of(notes);
        // The answer of a single thread is the yardstick for the runs below, order included.
        auto const alone = corpus.search_with(ROOT, "word", 1000, Workers { 1, nullptr });
        ASSERT_EQ(alone.size(), 300U);

        size_t started = 0;
        auto const starting = [&](bool refuse) -> wendle_core::vault::ThreadStarter {
            // The flag is captured by value because it is a parameter that is gone once the outer
            // lambda returns; the counter is a local of the loop and can be shared by reference.
            return [&, refuse](
                       std::function<void()> const& body, size_t stack) -> std::optional<wendle_core::vault::Join> {
                // Counted before the refusal, so a thread that was asked for and denied shows up
                // as well.
                ++started;
                if (refuse)
                    return std::nullopt;
                return wendle_core::vault::start_system_thread(body, stack);
            };
        };
        // Sieving every note, and narrowing the last answer's hits.
        for (bool const narrowing : { false, true }) {
            for (bool const refuse : { false, true }) {
                started = 0;
                // Drops the last answer so that the whole store is sieved. In the narrowing rounds
                // the previous search for the same word stays in place, and its 300 hits make just
                // as many candidates.
                if (!narrowing)
                    corpus.pointed_at_by({});
                EXPECT_EQ(corpus.search_with(ROOT, "word", 1000, Workers { 8, starting(refuse) }), alone)
                    << refuse << narrowing;
                // Two chunks: the second on a thread of its own, or, refused
                // one, on the calling thread.
                EXPECT_EQ(started, filler == 0 ? 0U : 1U) << refuse << narrowing << " " << filler;
            }
        }
    }
}

TEST(SearchSnippets, CutLinesAroundTheFirstMatches)
{
    // The match starts at byte 2 + 500 = 502 of a 1000-byte line. The piece taken is bytes 456 to
    // 596, so the match lies 46 bytes in, plus 3 for the leading ellipsis: the mark runs from 49
    // to 53.
    std::string const long_line = "# " + std::string(500, 'a') + "plan" + std::string(494, 'b');
    std::string const two_far = "# " + std::string(500, 'a') + "plan" + std::string(300, 'b') + "plan" + "ccc";
    // Each euro sign takes 3 bytes, so the match starts at 600. The piece runs from 552 to 694,
    // both of them edges of a character, and the mark starts at 48 + 3 = 51.
    std::string const euros = repeated("\xe2\x82\xac", 200) + "plan" + repeated("\xe2\x82\xac", 200);
    std::string const hundred = "> - plan" + std::string(92, 'x');
    struct Case {
        char const* name;
        std::string text;
        Words words;
        std::vector<Snippet> snippets;
    };
    // A snippet is its text, the marked ranges as byte offsets into that text, and the offset of
    // its first match in the whole note. In "more plan" the mark starts at 5, while the note's
    // offset is 7 + 8 + 5 = 20. A line gives one snippet however many matches it has, and no more
    // than two are made, so "plan again" is left out. Leading markers are cut unless the match is
    // among them.
    Case const cases[] = {
        { "heading markers cut off", "## Plan for the week", { "plan" }, { { "Plan for the week", { { 0, 4 } }, 3 } } },
        { "a 100-byte line whole", hundred, { "plan" }, { { hundred.substr(4), { { 0, 4 } }, 4 } } },
        { "a long line cut around its match", long_line, { "plan" },
            { { "\xe2\x80\xa6" + long_line.substr(456, 140) + "\xe2\x80\xa6", { { 49, 53 } }, 502 } } },
        { "a match outside the piece is not marked", two_far, { "plan" },
            { { "\xe2\x80\xa6" + two_far.substr(456, 140) + "\xe2\x80\xa6", { { 49, 53 } }, 502 } } },
        { "cuts on character boundaries", euros, { "plan" },
            { { "\xe2\x80\xa6" + euros.substr(552, 142) + "\xe2\x80\xa6", { { 51, 55 } }, 600 } } },
        { "one line, one snippet", "plan a PLAN b\nnothing", { "plan" },
            { { "plan a PLAN b", { { 0, 4 }, { 7, 11 } }, 0 } } },
        { "the second from the next line with a match", "plan a\nnothing\nmore plan\nplan again", { "plan" },
            { { "plan a", { { 0, 4 } }, 0 }, { "more plan", { { 5, 9 } }, 20 } } },
        { "the earliest of any word", "week\nplan", { "plan", "week" },
            { { "week", { { 0, 4 } }, 0 }, { "plan", { { 0, 4 } }, 5 } } },
        { "overlapping matches merge", "planno x", { "plan", "anno" }, { { "planno x", { { 0, 6 } }, 0 } } },
        { "a match among the markers", "## Plan", { "##" }, { { "## Plan", { { 0, 2 } }, 0 } } },
        { "trailing white space trimmed", "  plan \r\nx", { "plan" }, { { "plan", { { 0, 4 } }, 2 } } },
        { "no words", "plan", {}, {} },
        { "no text", "", { "plan" }, {} },
        { "no match", "plan", { "zebra" }, {} },
    };
    for (auto const& c : cases)
        EXPECT_EQ(snippets(doc("n.md", c.text), c.words), c.snippets) << c.name;

    // Hits carry them, and their matches.
    auto const corpus = corpus_of({ { "n.md", "## Plan for the week\nplan plan" } });
    auto const hits = corpus.search_with(ROOT, "plan", 6);
    ASSERT_EQ(hits.size(), 1U);
    // Counts differ from snippets: the second line holds two of the three matches but yields a
    // single snippet.
    EXPECT_EQ(hits[0].matches, 3U);
    EXPECT_EQ(hits[0].snippets.size(), 2U);
    EXPECT_EQ(hits[0].snippets[0].text, "Plan for the week");
}

// The sieves kept in one store against each note's own, on random notes and
// words over a small alphabet (so that windows repeat and sieves fill up):
// the same candidates, and hits that are exactly the notes holding every
// word, ranked alike whatever the number of threads. Some notes carry
// sieves of a size no power of two, as a sieve read back may have.
TEST(SearchRun, TheSieveStoreAgreesWithEachNotesSieve)
{
    std::mt19937 random(125);
    // Draws from the shared generator, so adding, removing or reordering calls changes all the
    // random data that follows.
    auto const text_of = [&](size_t length) {
        static constexpr std::string_view LETTERS = "abcdeABCDE \n";
        std::string text;
        for (size_t at = 0; at < length; ++at)
            text += LETTERS[random() % LETTERS.size()];
        return text;
    };
    for (int round = 0; round < 4; ++round) {
        Changes changes;
        std::vector<std::pair<fs::path, std::string>> notes;
        size_t const count = 300 + random() % 400;
        for (size_t each = 0; each < count; ++each) {
            fs::path const path = ROOT / ("f" + std::to_string(each % 7)) / ("n" + std::to_string(each) + ".md");
            // About a third of the notes may reach 3999 bytes and the rest stay under 200, which
            // gives both crowded and sparse sieves.
            std::string text = text_of(random() % 3 == 0 ? random() % 4000 : random() % 200);
            std::optional<Sieve> odd;
            if (each % 5 == 0) {
                // Between one and nine words of bits, all clear. A sieve passed in takes the place
                // of the note's own, so the text and the name must both be added here; otherwise
                // it would turn away words the note holds.
                Sieve sized(std::vector<uint64_t>(1 + random() % 9, 0));
                sized.add(text);
                sized.add(note_name(path));
                odd = std::move(sized);
            }
            changes.docs.emplace_back(path, Doc::sieved(path, text, std::nullopt, std::move(odd)));
            changes.present.insert(path);
            notes.emplace_back(path, std::move(text));
        }
        Corpus corpus;
        corpus.apply(std::move(changes));
        for (int asked = 0; asked < 25; ++asked) {
            // Halfway, notes change and one moves: the store must follow.
            if (asked == 12) {
                for (int changed = 0; changed < 6; ++changed)
                    corpus.update(notes[random() % notes.size()].first, text_of(300), TakeStamp::No);
                // Comes after the updates, since they address notes by their old paths and may
                // have picked this very one.
                corpus.moved(notes.front().first, ROOT / "moved" / "n.md");
                corpus.update(ROOT / "new.md", text_of(500), TakeStamp::No);
            }
            Words words { text_of(3 + random() % 3) };
            if (asked % 4 == 0)
                words.push_back(text_of(3));
            std::string query;
            for (auto& word : words) {
                // Leaves one run of letters per word and may shorten it to one or two, so words
                // that short are tried as well.
                std::erase_if(word, [](char c) { return c == ' ' || c == '\n'; });
                // Lowered here as parse lowers the query, because the same words go straight to
                // the sieves and to score_of below.
                std::ranges::transform(word, word.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
                query += "\"" + word + "\" ";
            }
            // An empty pair of quotation marks adds no word to the query, so the expected words
            // must drop it too.
            std::erase_if(words, [](std::string const& word) { return word.empty(); });

            std::vector<fs::path> admitted;
            std::vector<std::pair<Scored, fs::path>> holding;
            for (auto const& [path, doc] : corpus.docs()) {
                // Each note's own sieve is asked here, one word at a time; the store has to admit
                // exactly the same notes, including those that turn out not to hold the word.
                if (std::ranges::all_of(words, [&](auto const& word) { return doc.sieve.admits(word); }))
                    admitted.push_back(*path);
                // The expected hits are found by scoring each note without any sieve, so a note
                // wrongly sieved out would show as missing. The empty link counts match those the
                // corpus is given below.
                if (auto scored = score_of(doc, words, {}))
                    holding.emplace_back(*scored, *path);
            }
            std::vector<fs::path> candidates;
            corpus.pointed_at_by({}); // the whole store, not the last hits
            for (auto const* entry : corpus.candidates(parse(query)))
                candidates.push_back(*entry->first);
            // Neither list has an order to rely on here, so both are sorted and compared as sets
            // of paths.
            std::ranges::sort(admitted);
            std::ranges::sort(candidates);
            EXPECT_EQ(candidates, admitted) << query;

            // Paths are unique, so score and then path leave no ties, and an unstable sort still
            // has a single possible result.
            std::ranges::sort(holding, [](auto const& a, auto const& b) {
                return a.first.score != b.first.score ? a.first.score > b.first.score : path_less(a.second, b.second);
            });
            Paths expected;
            for (auto const& [scored, path] : holding)
                expected.push_back(path);
            // The best few are chosen, not all sorted: the same ones, in
            // the same order, counted in full.
            for (unsigned threads : { 1U, 3U, 8U }) {
                for (size_t const most : { count, size_t { 5 } }) {
                    // Needed before each search: the one before asked the same query and would
                    // otherwise leave its hits as the only candidates.
                    corpus.pointed_at_by({}); // no narrowing of the last answer
                    auto const hits = corpus.search_with(ROOT, query, most, Workers { threads, nullptr });
                    // Cut to the shorter of the two, as there may be fewer hits than asked for.
                    Paths const best(expected.begin(), expected.begin() + std::min(most, expected.size()));
                    EXPECT_EQ(paths_of(hits), best) << query << " on " << threads << " threads, " << most;
                    for (size_t at = 0; at < std::min(hits.size(), holding.size()); ++at)
                        EXPECT_EQ(hits[at].matches, holding[at].first.matches) << query << " " << at;
                    ASSERT_TRUE(corpus.last());
                    // Even when five hits were asked for, the remembered answer must hold the full
                    // number.
                    EXPECT_EQ(corpus.last()->paths.size(), expected.size()) << query;
                }
            }
        }
    }
}

} // namespace search_tests
