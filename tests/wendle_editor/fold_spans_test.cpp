// The fold spans' store against a plain list doing the same: replacements,
// shifts of the spans below a place, new ends, new keys, and the spans
// reaching a line, in random runs that move the gap back and forth.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "wendle_editor/fold_spans.hpp"

namespace wendle_editor {

namespace fold_spans_tests {

    // The span starts on the line after its header and ends `length` lines further on: span_at(3,
    // 2, 1, 2) has header 3, start 4 and end 6. A length of 0 gives a span whose start and end are
    // equal.
    FoldSpan span_at(std::size_t header, std::size_t length, std::uint8_t kind, std::uint64_t key)
    {
        return FoldSpan { .start = header + 1, .end = header + 1 + length, .header = header, .key = key, .kind = kind };
    }

    /// Headers in order from `low` to `high`, so that a search by header
    /// has a meaning.
    std::vector<FoldSpan> made_spans(
        std::mt19937& random, std::size_t count, std::size_t low, std::size_t high, std::uint8_t kind)
    {
        // Headers are drawn with both ends included, so `high` must not be below `low`. The same
        // header may come up more than once.
        std::vector<std::size_t> headers;
        for (std::size_t k = 0; k < count; ++k)
            headers.push_back(low + random() % (high - low + 1));
        std::sort(headers.begin(), headers.end());
        std::vector<FoldSpan> out;
        // Lengths of up to 19 let neighbouring spans overlap, and only five keys are drawn from,
        // so keys repeat.
        for (std::size_t header : headers)
            out.push_back(span_at(header, random() % 20, kind, random() % 5));
        return out;
    }

    TEST(FoldSpans, AStoreAroundAGapReadsAsAPlainListDoingTheSame)
    {
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
            std::mt19937 random(seed);
            // The callouts may start as an empty list, while the others hold 40 to 79 spans.
            std::vector<FoldSpan> callouts = made_spans(random, random() % 6, 0, 150, 0);
            std::vector<FoldSpan> others = made_spans(random, 40 + random() % 40, 0, 150, 1);
            // Callouts come before the others in the joined order. The lists are captured by
            // reference, so this joins them as they stand at the call.
            auto whole = [&] {
                std::vector<FoldSpan> all = callouts;
                all.insert(all.end(), others.begin(), others.end());
                return all;
            };
            FoldSpans spans;
            spans = whole();
            for (int step = 0; step < 200; ++step) {
                std::vector<FoldSpan>& model = random() % 4 == 0 ? callouts : others;
                FoldRun& run = &model == &callouts ? spans.callouts() : spans.others();
                // `at` may equal the size, so steps also act at the end of a run, where a
                // replacement only adds and a shift moves nothing.
                std::size_t const at = model.empty() ? 0 : random() % (model.size() + 1);
                switch (random() % 5) {
                case 0: {
                    std::size_t const high = std::min(model.size(), at + random() % 4);
                    // New headers must lie between those of the spans left on either side, or the
                    // run would lose its order. For `at` 2 and `high` 4 they fall from
                    // model[1].header to model[4].header, both included.
                    std::size_t const low_line = at > 0 ? model[at - 1].header : 0;
                    std::size_t const high_line = high < model.size() ? model[high].header : low_line + 10;
                    std::uint8_t const kind = &model == &callouts ? 0 : static_cast<std::uint8_t>(1 + random() % 3);
                    std::vector<FoldSpan> const made = made_spans(random, random() % 4, low_line, high_line, kind);
                    std::vector<FoldHeader> headers;
                    for (FoldSpan const& s : made)
                        headers.push_back({ s.key, 1 });
                    spans.replace(run, at, high, made, headers);
                    model.erase(model.begin() + static_cast<std::ptrdiff_t>(at),
                        model.begin() + static_cast<std::ptrdiff_t>(high));
                    model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), made.begin(), made.end());
                    break;
                }
                case 1: {
                    // Lines taken away only where the order of headers holds.
                    std::size_t const above = at > 0 ? model[at - 1].header + 1 : 1;
                    bool const room = at < model.size() && model[at].header >= above;
                    // One line up is written as adding the largest std::size_t: unsigned addition
                    // wraps, so header 7 becomes 6.
                    std::size_t const lines = random() % 2 == 0 || !room ? random() % 5 : 0 - std::size_t { 1 };
                    run.shift_from(at, lines);
                    for (std::size_t k = at; k < model.size(); ++k) {
                        model[k].header += lines;
                        model[k].start += lines;
                        model[k].end += lines;
                    }
                    break;
                }
                case 2:
                    if (at < model.size()) {
                        // Counted from the span's start, so the new end is never before it.
                        std::size_t const end = model[at].start + random() % 30;
                        run.set_end(at, end);
                        model[at].end = end;
                    }
                    break;
                case 3:
                    if (at < model.size()) {
                        // set_key counts over both runs, callouts first: with 3 callouts, the
                        // other at position 2 has index 5.
                        std::size_t const index = at + (&model == &callouts ? 0 : callouts.size());
                        std::uint64_t const key = 100 + random() % 5;
                        spans.set_key(index, key, { key, 2 });
                        model[at].key = key;
                    }
                    break;
                default: {
                    std::size_t const line = random() % 200;
                    std::vector<std::size_t> found;
                    // Expected are the spans before `at` whose end is at or past `line`. Comparing
                    // the lists also checks that the calls come in rising order.
                    run.each_reaching(at, line, [&](std::size_t k) { found.push_back(k); });
                    std::vector<std::size_t> expected;
                    for (std::size_t k = 0; k < at; ++k) {
                        if (model[k].end >= line)
                            expected.push_back(k);
                    }
                    ASSERT_EQ(found, expected) << "seed " << seed << " step " << step;
                }
                }
                ASSERT_EQ(spans.spans(), whole()) << "seed " << seed << " step " << step;
                // The answer is an index within the others' run, not in the joined list, and it is
                // the run's size when no header reaches that far.
                std::size_t const headed = random() % 200;
                auto const first
                    = std::find_if(others.begin(), others.end(), [&](FoldSpan const& s) { return s.header >= headed; });
                ASSERT_EQ(spans.others().first_headed_from(headed), static_cast<std::size_t>(first - others.begin()));
                std::vector<FoldSpan> const all = whole();
                for (std::uint8_t kind = 0; kind < 4; ++kind)
                    ASSERT_EQ(spans.count(kind),
                        static_cast<std::size_t>(
                            std::count_if(all.begin(), all.end(), [&](FoldSpan const& s) { return s.kind == kind; })));
            }
        }
    }

    TEST(FoldSpans, ChangesNameTheSpansThatCameOrTookAKey)
    {
        FoldSpans spans;
        spans = std::vector<FoldSpan> { span_at(0, 2, 0, 1), span_at(3, 2, 1, 2), span_at(6, 2, 1, 3),
            span_at(9, 2, 1, 4) };
        // Assigning a whole list is told as a change of everything. Taking the changes empties the
        // record, so the second call finds nothing.
        EXPECT_TRUE(spans.take_changes().whole);
        EXPECT_TRUE(spans.take_changes().empty());
        // A span of the others replaced by two, then the key of the last set:
        // indices are the spans' own after the replacement.
        std::vector<FoldSpan> const two { span_at(6, 1, 1, 7), span_at(7, 1, 1, 8) };
        // Position 1 in the others' run is index 2 in the joined order, since one callout comes
        // first; the change reports the joined index.
        spans.replace(spans.others(), 1, 2, two, {});
        // One callout and four others stand now, so 4 is the last index.
        spans.set_key(4, 9, { 9, 1 });
        FoldSpans::Changes const changes = spans.take_changes();
        ASSERT_EQ(changes.replaced.size(), 1u);
        EXPECT_EQ(changes.replaced[0].at, 2u);
        EXPECT_EQ(changes.replaced[0].removed, 1u);
        EXPECT_EQ(changes.replaced[0].added, 2u);
        EXPECT_EQ(changes.rekeyed, (std::vector<std::size_t> { 4 }));
        EXPECT_EQ(spans.alike(1, 9), 1u);
        // The count starts from the three others: 3 - 1 + 2 - 1 = 3.
        EXPECT_EQ(spans.alike(1, 0), 3u) << "one gone, two come, one retitled";
    }

} // namespace fold_spans_tests

} // namespace wendle_editor
