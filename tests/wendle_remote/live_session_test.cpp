// Live editing of open notes: which notes go live, the editors' counts and
// leaves, what live_sync hands back and queues, what the service's messages
// do, and the live thread's rounds (connecting, back-off, pings, its end),
// against a scripted socket and the vault's own clock.

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <fstream>
#include <random>

#include "scripted_vault.hpp"
#include "support/eventually.hpp"
#include "wendle_remote/live.hpp"
#include "wendle_remote/log.hpp"
#include "wendle_shared/hex.hpp"
#include "wendle_shared/utf8.hpp"

namespace live_session_tests {

using namespace wendle_remote::remote;
namespace fs = std::filesystem;
namespace proto = wendle_remote::proto;
namespace live = wendle_remote::live;
namespace log = wendle_remote::log;
using std::chrono::seconds;
using wendle_fs::path::VPath;
using Clock = std::chrono::steady_clock;

VPath vp(std::string_view text)
{
    return *VPath::parse(text);
}

struct Wire {
    std::mutex lock;
    std::deque<live::Incoming> coming;
    std::vector<std::pair<bool, std::string>> sent;
    size_t pings = 0;
    bool broken = false;
    /// A read with nothing coming waits its round out: the clock moves.
    std::function<void()> waited;
};

class FakeSocket final : public live::Socket {
public:
    explicit FakeSocket(std::shared_ptr<Wire> wire)
        : m_wire(std::move(wire))
    {
    }
    std::optional<std::string> send_text(std::string_view text) override { return put(false, text); }
    std::optional<std::string> send_binary(std::string_view bytes) override { return put(true, bytes); }
    std::optional<std::string> ping() override
    {
        std::lock_guard held(m_wire->lock);
        ++m_wire->pings;
        return std::nullopt;
    }
    live::Incoming read() override
    {
        std::unique_lock held(m_wire->lock);
        if (m_wire->coming.empty()) {
            held.unlock();
            if (m_wire->waited)
                m_wire->waited();
            return {};
        }
        live::Incoming next = std::move(m_wire->coming.front());
        m_wire->coming.pop_front();
        return next;
    }

private:
    std::optional<std::string> put(bool binary, std::string_view bytes)
    {
        std::lock_guard held(m_wire->lock);
        if (m_wire->broken)
            return "broken pipe";
        m_wire->sent.emplace_back(binary, std::string(bytes));
        return std::nullopt;
    }
    std::shared_ptr<Wire> m_wire;
};

struct Logged {
    log::Level level;
    std::string message;
    std::map<std::string, std::string> fields;
};

/// An open vault whose live thread is the test's: rounds run by hand (or the
/// thread when asked for), a scripted socket, naps that move the clock.
struct Rig {
    std::atomic<int64_t> clock_ns { int64_t { 1'000 } * 1'000'000'000 };
    std::mutex naps_lock;
    std::vector<Clock::duration> naps;
    /// What the next connects give: empty for a socket, else a refusal.
    std::deque<std::string> connects;
    std::atomic<size_t> connected { 0 };
    std::shared_ptr<Wire> wire = std::make_shared<Wire>();
    std::mutex logged_lock;
    std::vector<Logged> logged;
    wendle_test::ScriptedVault place;
    std::unique_ptr<RemoteFs> vault;
    std::shared_ptr<Inner> kept;
    LiveLoop loop;

    explicit Rig(bool thread = false, uint64_t diff_budget = crdt::DIFF_BUDGET)
    {
        log::set_sink(
            [this](log::Level level, std::string_view target, std::string message, std::vector<log::Field> fields) {
                EXPECT_EQ(target, "wendle::live");
                Logged entry { level, std::move(message), {} };
                for (auto& field : fields)
                    entry.fields[field.name] = field.value;
                std::lock_guard held(logged_lock);
                logged.push_back(std::move(entry));
            });
        Tuning tuning = wendle_test::ScriptedVault::idle();
        tuning.push = false;
        tuning.live = thread;
        tuning.diff_budget = diff_budget;
        tuning.now = [this] { return now(); };
        tuning.live_nap = [this](Clock::duration length) {
            {
                std::lock_guard held(naps_lock);
                naps.push_back(length);
            }
            clock_ns += std::chrono::duration_cast<std::chrono::nanoseconds>(length).count();
            if (kept && kept->closed)
                return;
            std::this_thread::yield();
        };
        tuning.live_connect = [this]() -> std::variant<std::unique_ptr<live::Socket>, std::string> {
            ++connected;
            std::string refusal;
            {
                std::lock_guard held(naps_lock);
                if (!connects.empty()) {
                    refusal = connects.front();
                    connects.pop_front();
                }
            }
            if (!refusal.empty())
                return refusal;
            return std::unique_ptr<live::Socket>(std::make_unique<FakeSocket>(wire));
        };
        wire->waited = [this] {
            advance(live::READ_WAIT);
            std::this_thread::yield();
        };
        vault = place.open(std::move(tuning));
        kept = vault->inner();
        kept->caught_up = true;
        loop.last_ping = now();
    }

    ~Rig()
    {
        vault.reset();
        EXPECT_TRUE(wendle_test::eventually([&] { return !kept->live_running; }));
        log::set_sink({});
    }

    Clock::time_point now() const { return Clock::time_point(std::chrono::nanoseconds(clock_ns.load())); }
    void advance(Clock::duration by) { clock_ns += std::chrono::duration_cast<std::chrono::nanoseconds>(by).count(); }
    Inner& inner() { return *kept; }

    /// A page record at `name`, its mirror file and page holding `text`.
    void note(std::string const& id, std::string const& name, std::string const& text, bool on_server = true)
    {
        fs::create_directories((place.mirror / name).parent_path());
        std::ofstream(place.mirror / name, std::ios::binary) << text;
        std::lock_guard held(inner().state_lock);
        Local record;
        record.name = name;
        record.kind = proto::Kind::Page;
        record.on_server = on_server;
        inner().state.nodes[id] = record;
        inner().loaded(inner().state, id).set_text(text);
        Inner::reindex(inner().state);
    }

    template<typename F> auto with(F&& f)
    {
        std::lock_guard held(inner().state_lock);
        return f(inner().state);
    }
    LivePage live_of(std::string const& id)
    {
        return with([&](State& st) { return st.live.at(id); });
    }
    std::vector<Out> outbox()
    {
        return with([](State& st) { return st.outbox; });
    }
    std::vector<std::pair<bool, std::string>> sent()
    {
        std::lock_guard held(wire->lock);
        return wire->sent;
    }
    void comes(std::string text, bool binary = false)
    {
        std::lock_guard held(wire->lock);
        wire->coming.push_back({ binary ? live::Incoming::Kind::Binary : live::Incoming::Kind::Text, std::move(text) });
    }
    bool round() { return inner().live_round(loop); }
    size_t count(std::string const& message)
    {
        std::lock_guard held(logged_lock);
        return static_cast<size_t>(std::ranges::count(logged, message, &Logged::message));
    }
    std::optional<Logged> last(std::string const& message)
    {
        std::lock_guard held(logged_lock);
        for (auto it = logged.rbegin(); it != logged.rend(); ++it) {
            if (it->message == message)
                return *it;
        }
        return std::nullopt;
    }
    /// Opened and in its room on a fresh connection.
    void join(std::string const& id, std::string const& path)
    {
        vault->live_open(vp(path));
        while (!loop.socket)
            round();
        round();
        std::string const version = with([&](State& st) { return inner().loaded(st, id).version(); });
        comes(fmt::format(R"({{"t":"joined","page":"{}","version":"{}"}})", id, wendle_shared::hex::encode(version)));
        round();
        ASSERT_TRUE(live_of(id).joined);
    }
};

std::u32string chars(std::string_view text)
{
    std::u32string out;
    for (size_t at = 0; at < text.size();) {
        auto d = wendle_shared::utf8::decode(text, at);
        out.push_back(d.code_point);
        at += d.length;
    }
    return out;
}

std::string applied(std::string_view text, std::vector<wendle_fs::LiveEdit> const& edits)
{
    std::u32string out = chars(text);
    for (wendle_fs::LiveEdit const& edit : edits)
        out.replace(edit.from, edit.to - edit.from, chars(edit.text));
    std::string back;
    for (char32_t c : out)
        wendle_shared::utf8::append(back, c);
    return back;
}

TEST(LiveOpen, OnlyNotesOutsideDotFoldersGoLive)
{
    Rig rig(true);
    rig.note("p1", "plan.md", "ab");
    rig.vault->live_open(vp("photo.png"));
    rig.vault->live_open(vp(".wendle/notes.md"));
    rig.vault->live_open(vp("a/.hidden/x.md"));
    EXPECT_TRUE(rig.with([&](State& st) { return st.opened.empty() && st.live.empty(); }));
    EXPECT_FALSE(rig.inner().live_running);

    rig.vault->live_open(vp("plan.md"));
    EXPECT_TRUE(rig.inner().live_running);
    EXPECT_EQ(rig.live_of("p1").text, "ab");
}

TEST(LiveOpen, EditorsCountAndTheLastLeaves)
{
    Rig rig;
    rig.note("p1", "plan.md", "ab");
    rig.note("p2", "other.md", "cd");
    rig.vault->live_open(vp("plan.md"));
    rig.vault->live_open(vp("plan.md"));
    EXPECT_EQ(rig.with([&](State& st) { return st.opened.at("plan.md"); }), 2u);
    rig.vault->live_close(vp("plan.md"));
    EXPECT_TRUE(rig.outbox().empty());
    EXPECT_TRUE(rig.with([&](State& st) { return st.live.contains("p1"); }));

    // No join was queued: the last close says nothing.
    rig.vault->live_close(vp("plan.md"));
    EXPECT_TRUE(rig.with([&](State& st) { return !st.live.contains("p1") && !st.opened.contains("plan.md"); }));
    EXPECT_TRUE(rig.outbox().empty());

    // Asked for a room: the last close leaves it.
    rig.vault->live_open(vp("other.md"));
    rig.round();
    rig.round();
    ASSERT_TRUE(rig.live_of("p2").asked);
    rig.vault->live_close(vp("other.md"));
    auto out = rig.outbox();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bytes, R"({"t":"leave","page":"p2"})");
}

TEST(LiveOpen, ANoteNotYetOnTheServerJoinsOnceItIs)
{
    Rig rig;
    rig.note("p1", "new.md", "draft", false);
    rig.vault->live_open(vp("new.md"));
    rig.round(); // connects
    rig.round();
    EXPECT_TRUE(rig.sent().empty());
    EXPECT_FALSE(rig.live_of("p1").asked);

    // Changes meanwhile go by the push thread.
    auto synced = rig.vault->live_sync(vp("new.md"), "draft 2");
    ASSERT_TRUE(synced);
    EXPECT_TRUE(rig.with([&](State& st) { return st.nodes.at("p1").edited; }));

    rig.with([&](State& st) { return st.nodes.at("p1").on_server = true; });
    rig.round();
    auto sent = rig.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].second.starts_with(R"({"t":"join","page":"p1","version":")")) << sent[0].second;
}

TEST(LiveSync, WhatItHandsBackAndQueues)
{
    Rig rig;
    rig.note("p1", "plan.md", "ab");
    EXPECT_FALSE(rig.vault->live_sync(vp("plan.md"), std::nullopt)); // not open
    rig.join("p1", "plan.md");
    size_t const sent_before = rig.sent().size();

    // Nothing new: no edits, nothing queued, nothing changed.
    auto idle = rig.vault->live_sync(vp("plan.md"), std::nullopt);
    ASSERT_TRUE(idle);
    EXPECT_TRUE(idle->edits.empty());
    EXPECT_TRUE(rig.outbox().empty());

    // A changed text in the room: one frame of what changed since `sent`.
    std::string const sent_version = rig.live_of("p1").sent;
    ASSERT_TRUE(rig.vault->live_sync(vp("plan.md"), "abc"));
    auto out = rig.outbox();
    ASSERT_EQ(out.size(), 1u);
    ASSERT_TRUE(out[0].binary);
    auto frame = proto::split_frame(out[0].bytes);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->first, "p1");
    std::string const version = rig.with([&](State& st) { return rig.inner().loaded(st, "p1").version(); });
    EXPECT_EQ(rig.live_of("p1").sent, version);
    EXPECT_NE(version, sent_version);
    EXPECT_FALSE(rig.with([&](State& st) { return st.nodes.at("p1").edited; }));
    rig.round();
    EXPECT_EQ(rig.sent().size(), sent_before + 1);

    // A save through the vault sets the page's text first (a stamp the
    // editor took too): it still goes out, once.
    std::string const sent_then = rig.live_of("p1").sent;
    ASSERT_TRUE(rig.vault->write(vp("plan.md"), "abcd"));
    ASSERT_TRUE(rig.vault->live_sync(vp("plan.md"), "abcd"));
    ASSERT_EQ(rig.outbox().size(), 1u);
    auto saved = rig.with([&](State& st) { return rig.inner().loaded(st, "p1").since(sent_then); });
    EXPECT_EQ(proto::split_frame(rig.outbox()[0].bytes)->second, saved);
    EXPECT_EQ(rig.live_of("p1").sent, rig.with([&](State& st) { return rig.inner().loaded(st, "p1").version(); }));
    rig.round();
    ASSERT_TRUE(rig.vault->live_sync(vp("plan.md"), "abcd"));
    EXPECT_TRUE(rig.outbox().empty());

    // Someone else's insertion at the start: one edit (0, 0, "x").
    rig.note("p2", "two.md", "ab");
    rig.vault->live_open(vp("two.md"));
    auto other = wendle_remote::page::Page::from_bytes(
        rig.with([&](State& st) { return rig.inner().loaded(st, "p2").snapshot().value(); }));
    ASSERT_TRUE(other);
    std::string const before = other->version();
    other->set_text("xab");
    rig.with([&](State& st) { return st.live.at("p2").received.push_back(other->since(before)), 0; });
    auto got = rig.vault->live_sync(vp("two.md"), std::nullopt);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->edits.size(), 1u);
    EXPECT_EQ(got->edits[0].from, 0u);
    EXPECT_EQ(got->edits[0].to, 0u);
    EXPECT_EQ(got->edits[0].text, "x");
    EXPECT_EQ(rig.live_of("p2").text, "xab");
}

// Two places type at once, over and over; whatever arrives, the editor's
// text after the edits is the page's.
void converge(uint64_t diff_budget, unsigned seed)
{
    Rig rig(false, diff_budget);
    rig.note("p1", "plan.md", "héllo wörld");
    rig.vault->live_open(vp("plan.md"));
    auto other = wendle_remote::page::Page::from_bytes(
        rig.with([&](State& st) { return rig.inner().loaded(st, "p1").snapshot().value(); }));
    ASSERT_TRUE(other);
    std::mt19937 random(seed);
    std::string editor = "héllo wörld";
    auto scramble = [&](std::string const& text) {
        std::u32string c = chars(text);
        size_t const at = c.empty() ? 0 : random() % (c.size() + 1);
        if (random() % 3 == 0 && at < c.size())
            c.erase(at, 1 + random() % std::min<size_t>(3, c.size() - at));
        else
            c.insert(at, 1 + random() % 3, U"aé✓"[random() % 3]);
        std::string back;
        for (char32_t x : c)
            wendle_shared::utf8::append(back, x);
        return back;
    };
    for (int step = 0; step < 60; ++step) {
        std::string const before = other->version();
        other->set_text(scramble(other->text()));
        rig.with([&](State& st) { return st.live.at("p1").received.push_back(other->since(before)), 0; });
        bool const typed = random() % 2 == 0;
        if (typed)
            editor = scramble(editor);
        auto got = rig.vault->live_sync(vp("plan.md"), typed ? std::optional<std::string_view>(editor) : std::nullopt);
        ASSERT_TRUE(got);
        editor = applied(editor, got->edits);
        std::string const page = rig.with([&](State& st) { return rig.inner().loaded(st, "p1").text(); });
        ASSERT_EQ(editor, page) << "step " << step;
        // What this side typed reaches the other place too.
        (void)other->import(rig.with([&](State& st) { return rig.inner().loaded(st, "p1").since(""); }));
    }
    EXPECT_EQ(other->text(), editor);
}

TEST(LiveSync, EditsBringTheEditorToThePageWhateverArrives)
{
    for (unsigned seed : { 1u, 2u, 3u })
        converge(crdt::DIFF_BUDGET, seed);
}

// Two writers replace the same word at once, each typing its own word one
// key at a time; whenever the other's replacement arrives, both words end
// whole, side by side, on both sides.
TEST(LiveEdit, TwoReplacementsOfOneWordKeepBothWordsWhole)
{
    struct Case {
        std::string ours;
        std::string theirs;
        /// Keys typed here before the other's replacement arrives.
        size_t arrives_after;
    };
    std::vector<Case> const cases {
        { "ready", "blocked", 1 },
        { "ready", "blocked", 3 },
        { "ready", "blocked", 5 },
        { "draft", "drafts", 2 },
        { "tfard", "ffff", 1 },
    };
    std::string const base = "---\nstatus: draft\n---\nBody\n";
    size_t const at = base.find("draft");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.ours + " / " + c.theirs + " after " + std::to_string(c.arrives_after));
        Rig rig;
        rig.note("p1", "plan.md", base);
        rig.vault->live_open(vp("plan.md"));
        auto other = wendle_remote::page::Page::from_bytes(
            rig.with([&](State& st) { return rig.inner().loaded(st, "p1").snapshot().value(); }));
        ASSERT_TRUE(other);
        ASSERT_TRUE(rig.vault->live_sync(vp("plan.md"), std::nullopt));

        // The other writer: the word selected, then its word typed key by key.
        std::string const before = other->version();
        std::vector<wendle_remote::page::Edit> keys { { at, 5, c.theirs.substr(0, 1) } };
        for (size_t k = 1; k < c.theirs.size(); ++k)
            keys.push_back({ at + k, 0, c.theirs.substr(k, 1) });
        ASSERT_TRUE(other->edit(keys));
        std::string const theirs = other->since(before);

        // The editor's text and caret: an edit at the caret leaves it before
        // what was inserted, so the keys typed here stay together.
        std::string editor = base;
        size_t caret = at;
        auto follow = [&](std::vector<wendle_fs::LiveEdit> const& edits) {
            for (wendle_fs::LiveEdit const& edit : edits) {
                size_t const length = chars(edit.text).size();
                if (caret >= edit.to && caret > edit.from)
                    caret = caret + length - (edit.to - edit.from);
                else if (caret > edit.from)
                    caret = edit.from;
            }
            editor = applied(editor, edits);
        };
        auto arrive = [&] {
            rig.with([&](State& st) { return st.live.at("p1").received.push_back(theirs), 0; });
            auto got = rig.vault->live_sync(vp("plan.md"), std::nullopt);
            ASSERT_TRUE(got);
            follow(got->edits);
        };
        for (size_t k = 0; k < c.ours.size(); ++k) {
            if (k == c.arrives_after)
                arrive();
            // The first key replaces the selected word.
            wendle_fs::LiveEdit key { caret, k == 0 ? caret + 5 : caret, c.ours.substr(k, 1) };
            editor = applied(editor, { key });
            caret += 1;
            auto got = rig.vault->live_edit(vp("plan.md"), editor, std::vector { key });
            ASSERT_TRUE(got);
            follow(got->edits);
        }
        if (c.arrives_after >= c.ours.size())
            arrive();

        std::string const here = rig.with([&](State& st) { return rig.inner().loaded(st, "p1").text(); });
        EXPECT_EQ(editor, here);
        ASSERT_TRUE(other->import(rig.with([&](State& st) { return rig.inner().loaded(st, "p1").since(""); })));
        EXPECT_EQ(other->text(), here);
        std::string const one = "---\nstatus: " + c.ours + c.theirs + "\n---\nBody\n";
        std::string const two = "---\nstatus: " + c.theirs + c.ours + "\n---\nBody\n";
        EXPECT_TRUE(here == one || here == two) << here;
    }
}

// This side's stamp was written while it was cut off, the other writer's
// meanwhile; back in the room, the other's arrives: the editor and the page
// hold one writer's whole stamp, the removal made here goes out in a frame,
// and the other copy ends the same once it has it.
TEST(LiveEdit, StampsWrittenApartEndAsOneWholeStampInTheEditorAndTheRoom)
{
    std::string const base = "---\nupdated: 2026-12-31T21:35:40Z\n---\nBody\n";
    size_t const line = base.find("updated");
    size_t const length = base.find('\n', line) - line;
    for (bool here_first : { true, false }) {
        SCOPED_TRACE(here_first ? "ours made first" : "theirs made first");
        Rig rig;
        rig.note("p1", "plan.md", base);
        auto other = wendle_remote::page::Page::from_bytes(
            rig.with([&](State& st) { return rig.inner().loaded(st, "p1").snapshot().value(); }));
        ASSERT_TRUE(other);
        std::string const start = other->version();
        auto theirs = [&] {
            ASSERT_TRUE(other->edit(
                std::vector<wendle_remote::page::Edit> { { line, length, "updated: 2026-12-31T21:35:49Z" } }));
        };
        if (!here_first)
            theirs();
        rig.vault->live_open(vp("plan.md"));
        ASSERT_TRUE(rig.vault->live_sync(vp("plan.md"), std::nullopt));
        // The save's stamp, the line replaced whole, while not in the room.
        wendle_fs::LiveEdit const stamp { line, line + length, "updated: 2026-12-31T21:35:48Z" };
        std::string editor = applied(base, { stamp });
        ASSERT_TRUE(rig.vault->live_edit(vp("plan.md"), editor, std::vector { stamp }));
        if (here_first)
            theirs();
        rig.join("p1", "plan.md");
        rig.round();
        size_t const sent_before = rig.sent().size();

        rig.with([&](State& st) { return st.live.at("p1").received.push_back(other->since(start)), 0; });
        auto got = rig.vault->live_sync(vp("plan.md"), std::nullopt);
        ASSERT_TRUE(got);
        editor = applied(editor, got->edits);
        std::string const here = rig.with([&](State& st) { return rig.inner().loaded(st, "p1").text(); });
        EXPECT_EQ(editor, here);
        EXPECT_TRUE(here == "---\nupdated: 2026-12-31T21:35:48Z\n---\nBody\n"
            || here == "---\nupdated: 2026-12-31T21:35:49Z\n---\nBody\n")
            << here;
        rig.round();
        std::vector<std::string> frames;
        auto const sent = rig.sent();
        for (size_t k = sent_before; k < sent.size(); ++k)
            if (sent[k].first)
                frames.emplace_back(proto::split_frame(sent[k].second)->second);
        ASSERT_EQ(frames.size(), 1u) << "what was removed here goes out";
        // The room had this side's stamp before (the rig's join says so).
        ASSERT_TRUE(other->import(rig.with([&](State& st) { return rig.inner().loaded(st, "p1").since(start); })));
        EXPECT_EQ(other->text(), here);
    }
}

// The editor read the note's file before the page took another writer's
// line (and the mirror file followed it): the first text it hands over
// lacks that line, which is none of its doing and stays, while words typed
// at once are taken; the editor is brought up to the page.
TEST(LiveSync, AFirstTextOlderThanThePageTakesNothingAway)
{
    struct Case {
        char const* name;
        std::string editor;
        std::string page;
    };
    std::string const read = "Ann writes here.\nThe plan is blocked\n";
    std::string const now = "Ann writes here.\nThe plan is readyblocked\nAnn meanwhile.\n";
    std::vector<Case> const cases {
        { "only behind", read, now },
        { "behind, and words typed at once", "Ann writes here. Beta adds this.\nThe plan is blocked\n",
            "Ann writes here. Beta adds this.\nThe plan is readyblocked\nAnn meanwhile.\n" },
        { "the page's own text", now, now },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.note("p1", "plan.md", read);
        auto other = wendle_remote::page::Page::from_bytes(
            rig.with([&](State& st) { return rig.inner().loaded(st, "p1").snapshot().value(); }));
        ASSERT_TRUE(other);
        std::string const before = other->version();
        other->set_text(now);
        rig.with([&](State& st) { return rig.inner().loaded(st, "p1").import(other->since(before)).has_value(); });
        // The mirror followed the page before the tab went live.
        std::ofstream(rig.place.mirror / "plan.md", std::ios::binary) << now;
        rig.vault->live_open(vp("plan.md"));
        std::string editor = c.editor;
        auto got = rig.vault->live_sync(vp("plan.md"), editor);
        ASSERT_TRUE(got);
        editor = applied(editor, got->edits);
        std::string const page = rig.with([&](State& st) { return rig.inner().loaded(st, "p1").text(); });
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(editor, page);
    }
}

// The app restarted: its editor read the note's file as the last run wrote
// it, and before the tab went live the page took another writer's word and
// stamp and the file followed. The first text it hands over is only behind
// in both: nothing of it is an edit, no value of it is merged into the
// other's, and what was typed at once (a stamp of its own among it) is.
TEST(LiveSync, AFirstTextReadFromAnOlderMirrorFileIsOnlyBehind)
{
    std::string const read = "---\nupdated: 2027-01-01T17:30:05Z\n---\n# Getting Started\n\nAnn writes here.\n";
    std::string const now = "---\nupdated: 2027-01-01T17:29:45Z\n---\n# Getting Started\n\nAnn writes here today.\n";
    struct Case {
        char const* name;
        std::string editor;
        std::string page;
    };
    std::vector<Case> const cases {
        { "only behind", read, now },
        { "behind, and words typed at once",
            "---\nupdated: 2027-01-01T17:30:05Z\n---\n# Getting Started\n\nAnn writes here.\nBea too.\n",
            "---\nupdated: 2027-01-01T17:29:45Z\n---\n# Getting Started\n\nAnn writes here today.\nBea too.\n" },
        { "behind, and typed at once with a stamp of its own",
            "---\nupdated: 2027-01-01T17:31:12Z\n---\n# Getting Started\n\nAnn writes here.\nBea too.\n",
            "---\nupdated: 2027-01-01T17:31:12Z\n---\n# Getting Started\n\nAnn writes here today.\nBea too.\n" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.note("p1", "plan.md", read);
        rig.with([&](State& st) {
            rig.inner().journal_written(st, "p1", read, rig.inner().loaded(st, "p1").version());
            return 0;
        });
        auto other = wendle_remote::page::Page::from_bytes(
            rig.with([&](State& st) { return rig.inner().loaded(st, "p1").snapshot().value(); }));
        ASSERT_TRUE(other);
        std::string const theirs_from = other->version();
        other->set_text(now);
        // Taken in, and the mirror file written with it, as a fetch does.
        std::string const taken = rig.with([&](State& st) {
            wendle_remote::page::Page& page = rig.inner().loaded(st, "p1");
            EXPECT_TRUE(page.import(other->since(theirs_from)).has_value());
            rig.inner().journal_written(st, "p1", now, page.version());
            st.nodes.at("p1").edited = false;
            return page.version();
        });
        std::ofstream(rig.place.mirror / "plan.md", std::ios::binary) << now;
        rig.vault->live_open(vp("plan.md"));
        std::string editor = c.editor;
        auto got = rig.vault->live_sync(vp("plan.md"), editor);
        ASSERT_TRUE(got);
        editor = applied(editor, got->edits);
        auto const [page, more, edited] = rig.with([&](State& st) {
            wendle_remote::page::Page const& page = rig.inner().loaded(st, "p1");
            return std::tuple { page.text(), page.has_more_than(taken), st.nodes.at("p1").edited };
        });
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(editor, page);
        EXPECT_EQ(more, c.editor != read) << "only what was typed is an edit";
        EXPECT_EQ(edited, c.editor != read);
    }
}

TEST(LiveSync, PastTheDiffersBudgetTheEditsAreCoarserButRight)
{
    converge(1, 7);
    Rig rig(false, 1);
    rig.note("p1", "plan.md", "one two three");
    rig.vault->live_open(vp("plan.md"));
    auto other = wendle_remote::page::Page::from_bytes(
        rig.with([&](State& st) { return rig.inner().loaded(st, "p1").snapshot().value(); }));
    std::string const before = other->version();
    other->set_text("xne two threy");
    rig.with([&](State& st) { return st.live.at("p1").received.push_back(other->since(before)), 0; });
    auto got = rig.vault->live_sync(vp("plan.md"), std::nullopt);
    // What others did comes as the edits their changes made, whatever the
    // budget: never the whole middle replaced.
    EXPECT_EQ(applied("one two three", got->edits), "xne two threy");
    for (wendle_fs::LiveEdit const& edit : got->edits)
        EXPECT_LE(edit.to - edit.from, 1u) << edit.from << ".." << edit.to;
}

TEST(LiveDown, WhatTheServicesMessagesDo)
{
    Rig rig;
    rig.note("p1", "plan.md", "ab");
    rig.vault->live_open(vp("plan.md"));
    rig.round();
    rig.round();
    std::string const version = rig.with([&](State& st) { return rig.inner().loaded(st, "p1").version(); });
    rig.with([&](State& st) { return st.nodes.at("p1").edited = true; });

    // The service lacks nothing: no frame, and the push has nothing to do.
    rig.comes(fmt::format(R"({{"t":"joined","page":"p1","version":"{}"}})", wendle_shared::hex::encode(version)));
    rig.round();
    EXPECT_TRUE(rig.outbox().empty());
    EXPECT_TRUE(rig.live_of("p1").joined);
    EXPECT_FALSE(rig.with([&](State& st) { return st.nodes.at("p1").edited; }));
    EXPECT_EQ(rig.last("In the page's room")->fields["page"], "p1");

    // It lacks everything: what it lacks is queued; so after "behind".
    rig.comes(R"({"t":"joined","page":"p1","version":""})");
    rig.round();
    ASSERT_EQ(rig.outbox().size(), 1u);
    EXPECT_EQ(rig.place.page_text_with("p9", proto::split_frame(rig.outbox()[0].bytes)->second), "ab");
    rig.with([&](State& st) { return st.outbox.clear(), 0; });
    rig.comes(R"({"t":"behind","page":"p1"})");
    rig.round();
    ASSERT_EQ(rig.outbox().size(), 1u);
    rig.with([&](State& st) { return st.outbox.clear(), 0; });

    // Carets: a new device is told once; a head that can't be placed drops
    // the peer, an anchor that can't stands at the head.
    std::string const head = rig.with([&](State& st) { return rig.inner().loaded(st, "p1").anchor(1); });
    wendle_remote::page::Page stranger;
    stranger.set_text("zz");
    std::string const nowhere = stranger.anchor(1);
    auto caret = [&](std::string const& device, std::string const& anchor, std::string const& at) {
        rig.comes(fmt::format(R"({{"t":"caret","page":"p1","device":"{}","name":"Bea","color":"#f00",)"
                              R"("anchor":"{}","head":"{}","device_name":"Laptop","mine":true}})",
            device, wendle_shared::hex::encode(anchor), wendle_shared::hex::encode(at)));
        rig.round();
    };
    caret("d1", nowhere, head);
    caret("d1", nowhere, head);
    EXPECT_EQ(rig.count("Someone else's caret came in"), 1u);
    auto told = rig.last("Someone else's caret came in");
    EXPECT_EQ(told->level, log::Level::Info);
    EXPECT_EQ(told->fields["device_name"], "Laptop");
    EXPECT_EQ(told->fields["mine"], "true");
    auto peers = rig.vault->live_sync(vp("plan.md"), std::nullopt)->peers;
    ASSERT_EQ(peers.size(), 1u);
    EXPECT_EQ(peers[0].id, "d1");
    EXPECT_EQ(peers[0].head, 1u);
    EXPECT_EQ(peers[0].anchor, 1u);
    EXPECT_EQ(peers[0].device, "Laptop");
    EXPECT_TRUE(peers[0].you);
    EXPECT_EQ(peers[0].seen, rig.now());
    caret("d2", head, nowhere);
    EXPECT_EQ(rig.vault->live_sync(vp("plan.md"), std::nullopt)->peers.size(), 1u);
    EXPECT_EQ(rig.last("A caret that can't be placed in the text here")->level, log::Level::Debug);
    rig.comes(R"({"t":"left","page":"p1","device":"d1"})");
    rig.round();
    EXPECT_TRUE(rig.vault->live_sync(vp("plan.md"), std::nullopt)->peers.empty());
    rig.comes(R"({"t":"caret","page":"gone","device":"d","name":"Bea","color":"","anchor":"","head":""})");
    rig.round();
    EXPECT_EQ(rig.last("A caret for a page not open here")->level, log::Level::Warn);

    // Refused for the page: out of the room, not asked again here.
    size_t const sent_before = rig.sent().size();
    rig.comes(R"({"t":"refused","page":"p1","error":"Readers can't edit."})");
    rig.round();
    EXPECT_FALSE(rig.live_of("p1").joined);
    EXPECT_TRUE(rig.live_of("p1").asked);
    rig.round();
    EXPECT_EQ(rig.sent().size(), sent_before);
    EXPECT_EQ(rig.last("The live connection refused something")->fields["error"], "Readers can't edit.");

    // Refused as a whole: one notice however often, the socket dropped.
    for (int i = 0; i < 2; ++i) {
        while (!rig.loop.socket)
            rig.round();
        rig.comes(R"({"t":"refused","page":"","error":"Live editing is off here."})");
        rig.round();
        EXPECT_FALSE(rig.loop.socket);
    }
    EXPECT_EQ(rig.vault->take_notices(), std::vector<std::string> { "Live editing is off here." });

    // Unreadable messages and frames for pages not here change nothing.
    while (!rig.loop.socket)
        rig.round();
    rig.comes(R"({"t":"joined","page":"p1"})");
    rig.comes(*proto::edit_frame("elsewhere", "x"), true);
    rig.comes("\x05p1", true);
    for (int i = 0; i < 4; ++i)
        rig.round();
    EXPECT_TRUE(rig.live_of("p1").received.empty());
    EXPECT_TRUE(rig.loop.socket);
    rig.comes(*proto::edit_frame("p1", ""), true);
    rig.round();
    EXPECT_EQ(rig.live_of("p1").received.size(), 1u);
}

TEST(LiveLoop, ConnectingBacksOffAndANewConnectionJoinsAgain)
{
    Rig rig;
    rig.note("p1", "plan.md", "ab");
    rig.vault->live_open(vp("plan.md"));

    // Not caught up, or halted: no connection.
    rig.inner().caught_up = false;
    rig.round();
    rig.round();
    EXPECT_EQ(rig.connected, 0u);
    rig.inner().caught_up = true;
    rig.with([](State& st) { return st.sync_state = wendle_fs::sync_state::SignedOut { "Signed out." }, 0; });
    rig.round();
    EXPECT_EQ(rig.connected, 0u);
    rig.with([](State& st) { return st.sync_state = wendle_fs::sync_state::UpToDate {}, 0; });

    rig.connects = { "refused", "refused", "refused", "refused", "refused", "refused" };
    for (int i = 0; i < 6; ++i)
        rig.round();
    std::vector<Clock::duration> const expected { std::chrono::milliseconds(250), std::chrono::milliseconds(250),
        std::chrono::milliseconds(250), seconds(1), seconds(2), seconds(4), seconds(8), seconds(10), seconds(10) };
    EXPECT_EQ(rig.naps, expected);
    auto why = rig.last("Live connection couldn't open");
    EXPECT_EQ(why->level, log::Level::Warn);
    EXPECT_EQ(why->fields["why"], "refused");
    EXPECT_EQ(why->fields["vault"], "Team");

    rig.round(); // connects
    EXPECT_EQ(rig.last("Live connection open")->level, log::Level::Info);
    rig.round();
    ASSERT_TRUE(rig.live_of("p1").asked);

    // A broken send drops the socket; the next connection asks again, and a
    // failure after a success starts the back-off over.
    rig.wire->broken = true;
    ASSERT_TRUE(rig.vault->live_sync(vp("plan.md"), "abc"));
    rig.vault->live_caret(vp("plan.md"), 1, 1);
    rig.with([&](State& st) { return st.outbox.push_back(Out { false, "{}" }), 0; });
    rig.round();
    EXPECT_FALSE(rig.loop.socket);
    rig.wire->broken = false;
    rig.connects = { "refused" };
    rig.naps.clear();
    rig.round();
    EXPECT_EQ(rig.naps, std::vector<Clock::duration> { seconds(1) });
    rig.round();
    EXPECT_FALSE(rig.live_of("p1").asked);
    EXPECT_FALSE(rig.live_of("p1").joined);
    rig.round();
    EXPECT_TRUE(rig.live_of("p1").asked);
    EXPECT_EQ(rig.last("This caret first told")->fields["joined"], "false");
}

TEST(LiveLoop, ALostConnectionHandsItsPagesToThePush)
{
    Rig rig;
    rig.note("p1", "plan.md", "ab");
    rig.join("p1", "plan.md");
    ASSERT_TRUE(rig.vault->live_sync(vp("plan.md"), "abc"));
    EXPECT_FALSE(rig.with([&](State& st) { return st.nodes.at("p1").edited; }));
    std::string const at = rig.with([&](State& st) { return rig.inner().loaded(st, "p1").anchor(1); });
    rig.comes(fmt::format(R"({{"t":"caret","page":"p1","device":"d1","name":"Ann","color":"#f00",)"
                          R"("anchor":"{}","head":"{}"}})",
        wendle_shared::hex::encode(at), wendle_shared::hex::encode(at)));
    rig.round();
    ASSERT_EQ(rig.vault->live_sync(vp("plan.md"), std::nullopt)->peers.size(), 1u);
    {
        std::lock_guard held(rig.wire->lock);
        rig.wire->coming.push_back({ live::Incoming::Kind::Closed });
    }
    rig.round();
    EXPECT_FALSE(rig.loop.socket);
    EXPECT_FALSE(rig.live_of("p1").joined);
    EXPECT_TRUE(rig.vault->live_sync(vp("plan.md"), std::nullopt)->peers.empty())
        << "cut off, nobody's caret is known to be anywhere";
    // Whether or not its last frame arrived, the push sends it again.
    EXPECT_TRUE(rig.with([&](State& st) { return st.nodes.at("p1").edited; }));
}

// A note kept as a new node (the server deleted it while it was changed
// here) is in no room yet: the carets of the room it left aren't drawn.
TEST(LiveDown, ANoteKeptAsNewShowsNoCaretOfTheRoomItLeft)
{
    Rig rig;
    rig.note("p1", "plan.md", "ab");
    rig.join("p1", "plan.md");
    std::string const at = rig.with([&](State& st) { return rig.inner().loaded(st, "p1").anchor(1); });
    rig.comes(fmt::format(R"({{"t":"caret","page":"p1","device":"d1","name":"Ann","color":"#f00",)"
                          R"("anchor":"{}","head":"{}"}})",
        wendle_shared::hex::encode(at), wendle_shared::hex::encode(at)));
    rig.round();
    ASSERT_EQ(rig.vault->live_sync(vp("plan.md"), std::nullopt)->peers.size(), 1u);
    std::string const fresh = rig.with([&](State& st) { return rig.inner().keep_as_new(st, "p1"); });
    EXPECT_TRUE(rig.live_of(fresh).peers.empty());
    EXPECT_TRUE(rig.vault->live_sync(vp("plan.md"), std::nullopt)->peers.empty());
}

TEST(LiveLoop, PingsAfterTwentyQuietSeconds)
{
    Rig rig;
    rig.note("p1", "plan.md", "ab");
    rig.vault->live_open(vp("plan.md"));
    rig.round(); // connects
    rig.advance(seconds(20));
    rig.round(); // 20 seconds: not yet; its read waits a round out
    EXPECT_EQ(rig.wire->pings, 0u);
    rig.round();
    EXPECT_EQ(rig.wire->pings, 1u);
    rig.round();
    EXPECT_EQ(rig.wire->pings, 1u);
}

TEST(LiveLoop, TheThreadEndsAfterThirtyIdleSecondsAndComesBack)
{
    Rig rig(true);
    rig.note("p1", "plan.md", "ab");
    rig.vault->live_open(vp("plan.md"));
    ASSERT_TRUE(wendle_test::eventually([&] { return rig.connected > 0; }));
    rig.vault->live_close(vp("plan.md"));
    // Its idle naps move the clock past 30 seconds by themselves.
    ASSERT_TRUE(wendle_test::eventually([&] { return !rig.inner().live_running; }));
    size_t const before = rig.connected;
    rig.vault->live_open(vp("plan.md"));
    EXPECT_TRUE(rig.inner().live_running);
    EXPECT_TRUE(wendle_test::eventually([&] { return rig.connected > before; }));
}

} // namespace live_session_tests
