// The notice centre: draining with repeats and limits, quiet mode, posting
// from threads and after the centre is gone, the log lines; toasts over
// headless frames on a set clock; and the notifications panel.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "wendle_core/journal.hpp"
#include "wendle_ui/notices.hpp"
#include "wendle_ui/notices_panel.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace notices_tests {

using gui::Pos2;
using gui::Rect;
using kit_test::Screen;
using namespace gui_test;
using namespace wendle_ui::notices;
using Icon = wendle_ui::icons::Icon;
using wendle_ui::widgets::testing::IconCall;
using wendle_ui::widgets::testing::WatchIcons;

Notice note(Kind kind, std::string text, std::optional<std::string> title = std::nullopt,
    std::optional<double> life = std::nullopt)
{
    Notice n { std::move(text), {}, std::move(title), std::nullopt, kind };
    // The cast is explicit because seconds held as a double don't convert to whole nanoseconds on
    // their own. 5.0 becomes 5,000,000,000 ns, and any part below a nanosecond is cut off.
    if (life)
        n.life = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(*life));
    return n;
}

// Gives the toast texts in the order of shown(), oldest first, so one comparison checks both which
// toasts are up and their order.
std::vector<std::string> shown_texts(Notices const& n)
{
    std::vector<std::string> out;
    for (Shown const& s : n.shown())
        out.push_back(s.notice.text);
    return out;
}

// --- Draining.

TEST(NoticeDrain, OnlyTheNewestEntryCountsAsARepeat)
{
    struct Post {
        Kind kind;
        char const* text;
        std::optional<std::string> title;
    };
    struct Case {
        char const* name;
        std::vector<Post> posts;
        std::vector<std::uint32_t> counts; ///< of the kept entries, oldest first
    };
    // clang-format off
    std::vector<Case> const cases = {
        { "same twice", { { Kind::Info, "Saved.", {} }, { Kind::Info, "Saved.", {} } }, { 2 } },
        { "A, B, A", { { Kind::Info, "A", {} }, { Kind::Info, "B", {} }, { Kind::Info, "A", {} } }, { 1, 1, 1 } },
        { "another title", { { Kind::Info, "Saved.", "One" }, { Kind::Info, "Saved.", "Two" } }, { 1, 1 } },
        { "a title against none", { { Kind::Info, "Saved.", {} }, { Kind::Info, "Saved.", "" } }, { 1, 1 } },
        { "another kind", { { Kind::Info, "Saved.", {} }, { Kind::Error, "Saved.", {} } }, { 1, 1 } },
        { "same title thrice", { { Kind::Warning, "x", "T" }, { Kind::Warning, "x", "T" }, { Kind::Warning, "x", "T" } }, { 3 } },
    };
    // clang-format on
    for (Case const& c : cases) {
        // Each case gets its own screen and centre, because a newest entry left from the case
        // before could swallow this case's first post as a repeat.
        Screen s;
        Notices n(s.ctx());
        Notifier poster = n.notifier();
        double now = 10.0;
        for (Post const& p : c.posts) {
            // One drain per post, a second apart, so a repeat has to be recognised across drains
            // and not just inside one batch.
            poster.notify(note(p.kind, p.text, p.title));
            n.update(now);
            now += 1.0;
        }
        std::vector<std::uint32_t> counts;
        for (Kept const& k : n.kept())
            counts.push_back(k.count);
        // In "A, B, A" the last A is compared with B only, so it starts a third entry and the
        // counts are 1, 1, 1. Two equal posts in a row give one entry with a count of 2.
        EXPECT_EQ(counts, c.counts) << c.name;
        // This holds because no case posts more than three notices, below the limit of five
        // toasts, and none of them has a life that could run out.
        EXPECT_EQ(n.shown().size(), c.posts.size()) << c.name << ": every post brings up a toast";
    }
}

TEST(NoticeDrain, ARepeatFreshensTheEntryAndGetsItsOwnToastAndId)
{
    Screen s;
    Notices n(s.ctx());
    Notifier poster = n.notifier();
    // The id comes back at once, before any drain, and the first one of a new centre is 1.
    EXPECT_EQ(poster.notify(note(Kind::Info, "Saved.")), 1u);
    n.update(1.0);
    // Marks the entry seen so that the later check on k.seen proves something: the repeat has to
    // turn it back to unseen.
    n.mark_seen();
    EXPECT_EQ(poster.notify(note(Kind::Info, "Saved.")), 2u);
    n.update(4.0);
    ASSERT_EQ(n.kept().size(), 1u);
    Kept const& k = n.kept()[0];
    EXPECT_EQ(k.id, 1u) << "keeps its first id";
    EXPECT_EQ(k.count, 2u);
    // The entry takes the time of the drain that met the repeat, 4.0, in place of the 1.0 it was
    // first drained at.
    EXPECT_EQ(k.at, 4.0);
    EXPECT_FALSE(k.seen);
    ASSERT_EQ(n.shown().size(), 2u);
    EXPECT_EQ(n.shown()[1].id, 2u);
    EXPECT_EQ(n.shown()[1].at, 4.0);
}

TEST(NoticeDrain, LimitsQuietDismissAndForget)
{
    Screen s;
    Notices n(s.ctx());
    Notifier poster = n.notifier();
    // One post more than the 200 entries kept. Post i has the text "Ni" and, as the ids count up
    // from 1, also the id i, which the requests further down rely on.
    for (int i = 1; i <= 201; ++i)
        poster.notify(note(Kind::Info, "N" + std::to_string(i)));
    n.update(1.0);
    ASSERT_EQ(n.kept().size(), 200u);
    EXPECT_EQ(n.kept().front().notice.text, "N2") << "the 201st drops the oldest";
    EXPECT_EQ(n.kept().front().id, 2u);
    EXPECT_EQ(shown_texts(n), (std::vector<std::string> { "N197", "N198", "N199", "N200", "N201" }));

    // The toasts were N197 to N201. This sixth one pushes out N197, so N198 is now in front.
    poster.notify(note(Kind::Info, "N202"));
    n.update(2.0);
    EXPECT_EQ(n.shown().front().notice.text, "N198") << "a sixth toast drops the oldest toast";

    // Dismiss takes the toast down only; an unknown id does nothing.
    poster.send(request::Dismiss { 200 });
    // No notice has had this id, and the list checked below shows that only N200 went.
    poster.send(request::Dismiss { 9999 });
    n.update(3.0);
    EXPECT_EQ(shown_texts(n), (std::vector<std::string> { "N198", "N199", "N201", "N202" }));
    EXPECT_EQ(n.kept().size(), 200u);

    // Unlike Dismiss, this takes out both the kept entry and its toast, and it acts at once
    // without a drain. N201 is the last but one, so N202 stays at the back and 200 entries become
    // 199.
    n.forget_one(201);
    EXPECT_EQ(shown_texts(n), (std::vector<std::string> { "N198", "N199", "N202" }));
    EXPECT_EQ(n.kept().back().notice.text, "N202");
    EXPECT_EQ(n.kept().size(), 199u);

    // Quiet: on takes the toasts down, notices are still kept and counted,
    // off brings none back.
    n.set_quiet(true);
    // Checked with no update in between: turning quiet on clears the toasts itself.
    EXPECT_TRUE(n.shown().empty());
    // N202 is still the newest kept entry though its toast is gone, so this post counts as a
    // repeat. N203 then starts a new entry, which is why the count of 2 is looked up one before
    // the last.
    poster.notify(note(Kind::Info, "N202"));
    poster.notify(note(Kind::Info, "N203"));
    n.update(4.0);
    EXPECT_TRUE(n.shown().empty());
    EXPECT_EQ(n.kept()[n.kept().size() - 2].count, 2u);
    EXPECT_EQ(n.kept().back().notice.text, "N203");
    n.set_quiet(false);
    // The drain after quiet ends has nothing new to take in, so a toast here could only be one of
    // those held back while quiet was on.
    n.update(5.0);
    EXPECT_TRUE(n.shown().empty());

    // Also shows that toasts come up again for notices posted after quiet ends.
    poster.notify(note(Kind::Info, "N204"));
    n.update(6.0);
    n.forget_kept();
    EXPECT_TRUE(n.kept().empty());
    EXPECT_EQ(shown_texts(n), (std::vector<std::string> { "N204" })) << "forgetting the kept leaves the toasts";
}

TEST(NoticeDrain, AFloodEndsAsOneNoticeAtATimeWould)
{
    // Ten thousand posts between two frames: five lasting toasts, then
    // notices with no life left that go in the same drain, then repeats.
    Screen s;
    Notices n(s.ctx());
    Notifier poster = n.notifier();
    for (int i = 0; i < 5; ++i)
        poster.notify(note(Kind::Info, "kept " + std::to_string(i), std::nullopt, 5.0));
    for (int i = 0; i < 9000; ++i)
        poster.notify(note(Kind::Info, "gone " + std::to_string(i), std::nullopt, 0.0));
    for (int i = 0; i < 995; ++i)
        poster.notify(note(Kind::Warning, "again", std::nullopt, 0.0));
    // The whole flood goes through one drain. The 9,995 notices with no life must not push out the
    // five lasting toasts, which would happen if the limit of five were applied before dropping
    // toasts that have run out.
    n.update(7.0);
    EXPECT_EQ(shown_texts(n), (std::vector<std::string> { "kept 0", "kept 1", "kept 2", "kept 3", "kept 4" }));
    ASSERT_EQ(n.kept().size(), 200u);
    // The 995 repeats make one entry, which leaves room for 199 others out of the 200. Counting
    // back from "gone 8999", those are "gone 8801" to "gone 8999"; the five lasting notices have
    // left the kept list although their toasts are still up.
    EXPECT_EQ(n.kept().front().notice.text, "gone 8801");
    EXPECT_EQ(n.kept().back().count, 995u);
}

// --- Notifiers.

TEST(Notifier, ThreadsPostDistinctIdsAndEachSendAsksOneFrame)
{
    Screen s;
    std::atomic<int> wakes { 0 };
    // The waker can run on the posting threads, several at a time, so the counter is atomic.
    s.ctx().repaint_signal()->set_waker([&] { wakes.fetch_add(1); });
    // Made with its full size before the threads start. Each thread appends to its own inner list
    // only, so the lists need no lock.
    std::vector<std::vector<NoticeId>> ids(8);
    {
        Notices n(s.ctx());
        std::vector<std::thread> threads;
        // Each thread holds its own copy of the notifier and of t. A reference to t would see the
        // loop change it.
        for (std::size_t t = 0; t < ids.size(); ++t)
            threads.emplace_back([&, t, poster = n.notifier()] {
                for (int i = 0; i < 1000; ++i)
                    ids[t].push_back(poster.notify(note(Kind::Info, "same")));
            });
        // The joins come before any read of ids or of the centre, so every append has finished and
        // is visible here.
        for (std::thread& t : threads)
            t.join();
        std::set<NoticeId> all;
        for (auto const& list : ids)
            all.insert(list.begin(), list.end());
        // 8,000 different ids with a lowest of 1 and a highest of 8,000 can only be the full run
        // with no gaps, whichever order the threads posted in.
        EXPECT_EQ(all.size(), 8000u);
        EXPECT_EQ(*all.begin(), 1u);
        EXPECT_EQ(*all.rbegin(), 8000u);
        // Counted before the drain, so these wakes come from the posts alone: 8 threads times
        // 1,000, with none merged into another.
        EXPECT_EQ(wakes.load(), 8000);
        n.update(1.0);
        ASSERT_EQ(n.kept().size(), 1u);
        // All the posts are equal, so they fold into one entry whatever their order, and its count
        // shows whether a post was lost.
        EXPECT_EQ(n.kept()[0].count, 8000u) << "every post drained";
    }
    // The centre is a local of the lambda and is destroyed when the lambda returns, so the
    // notifier handed out has outlived it.
    Notifier orphan = [&] {
        Notices gone(s.ctx());
        return gone.notifier();
    }();
    // The waker is still set and has already counted the earlier posts, so the check below
    // compares with this reading and not with zero.
    int before = wakes.load();
    // Posting still hands out an id, here the first of that centre's own count, so a caller needs
    // no special case for a centre that is gone.
    EXPECT_EQ(orphan.notify(note(Kind::Info, "nobody listens")), 1u);
    orphan.send(request::Dismiss { 1 });
    EXPECT_EQ(wakes.load(), before) << "no frame asked for a post that went nowhere";
    // The waker holds a reference to wakes. The screen is declared before wakes and so is
    // destroyed after it; clearing the waker keeps it from touching a counter that no longer
    // exists.
    s.ctx().repaint_signal()->set_waker({});
}

TEST(Notifier, EveryNoticeIsLogged)
{
    // Info and Success are logged at the same level, 3, while Warning and Error each have their
    // own. A title goes in front of the text with a colon; without one the text stands alone.
    struct Case {
        Kind kind;
        std::optional<std::string> title;
        char const* text;
        std::uint8_t level;
        char const* message;
    };
    // clang-format off
    std::vector<Case> const cases = {
        { Kind::Info, std::nullopt, "Synced.", 3, "Synced." },
        { Kind::Success, "Exported", "3 notes.", 3, "Exported: 3 notes." },
        { Kind::Warning, "Offline", "Trying again.", 1, "Offline: Trying again." },
        { Kind::Error, std::nullopt, "Not saved.", 0, "Not saved." },
    };
    // clang-format on
    Screen s;
    Notices n(s.ctx());
    Notifier poster = n.notifier();
    // The journal is shared by the whole process, so lines from other sources are filtered out
    // before the newest one is looked at.
    auto ours = [](wendle_core::journal::Entry const& e) { return e.source == "wendle::notices"; };
    for (Case const& c : cases) {
        poster.notify(note(c.kind, c.text, c.title));
        // Read straight after the post with no update, so the line has to be written by notify and
        // not by the drain. The newest line comes first, which is why index 0 belongs to this case
        // although earlier cases logged too.
        auto lines = wendle_core::journal::Journal::global().lines(ours);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].message, c.message);
        EXPECT_EQ(lines[0].level, c.level) << c.message;
        // Seconds since 1970 passed 1.0e9 in 2001, while a clock that counts from the start of the
        // program or machine would stay far below it.
        EXPECT_GT(lines[0].time, 1.0e9) << "wall-clock seconds";
    }
}

// --- Toasts.

// Toasts end at the bottom-right corner of a 600 × 400 screen, 20 in.
constexpr Pos2 CORNER { 580, 380 };

// What one headless frame gave: the act that show() returned if a button was pressed, the painted
// output, and the icons drawn, in drawing order.
struct Toasted {
    std::optional<Act> act;
    gui::FullOutput out;
    std::vector<IconCall> icons;
};

// Runs one frame at the given time. No caller needs update() first: show() drains waiting posts
// itself and takes the time from the screen's clock, so a notice posted before this call starts
// its life at the time passed here.
Toasted frame(Screen& s, Notices& n, double time, std::vector<gui::input::Event> events = {})
{
    Toasted t;
    // Has to be in place before the run, as it can only note icons drawn while it is watching.
    WatchIcons watch([&](IconCall const& call) { t.icons.push_back(call); });
    t.out = s.run([&](gui::Ui& ui) { t.act = n.show(ui.ctx(), s.kit, CORNER.x, CORNER.y); }, std::move(events), time);
    return t;
}

/// The cards' fills, in painting order (newest first): 340 wide, neither
/// their shadow (black) nor their outline (no fill).
std::vector<gui::shape::RectShape> cards(gui::FullOutput const& out)
{
    // A card that is still fully transparent is left out as well, through the test on alpha, so a
    // toast in the very first frame of its fade may not be counted.
    std::vector<gui::shape::RectShape> found;
    for (auto const& r : kit_test::shapes_of<gui::shape::RectShape>(out))
        if (r.rect.width() == TOAST_WIDTH && r.fill.a > 0 && (r.fill.r > 0 || r.fill.g > 0 || r.fill.b > 0))
            found.push_back(r);
    return found;
}

std::size_t count_icon(std::vector<IconCall> const& icons, Icon icon)
{
    std::size_t n = 0;
    for (IconCall const& c : icons)
        n += c.icon == icon ? 1 : 0;
    return n;
}

TEST(Toasts, StackedFadedInAndSlidFromTheRight)
{
    Screen s;
    Notices n(s.ctx());
    Notifier poster = n.notifier();
    poster.notify(note(Kind::Error, "Couldn't save the note: the disk is full."));
    // Drawn 0.19 seconds before the frame that is measured. The fade takes 0.18, twice the 0.09
    // that counts as half-way, so this card is fully in while the other two are still moving.
    frame(s, n, 9.9);
    poster.notify(note(Kind::Success, "Moved to the trash.", std::nullopt, 5.0).restore("Undo", { "a.md" }));
    poster.notify(note(Kind::Info, "Pulling changes.", "Syncing", 5.0));
    // This frame drains the two posts, so their fade starts at 10.0 and not at the next frame.
    frame(s, n, 10.0);
    Toasted mid = frame(s, n, 10.09); // half-way through the newest two's fade

    std::vector<gui::shape::RectShape> fills = cards(mid.out);
    ASSERT_EQ(fills.size(), 3u);
    // 1 − (1 − ½)³ of the way in: 3 points still to slide, 87.5 % opaque.
    float const slide = 0.125f * SLIDE;
    EXPECT_FLOAT_EQ(fills[0].rect.max.x, CORNER.x + slide);
    // The newest card sits at the bottom corner and older ones stack upwards with 8 points between
    // them. The slide is sideways only, so the vertical edges are already final in the middle of a
    // fade.
    EXPECT_FLOAT_EQ(fills[0].rect.max.y, CORNER.y);
    // Alpha is a whole number from 0 to 255, and 0.875 × 255 is 223.125, so the check allows a
    // difference of one step.
    EXPECT_NEAR(fills[0].fill.a, 0.875f * 255.0f, 1.0f);
    EXPECT_FLOAT_EQ(fills[1].rect.max.y, fills[0].rect.min.y - 8.0f);
    EXPECT_FLOAT_EQ(fills[2].rect.max.y, fills[1].rect.min.y - 8.0f);
    EXPECT_FLOAT_EQ(fills[2].rect.max.x, CORNER.x) << "the oldest has settled";
    EXPECT_EQ(fills[2].fill.a, 255);
    EXPECT_EQ(mid.out.repaint_delay, 0.0) << "frames while a toast fades in";

    // Pointer away: only the untimed card has its close button; pointer on
    // the middle card: its close button shows too.
    EXPECT_EQ(count_icon(frame(s, n, 11.0, { moved({ 5, 5 }) }).icons, Icon::Close), 1u);
    // The middle card is the "Moved to the trash." toast, which lives until 15.0 and is still up.
    // Its centre was measured 3 points to the right of its resting place, well inside a card 340
    // wide.
    EXPECT_EQ(count_icon(frame(s, n, 11.1, { moved(fills[1].rect.center()) }).icons, Icon::Close), 2u);
}

TEST(Toasts, HoverHoldsATimedToastAndFramesComeAtTheNextExpiry)
{
    Screen s;
    Notices n(s.ctx());
    Notifier poster = n.notifier();
    poster.notify(note(Kind::Info, "Exported.", std::nullopt, 5.0));
    poster.notify(note(Kind::Warning, "Stays until closed."));
    // The pointer is first put far from the corner, so no toast is held by accident while the
    // expected delay is measured.
    frame(s, n, 0.0, { moved({ 5, 5 }) });
    Toasted settled = frame(s, n, 1.0);
    // Drained at 0.0 with five seconds to live, the toast ends at 5.0, which is 4.0 after this
    // frame. The untimed toast adds nothing to the delay.
    EXPECT_DOUBLE_EQ(settled.out.repaint_delay, 4.0) << "the next frame when the timed toast goes";
    auto timed_text = kit_test::text_starting(settled.out, "Exported.");
    ASSERT_TRUE(timed_text);
    // The toast is found by its text because another card is stacked below it, and its height
    // depends on how that card is laid out.
    Pos2 const on_timed = kit_test::text_rect(*timed_text).center();

    // The pointer is on the toast from 4.0 to 6.0, past the 5.0 at which it would have gone.
    for (double t = 4.0; t <= 6.0; t += 0.5)
        frame(s, n, t, { moved(on_timed) });
    frame(s, n, 6.1, { moved({ 5, 5 }) });
    ASSERT_EQ(n.shown().size(), 2u);
    ASSERT_TRUE(n.shown()[0].until);
    // 7.5 is 1.5 seconds after 6.0, the last frame with the pointer on the toast. The frame at
    // 6.1, with the pointer away, no longer moves it.
    EXPECT_DOUBLE_EQ(*n.shown()[0].until, 7.5);
    frame(s, n, 7.49);
    EXPECT_EQ(n.shown().size(), 2u);
    // The toast goes in the frame at exactly its end time, while 0.01 earlier it is still up.
    Toasted after = frame(s, n, 7.5);
    EXPECT_EQ(shown_texts(n), (std::vector<std::string> { "Stays until closed." }));
    EXPECT_EQ(after.out.repaint_delay, gui::output::NO_REPAINT) << "an untimed toast asks for no frames";
    frame(s, n, 100000.0);
    EXPECT_EQ(n.shown().size(), 1u);
}

TEST(Toasts, ClicksCloseAndButtonsHandBackACopyOfTheirAct)
{
    Screen s;
    Notices n(s.ctx());
    Notifier poster = n.notifier();
    poster.notify(note(Kind::Success, "Moved to the trash.", std::nullopt, 5.0).restore("Undo", { "a.md", "b" }));
    frame(s, n, 0.0);
    // A frame after the slide has ended, so the positions read from it are still right when the
    // clicks land.
    Toasted settled = frame(s, n, 1.0);
    Rect const card = cards(settled.out).at(0).rect;

    // The button sits under the text: found by its label.
    auto undo = kit_test::text_starting(settled.out, "Undo");
    ASSERT_TRUE(undo);
    Pos2 const on_undo = kit_test::text_rect(*undo).center();
    Toasted chose = frame(s, n, 1.1, click_at(on_undo));
    ASSERT_TRUE(chose.act);
    EXPECT_EQ(*chose.act, Act(act::Restore { { "a.md", "b" } }));
    // Pressing the button also takes the toast down, with no separate dismiss.
    EXPECT_TRUE(n.shown().empty());
    ASSERT_EQ(n.kept().size(), 1u);
    EXPECT_EQ(n.kept()[0].notice.actions.size(), 1u) << "the kept entry keeps its own act";

    poster.notify(note(Kind::Info, "Synced.", std::nullopt, 5.0).action("Open", "settings"));
    frame(s, n, 2.0);
    frame(s, n, 3.0);
    // The card rectangle is that of the first toast. A lone toast has the same left and bottom
    // edges whatever its height, so the point is measured from those two and still falls on the
    // second card, away from its button.
    Toasted body = frame(s, n, 3.1, click_at({ card.min.x + 20, card.max.y - 6 }));
    EXPECT_FALSE(body.act) << "a click on the body only closes";
    EXPECT_TRUE(n.shown().empty());
    EXPECT_EQ(n.kept().size(), 2u);
}

TEST(Toasts, ButtonsAreReachedAndPressedByKeysAndKeepTheirToast)
{
    Screen s;
    Notices n(s.ctx());
    Notifier poster = n.notifier();
    poster.notify(note(Kind::Success, "Moved to the trash.", std::nullopt, 5.0).restore("Undo", { "a.md" }));
    // The pointer is parked away from the card, so later only the key focus can be what holds the
    // toast.
    frame(s, n, 0.0, { moved({ 5, 5 }) });
    frame(s, n, 1.0);
    // Rebuilds the ids that the toasts give their widgets, so the names and their nesting must
    // match. The 0 under "notice" isn't the notice's id, as those begin at 1; the 0 under "action"
    // is the first button.
    gui::Id const card = gui::id::child(gui::id::child(gui::id::make("notice"), std::uint64_t { 0 }), "card");
    gui::Id const undo = gui::id::child(gui::id::child(card, "action"), std::uint64_t { 0 });
    double t = 1.1;
    // At most four tabs, so a button that can't be reached fails the check below instead of
    // looping for ever. t runs on through both loops, which keeps the clock going forward.
    for (int tabs = 0; tabs < 4 && gui::focused_id(s.ctx()) != undo; ++tabs, t += 0.1)
        frame(s, n, t, { gui::input::KeyEvent { gui::Key::Tab, true, false, {} } });
    ASSERT_EQ(gui::focused_id(s.ctx()), undo) << "Tab reaches the button";
    // Long past its five seconds, the toast waits while its button has the keys.
    for (; t < 9.0; t += 0.5)
        frame(s, n, t);
    // Without the focus it would have gone at 5.0; the frames so far have run to almost 9.0.
    ASSERT_EQ(n.shown().size(), 1u);
    Toasted chose = frame(s, n, t, { gui::input::KeyEvent { gui::Key::Enter, true, false, {} } });
    ASSERT_TRUE(chose.act);
    EXPECT_EQ(*chose.act, Act(act::Restore { { "a.md" } }));
    EXPECT_TRUE(n.shown().empty());
}

// --- The notifications panel.

TEST(NotificationsPanel, AgoRoundsHalvesAwayFromZero)
{
    using wendle_ui::notices_panel::ago;
    // 90 seconds is 1.5 minutes and gives 2m, and 150 is 2.5 and gives 3m, where rounding halves
    // to even would give 2m. Minutes go on until 5400 seconds, which is 1.5 hours and gives 2h.
    // Hours are the largest unit, so a day reads 24h. The saturated value is 18446744073709551615
    // seconds, the most that 64 unsigned bits hold, divided by 3600.
    struct Case {
        double seconds;
        char const* text;
    };
    // An age that isn't a number must read as "just now", like a negative one, and never reach the
    // conversion to a whole count.
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // clang-format off
    std::vector<Case> const cases = {
        { 0, "just now" }, { 44.9, "just now" }, { -3, "just now" }, { nan, "just now" },
        { 45, "1m ago" }, { 89, "1m ago" }, { 90, "2m ago" }, { 150, "3m ago" }, { 5399, "90m ago" },
        { 5400, "2h ago" }, { 86400, "24h ago" },
        { 1.0e30, "5124095576030431h ago" },     // saturates at the largest count of seconds
        { std::numeric_limits<double>::infinity(), "5124095576030431h ago" },
    };
    // clang-format on
    for (Case const& c : cases)
        EXPECT_EQ(ago(c.seconds), c.text) << c.seconds;
}

constexpr Rect PANEL { { 0, 0 }, { 300, 400 } };

struct Panel {
    std::optional<wendle_ui::notices_panel::Action> action;
    gui::FullOutput out;
    std::vector<IconCall> icons;

    // Every text drawn in the frame, in painting order, which the test of the card order relies
    // on.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> all;
        for (auto const& t : kit_test::texts_of(out))
            all.push_back(t.galley->job.text);
        return all;
    }
    bool has_text(std::string const& text) const
    {
        auto all = texts();
        return std::ranges::find(all, text) != all.end();
    }
    // The first match only, so for an icon that is drawn once per card this is the topmost card's.
    // Empty when the icon wasn't drawn, which is how tests check that a button is absent.
    std::optional<IconCall> icon(Icon which) const
    {
        for (IconCall const& c : icons)
            if (c.icon == which)
                return c;
        return std::nullopt;
    }
};

// Draws the panel straight from a list, with no notice centre behind it. The panel only reports
// the chosen action; nothing here carries it out, so the same list and quiet state can be drawn
// again after a click.
Panel panel(Screen& s, std::vector<Kept> const& kept, bool quiet, double now = 1000.0,
    std::vector<gui::input::Event> events = {})
{
    Panel p;
    WatchIcons watch([&](IconCall const& call) { p.icons.push_back(call); });
    p.out = s.run([&](gui::Ui& ui) { p.action = wendle_ui::notices_panel::show(ui, PANEL, s.kit, kept, quiet, now); },
        std::move(events));
    return p;
}

// By default an entry was posted once and has been seen, so a test has to ask for a repeat count
// or for the unseen marker.
Kept kept_entry(NoticeId id, Notice n, double at, std::uint32_t count = 1, bool seen = true)
{
    return Kept { std::move(n), id, at, count, seen };
}

TEST(NotificationsPanel, HeaderNoteAndEmptyStatesFollowTheListAndQuiet)
{
    struct Case {
        bool any;
        bool quiet;
        Icon bell;
        char const* tip;
    };
    std::vector<Case> const cases = {
        { false, false, Icon::Bell, "Mute: keep notices off the screen. They are still kept here." },
        { false, true, Icon::BellOff, "Muted. Let notices come up on screen again." },
        { true, false, Icon::Bell, "Mute: keep notices off the screen. They are still kept here." },
        { true, true, Icon::BellOff, "Muted. Let notices come up on screen again." },
    };
    std::vector<Kept> const some { kept_entry(1, note(Kind::Info, "One"), 990),
        kept_entry(2, note(Kind::Info, "Two"), 995) };
    for (Case const& c : cases) {
        std::string const name = std::string(c.any ? "entries" : "none") + (c.quiet ? ", quiet" : "");
        Screen s(true);
        Panel p = panel(s, c.any ? some : std::vector<Kept> {}, c.quiet);
        EXPECT_EQ(p.has_text("THIS SESSION  \u00b7  2"), c.any) << name;
        // With nothing to forget the clear button isn't drawn at all, so its node is looked up
        // further down only when there are entries.
        EXPECT_EQ(p.icon(Icon::Trash).has_value(), c.any) << name;
        EXPECT_TRUE(p.icon(c.bell)) << name;
        // The toggle's accessible label is its tip, and it describes what a press would do in the
        // current state, so it changes with quiet.
        EXPECT_EQ(kit_test::node(p.out, gui::id::make("notices-quiet")).label, c.tip) << name;
        EXPECT_EQ(kit_test::node(p.out, gui::id::make("notices-quiet")).selected, c.quiet) << name;
        if (c.any) {
            EXPECT_EQ(kit_test::node(p.out, gui::id::make("notices-clear")).label, "Forget every notice here");
        }
        EXPECT_EQ(p.has_text("Notices are muted. They still arrive here."), c.quiet) << name;
        EXPECT_EQ(p.has_text("Nothing yet"), !c.any) << name;
        EXPECT_EQ(p.has_text("What wendle and your plugins have to say shows up here, and stays until you close "
                             "wendle."),
            !c.any && !c.quiet)
            << name;
        EXPECT_EQ(p.has_text("Notices are muted, so nothing will come up on screen. Whatever arrives is still kept "
                             "here."),
            !c.any && c.quiet)
            << name;
    }
}

TEST(NotificationsPanel, CardsNewestFirstWithCountsAgesAndUnseenTints)
{
    Screen s;
    // Given oldest first, as the centre keeps them, while the panel must draw them the other way
    // round. The panel's clock is at its default of 1000, so the ages are 7200, 300 and 10
    // seconds.
    std::vector<Kept> const kept {
        kept_entry(1,
            note(Kind::Warning, "Offline, trying the sync server again in a minute and then every five minutes."),
            1000 - 7200),
        kept_entry(4, note(Kind::Info, "Synced.", "Syncing every vault on this device and the others"), 1000 - 300, 3),
        kept_entry(9, note(Kind::Error, "Not saved."), 1000 - 10, 1, false),
    };
    Panel p = panel(s, kept, false);
    std::vector<std::string> order;
    // Only the three bodies are picked out, since titles, ages and the header are texts too. The
    // prefix test for "Offline" allows for its long text, and cutting to seven characters keeps
    // the expected list short.
    for (std::string const& t : p.texts())
        if (t.starts_with("Offline") || t == "Synced." || t == "Not saved.")
            order.push_back(t.substr(0, 7));
    EXPECT_EQ(order, (std::vector<std::string> { "Not sav", "Synced.", "Offline" }));
    // What shares the first line with the side label stops short of it.
    struct Line {
        char const* first;
        char const* side;
    };
    // The long title and the long text are there to crowd the side label. The entry with a count
    // of 3 shows it before its age; those posted once show the age alone.
    for (Line const& l : { Line { "Syncing every", "\u00d73  \u00b7  5m ago" }, Line { "Offline", "2h ago" },
             Line { "Not saved.", "just now" } }) {
        auto first = kit_test::text_starting(p.out, l.first);
        auto side = kit_test::text_starting(p.out, l.side);
        ASSERT_TRUE(first && side) << l.side;
        // The label was found by its beginning only, so this checks that nothing follows it.
        EXPECT_EQ(side->galley->job.text, l.side);
        EXPECT_LT(kit_test::text_rect(*first).max.x, kit_test::text_rect(*side).min.x) << l.first;
    }

    // Only the unseen error carries a marker in its kind's colour.
    std::size_t danger = 0, warning = 0;
    // The warning entry has been seen, so its colour must not be used as a fill anywhere; the
    // unseen error gives exactly one.
    for (auto const& r : kit_test::shapes_of<gui::shape::RectShape>(p.out)) {
        danger += r.fill == s.theme.danger ? 1 : 0;
        warning += r.fill == s.theme.warning ? 1 : 0;
    }
    EXPECT_EQ(danger, 1u);
    EXPECT_EQ(warning, 0u);
}

TEST(NotificationsPanel, ClicksAndKeysGiveOneActionAFrame)
{
    using namespace wendle_ui::notices_panel;
    std::vector<Kept> const kept {
        kept_entry(3, note(Kind::Success, "Moved to the trash.").restore("Undo", { "a.md" }), 990),
    };
    Screen s;
    // A first frame with no input tells where the widgets are. The clicks below reuse those
    // places, which is sound as the list and the quiet state don't change between frames.
    Panel at_rest = panel(s, kept, false);
    Rect const bell = at_rest.icon(Icon::Bell)->rect;
    Rect const trash = at_rest.icon(Icon::Trash)->rect;
    Rect const close = at_rest.icon(Icon::Close)->rect;
    Pos2 const undo = kit_test::text_rect(*kit_test::text_starting(at_rest.out, "Undo")).center();

    struct Case {
        char const* name;
        Pos2 at;
        std::optional<Action> action;
    };
    std::vector<Case> const cases = {
        { "the mute toggle", bell.center(), action::Quiet { true } },
        { "the clear button", trash.center(), action::ForgetAll {} },
        { "a card's close button", close.center(), action::Forget { 3 } },
        { "a card's button", undo, action::Act { act::Restore { { "a.md" } } } },
        { "a card's body runs nothing", { 40, undo.y - 30 }, std::nullopt },
    };
    for (Case const& c : cases) {
        // The pointer goes to an empty corner before each click, so hover left by the last case
        // can't affect the next one.
        panel(s, kept, false, 1000.0, { moved({ 290, 390 }) });
        EXPECT_EQ(panel(s, kept, false, 1000.0, click_at(c.at)).action, c.action) << c.name;
    }

    // Keys alone: Tab reaches the clear button, then the toggle; Space mutes,
    // and while muted it unmutes.
    Screen keys;
    // A frame without input first, so the widgets are known before Tab moves between them.
    panel(keys, kept, false);
    panel(keys, kept, false, 1000.0, { key(gui::Key::Tab) });
    panel(keys, kept, false, 1000.0, { key(gui::Key::Tab) });
    EXPECT_EQ(panel(keys, kept, false, 1000.0, { key(gui::Key::Space) }).action, Action(action::Quiet { true }));
    // The focus is still on the toggle from the frame before. Only the quiet argument differs, and
    // the action asks for its opposite.
    EXPECT_EQ(panel(keys, kept, true, 1000.0, { key(gui::Key::Space) }).action, Action(action::Quiet { false }));
}

} // namespace notices_tests
