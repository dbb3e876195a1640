// The graph view: its kept state, dot labels, the rebuild from the note
// graph and the shown set, the layout's steps and cooling, the camera fit,
// and a headless frame's hover, drags, zoom, clicks, labels and captions.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "wendle_core/vault/index.hpp"
#include "wendle_ui/graph.hpp"
#include "widgets/kit_screen.hpp"

namespace graph_tests {

namespace fs = std::filesystem;
using gui::Pos2;
using gui::Vec2;
using wendle_core::vault::Graph;
using wendle_core::vault::NoteMeta;
using wendle_ui::graph::GraphView;
using wendle_ui::views::ViewAction;

/// What a view must hold after every rebuild and shown set.
void expect_invariants(GraphView const& view)
{
    // The lists run parallel to the dots by index, so a size mismatch ends the helper here, before
    // the loops below read past an end. A fatal assertion returns from this function alone; the
    // calling test goes on.
    ASSERT_EQ(view.neighbours.size(), view.dots.size());
    // A rebuild with other notes clears shown_for and leaves the shown flags for the next
    // read_shown to size, so their length is checked just when a set has been computed.
    if (view.shown_for) {
        ASSERT_EQ(view.shown.size(), view.dots.size());
    }
    for (auto const& [a, b] : view.edges) {
        EXPECT_LT(a, view.dots.size());
        EXPECT_LT(b, view.dots.size());
    }
    for (std::size_t i = 0; i < view.dots.size(); ++i) {
        // The degree is kept beside the neighbour list, and the two must agree after a rebuild.
        // Some layout tests below set a degree by hand to get a radius, and don't call this helper
        // afterwards.
        EXPECT_EQ(view.dots[i].degree, view.neighbours[i].size()) << i;
        for (std::uint32_t const other : view.neighbours[i])
            EXPECT_LT(other, view.dots.size());
    }
    // The dragged dot is held by index, so a rebuild that shortens or reorders the dots must drop
    // it or it would name another note.
    if (view.dragged) {
        EXPECT_LT(*view.dragged, view.dots.size());
    }
}

/// Facts by path, standing in for the note index.
struct Facts {
    // A map keeps the addresses of its entries when others are added, so a NoteMeta pointer handed
    // out earlier survives later inserts.
    std::map<fs::path, NoteMeta> notes;
    // The returned function captures this object by pointer, so the Facts must outlive it and stay
    // where it is.
    wendle_ui::graph::MetaOf lookup()
    {
        return [this](fs::path const& path) -> NoteMeta const* {
            auto found = notes.find(path);
            return found == notes.end() ? nullptr : &found->second;
        };
    }
};

// Links each node to the one after it: three nodes give the edges (0, 1) and (1, 2).
Graph chain(std::vector<fs::path> nodes)
{
    Graph graph { std::move(nodes), {} };
    // Written as i + 1 < size because size - 1 would wrap round to a huge number for an empty
    // list. The nodes were moved into the graph above, so the loop reads them from there.
    for (std::uint32_t i = 0; i + 1 < graph.nodes.size(); ++i)
        graph.edges.emplace_back(i, i + 1);
    return graph;
}

TEST(GraphState, KeptTextsReadBack)
{
    struct Case {
        std::string_view text;
        std::optional<std::uint8_t> around;
        std::string_view state;
    };
    // The depth is read as a one-byte number and then clamped to 1 or 2. So 255 becomes 2 and 0
    // becomes 1, while 256 doesn't fit and leaves the view on the whole vault. A leading plus is
    // accepted; a space, a minus or trailing text is not.
    Case const cases[] = {
        { "around:2", 2, "around:2" },
        { "around:1", 1, "around:1" },
        { "around:0", 1, "around:1" },
        { "around:+1", 1, "around:1" },
        { "around:9", 2, "around:2" },
        { "around:255", 2, "around:2" },
        { "around:300", std::nullopt, "" },
        { "around:256", std::nullopt, "" },
        { "around:", std::nullopt, "" },
        { "around:+", std::nullopt, "" },
        { "around:x", std::nullopt, "" },
        { "around:1x", std::nullopt, "" },
        { "around:-1", std::nullopt, "" },
        { " around:1", std::nullopt, "" },
        { "", std::nullopt, "" },
        { "whatever", std::nullopt, "" },
    };
    for (Case const& c : cases) {
        GraphView const view(c.text);
        EXPECT_EQ(view.around, c.around) << c.text;
        EXPECT_EQ(view.state(), c.state) << c.text;
    }
    // A new view has neither a stamp nor a shown set, so its first rebuild and first read_shown
    // can't be mistaken for repeats.
    GraphView const fresh("around:2");
    EXPECT_FALSE(fresh.stamp);
    EXPECT_FALSE(fresh.shown_for);
    EXPECT_EQ(fresh.zoom, 1.0f);
    EXPECT_EQ(fresh.heat, 0.0f);
    EXPECT_TRUE(fresh.fit_pending);
    EXPECT_EQ(fresh.title(), "Graph");
    EXPECT_EQ(fresh.icon(), wendle_ui::icons::Icon::Graph);
}

TEST(GraphNames, TitleFirstElseTheStem)
{
    NoteMeta titled;
    titled.title = "Plans for May";
    NoteMeta untitled;
    struct Case {
        NoteMeta const* meta;
        fs::path path;
        std::string name;
    };
    // Just the last extension is cut, so a.b.md gives a.b, and a name that starts with its one dot
    // keeps it. The byte 0xff is not valid UTF-8 and comes out as the three bytes of the
    // replacement character U+FFFD.
    Case const cases[] = {
        { &titled, "/v/a.md", "Plans for May" },
        { &untitled, "/v/a.b.md", "a.b" },
        { nullptr, "/v/Note.md", "Note" },
        { nullptr, "/v/.hidden", ".hidden" },
        { nullptr, "/v/..", ".." },
        { nullptr, "/v/plain", "plain" },
        { nullptr, "/v/caf\xff.md", "caf\xef\xbf\xbd" },
        { nullptr, "", "" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(wendle_ui::graph::label_of(c.meta, c.path), c.name) << c.path;

    NoteMeta colored;
    // Colour names match whatever their capitals, and hex codes work too. A text that is neither
    // gives no colour rather than a default.
    colored.color = "Teal";
    EXPECT_TRUE(wendle_ui::graph::color_of(&colored));
    colored.color = "#ff0000";
    EXPECT_EQ(wendle_ui::graph::color_of(&colored), gui::Color32::from_rgb(255, 0, 0));
    colored.color = "not a colour";
    EXPECT_FALSE(wendle_ui::graph::color_of(&colored));
}

TEST(GraphRebuild, KeepsTheLayoutWhileTheNotesStayTheSame)
{
    Facts facts;
    GraphView view("");
    Graph const graph = chain({ "/v/a.md", "/v/b.md", "/v/c.md" });
    view.rebuild(1, graph, facts.lookup());
    expect_invariants(view);
    ASSERT_EQ(view.dots.size(), 3u);
    EXPECT_EQ(view.heat, 40.0f) << "a first build starts hot";
    EXPECT_EQ(view.dots[1].degree, 2u);
    EXPECT_EQ(view.neighbours[1], (std::vector<std::uint32_t> { 0, 2 }));
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(view.dots[i].pos, wendle_ui::graph::start_position(i));

    // Moved by the layout, relabelled in the notes, but the same generation.
    view.dots[0].pos = { 5, 5 };
    // The title changes while the generation stays at 1, so the rebuild below returns with the old
    // name and the moved position untouched.
    facts.notes["/v/a.md"].title = "Alpha";
    view.rebuild(1, graph, facts.lookup());
    EXPECT_EQ(view.dots[0].name, "a") << "the same generation reads nothing";

    view.read_shown({});
    // Set after read_shown, which may warm the layout itself. The 2 differs from both the 40 of a
    // first build and the 14 of a later one, so any warming by the next rebuild would show.
    view.heat = 2.0f;
    view.dragged = 1;
    facts.notes["/v/b.md"].color = "red";
    // A new generation over the same node list reads names and colours again but leaves places,
    // heat, the drag and the shown set as they were.
    view.rebuild(2, graph, facts.lookup());
    expect_invariants(view);
    EXPECT_EQ(view.dots[0].name, "Alpha");
    EXPECT_TRUE(view.dots[1].color);
    EXPECT_EQ(view.dots[0].pos, (Vec2 { 5, 5 })) << "same notes keep their places";
    EXPECT_EQ(view.heat, 2.0f) << "nothing rebuilt, nothing warmed";
    EXPECT_TRUE(view.shown_for) << "the shown set waits for the stamp to differ";
    EXPECT_EQ(view.dragged, 1u);

    // b.md renamed to d.md: the nodes now sort a, c, d.
    view.rebuild(3, chain({ "/v/a.md", "/v/c.md", "/v/d.md" }), facts.lookup());
    expect_invariants(view);
    EXPECT_EQ(view.dots[0].pos, (Vec2 { 5, 5 })) << "a kept note keeps its place by path";
    // c.md was at index 2 and is now at index 1, yet it stays where index 2 once put it: places
    // are matched by path, not by index.
    EXPECT_EQ(view.dots[1].pos, wendle_ui::graph::start_position(2)) << "c.md moved up a place and kept its own";
    // As a new note at index 2 it gets the very spot c.md still holds. Two dots can therefore
    // start on the same point, and the layout has to be able to part them.
    EXPECT_EQ(view.dots[2].pos, wendle_ui::graph::start_position(2)) << "the renamed note starts afresh";
    EXPECT_EQ(view.heat, 14.0f) << "later builds warm the layout";
    // Index 1 meant b.md when the drag was set and would mean c.md now.
    EXPECT_FALSE(view.dragged);
    EXPECT_FALSE(view.shown_for);

    // 30 is above the 14 of a later build, so this would catch a rebuild that sets the heat to 14
    // instead of leaving a hotter layout alone.
    view.heat = 30.0f;
    view.rebuild(4, Graph {}, facts.lookup());
    expect_invariants(view);
    EXPECT_TRUE(view.dots.empty());
    EXPECT_EQ(view.heat, 30.0f);
    view.read_shown({});
    EXPECT_EQ(view.caption(), "0 notes, 0 links");
}

TEST(GraphShown, AroundTheLatestNoteToItsDepth)
{
    // a - b - c - d, and e alone.
    Graph graph = chain({ "/v/a.md", "/v/b.md", "/v/c.md", "/v/d.md", "/v/e.md" });
    // Drops the last link of the chain, (3, 4), which leaves e without neighbours.
    graph.edges.pop_back();
    Facts facts;
    GraphView view("");
    view.rebuild(1, graph, facts.lookup());
    std::vector<fs::path> recent { "/v/b.md" };
    view.read_shown(recent);
    expect_invariants(view);
    EXPECT_EQ(view.shown, std::vector<bool>(5, true)) << "the whole vault";
    EXPECT_FALSE(view.focus);

    struct Case {
        std::uint8_t depth;
        std::vector<fs::path> recent;
        std::vector<bool> shown;
    };
    // Links count in both directions, so depth 1 around b reaches a and c. Just the first recent
    // path matters: e in the first case adds nothing. A path that is no node of the graph shows no
    // dots, though it still becomes the focus.
    Case const cases[] = {
        { 1, { "/v/b.md", "/v/e.md" }, { true, true, true, false, false } },
        { 2, { "/v/b.md" }, { true, true, true, true, false } },
        { 1, { "/v/a.md" }, { true, true, false, false, false } },
        { 2, { "/v/e.md" }, { false, false, false, false, true } },
        { 1, {}, { false, false, false, false, false } },
        { 1, { "/v/photo.png" }, { false, false, false, false, false } },
        { 2, { "/v/paper.pdf" }, { false, false, false, false, false } },
    };
    for (Case const& c : cases) {
        view.around = c.depth;
        // Heat and the pending fit are cleared before each case so that the checks below can be
        // credited to this call. Neighbouring cases differ in depth or in current note, so no call
        // is skipped as a repeat.
        view.heat = 0.0f;
        view.fit_pending = false;
        view.read_shown(c.recent);
        expect_invariants(view);
        EXPECT_EQ(view.shown, c.shown) << int(c.depth) << " " << (c.recent.empty() ? "none" : c.recent[0]);
        EXPECT_GE(view.heat, 14.0f);
        EXPECT_TRUE(view.fit_pending);
        EXPECT_EQ(view.focus, c.recent.empty() ? std::nullopt : std::optional(c.recent[0]));
    }

    // The same key computes nothing again; each part of it does.
    view.around = 1;
    recent = { "/v/b.md" };
    // Computes the set for depth 1 around b.md, so that the next call with the same arguments is a
    // true repeat.
    view.read_shown(recent);
    view.heat = 0.0f;
    view.fit_pending = false;
    view.read_shown(recent);
    EXPECT_EQ(view.heat, 0.0f);
    EXPECT_FALSE(view.fit_pending);
    std::vector<fs::path> const other { "/v/c.md" };
    view.read_shown(other);
    EXPECT_EQ(view.heat, 14.0f) << "a new current note";
    view.heat = 0.0f;
    view.around = 2;
    view.read_shown(other);
    EXPECT_EQ(view.heat, 14.0f) << "a new depth";
    view.heat = 0.0f;
    view.around.reset();
    view.read_shown(other);
    EXPECT_EQ(view.heat, 14.0f) << "a new mode";
    view.heat = 0.0f;
    view.read_shown(recent);
    EXPECT_EQ(view.heat, 0.0f) << "the current note counts only around a note";
    // The node list is unchanged, so this rebuild adds no heat of its own. The 14 checked below
    // comes from read_shown, which sees that the stamp differs from the one its set was made for.
    view.rebuild(2, graph, facts.lookup());
    view.read_shown(recent);
    EXPECT_EQ(view.heat, 14.0f) << "a new stamp";
}

/// A view over `count` unlinked dots at `at`, all shown.
GraphView placed_dots(std::vector<Vec2> const& at, std::vector<std::pair<std::uint32_t, std::uint32_t>> links = {})
{
    // Nodes are named by index, from /v/0.md up, and get no facts. The view comes back with the
    // heat of a first build and a pending fit, so a test that steps the layout sets its own heat
    // first.
    Graph graph;
    for (std::size_t i = 0; i < at.size(); ++i)
        graph.nodes.push_back("/v/" + std::to_string(i) + ".md");
    graph.edges = std::move(links);
    GraphView view("");
    view.rebuild(1, graph, [](fs::path const&) { return nullptr; });
    view.read_shown({});
    // Done after the rebuild, which gives new notes their places on the spiral and would overwrite
    // these.
    for (std::size_t i = 0; i < at.size(); ++i)
        view.dots[i].pos = at[i];
    return view;
}

TEST(GraphLayout, StartsOnTheSpiral)
{
    for (std::size_t i : { 0u, 1u, 7u, 99u }) {
        Vec2 const p = wendle_ui::graph::start_position(i);
        // The i + 1 keeps dot 0 off the origin: it starts at (48, 0), and dot 99 lies at 10 * 48 =
        // 480. The angle grows by 2.399963 radians with each index.
        float const r = std::sqrt(float(i + 1)) * 48.0f;
        EXPECT_NEAR(p.length(), r, 1e-3f * r) << i;
        EXPECT_NEAR(p.x, r * std::cos(float(i) * 2.399963f), 1e-3f) << i;
        EXPECT_NEAR(p.y, r * std::sin(float(i) * 2.399963f), 1e-3f) << i;
    }
}

TEST(GraphLayout, CoincidentDotsPartTheSameWayEachRun)
{
    // Builds a fresh view for each run, so the two results can agree only if the direction doesn't
    // depend on a changing random state.
    auto run = [] {
        GraphView view = placed_dots({ { 10, 10 }, { 10, 10 } });
        view.heat = 5.0f;
        view.step();
        return std::pair(view.dots[0].pos, view.dots[1].pos);
    };
    auto const [a, b] = run();
    // Two dots on one point have no direction between them, and dividing by their zero distance
    // would give NaN.
    EXPECT_TRUE(a.is_finite() && b.is_finite());
    EXPECT_GT((a - b).length(), 1.0f) << "pushed apart";
    EXPECT_EQ(run(), std::pair(a, b)) << "the same direction every time";
}

TEST(GraphLayout, OnlyNearDotsPush)
{
    // Alone, a dot is drawn only to the origin; a dot 500 units away, two
    // cells over, changes nothing even with a link's pull gone.
    auto moved = [](std::vector<Vec2> at) {
        GraphView view = placed_dots(at);
        // A step can't move a dot further than the heat. With a small heat, two different forces
        // along the same line could both be cut to the same move and look equal, so the limit is
        // set far out of the way.
        view.heat = 1000.0f;
        view.step();
        return view.dots[0].pos;
    };
    Vec2 const alone = moved({ { 100, 0 } });
    // The comparison is exact, because a dot out of reach must add no force at all, not merely a
    // small one. Together with the two checks below it places the end of the push somewhere
    // between 200 and 245 units.
    EXPECT_EQ(moved({ { 100, 0 }, { 600, 0 } }), alone) << "non-adjacent cells never repel";
    EXPECT_EQ(moved({ { 100, 0 }, { 100, 245 } }), alone) << "adjacent cells, but 245 apart";
    EXPECT_NE(moved({ { 100, 0 }, { 100, 200 } }), alone) << "adjacent cells and near";
}

TEST(GraphLayout, TwoLinkedDotsRestSixtyApart)
{
    GraphView view = placed_dots({ { -200, 30 }, { 150, -10 } }, { { 0, 1 } });
    view.heat = 40.0f;
    int steps = 0;
    // Cooling from 40 ends after 182 steps. The limit of 1000 keeps a layout that no longer cools
    // from hanging the test.
    while (view.heat > 0.0f && steps < 1000) {
        view.step();
        ++steps;
    }
    EXPECT_NEAR((view.dots[0].pos - view.dots[1].pos).length(), 60.0f, 1.0f);
}

TEST(GraphLayout, NoDotMovesFurtherThanTheHeat)
{
    // Three crowded dots push hard on one another while two links pull across more than 1200
    // units, so the raw forces would carry dots well past the limit.
    GraphView view = placed_dots({ { 0, 0 }, { 0.5f, 0 }, { 0, 0.5f }, { 900, 900 } }, { { 0, 3 }, { 1, 3 } });
    std::vector<Vec2> before;
    for (auto const& dot : view.dots)
        before.push_back(dot.pos);
    view.heat = 1.0f;
    view.step();
    // The small allowance covers float rounding when a long move is scaled down to the heat of 1.
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_LE((view.dots[i].pos - before[i]).length(), 1.0f + 1e-4f) << i;
}

TEST(GraphLayout, CoolsAndRests)
{
    // A step multiplies the heat by 0.975, and a result under 0.4 becomes 0. From 40 that needs
    // ln(100) / -ln(0.975) = 181.9, so 182 steps; from 14 it needs 140.4, so 141.
    auto steps_to_rest = [](float heat) {
        GraphView view = placed_dots({ { 0, 0 } });
        view.heat = heat;
        int steps = 0;
        while (view.heat > 0.0f) {
            view.step();
            ++steps;
        }
        return steps;
    };
    EXPECT_EQ(steps_to_rest(40.0f), 182);
    EXPECT_EQ(steps_to_rest(14.0f), 141);

    GraphView view = placed_dots({ { 0, 0 } });
    view.heat = 0.41f;
    view.step();
    EXPECT_EQ(view.heat, 0.0f) << "0.39975 is under the rest threshold";
    // 0.42 * 0.975 = 0.4095 is still above 0.4, so the layout stays warm. With the 0.41 above,
    // this holds the threshold from both sides.
    view.heat = 0.42f;
    view.step();
    EXPECT_FLOAT_EQ(view.heat, 0.4095f);
    view.heat = 0.41f;
    // The call that brings the heat to 0 still ran a step, so it asks for a frame; the next one
    // finds no heat and does not.
    EXPECT_TRUE(view.simulate());
    EXPECT_EQ(view.heat, 0.0f);
    Vec2 const still = view.dots[0].pos;
    EXPECT_FALSE(view.simulate()) << "a resting layout asks for no frame";
    EXPECT_EQ(view.dots[0].pos, still);
}

TEST(GraphLayout, TheDraggedDotStaysAndStillPushes)
{
    GraphView view = placed_dots({ { 0, 0 }, { 20, 0 } });
    // At the origin dot 0 feels no pull towards it, so the push of its neighbour is the one force
    // that could move it. Holding it takes it out of the moves but not out of the forces on
    // others.
    view.dragged = 0;
    view.heat = 10.0f;
    view.step();
    EXPECT_EQ(view.dots[0].pos, (Vec2 { 0, 0 }));
    EXPECT_GT(view.dots[1].pos.x, 20.0f) << "pushed away by the held dot";
}

TEST(GraphLayout, HiddenDotsTakeNoPart)
{
    // The two dots are both linked and close, so a hidden dot that still took part would show up
    // through its push or its pull.
    GraphView view = placed_dots({ { 0, 0 }, { 20, 0 } }, { { 0, 1 } });
    view.shown = { true, false };
    view.heat = 10.0f;
    Vec2 const alone = [] {
        GraphView single = placed_dots({ { 0, 0 } });
        single.heat = 10.0f;
        single.step();
        return single.dots[0].pos;
    }();
    view.step();
    EXPECT_EQ(view.dots[0].pos, alone);
    EXPECT_EQ(view.dots[1].pos, (Vec2 { 20, 0 }));
}

TEST(GraphLayout, FitsTheShownDots)
{
    gui::Rect const area = kit_test::box(0, 0, 600, 400);
    // The box of a single dot has no size, so the room divided by 1 unit gives far more than 2,
    // where the fit stops enlarging. The pan must then undo the position times the zoom, here
    // (-80, 40), to bring the dot to the centre.
    GraphView one = placed_dots({ { 40, -20 } });
    one.fit(area);
    EXPECT_EQ(one.zoom, 2.0f) << "a box of no size counts as 1 unit";
    EXPECT_EQ(one.place(area, 0), area.center());

    // The shown dots span 480 units across, and the fit leaves 120 of the 600 points free, so the
    // zoom is 480 / 480 = 1; the height would allow more. Their middle is (0, 50), hence a pan of
    // -50. The hidden dot at 5000 must not widen the box.
    GraphView wide = placed_dots({ { -240, 0 }, { 240, 100 }, { 5000, 5000 } });
    wide.shown[2] = false;
    wide.fit(area);
    EXPECT_FLOAT_EQ(wide.zoom, 480.0f / 480.0f);
    EXPECT_FLOAT_EQ(wide.pan.x, 0.0f);
    EXPECT_FLOAT_EQ(wide.pan.y, -50.0f);

    // The area is narrower than the 120 points kept free, so the zoom falls to the fit's own floor
    // of 0.15. The wheel may go further, from 0.1 to 4.
    wide.fit(kit_test::box(0, 0, 100, 400));
    EXPECT_EQ(wide.zoom, 0.15f) << "no room at all";

    GraphView none = placed_dots({ { 10, 10 } });
    none.shown[0] = false;
    none.zoom = 3.0f;
    none.fit(area);
    EXPECT_EQ(none.zoom, 3.0f) << "nothing shown leaves the camera";
}

TEST(GraphLayout, DrawnRadiusFollowsDegreeAndZoom)
{
    struct Case {
        std::size_t degree;
        float zoom;
        float radius;
    };
    // The radius is 3 + 1.8 * sqrt(degree), at most 14: degree 4 gives 6.6, and degree 100 would
    // give 21 but is capped. It's then scaled by the zoom held between 0.5 and 1.6, so 6.6 becomes
    // 3.3 at zoom 0.1.
    Case const cases[] = {
        { 0, 1.0f, 3.0f },
        { 4, 1.0f, 6.6f },
        { 100, 1.0f, 14.0f },
        { 4, 0.1f, 3.3f },
        { 4, 3.0f, 6.6f * 1.6f },
        { 0, 1.2f, 3.6f },
    };
    for (Case const& c : cases) {
        GraphView view = placed_dots({ { 0, 0 } });
        view.dots[0].degree = c.degree;
        view.zoom = c.zoom;
        EXPECT_FLOAT_EQ(view.radius(0), c.radius) << c.degree << " at " << c.zoom;
    }
}

TEST(GraphLayout, TheNearerEdgeIsHit)
{
    gui::Rect const area = kit_test::box(0, 0, 600, 400);
    // A small dot at x 0 and a large one (degree 25: radius 12) at x 20.
    GraphView view = placed_dots({ { 0, 0 }, { 20, 0 } });
    view.dots[1].degree = 25;
    Pos2 const c = area.center();
    // At x 6 the small dot's edge is 6 - 3 = 3 away and the large one's is 14 - 12 = 2 away.
    // Distance to the edge decides, so the large dot wins although its centre is further off.
    EXPECT_EQ(view.hit(area, c + Vec2 { 6, 0 }), 1u) << "3 outside the small one, 2 inside the large one";
    EXPECT_EQ(view.hit(area, c + Vec2 { -2, 0 }), 0u);
    view.dots[1].degree = 0;
    view.dots[1].pos = { 0, 0 };
    EXPECT_EQ(view.hit(area, c), 0u) << "a tie goes to the earlier dot";
    // With both radii at 3, a point 6 from the centre is 3 past the edge and still hits. One 7
    // away is 4 past it and misses, so the reach ends just short of 4.
    EXPECT_EQ(view.hit(area, c + Vec2 { 6, 0 }), 0u) << "3 outside";
    EXPECT_FALSE(view.hit(area, c + Vec2 { 7, 0 })) << "4 outside";
    view.shown[0] = false;
    EXPECT_EQ(view.hit(area, c), 1u) << "a hidden dot is never hit";
}

// --- Frames.

using gui_test::moved;
using gui_test::pressed;
using gui_test::released;

// Runs a GraphView through whole frames. Asks pile up over the frames until a test clears them,
// and last is null until the first frame has run.
struct GraphScreen {
    kit_test::Screen s { true };
    GraphView view { "" };
    std::vector<fs::path> recent;
    std::vector<ViewAction> asks;
    gui::FullOutput const* last = nullptr;

    gui::FullOutput const& frame(std::vector<gui::input::Event> events = {})
    {
        last = &s.run(
            [&](gui::Ui& ui) {
                // Built anew for each frame from the members, so a change to recent takes effect
                // at the next frame. The index is null, so tests hand the graph to the view
                // through rebuild.
                wendle_ui::views::ViewEnv env {
                    .kit = s.kit,
                    .tree = {},
                    .index = nullptr,
                    .resolver = nullptr,
                    .recent = recent,
                    .asks = asks,
                    .area = ui.max_rect(),
                    .vault_root = std::nullopt,
                };
                view.show(ui, env);
            },
            std::move(events));
        return *last;
    }
    /// The graph built, the shown set made, then held still at a zoom of 1
    /// with the layout's origin at the screen's centre (300, 200).
    void still(Graph const& graph, std::vector<Vec2> const& at)
    {
        // The generation goes up on each call, because a rebuild with the same one would read
        // neither the graph nor changed facts.
        view.rebuild(++generation, graph, [this](fs::path const& path) -> NoteMeta const* {
            auto found = facts.find(path);
            return found == facts.end() ? nullptr : &found->second;
        });
        // This frame computes the shown set, which warms the layout and asks for a fit. Heat, fit
        // and camera are therefore reset after it; set earlier, they would be overwritten.
        frame();
        view.heat = 0.0f;
        view.fit_pending = false;
        view.pan = {};
        view.zoom = 1.0f;
        // The positions go by node index, so there must be no more of them than the graph has
        // nodes.
        for (std::size_t i = 0; i < at.size(); ++i)
            view.dots[i].pos = at[i];
        frame();
    }
    std::vector<std::string> labels()
    {
        // Runs a frame without events, so the pointer stays where the last frame left it and a
        // hover still counts.
        std::vector<std::string> found;
        for (auto const& t : kit_test::texts_of(frame()))
            found.push_back(t.galley->job.text);
        return found;
    }
    // Read when the view is rebuilt, so an entry changed here shows after the next call to still.
    std::map<fs::path, NoteMeta> facts;
    std::uint64_t generation = 0;
};

Graph star(std::size_t leaves)
{
    // The hub is node 0 and leaf i is node i + 1, so leaf6 sits at index 7.
    Graph graph;
    graph.nodes.push_back("/v/hub.md");
    for (std::size_t i = 0; i < leaves; ++i) {
        graph.nodes.push_back("/v/leaf" + std::to_string(i) + ".md");
        graph.edges.emplace_back(0, static_cast<std::uint32_t>(i + 1));
    }
    return graph;
}

Pos2 const CENTRE { 300, 200 };

TEST(GraphFrame, ClicksOpenTheDotUnderThePointer)
{
    GraphScreen g;
    g.still(chain({ "/v/a.md", "/v/b.md" }), { { 0, 0 }, { 100, 0 } });
    // Dot 0 has degree 1: radius 4.8 at zoom 1.
    auto click = [&](Pos2 at) {
        // Cleared first, so the returned asks belong to this click alone. The pointer arrives one
        // frame before the press, so the view has already seen it there.
        g.asks.clear();
        g.frame({ moved(at) });
        g.frame({ pressed(at) });
        g.frame({ released(at) });
        return g.asks;
    };
    EXPECT_EQ(click(CENTRE + Vec2 { 7.8f, 0 }), (std::vector { ViewAction::open("/v/a.md") })) << "3 outside";
    // Just past 4 outside: 4 itself is lost in the rounding of 308.8.
    EXPECT_TRUE(click(CENTRE + Vec2 { 8.81f, 0 }).empty()) << "4 outside, the background";
    EXPECT_EQ(click(CENTRE + Vec2 { 100, 2 }), (std::vector { ViewAction::open("/v/b.md") }));
    EXPECT_TRUE(click(CENTRE + Vec2 { 50, 50 }).empty());

    g.frame({ moved(CENTRE) });
    EXPECT_EQ(g.last->platform_output.cursor_icon, gui::CursorIcon::PointingHand);
    g.frame({ moved(CENTRE + Vec2 { 50, 50 }) });
    EXPECT_EQ(g.last->platform_output.cursor_icon, gui::CursorIcon::Default);
}

TEST(GraphFrame, DragsMoveADotOrPanTheGraph)
{
    GraphScreen g;
    g.still(chain({ "/v/a.md", "/v/b.md" }), { { 0, 0 }, { 100, 0 } });
    g.view.zoom = 2.0f;
    g.view.pan = { -100, 0 };
    g.frame();
    // Dot 1 is at 300 - 100 + 200 = 400.
    Pos2 const at { 400, 200 };
    g.frame({ moved(at) });
    g.frame({ pressed(at) });
    // The drag is recognised only after some movement, so the motion comes in several frames. The
    // final check makes sure the stretch before that point isn't lost.
    g.frame({ moved(at + Vec2 { 10, 0 }) });
    g.frame({ moved(at + Vec2 { 30, 10 }) });
    ASSERT_EQ(g.view.dragged, 1u);
    EXPECT_EQ(g.last->platform_output.cursor_icon, gui::CursorIcon::Grabbing);
    EXPECT_GE(g.view.heat, 14.0f) << "the others follow";
    g.frame({ moved(at + Vec2 { 40, 20 }) });
    g.frame({ released(at + Vec2 { 40, 20 }) });
    EXPECT_FALSE(g.view.dragged);
    // The whole way the pointer went, over the zoom; the layout moved it too.
    Vec2 const dot = g.view.dots[1].pos;
    // The pointer went (40, 20) points in all, which at zoom 2 is (20, 10) units in the graph.
    EXPECT_NEAR(dot.x, 100.0f + 20.0f, 0.01f);
    EXPECT_NEAR(dot.y, 10.0f, 0.01f);
    EXPECT_TRUE(g.asks.empty()) << "a drag is no click";

    auto drag_background = [&] {
        Pos2 const empty { 100, 300 };
        g.frame({ moved(empty) });
        g.frame({ pressed(empty) });
        g.frame({ moved(empty + Vec2 { 10, 0 }) });
        g.frame({ moved(empty + Vec2 { 25, -5 }) });
        g.frame({ released(empty + Vec2 { 25, -5 }) });
    };
    // With the layout at rest, any change of the pan below comes from the pointer.
    g.view.heat = 0.0f;
    Vec2 const pan = g.view.pan;
    drag_background();
    EXPECT_FALSE(g.view.dragged);
    // The pan is kept in screen points, so 25 points of drag add 25 even at zoom 2; a dot's move
    // is divided by the zoom.
    EXPECT_NEAR(g.view.pan.x, pan.x + 25.0f, 0.01f);
    EXPECT_NEAR(g.view.pan.y, pan.y - 5.0f, 0.01f);
    // While the layout moves the camera follows it, until the user pans.
    g.view.heat = 40.0f;
    g.view.fit_pending = true;
    drag_background();
    EXPECT_FALSE(g.view.fit_pending);
}

TEST(GraphFrame, TheWheelZoomsAboutThePointer)
{
    GraphScreen g;
    g.still(chain({ "/v/a.md", "/v/b.md" }), { { 0, 0 }, { 100, 0 } });
    Pos2 const at { 420, 150 };
    // Turns the screen point back into graph units, undoing centre + pan + position * zoom. The
    // same formula after the zoom must give the same point.
    Vec2 const before = (at - CENTRE - g.view.pan) / g.view.zoom;
    auto wheel = [&](float dy) {
        g.frame({ moved(at), gui::input::MouseWheelEvent { gui::input::MouseWheelUnit::Point, { 0, dy }, {} } });
    };
    wheel(100.0f);
    // The zoom grows by exp(points / 500), so 100 points give exp(0.2), about 1.22.
    EXPECT_NEAR(g.view.zoom, std::exp(0.2f), 1e-4f);
    Vec2 const under = (at - CENTRE - g.view.pan) / g.view.zoom;
    EXPECT_NEAR((under - before).length() * g.view.zoom, 0.0f, 0.01f) << "the point under the pointer stays";
    for (int i = 0; i < 20; ++i)
        wheel(1000.0f);
    EXPECT_EQ(g.view.zoom, 4.0f);
    for (int i = 0; i < 40; ++i)
        wheel(-1000.0f);
    EXPECT_FLOAT_EQ(g.view.zoom, 0.1f);
    g.frame({ moved(at), gui::input::ZoomEvent { 2.0f } });
    EXPECT_FLOAT_EQ(g.view.zoom, 0.2f) << "a pinch";
    g.view.heat = 40.0f;
    g.view.fit_pending = true;
    wheel(10.0f);
    EXPECT_FALSE(g.view.fit_pending) << "the user's zoom stops the fit";
}

TEST(GraphFrame, ModeDepthAndFitControls)
{
    GraphScreen g;
    Graph graph = chain({ "/v/a.md", "/v/b.md", "/v/c.md", "/v/d.md" });
    g.recent = { "/v/a.md" };
    g.still(graph, { { 0, 0 }, { 60, 0 }, { 120, 0 }, { 180, 0 } });
    auto click = [&](Pos2 at) {
        g.frame({ moved(at) });
        g.frame({ pressed(at) });
        g.frame({ released(at) });
        // Takes the pointer off the controls and runs one more frame, in which the view is drawn
        // with what the click chose.
        g.frame({ moved({ 590, 390 }) });
    };
    // "Around a note" is the right half of the 240-point control at (16, 14).
    click({ 16 + 180, 29 });
    EXPECT_EQ(g.view.around, 1u);
    EXPECT_EQ(g.view.state(), "around:1");
    EXPECT_EQ(g.view.shown, (std::vector<bool> { true, true, false, false }));
    EXPECT_TRUE(g.asks.empty()) << "a control's click is no background click";
    click({ 266 + 112, 29 });
    EXPECT_EQ(g.view.around, 2u) << "2 links";
    EXPECT_EQ(g.view.shown, (std::vector<bool> { true, true, true, false }));
    click({ 16 + 60, 29 });
    EXPECT_FALSE(g.view.around);
    // Depth 2 was chosen before the switch to the whole vault, so this shows that the old depth is
    // not brought back.
    click({ 16 + 180, 29 });
    EXPECT_EQ(g.view.around, 1u) << "around a note starts at depth 1";

    // The fit button at the top right fits at once, whatever is pending.
    g.view.zoom = 0.5f;
    g.view.pan = { 77, 77 };
    g.view.heat = 0.0f;
    g.view.fit_pending = false;
    g.frame();
    gui::FullOutput const& out = g.frame();
    EXPECT_EQ(kit_test::node(out, gui::id::child(gui::id::child(gui::id::make("screen"), "wendle-graph"), "fit")).label,
        "Fit to the window");
    click({ 600 - 31, 29 });
    // Fitting a copy gives the expected camera without fixed numbers. It holds because the layout
    // is at rest: the dots are still where the button's fit found them.
    GraphView fitted = g.view;
    fitted.fit(kit_test::box(0, 0, 600, 400));
    EXPECT_NE(g.view.zoom, 0.5f);
    EXPECT_EQ(g.view.zoom, fitted.zoom);
    EXPECT_EQ(g.view.pan, fitted.pan);
    EXPECT_FALSE(g.view.fit_pending) << "the button's fit leaves the automatic one alone";
}

TEST(GraphFrame, LabelsShowWhatMatters)
{
    GraphScreen g;
    // Every dot near the centre so all lie in the area.
    std::vector<Vec2> at;
    for (std::size_t i = 0; i < 11; ++i)
        at.push_back({ float(i) * 40.0f - 200.0f, 0.0f });
    auto has = [](std::vector<std::string> const& all, std::string const& name) {
        return std::ranges::find(all, name) != all.end();
    };

    // The largest degree is 2: only the focus dot, around a note.
    g.recent = { "/v/b.md" };
    // Depth 2 around b shows all three dots, so the missing names of a and c come from the label
    // rule and not from hidden dots.
    g.view.around = 2;
    g.still(chain({ "/v/a.md", "/v/b.md", "/v/c.md" }), { at[0], at[1], at[2] });
    std::vector<std::string> shown = g.labels();
    EXPECT_TRUE(has(shown, "b"));
    EXPECT_FALSE(has(shown, "a"));
    EXPECT_FALSE(has(shown, "c"));

    // The largest degree is 10: dots of degree 5 or more.
    GraphScreen h;
    Graph graph = star(10);
    graph.nodes.push_back("/v/side.md");
    // Links side, at index 11, to leaf0 up to leaf4. That gives side degree 5, half the hub's 10,
    // and those leaves degree 2.
    for (std::uint32_t leaf = 1; leaf <= 5; ++leaf)
        graph.edges.emplace_back(leaf, 11);
    std::ranges::sort(graph.edges);
    at.push_back({ 0, 100 });
    h.still(graph, at);
    shown = h.labels();
    EXPECT_TRUE(has(shown, "hub"));
    EXPECT_TRUE(has(shown, "side")) << "degree 5";
    EXPECT_FALSE(has(shown, "leaf0")) << "degree 2";
    h.view.zoom = 1.2f;
    shown = h.labels();
    EXPECT_TRUE(has(shown, "leaf9")) << "close up, every label";
    // At 1.2 every label is drawn, which would hide the effect of the hover below.
    h.view.zoom = 1.0f;

    // Hovering a leaf names it and its neighbours only.
    h.frame({ moved(CENTRE + at[7]) });
    shown = h.labels();
    EXPECT_TRUE(has(shown, "leaf6"));
    EXPECT_TRUE(has(shown, "hub"));
    EXPECT_FALSE(has(shown, "side"));
    EXPECT_FALSE(has(shown, "leaf0"));
}

TEST(GraphFrame, CaptionsCountOrSayWhatIsMissing)
{
    GraphScreen g;
    g.still(Graph { { "/v/only.md" }, {} }, { { 0, 0 } });
    EXPECT_TRUE(kit_test::text_starting(g.frame(), "1 note, 0 links"));

    // Set before the second call to still, whose new generation makes the view read the title; the
    // message then uses it in place of the file name.
    g.facts["/v/only.md"].title = "Only one";
    g.view.around = 1;
    g.recent = { "/v/only.md" };
    g.still(Graph { { "/v/only.md" }, {} }, { { 0, 0 } });
    EXPECT_TRUE(kit_test::text_starting(g.frame(), "Only one links with no other note"));

    // No rebuild is needed here: the next frame sees that there is no current note and changes the
    // caption.
    g.recent.clear();
    EXPECT_TRUE(kit_test::text_starting(g.frame(), "Open a note, and this shows the notes around it"));

    GraphScreen h;
    h.still(chain({ "/v/a.md", "/v/b.md", "/v/c.md" }), { { 0, 0 }, { 60, 0 }, { 120, 0 } });
    EXPECT_TRUE(kit_test::text_starting(h.frame(), "3 notes, 2 links"));
}

TEST(GraphFrame, ASettledGraphAsksForNoFrames)
{
    GraphScreen g;
    // Built directly and not through still, which would take away the heat and the pending fit
    // this test waits to see run out.
    g.view.rebuild(1, star(20), [](fs::path const&) { return nullptr; });
    int frames = 0;
    while (g.frame().repaint_delay != gui::output::NO_REPAINT) {
        // Cooling from 40 takes 182 steps, so 200 frames are enough even at a single step per
        // frame.
        ASSERT_LT(++frames, 200) << "the layout never rested";
    }
    EXPECT_EQ(g.view.heat, 0.0f);
    EXPECT_FALSE(g.view.fit_pending) << "the camera stops following once the layout rests";
    // Further frames must stay quiet too, so that drawing a resting graph doesn't itself warm the
    // layout or ask for another frame.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(g.frame().repaint_delay, gui::output::NO_REPAINT) << i;
}

} // namespace graph_tests
