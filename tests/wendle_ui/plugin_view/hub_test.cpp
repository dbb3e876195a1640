// The view hub in headless frames: keys, when a view is asked for, what the
// user's actions leave for the pump, the limits on what it holds, the focus
// and press it tells the frame, hover cards, and its one borrow.

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "gui/interact_support.hpp"
#include "wendle_plugin/view.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace hub_test_tests {

using namespace wendle_ui::plugin_view;
using wendle_plugin::view::Node;
namespace node = wendle_plugin::view::node;

// Sets only the label, which the tests search for, and the target, which comes back as the id of
// the click.
Node button(std::string label, std::string target)
{
    node::Button b;
    b.label = std::move(label);
    b.target = std::move(target);
    return Node { std::move(b) };
}

Node check(std::string text, std::string target)
{
    node::Check c;
    c.text = std::move(text);
    c.target = std::move(target);
    return Node { std::move(c) };
}

// Names a language, so drawing it leaves a request for colouring, which the card test counts.
Node code(std::string text)
{
    return Node { node::Code { std::move(text), std::string("python"), true } };
}

/// A hub drawn in headless frames: one view per frame, or whatever `body` draws.
struct Harness {
    kit_test::Screen screen { true, wendle_ui::theme::Theme::light(), { 520, 600 } };
    ViewHub hub;
    // The latest frame, null until one has run. `painted` and `centre_of` read through it, so draw
    // something first.
    gui::FullOutput const* out = nullptr;

    // Draws one view in one frame, feeding `ev` to that frame. The hub's lists aren't emptied
    // here, so what several frames leave adds up until a test clears it.
    gui::FullOutput const& show(
        ViewKey const& key, std::optional<std::uint64_t> version = std::nullopt, std::vector<gui::input::Event> ev = {})
    {
        out = &screen.run([&](gui::Ui& ui) { hub.show(ui, screen.kit, key, version); }, std::move(ev));
        return *out;
    }
    bool painted(std::string const& prefix) const { return kit_test::text_starting(*out, prefix).has_value(); }
    // Looks the widget up in the frame's accessibility tree, and the first match wins. A missing
    // label is recorded as a failure and the origin returned, so the test runs on to its other
    // checks.
    gui::Pos2 centre_of(std::string const& label) const
    {
        for (auto const& n : out->accessibility->nodes)
            if (n.label == label)
                return n.bounds.center();
        ADD_FAILURE() << "nothing labelled " << label;
        return {};
    }
    // Takes two frames: the pointer moves there first, then presses and releases. Both ask without
    // a version, so the view should be stored without one, or the frames themselves would ask for
    // it again.
    void click(ViewKey const& key, gui::Pos2 at)
    {
        show(key, std::nullopt, { gui_test::moved(at) });
        show(key, std::nullopt, gui_test::click_at(at));
    }
};

ViewKey tab(std::string kind = "inbox")
{
    return ViewKey("acme.tasks", std::move(kind));
}

TEST(ViewKey, EqualityAndHashingCompareItemsPartByPart)
{
    struct Case {
        ViewKey a;
        ViewKey b;
        bool equal;
    };
    // Repeated slashes, a "." part and a trailing slash don't count, but a leading slash does. No
    // item and an empty item are two different keys.
    Case const cases[] = {
        { ViewKey("p", "k", "notes//a.md/"), ViewKey("p", "k", "notes/a.md"), true },
        { ViewKey("p", "k", "notes/./a.md"), ViewKey("p", "k", "notes/a.md"), true },
        { ViewKey("p", "k", "/v/notes/a.md"), ViewKey("p", "k", "/v//notes/a.md/"), true },
        { ViewKey("p", "k"), ViewKey("p", "k"), true },
        { ViewKey("p", "k"), ViewKey("p", "k", ""), false },
        { ViewKey("p", "k", "a.md"), ViewKey("p", "k", "b.md"), false },
        { ViewKey("p", "k", "a.md"), ViewKey("p", "j", "a.md"), false },
        { ViewKey("p", "k", "a.md"), ViewKey("q", "k", "a.md"), false },
        { ViewKey("p", "k", "notes/a.md"), ViewKey("p", "k", "/notes/a.md"), false },
    };
    for (Case const& c : cases) {
        std::string const name = c.a.place() + " " + (c.a.item() ? c.a.item()->string() : "-") + " / "
            + (c.b.item() ? c.b.item()->string() : "-");
        EXPECT_EQ(c.a == c.b, c.equal) << name;
        // Checks the hash along with equality: two equal keys with different hashes could both end
        // up in the set.
        std::unordered_set<ViewKey, ViewKeyHash> set { c.a, c.b };
        EXPECT_EQ(set.size(), c.equal ? 1u : 2u) << name;
    }
    EXPECT_EQ(ViewKey("acme.tasks", "inbox", "a.md").place(), "acme.tasks/inbox");
}

// Two records work together here. `wanted` is the list the pump empties; `wanting` remembers the
// key until a rendering is put, and it is what stops a second request once the list has been
// cleared.
TEST(ViewHub, AViewIsAskedForOnceUntilItsRenderingComes)
{
    Harness h;
    h.show(tab());
    EXPECT_TRUE(h.painted("\u2026")) << "the first show waits visibly";
    auto const waiting = kit_test::text_starting(*h.out, "\u2026");
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->galley->job.sections.at(0).format.color, h.screen.theme.text_faint);
    ASSERT_EQ(h.hub.wanted.size(), 1u);
    EXPECT_EQ(h.hub.wanted[0], (Wanted { tab(), std::nullopt }));
    h.hub.wanted.clear(); // the pump took it
    h.show(tab());
    // Even another version doesn't ask again while the first request is open.
    h.show(tab(), 7);
    EXPECT_TRUE(h.hub.wanted.empty()) << "asked once while outstanding";
    EXPECT_TRUE(h.hub.wanting.contains(tab()));

    h.hub.put(tab(), std::nullopt, Node::column({ Node::note("three tasks") }));
    EXPECT_FALSE(h.hub.wanting.contains(tab()));
    h.show(tab());
    EXPECT_TRUE(h.painted("three tasks"));
    EXPECT_FALSE(h.painted("\u2026"));
    EXPECT_TRUE(h.hub.wanted.empty());
}

TEST(ViewHub, AStoredRenderingServesOnlyItsOwnFreshVersion)
{
    struct Case {
        char const* name;
        std::optional<std::uint64_t> stored;
        bool stale;
        std::optional<std::uint64_t> asked;
        bool asks;
    };
    // Versions have to be equal, absent matching only absent. There is no notion of newer: 3
    // doesn't serve a request for 4, nor 1 a request without a version. Being stale outweighs a
    // match.
    Case const cases[] = {
        { "same version", 3, false, 3, false },
        { "both absent", std::nullopt, false, std::nullopt, false },
        { "another version", 3, false, 4, true },
        { "absent, asked with one", std::nullopt, false, 1, true },
        { "stored with one, asked absent", 1, false, std::nullopt, true },
        { "stale", 3, true, 3, true },
    };
    for (Case const& c : cases) {
        ViewHub hub;
        hub.put(tab(), c.stored, Node::column({}));
        if (c.stale)
            hub.refresh("acme.tasks", "inbox");
        // Asked twice on purpose: the second call must not add another entry.
        hub.want(tab(), c.asked);
        hub.want(tab(), c.asked);
        EXPECT_EQ(hub.wanted.size(), c.asks ? 1u : 0u) << c.name;
        if (c.asks) {
            // The request carries the version asked for, not the stored one.
            EXPECT_EQ(hub.wanted[0].version, c.asked) << c.name;
        }
    }
}

TEST(ViewHub, AChangeAsksForTheViewAgainAndAClickDoesNot)
{
    Harness h;
    // Both controls sit in one view stored without a version, so only the stale mark can cause a
    // new request.
    h.hub.put(tab(), std::nullopt, Node::column({ button("Add", "add"), check("Water plants", "water") }));
    h.show(tab());
    h.click(tab(), h.centre_of("Add"));
    ASSERT_EQ(h.hub.clicked.size(), 1u);
    EXPECT_EQ(h.hub.clicked[0], (Clicked { tab(), "add" }));
    // A click is only passed on; the stored tree still counts as up to date.
    EXPECT_FALSE(h.hub.shown.at(tab()).stale);
    h.show(tab());
    EXPECT_TRUE(h.hub.wanted.empty()) << "a click alone asks nothing";

    h.click(tab(), h.centre_of("Water plants"));
    ASSERT_EQ(h.hub.changed.size(), 1u);
    EXPECT_EQ(h.hub.changed[0].key, tab());
    EXPECT_EQ(h.hub.changed[0].id, "water");
    // Changing a control marks the view stale at once, so its next drawing asks for a rendering
    // that takes the change in.
    EXPECT_TRUE(h.hub.shown.at(tab()).stale);
    h.show(tab());
    h.show(tab());
    EXPECT_EQ(h.hub.wanted.size(), 1u) << "the next frame asks once";
    EXPECT_TRUE(h.painted("Water plants")) << "the old tree stays until the new one comes";
}

TEST(ViewHub, RefreshesAndForgettingReachOnlyWhatTheyName)
{
    ViewKey const inbox_a("acme.tasks", "inbox", "a.md");
    ViewKey const inbox_b("acme.tasks", "inbox", "b.md");
    ViewKey const inbox_none("acme.tasks", "inbox");
    ViewKey const board("acme.tasks", "board/week/1");
    ViewKey const other_board("other.x", "board/week/1");
    ViewKey const other_inbox("other.x", "inbox");
    std::vector<ViewKey> const all { inbox_a, inbox_b, inbox_none, board, other_board, other_inbox };
    struct Case {
        char const* name;
        // A plain function pointer is enough, since the lambdas capture nothing and work only on
        // the hub handed to them.
        void (*act)(ViewHub&);
        std::vector<bool> stale; // in the order of `all`
    };
    // A refresh takes in every item of the kind, and the view without one. "in" is the beginning
    // of "inbox" and still reaches nothing, because kinds are compared whole; only
    // `refresh_prefix` matches beginnings. None of them crosses to another plugin.
    Case const cases[] = {
        { "refresh", [](ViewHub& h) { h.refresh("acme.tasks", "inbox"); }, { true, true, true, false, false, false } },
        { "refresh of a kind nobody has", [](ViewHub& h) { h.refresh("acme.tasks", "in"); },
            { false, false, false, false, false, false } },
        { "refresh_prefix", [](ViewHub& h) { h.refresh_prefix("acme.tasks", "board/week/"); },
            { false, false, false, true, false, false } },
        { "refresh_all", [](ViewHub& h) { h.refresh_all("other.x"); }, { false, false, false, false, true, true } },
    };
    for (Case const& c : cases) {
        ViewHub hub;
        for (ViewKey const& key : all)
            hub.put(key, std::nullopt, Node::column({}));
        c.act(hub);
        for (std::size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(hub.shown.at(all[i]).stale, c.stale[i]) << c.name << " " << all[i].place();
    }

    ViewHub hub;
    for (ViewKey const& key : all)
        hub.put(key, std::nullopt, Node::column({}));
    // Wanted but never stored, so forgetting has to clear open requests as well as renderings.
    hub.want(ViewKey("acme.tasks", "late"), std::nullopt);
    hub.want(ViewKey("other.x", "late"), std::nullopt);
    hub.offer("acme.tasks", "inbox", "who", "al", {});
    hub.offer("other.x", "inbox", "who", "al", {});
    hub.forget("acme.tasks");
    EXPECT_EQ(hub.shown.size(), 2u);
    EXPECT_TRUE(hub.shown.contains(other_board) && hub.shown.contains(other_inbox));
    EXPECT_EQ(hub.wanting, (std::unordered_set<ViewKey, ViewKeyHash> { ViewKey("other.x", "late") }));
    EXPECT_FALSE(hub.offered("acme.tasks", "inbox", "who"));
    EXPECT_TRUE(hub.offered("other.x", "inbox", "who"));
    // Because the request stays in the list, the pump may still answer it after the plugin was
    // forgotten, and the rendering that then arrives is accepted.
    EXPECT_EQ(hub.wanted.size(), 2u) << "the pump's list is left alone";
    hub.put(inbox_a, std::nullopt, Node::column({}));
    EXPECT_TRUE(hub.shown.contains(inbox_a)) << "a late rendering is stored again";
}

TEST(ViewHub, CardViewsAreFlushedAtTheirLimit)
{
    ViewHub hub;
    hub.put(tab(), std::nullopt, Node::column({}));
    // The views alternate between two plugins, so the limit is reached only if they are counted
    // together.
    for (std::size_t i = 0; i < CARD_VIEWS_MAX; ++i)
        hub.put(ViewKey(i % 2 ? "acme.tasks" : "other.x", "card/words", "n" + std::to_string(i) + ".md"), std::nullopt,
            Node::column({}));
    // The extra one is the ordinary tab view, which doesn't count towards the limit.
    EXPECT_EQ(hub.shown.size(), CARD_VIEWS_MAX + 1);
    // Storing one already held never flushes.
    hub.put(ViewKey("other.x", "card/words", "n0.md"), 2, Node::column({}));
    // Replacing a held key, even with another version, leaves the number as it was, so there is
    // nothing to make room for.
    EXPECT_EQ(hub.shown.size(), CARD_VIEWS_MAX + 1);
    ViewKey const fresh("acme.tasks", "card/words", "fresh.md");
    hub.put(fresh, std::nullopt, Node::column({}));
    // The flush comes before the new view is stored, so the new one survives it, beside the tab.
    EXPECT_EQ(hub.shown.size(), 2u) << "every card view of every plugin went";
    EXPECT_TRUE(hub.shown.contains(fresh) && hub.shown.contains(tab()));
}

TEST(ViewHub, AKindWithItemsKeepsTheFourNewestRenderings)
{
    ViewHub hub;
    // Stamps 1, 2, 3, 3 and then the newest; the tie at 3 is broken by item.
    std::vector<std::pair<std::string, std::uint64_t>> const items { { "a.md", 1 }, { "b.md", 2 }, { "d.md", 3 },
        { "c.md", 3 } };
    for (auto const& [item, stamp] : items) {
        // The stamp of a rendering comes from the hub's clock when it is put, so setting the clock
        // decides its age.
        hub.clock = stamp;
        hub.put(ViewKey("acme.tasks", "inbox", item), std::nullopt, Node::column({}));
    }
    hub.put(ViewKey("acme.tasks", "inbox"), std::nullopt, Node::column({})); // no item: never trims, counted
    hub.put(ViewKey("acme.tasks", "card/words", "x.md"), std::nullopt, Node::column({}));
    hub.put(ViewKey("other.x", "inbox", "z.md"), std::nullopt, Node::column({}));
    // Five of the seven are inbox views, one more than four: storing the one without an item
    // doesn't trim.
    EXPECT_EQ(hub.shown.size(), 7u);
    hub.clock = 9;
    // Now six inbox views are held: e at 9, then d, c and the one without an item at 3, b at 2 and
    // a at 1. The two oldest, a and b, go. The card view and the other plugin's inbox are not part
    // of this count.
    hub.put(ViewKey("acme.tasks", "inbox", "e.md"), std::nullopt, Node::column({}));
    std::vector<std::string> kept;
    for (auto const& [key, view] : hub.shown)
        if (key.plugin() == "acme.tasks" && key.kind() == "inbox")
            kept.push_back(key.item() ? key.item()->string() : "-");
    // Sorted so that the comparison doesn't depend on the order in which the hub holds its views.
    std::ranges::sort(kept);
    EXPECT_EQ(kept, (std::vector<std::string> { "-", "c.md", "d.md", "e.md" }));
    EXPECT_TRUE(hub.shown.contains(ViewKey("other.x", "inbox", "z.md")));
    EXPECT_TRUE(hub.shown.contains(ViewKey("acme.tasks", "card/words", "x.md")));
}

TEST(ViewHub, CodeIsAskedForOnceAndAFullCacheStartsAgain)
{
    ViewHub hub;
    CodeWanted const first { 1, "python", std::make_shared<std::string const>("x") };
    // The same key twice in one call makes one request, as it does over several calls.
    hub.want_code({ first, first, CodeWanted { 2, "python", std::make_shared<std::string const>("y") } });
    EXPECT_EQ(hub.code_requests.size(), 2u);
    EXPECT_EQ(*hub.pending, (Pending { 1, 2 }));
    auto const lines = std::make_shared<wendle_ui::theme::LineSpans const>();
    hub.put_code(1, lines);
    // A result closes its own request only; key 2 is still open.
    EXPECT_EQ(*hub.pending, (Pending { 2 }));
    hub.want_code({ first });
    EXPECT_EQ(hub.code_requests.size(), 2u) << "held results aren't asked again";

    // Counts by the size of the cache and not by keys added, since key 1 is already in it.
    for (std::uint64_t key = 100; hub.highlighted->size() < HIGHLIGHTED_MAX; ++key)
        hub.put_code(key, lines);
    hub.put_code(7, lines);
    // The result that finds the cache full empties it and becomes its only entry.
    EXPECT_EQ(hub.highlighted->size(), 1u);
    EXPECT_TRUE(hub.code_of(7));
    // Key 2 was still open. It is dropped from `pending` with the rest, for otherwise it could
    // never be asked for again without its answer.
    EXPECT_TRUE(hub.pending->empty()) << "code on screen asks again";
}

TEST(ViewHub, OffersOfTheViewGoToItsDrawAndPickedOnesArePutAway)
{
    ViewHub hub;
    // An offer is held by plugin, kind and field, with the text it was asked for, so the drawing
    // can tell what the suggestions belong to.
    hub.offer("acme.tasks", "inbox", "who", "al",
        { wendle_plugin::view::Suggestion { "Alice", std::nullopt, std::nullopt, {}, std::nullopt } });
    hub.offer("acme.tasks", "other", "who", "al", {});
    auto const offer = hub.offered("acme.tasks", "inbox", "who");
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->asked, "al");
    ASSERT_EQ(offer->suggestions.size(), 1u);
    hub.put_away("acme.tasks", "inbox", "who");
    // Only the field of the named view is put away; the same field name in another view keeps its
    // offer.
    EXPECT_FALSE(hub.offered("acme.tasks", "inbox", "who"));
    EXPECT_TRUE(hub.offered("acme.tasks", "other", "who"));
    hub.type_in(tab(), "who", "bo");
    EXPECT_EQ(hub.typed, (std::vector<Typed> { { tab(), "who", "bo" } }));
}

TEST(ViewHub, FocusIsToldForTwoPassesAndPressesOnlyInsideTheView)
{
    Harness h;
    node::Input input;
    input.hint = "New task";
    input.target = "title";
    h.hub.put(tab(), std::nullopt, Node::column({ Node { std::move(input) }, Node::note("below") }));
    h.show(tab());
    // Drawing an input doesn't focus it, so there is no place to tell before the click.
    EXPECT_FALSE(h.hub.focused_place(h.screen.ctx()));
    h.click(tab(), h.centre_of("New task"));
    ASSERT_TRUE(h.hub.pressed);
    EXPECT_EQ(h.hub.pressed->place, "acme.tasks/inbox");
    ASSERT_TRUE(h.hub.focused);
    EXPECT_EQ(h.hub.focused_place(h.screen.ctx()), "acme.tasks/inbox");

    // The view isn't drawn any more: told in the next pass, not after.
    h.hub.pressed.reset();
    // An empty frame: the hub isn't drawn, so nothing renews the focus. It holds for this pass and
    // has run out in the next.
    h.screen.run([](gui::Ui&) {});
    EXPECT_EQ(h.hub.focused_place(h.screen.ctx()), "acme.tasks/inbox") << "the pass after";
    h.screen.run([](gui::Ui&) {});
    EXPECT_FALSE(h.hub.focused_place(h.screen.ctx()));

    // A press below the view's area leaves `pressed` alone.
    h.show(tab(), std::nullopt, gui_test::click_at({ 260, 580 }));
    // `pressed` was reset above, so a value here could only come from this press near the bottom
    // of the 600 high screen, far below the two lines of the view.
    EXPECT_FALSE(h.hub.pressed);
}

TEST(CardHook, KeysAndTheCardsItDraws)
{
    CardHook const hook { "acme.tasks", "facts", { "note" } };
    ViewKey const key = hook.view_key("/v/a.md");
    // The hook's name becomes the kind "card/facts" and the note's path the item, so each note has
    // its own rendering and the limit on card views covers it.
    EXPECT_EQ(key, ViewKey("acme.tasks", "card/facts", "/v/a.md"));
    EXPECT_NE(key, (CardHook { "acme.tasks", "other", { "note" } }.view_key("/v/a.md")));

    Harness h;
    // Returns how many shapes the frame painted, a measure of whether the card drew anything.
    auto card = [&](std::vector<gui::input::Event> ev = {}) {
        h.out = &h.screen.run([&](gui::Ui& ui) { h.hub.show_built(ui, h.screen.kit, key); }, std::move(ev));
        return h.out->shapes.size();
    };
    // The card isn't stored yet, so this count is the mark for a card that shows nothing, and the
    // frame also makes the first request.
    std::size_t const nothing = card();
    card();
    EXPECT_EQ(h.hub.wanted, (std::vector<Wanted> { { key, std::nullopt } })) << "a missing card asks once";
    h.hub.wanted.clear();
    h.hub.put(key, std::nullopt, Node::column({}));
    // An empty tree is an answer like any other: it paints nothing, but unlike a missing card it
    // leaves no request.
    EXPECT_EQ(card(), nothing) << "an empty tree draws nothing";
    EXPECT_TRUE(h.hub.wanted.empty()) << "nor asks again";
    h.hub.refresh("acme.tasks", "card/facts");
    card();
    EXPECT_EQ(h.hub.wanted.size(), 1u) << "a stale card asks again";
    h.hub.put(key, std::nullopt, Node::column({ button("Open", "open"), code("print(1)") }));
    EXPECT_GT(card(), nothing);
    EXPECT_TRUE(h.painted("Open"));
    gui::Pos2 const open = h.centre_of("Open");
    card({ gui_test::moved(open) });
    // The pointer goes to the button one frame earlier, as in `Harness::click`, so the empty list
    // shows that cards pass no clicks on, not that the pointer missed.
    card(gui_test::click_at(open));
    EXPECT_TRUE(h.hub.clicked.empty()) << "a card is only read";
    // Three frames have drawn the code by now, and it was still requested once.
    EXPECT_EQ(h.hub.code_requests.size(), 1u) << "but its code is coloured";
}

TEST(HubCellDeathTest, ASecondBorrowStopsTheProcess)
{
    HubCell cell;
    // The block runs in a child process, so stopping it doesn't end the test run. Both borrows are
    // named variables: a temporary would be given back at the end of its line, and the second
    // borrow would then meet no first one.
    EXPECT_DEATH(
        {
            auto outer = cell.borrow();
            auto inner = cell.borrow();
        },
        "borrowed while already borrowed");
}

} // namespace hub_test_tests
