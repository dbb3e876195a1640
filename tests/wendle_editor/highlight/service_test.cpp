// The highlighter's cache and its worker thread, with a grammar the test holds
// shut so that every step between asking and answering can be watched.

#include "wendle_editor/highlight/highlighter.hpp"

#include <gtest/gtest.h>

#include "support/eventually.hpp"
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace wendle_editor::highlight {
namespace service_tests {

    using namespace std::chrono_literals;

    /// A grammar that colours every text as one keyword per line, but only
    /// once the test opens it.
    struct Gate {
        // Guards open and seen, because the grammar runs on the worker while the test thread calls
        // set_open and calls.
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        // Texts in the order the grammar was entered. A text is added before the wait, so its
        // presence means that the job has started, not that it is done.
        std::vector<std::string> seen;

        // The lock is given up before the notification, so a woken worker can take the mutex at
        // once. The gate stays as it is set; opening it lets later jobs through as well.
        void set_open(bool value)
        {
            {
                std::lock_guard lock(mutex);
                open = value;
            }
            changed.notify_all();
        }
        size_t calls()
        {
            std::lock_guard lock(mutex);
            return seen.size();
        }
    };

    GrammarFn gated(std::shared_ptr<Gate> gate)
    {
        // The function holds the gate through its own shared pointer, since the worker may still
        // be inside it after the test's objects are gone.
        return [gate](Lang, std::string_view text) -> std::optional<std::vector<Span>> {
            std::unique_lock lock(gate->mutex);
            gate->seen.emplace_back(text);
            gate->changed.notify_all();
            // Waiting releases the mutex, so calls and set_open go on working while the worker is
            // parked here. With the predicate, a gate that is already open is passed without any
            // wait.
            gate->changed.wait(lock, [&] { return gate->open; });
            if (text == "fails")
                return std::nullopt;
            // One span over the whole text, line breaks included. Cutting it into lines is left to
            // the highlighter, and the first test checks that.
            return std::vector<Span> { { 0, text.size(), Token::Keyword } };
        };
    }

    using wendle_test::eventually;

    SharedText text(std::string value)
    {
        return std::make_shared<std::string const>(std::move(value));
    }

    class Service : public ::testing::Test {
    protected:
        // The gate starts shut, so in each test the first job handed to the grammar parks the
        // worker until the test opens it.
        void SetUp() override
        {
            auto made = Highlighter::create(repaint, gated(gate));
            ASSERT_TRUE(made) << made.error().message();
            highlighter.emplace(std::move(*made));
        }
        // The worker may be parked in the grammar; let it go before the test's
        // objects do.
        void TearDown() override { gate->set_open(true); }

        /// Asks for every key each frame until all are done.
        void fill(std::vector<uint64_t> const& keys)
        {
            // The gate stays open afterwards, so jobs that a test queues later run without
            // waiting.
            gate->set_open(true);
            auto all_done = [&] {
                bool all = true;
                // get stands before "&& all" on purpose. The other way round, the first unfinished
                // key would stop the rest from being asked for in that frame, and poll cancels
                // waiting jobs nobody asks for.
                for (uint64_t key : keys)
                    all = highlighter->get(key, Lang::Rust, text("k" + std::to_string(key))) && all;
                return all;
            };
            if (!eventually(all_done, [&] { highlighter->poll(); }))
                FAIL() << "the worker never finished";
        }

        std::shared_ptr<Gate> gate = std::make_shared<Gate>();
        std::shared_ptr<gui::RepaintSignal> repaint = std::make_shared<gui::RepaintSignal>();
        // Empty until SetUp, because a highlighter comes out of create, which can fail. Declared
        // last, it is destroyed first, while the fixture still holds the gate and the signal.
        std::optional<Highlighter> highlighter;
    };

    // Follows one key all the way: queued once, stuck in the grammar, finished on the worker, and
    // visible to the caller only when poll has taken the result in.
    TEST_F(Service, OneJobPerKeyAndTheResultOnlyAfterAPoll)
    {
        Highlighter& h = *highlighter;
        auto code = text("fn main() {}\nlet x");
        EXPECT_FALSE(h.get(7, Lang::Rust, code));
        EXPECT_FALSE(h.get(7, Lang::Rust, code));
        ASSERT_TRUE(eventually([&] { return gate->calls() == 1; }));

        // Stuck in the grammar: nothing the UI thread does waits for it.
        for (int frame = 0; frame < 3; ++frame) {
            // Asking again each frame keeps the job wanted without queuing another; the single
            // grammar call is checked at the end.
            EXPECT_FALSE(h.get(7, Lang::Rust, code));
            EXPECT_FALSE(h.ready(7));
            h.poll();
        }
        EXPECT_EQ(h.state_of(7), SlotState::Waiting);
        EXPECT_FALSE(repaint->pending());

        gate->set_open(true);
        // The repaint request is the sign that the worker has delivered. Even then the cache is
        // unchanged until the UI thread polls, so a result cannot appear halfway through a frame.
        ASSERT_TRUE(eventually([&] { return repaint->take(); }));
        EXPECT_FALSE(h.get(7, Lang::Rust, code)) << "taken in by the next poll only";
        EXPECT_FALSE(h.ready(7));
        h.poll();
        auto lines = h.get(7, Lang::Rust, code);
        ASSERT_TRUE(lines);
        ASSERT_EQ(lines->size(), 2u);
        // The grammar's span covers bytes 0 to 18. It is cut at the line break, which belongs to
        // neither line, and counted anew in each: 12 bytes for the first line, 5 for the second.
        EXPECT_EQ((*lines)[0], (std::vector<Span> { { 0, 12, Token::Keyword } }));
        EXPECT_EQ((*lines)[1], (std::vector<Span> { { 0, 5, Token::Keyword } }));
        EXPECT_EQ(h.ready(7), lines);
        EXPECT_EQ(gate->calls(), 1u);
        EXPECT_EQ(h.cached_bytes(), estimated_bytes(*lines));
    }

    // A waiting job must be asked for in each frame. It survives the poll that ends the frame of
    // its last request and is dropped by the one after.
    TEST_F(Service, JobsNobodyAsksForAreCancelledAndLateResultsKept)
    {
        Highlighter& h = *highlighter;
        h.get(1, Lang::Rust, text("first"));
        // Makes sure the worker already holds "first". Were that job still in the queue, it would
        // be cancelled like "second", and there would be no late result to keep.
        ASSERT_TRUE(eventually([&] { return gate->calls() == 1; }));
        h.poll(); // frame N starts
        h.get(2, Lang::Python, text("second"));
        h.poll(); // N + 1: asked during N, kept
        EXPECT_EQ(h.state_of(2), SlotState::Waiting);
        h.poll(); // N + 2: cancelled
        EXPECT_EQ(h.state_of(2), std::nullopt);
        // Key 1 was not asked for again either, so its slot is gone although the worker is still
        // busy with it. The late result has to make the slot anew.
        EXPECT_EQ(h.state_of(1), std::nullopt);

        gate->set_open(true);
        ASSERT_TRUE(eventually([&] { return repaint->take(); }));
        h.poll();
        // The first job was under way; its result is cached all the same.
        EXPECT_EQ(h.state_of(1), SlotState::Done);
        // Let the worker pass the cancelled job: a new job behind it shows
        // the queue was drained without colouring "second".
        h.get(3, Lang::Rust, text("third"));
        ASSERT_TRUE(eventually([&] { return repaint->take(); }));
        EXPECT_EQ(gate->seen, (std::vector<std::string> { "first", "third" }));
    }

    // Three ways to end up Plain: a text over the size limit, a plugin language without a lexer,
    // and a grammar that gives no answer. The first two are settled within get, the third only
    // when the result is polled.
    TEST_F(Service, WhatStaysUncoloured)
    {
        Highlighter& h = *highlighter;
        EXPECT_FALSE(h.ready(99));
        EXPECT_EQ(h.slot_count(), 0u) << "ready makes no slot";

        gate->set_open(true);
        // The limit itself is still allowed: a text of exactly MAX_HIGHLIGHT_BYTES is queued, and
        // one byte more is refused.
        h.get(1, Lang::Rust, text(std::string(MAX_HIGHLIGHT_BYTES, 'a')));
        h.get(2, Lang::Rust, text(std::string(MAX_HIGHLIGHT_BYTES + 1, 'a')));
        h.get(3, Lang::plugin(4), text("no lexer"));
        h.get(4, Lang::Rust, text("fails"));
        // Still Waiting although the gate is open, because nothing has been polled yet.
        EXPECT_EQ(h.state_of(1), SlotState::Waiting);
        EXPECT_EQ(h.state_of(2), SlotState::Plain);
        EXPECT_EQ(h.state_of(3), SlotState::Plain);
        ASSERT_TRUE(eventually([&] { return gate->calls() == 2; }));
        (void)eventually([&] { return h.state_of(4) != SlotState::Waiting; },
            [&] {
                // Both slots exist already, so no text is needed here. The calls only keep the two
                // jobs wanted, so that poll does not cancel them.
                h.get(1, Lang::Rust, nullptr);
                h.get(4, Lang::Rust, nullptr);
                h.poll();
            });
        // The worker takes jobs in the order they were asked for, so by the time key 4 has been
        // settled the result for key 1 is in as well.
        EXPECT_EQ(h.state_of(1), SlotState::Done);
        EXPECT_EQ(h.state_of(4), SlotState::Plain);
        // Plain is never retried while cached.
        h.get(2, Lang::Rust, text("short now"));
        h.get(4, Lang::Rust, text("fails"));
        EXPECT_EQ(h.state_of(2), SlotState::Plain);
        EXPECT_EQ(gate->calls(), 2u);
    }

    // The lexer is looked up when a job is queued and travels with it. Removing the language later
    // changes what new requests get, not what is already in the queue.
    TEST_F(Service, AQueuedJobKeepsItsLexer)
    {
        Highlighter& h = *highlighter;
        Lexicon lexicon;
        lexicon.names = { "mini" };
        lexicon.keywords = { "let" };
        auto lang = h.register_lexicon("p1", lexicon);
        ASSERT_TRUE(lang);

        // Parks the worker on a Rust text, so that the job for key 2 is certain to be still queued
        // when its language is removed.
        h.get(1, Lang::Rust, text("holds the worker"));
        ASSERT_TRUE(eventually([&] { return gate->calls() == 1; }));
        h.get(2, *lang, text("let x"));
        h.unregister_where([](std::string_view, NameEntry const&) { return true; });
        EXPECT_TRUE(h.plugged().lexers.empty());

        gate->set_open(true);
        (void)eventually([&] { return h.state_of(2) != SlotState::Waiting; },
            [&] {
                h.get(2, *lang, nullptr);
                h.poll();
            });
        auto lines = h.ready(2);
        ASSERT_TRUE(lines);
        // Three bytes, for "let" alone. The gated grammar would have coloured all five, so the
        // length also shows that the plugin's lexer did the work.
        EXPECT_EQ((*lines)[0], (std::vector<Span> { { 0, 3, Token::Keyword } }));

        h.get(3, *lang, text("let y"));
        EXPECT_EQ(h.state_of(3), SlotState::Plain) << "the language is gone";
    }

    // 300 slots are more than the cache keeps when they are idle, as the next test shows, yet
    // slots used in the frame just ended are not dropped.
    TEST_F(Service, TrimKeepsWhatTheLastFrameUsed)
    {
        Highlighter& h = *highlighter;
        std::vector<uint64_t> keys;
        for (uint64_t key = 1000; key < 1300; ++key)
            keys.push_back(key);
        fill(keys);
        // ready makes no slot, but it counts as a use of one that exists; here it alone marks all
        // 300 as used.
        for (uint64_t key : keys)
            h.ready(key);
        h.poll();
        EXPECT_EQ(h.slot_count(), 300u);
    }

    TEST_F(Service, TrimDropsTheOldestUntilWithinBounds)
    {
        Highlighter& h = *highlighter;
        std::vector<uint64_t> old_keys, new_keys;
        for (uint64_t key = 1000; key < 1250; ++key)
            old_keys.push_back(key);
        for (uint64_t key = 5000; key < 5050; ++key)
            new_keys.push_back(key);
        fill(old_keys);
        for (int frame = 0; frame < 5; ++frame)
            h.poll();
        EXPECT_EQ(h.slot_count(), 250u) << "under the slot bound nothing goes";
        fill(new_keys);
        // The 50 new slots make 300, which is over the bound, and trimming then goes well below
        // it, down to 128. The 50 new ones were just used and stay, leaving room for 78 old ones:
        // 250 - 78 = 172 go, so the first key to survive is 1172.
        EXPECT_EQ(h.slot_count(), 128u);
        // All old slots were last used in one frame: the smaller keys go first.
        for (uint64_t key : old_keys)
            EXPECT_EQ(h.state_of(key).has_value(), key >= 1000 + 172) << key;
        for (uint64_t key : new_keys)
            EXPECT_EQ(h.state_of(key), SlotState::Done) << key;
    }

    TEST(Highlighter, TrimByBytes)
    {
        // Each result is one line of 2^16 spans: 24 + 24 * 65,536 bytes.
        auto wide = [](Lang, std::string_view) -> std::optional<std::vector<Span>> {
            std::vector<Span> spans(65'536, Span { 0, 1, Token::Number });
            return spans;
        };
        auto made = Highlighter::create(std::shared_ptr<gui::RepaintSignal>(), wide);
        ASSERT_TRUE(made);
        Highlighter& h = *made;
        // Twelve slots are far too few for the slot bound to matter, so only the byte bound can
        // drop them.
        std::vector<uint64_t> keys { 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22 };
        (void)eventually(
            [&] {
                bool all_done = true;
                for (uint64_t key : keys)
                    all_done = h.get(key, Lang::Go, text("x")) && all_done;
                return all_done;
            },
            [&] { h.poll(); });
        uint64_t each = 24 + 24 * 65'536;
        ASSERT_EQ(h.cached_bytes(), 12 * each);
        // The first poll ends the frame in which the keys were last asked for and so still spares
        // them; by the second they are idle and can be trimmed.
        h.poll();
        h.poll();
        EXPECT_LE(h.cached_bytes(), 8u * 1024 * 1024);
        // One result takes 1,572,888 bytes. Five make 7,864,440, which fits into the 8,388,608
        // allowed, and six would not. The oldest use is shared, so the smaller keys 11 to 17 go.
        EXPECT_EQ(h.slot_count(), 5u);
        for (uint64_t key : keys)
            EXPECT_EQ(h.state_of(key).has_value(), key >= 18) << key;
    }

    TEST(Highlighter, EstimatedBytesCountRoomForSpans)
    {
        LineSpans lines(3);
        lines[0].reserve(5);
        lines[2].push_back({ 0, 1, Token::Type });
        EXPECT_EQ(estimated_bytes(lines), 24u * 3 + 24 * (lines[0].capacity() + lines[2].capacity()));
        EXPECT_EQ(estimated_bytes(LineSpans {}), 0u);
    }

    TEST(Highlighter, DroppingItEndsTheWorkerAfterItsJob)
    {
        auto gate = std::make_shared<Gate>();
        // A token held by the grammar. When the weak pointer expires, the last copy of the grammar
        // has been destroyed, which tells the test that the worker has let go of it.
        auto alive = std::make_shared<int>(0);
        std::weak_ptr<int> watch = alive;
        GrammarFn grammar
            = [inner = gated(gate), alive](Lang lang, std::string_view text) { return inner(lang, text); };
        // The lambda must be the only holder from here on, or the weak pointer would not expire.
        alive.reset();
        {
            auto made = Highlighter::create(std::make_shared<gui::RepaintSignal>(), std::move(grammar));
            ASSERT_TRUE(made);
            made->get(1, Lang::Rust, text("busy"));
            made->get(2, Lang::Rust, text("queued"));
            // The worker has to be inside "busy" before the scope closes; only then is it known
            // which job is under way and which is still queued.
            ASSERT_TRUE(eventually([&] { return gate->calls() == 1; }));
        }
        // Reaching this line shows that destroying the highlighter does not wait for the worker:
        // the gate is still shut, so waiting would hang.
        EXPECT_FALSE(watch.expired()) << "still on its job";
        gate->set_open(true);
        EXPECT_TRUE(eventually([&] { return watch.expired(); }));
        EXPECT_EQ(gate->seen, (std::vector<std::string> { "busy" }));

        // An idle worker ends as soon as the highlighter goes.
        auto idle = std::make_shared<int>(0);
        std::weak_ptr<int> idle_watch = idle;
        {
            auto made = Highlighter::create(
                nullptr, [idle](Lang, std::string_view) { return std::optional<std::vector<Span>>(); });
            // Given up only after the lambda has copied it, so the grammar's copy is the one that
            // is watched.
            idle.reset();
            ASSERT_TRUE(made);
        }
        EXPECT_TRUE(eventually([&] { return idle_watch.expired(); }));
    }

} // namespace service_tests
} // namespace wendle_editor::highlight
